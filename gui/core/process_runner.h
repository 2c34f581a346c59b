#pragma once
// Starting a child program and waiting for its end, behind an interface so that the batch
// logic runs with a fake in tests and with a console runner in the headless batch.

#include <QByteArray>
#include <QString>
#include <QStringList>

/// How a started child ended, and what it wrote on its standard error, line by line (the
/// reason of a failed measurement, the warnings of a cut).
struct RunResult {
    bool started = false;
    bool crashed = false;
    int exitCode = 0;
    QStringList errorLines;
    QStringList outputLines;  // its standard output, line by line (runners that read it)
    /// True for a normal end with status 0.
    bool succeeded() const { return started && !crashed && exitCode == 0; }
    /// The last non-empty line of standard error; empty when there is none.
    QString lastErrorLine() const {
        for (auto it = errorLines.crbegin(); it != errorLines.crend(); ++it)
            if (!it->trimmed().isEmpty()) return *it;
        return {};
    }
};

struct RunRequest {
    QString program;                // a path, or a bare name looked for in direxe, the current directory, PATH
    QStringList arguments;          // each one argument as it stands: never split, never through a shell
    QString title;                  // what the console dialog says it is running, e.g. "Pétale 3 / 12"
    bool keepOpenOnFailure = true;  // false in a batch: a failing petal must not wait for the user
    bool hideWindow = false;        // cacherFenetre: no console dialog at all
    RunResult* result = nullptr;    // when given, receives how the child ended (runners that know)
    QString workingDirectory;       // empty: the caller's current directory
    QStringList environment;        // "NAME=value" entries set on top of the inherited environment
};

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    /// True when the program was started (it has then ended, whatever its status);
    /// false when it could not be started. The exit status is not judged by the callers.
    virtual bool runAndWait(const RunRequest& request) = 0;

    /// True when runAndWait may be called from several threads at once.
    virtual bool parallel() const { return false; }
    /// Ends the running children and refuses to start new ones; callable from any thread.
    virtual void cancel() {}
    virtual bool cancelled() const { return false; }
};
