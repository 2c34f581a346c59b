#include "console_runner.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStringDecoder>
#include <QVBoxLayout>
#include <csignal>
#include <cstdio>
#include <utility>

#include "child_process.h"

namespace {

// The child gets a process group of its own, so closing the console also ends the programs it
// started (the measurement tool's helpers), as closing a console window does.
void ownProcessGroup() { (void)::setpgid(0, 0); }

void endChild(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    const qint64 pid = process.processId();
    if (pid > 0) (void)::kill(-static_cast<pid_t>(pid), SIGKILL);
    process.kill();
    process.waitForFinished(-1);
}

// Gives the caller how the child ended; a child ended by closing its console counts as crashed.
void noteResult(const RunRequest& request, const QProcess& process, const QByteArray& errors,
                const QByteArray& outputs = {}) {
    if (!request.result) return;
    RunResult& r = *request.result;
    r.started = true;
    r.crashed = process.exitStatus() == QProcess::CrashExit;
    r.exitCode = process.exitCode();
    r.errorLines = decouperLignesErreur(errors);
    r.outputLines = decouperLignesErreur(outputs);
}

}  // namespace

ConsoleDialog::ConsoleDialog(const QString& title, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Console"));
    setWindowTitle(title);
    setModal(true);
    resize(720, 420);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Memo1->setMaximumBlockCount(20000);
    ButtonFermer = new QPushButton(QCoreApplication::translate("ConsoleRunner", "Fermer"), this);
    ButtonFermer->setObjectName(QStringLiteral("ButtonFermer"));
    connect(ButtonFermer, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonFermer);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo1);
    layout->addLayout(buttons);
}

void ConsoleDialog::appendOutput(const QString& text) {
    if (text.isEmpty()) return;
    Memo1->moveCursor(QTextCursor::End);
    Memo1->insertPlainText(text);
    Memo1->verticalScrollBar()->setValue(Memo1->verticalScrollBar()->maximum());
}

QString ConsoleDialog::text() const { return Memo1->toPlainText(); }

ConsoleRunner::ConsoleRunner(QString direxe, QWidget* parent) : m_direxe(std::move(direxe)), m_parent(parent) {}

bool ConsoleRunner::runHidden(const RunRequest& request) {
    QProcess process;
    // Standard error is kept for the caller (and still shown on ours); the output goes through.
    process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    QByteArray errors;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::readyReadStandardError, &loop, [&] {
        const QByteArray bytes = process.readAllStandardError();
        errors += bytes;
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    if (!startChild(process, request, m_direxe)) return false;
    if (process.state() != QProcess::NotRunning) loop.exec();
    errors += process.readAllStandardError();
    noteResult(request, process, errors);
    return true;
}

bool ConsoleRunner::runAndWait(const RunRequest& request) {
    if (request.result) *request.result = RunResult{};
    if (request.hideWindow) return runHidden(request);

    QProcess process;
    // Both channels go to the console; standard error is also kept for the caller.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setChildProcessModifier(ownProcessGroup);
    const QString title = request.title.isEmpty() ? QFileInfo(request.program).fileName() : request.title;
    ConsoleDialog dialog(title, m_parent);
    QStringDecoder decoder(QStringDecoder::Utf8);
    QStringDecoder errorDecoder(QStringDecoder::Utf8);
    QByteArray errors, outputs;
    // Kept for the cause of a failure, which comes early: a chatty tool cannot fill the memory.
    const auto readOutput = [&] {
        const QByteArray bytes = process.readAllStandardOutput();
        if (outputs.size() < (1 << 20)) outputs += bytes;
        dialog.appendOutput(decoder.decode(bytes));
    };
    const auto readErrors = [&] {
        const QByteArray bytes = process.readAllStandardError();
        errors += bytes;
        dialog.appendOutput(errorDecoder.decode(bytes));
    };

    bool ended = false;
    bool closeNow = false;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &dialog, readOutput);
    QObject::connect(&process, &QProcess::readyReadStandardError, &dialog, readErrors);
    QObject::connect(&process, &QProcess::finished, &dialog, [&](int exitCode, QProcess::ExitStatus status) {
        readOutput();
        readErrors();
        ended = true;
        const QString line = finDuProgramme(process.program(), status == QProcess::CrashExit, exitCode);
        if (line.isEmpty() || !request.keepOpenOnFailure) {
            closeNow = true;
            dialog.accept();
            return;
        }
        // A failing tool is never silent: its output stays until the user closes the dialog.
        QString sep = dialog.text().isEmpty() || dialog.text().endsWith(QLatin1Char('\n')) ? QString() : "\n";
        dialog.appendOutput(sep + line + QLatin1Char('\n'));
        dialog.ButtonFermer->setFocus();
    });

    if (!startChild(process, request, m_direxe)) return false;
    if (!closeNow) dialog.exec();
    if (!ended) endChild(process);  // the user closed the console while the tool ran
    noteResult(request, process, errors, outputs);
    return true;
}
