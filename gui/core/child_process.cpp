#include "child_process.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cstdio>
#include <utility>

namespace {

QString executableIn(const QString& dir, const QString& name) {
    if (dir.isEmpty()) return {};
    const QFileInfo info(QDir(dir).filePath(name));
    return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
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
    process.start(QIODevice::ReadOnly);
    return process.waitForStarted(-1);
}

QString finDuProgramme(const QString& program, bool crashed, int exitCode) {
    const QString name = QFileInfo(program).fileName();
    if (crashed) return QStringLiteral("%1 s'est arrêté brutalement.").arg(name);
    if (exitCode != 0) return QStringLiteral("%1 s'est terminé avec le code %2.").arg(name).arg(exitCode);
    return {};
}

QProcessRunner::QProcessRunner(QString direxe, Sink sink)
    : m_direxe(std::move(direxe)), m_sink(sink ? std::move(sink) : Sink(toStderr)) {}

QProcessRunner::QProcessRunner(QString direxe, std::ostream& out)
    : QProcessRunner(std::move(direxe), [&out](const QByteArray& bytes) {
          out.write(bytes.constData(), bytes.size());
          out.flush();
      }) {}

bool QProcessRunner::runAndWait(const RunRequest& request) {
    if (request.result) *request.result = RunResult{};
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!startChild(process, request, m_direxe)) return false;
    // Forward while it runs; waitForReadyRead gives false once the child has ended. A grandchild
    // that keeps the pipe open does not hold us: only the child's own end is waited for.
    while (process.state() != QProcess::NotRunning) {
        if (process.waitForReadyRead(-1)) {
            m_sink(process.readAll());
        } else {
            process.waitForFinished(-1);
            break;
        }
    }
    const QByteArray rest = process.readAll();
    if (!rest.isEmpty()) m_sink(rest);
    if (request.result) {  // the channels are merged here: no error lines of their own
        request.result->started = true;
        request.result->crashed = process.exitStatus() == QProcess::CrashExit;
        request.result->exitCode = process.exitCode();
    }
    return true;
}
