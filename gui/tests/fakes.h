#pragma once
// Stand-ins for the dialogs and the runner: answers given in advance, calls recorded.

#include <QStringList>
#include <QVector>
#include <functional>

#include "process_runner.h"
#include "user_dialogs.h"

class ScriptedDialogs : public UserDialogs {
public:
    QStringList openAnswers;  // taken in order; an empty text (or none left) is a cancel
    QStringList saveAnswers;
    QStringList messages;
    QVector<FileDialogOptions> openSpecs;
    QVector<FileDialogOptions> saveSpecs;
    std::function<void(const QString&)> onMessage;  // sees the window as it is while the box is up

    void showMessage(QWidget*, const QString& text) override {
        messages << text;
        if (onMessage) onMessage(text);
    }
    QString openFile(QWidget*, const FileDialogOptions& options) override {
        openSpecs << options;
        return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
    }
    QString saveFile(QWidget*, const FileDialogOptions& options) override {
        saveSpecs << options;
        return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
    }
};

class RecordingRunner : public ProcessRunner {
public:
    QVector<RunRequest> requests;
    std::function<void(const RunRequest&)> effect;  // what the "tool" leaves behind
    bool startFails = false;                        // as for a missing program
    int exitCode = 0;                               // how the "tool" ends
    QStringList errorLines;                         // what it writes on its standard error

    bool runAndWait(const RunRequest& request) override {
        requests << request;
        if (request.result) *request.result = RunResult{};
        if (startFails) return false;
        if (effect) effect(request);
        if (request.result) {
            request.result->started = true;
            request.result->exitCode = exitCode;
            request.result->errorLines = errorLines;
        }
        return true;
    }
};
