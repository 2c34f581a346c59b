#pragma once
// Starting the tools as child processes: program and argument list, never a shell, so a path
// with blanks or quotes stays one argument. The child inherits environment and current directory.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>
#include <ostream>

#include "process_runner.h"

class QProcess;

/// The command names of our own tools; a Windows build adds ".exe" here and nowhere else.
inline constexpr char kCommandeSectorin[] = "Sectorin";
inline constexpr char kCommandePetales[] = "petales";

/// The message shown when a tool cannot be started (missing or not executable).
QString messageLancementImpossible(const QString& program);

/// The program to start for `name`: a name holding a path delimiter is used as it is (relative
/// to the current directory); a bare name is looked for in `direxe`, then in the current
/// directory, then on PATH. Empty when no executable file is found.
QString resolveProgram(const QString& name, const QString& direxe);

/// Runs `program` with `arguments` through `runner` and waits for its end; with `cacherFenetre`
/// no console is shown. True when it was started (it has then ended, whatever its status);
/// `result`, when given, receives how it ended.
bool LanceAppliAttenteFin(ProcessRunner& runner, const QString& program, const QStringList& arguments = {},
                          bool cacherFenetre = false, RunResult* result = nullptr);

/// Resolves the request's program and starts it in `process` (already configured by the
/// caller for its channels). False, with nothing started, when the program is not found or
/// cannot be started.
bool startChild(QProcess& process, const RunRequest& request, const QString& direxe);

/// A child's standard error as lines, without their line ends (LF or CRLF) and without the
/// empty line after the last line end.
QStringList decouperLignesErreur(const QByteArray& bytes);

/// A line saying how a child that did not end well ended; empty for a normal end with status 0.
QString finDuProgramme(const QString& program, bool crashed, int exitCode);

/// Runs a child without any window and waits for its end without time-out; its standard
/// output and error are forwarded to a sink as they come, in whole lines, one call at a time
/// (default: this process's stderr).
/// Safe to use from several threads at once. Each child leads a process group of its own, so
/// `cancel` ends it together with the outside programs it started.
class QProcessRunner : public ProcessRunner {
public:
    using Sink = std::function<void(const QByteArray&)>;
    explicit QProcessRunner(QString direxe, Sink sink = {});
    QProcessRunner(QString direxe, std::ostream& out);

    bool runAndWait(const RunRequest& request) override;
    bool parallel() const override { return true; }
    /// Only atomic operations and kill(): may be called from a signal handler.
    void cancel() override;
    bool cancelled() const override { return m_cancelled.load(); }

private:
    static constexpr int kSlots = 256;
    int registerChild(qint64 pid);
    void unregisterChild(int slot);

    QString m_direxe;
    Sink m_sink;
    std::mutex m_sinkLock;  // children run from several threads share the sink
    std::atomic<bool> m_cancelled{false};
    std::atomic<qint64> m_children[kSlots] = {};
};
