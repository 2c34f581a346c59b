#include "child_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QProcess>
#include <QStandardPaths>
#include <sys/prctl.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>
#include <utility>

namespace {
// How much of a child's standard output is kept for the cause of its failure.
constexpr qsizetype kSortieGardee = 1 << 20;

QString executableIn(const QString& dir, const QString& name) {
    if (dir.isEmpty()) return {};
    const QFileInfo info(QDir(dir).filePath(name));
    return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
}

// Called in the child between fork and exec: a process group of its own, so that ending the
// group also ends the outside programs the child starts; and an end of its own when the run
// ends, even killed outright (SIGKILL leaves no time to end the children), so no tool goes on
// as an orphan. The signal comes when the thread that started the child ends; that thread
// waits for the child. A parent already gone before the request is caught by the pid check.
void ownProcessGroup(pid_t parent) {
    (void)::setpgid(0, 0);
    (void)::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
}

void toStderr(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

}  // namespace

QString resolveProgram(const QString& name, const QString& direxe) {
    if (name.isEmpty()) return {};
    if (name.contains(QLatin1Char('/')) || name.contains(QDir::separator())) {
        const QFileInfo info(name);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    QString found = executableIn(direxe, name);
    if (found.isEmpty()) found = executableIn(QDir::currentPath(), name);
    if (found.isEmpty()) found = QStandardPaths::findExecutable(name);
    return found;
}

bool LanceAppliAttenteFin(ProcessRunner& runner, const QString& program, const QStringList& arguments,
                          bool cacherFenetre, RunResult* result) {
    RunRequest r;
    r.program = program;
    r.arguments = arguments;
    r.hideWindow = cacherFenetre;
    r.result = result;
    return runner.runAndWait(r);
}

bool startChild(QProcess& process, const RunRequest& request, const QString& direxe) {
    const QString program = resolveProgram(request.program, direxe);
    if (program.isEmpty()) return false;
    process.setProgram(program);
    process.setArguments(request.arguments);
    if (!request.workingDirectory.isEmpty()) process.setWorkingDirectory(request.workingDirectory);
    if (!request.environment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& entry : request.environment) {
            const qsizetype eq = entry.indexOf(QLatin1Char('='));
            if (eq > 0) env.insert(entry.left(eq), entry.mid(eq + 1));
        }
        process.setProcessEnvironment(env);
    }
    process.start(QIODevice::ReadOnly);
    return process.waitForStarted(-1);
}

QString finDuProgramme(const QString& program, bool crashed, int exitCode) {
    const QString name = QFileInfo(program).fileName();
    if (crashed) return QCoreApplication::translate("ChildProcess", "%1 s'est arrêté brutalement.").arg(name);
    if (exitCode != 0) return QCoreApplication::translate("ChildProcess", "%1 s'est terminé avec le code %2.").arg(name).arg(exitCode);
    return {};
}

QProcessRunner::QProcessRunner(QString direxe, Sink sink)
    : m_direxe(std::move(direxe)), m_sink(sink ? std::move(sink) : Sink(toStderr)) {}

QProcessRunner::QProcessRunner(QString direxe, std::ostream& out)
    : QProcessRunner(std::move(direxe), [&out](const QByteArray& bytes) {
          out.write(bytes.constData(), bytes.size());
          out.flush();
      }) {}

QStringList decouperLignesErreur(const QByteArray& bytes) {
    QStringList lignes = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    if (!lignes.isEmpty() && lignes.last().isEmpty()) lignes.removeLast();
    for (QString& l : lignes)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    return lignes;
}

int QProcessRunner::registerChild(qint64 pid) {
    for (int i = 0; i < kSlots; ++i) {
        qint64 empty = 0;
        if (m_children[i].compare_exchange_strong(empty, pid)) return i;
    }
    return -1;  // more children than slots: this one cannot be cancelled, it still ends by itself
}

void QProcessRunner::unregisterChild(int slot) {
    if (slot >= 0) m_children[slot].store(0);
}

void QProcessRunner::cancel() {
    m_cancelled.store(true);
    for (auto& child : m_children) {
        const qint64 pid = child.load();
        if (pid > 0) (void)::kill(-static_cast<pid_t>(pid), SIGTERM);
    }
}

bool QProcessRunner::runAndWait(const RunRequest& request) {
    if (request.result) *request.result = RunResult{};
    if (m_cancelled.load()) return false;
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] { ownProcessGroup(parent); });
    if (!startChild(process, request, m_direxe)) return false;
    const qint64 pid = process.processId();
    const int slot = registerChild(pid);
    if (m_cancelled.load() && pid > 0) (void)::kill(-static_cast<pid_t>(pid), SIGTERM);  // cancelled meanwhile

    QByteArray erreurs, sorties;
    // Whole lines only reach the sink, so the output of children run at once does not mix
    // within a line; what is left without a line end goes at the child's end.
    QByteArray resteSortie, resteErreur;
    auto envoyerLignes = [this](QByteArray& reste, const QByteArray& octets, bool fin) {
        reste += octets;
        const qsizetype coupe = fin ? reste.size() : reste.lastIndexOf('\n') + 1;
        if (coupe <= 0) return;
        const std::lock_guard<std::mutex> lock(m_sinkLock);
        m_sink(reste.left(coupe));
        reste.remove(0, coupe);
    };
    auto forward = [&](bool fin) {
        const QByteArray out = process.readAllStandardOutput();
        // Kept for the cause of a failure, which comes early: a chatty tool cannot fill the memory.
        if (sorties.size() < kSortieGardee) sorties += out.left(kSortieGardee - sorties.size());
        envoyerLignes(resteSortie, out, fin);
        const QByteArray err = process.readAllStandardError();
        erreurs += err;
        envoyerLignes(resteErreur, err, fin);
    };
    // Forward while it runs; waitForReadyRead gives false once the child has ended. A grandchild
    // that keeps the pipe open does not hold us: only the child's own end is waited for.
    while (process.state() != QProcess::NotRunning) {
        if (process.waitForReadyRead(-1)) {
            forward(false);
        } else {
            process.waitForFinished(-1);
            break;
        }
    }
    forward(true);
    unregisterChild(slot);
    if (request.result) {
        request.result->started = true;
        request.result->crashed = process.exitStatus() == QProcess::CrashExit;
        request.result->exitCode = process.exitCode();
        request.result->errorLines = decouperLignesErreur(erreurs);
        request.result->outputLines = decouperLignesErreur(sorties);
    }
    return true;
}

QString messageLancementImpossible(const QString& program) {
    return QCoreApplication::translate("ChildProcess", "Impossible de lancer le programme « %1 ».").arg(QDir::toNativeSeparators(program));
}
