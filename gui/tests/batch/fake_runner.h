#pragma once
// A measurement tool stand-in: for each petal file name, what it leaves in its working directory.

#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QThread>
#include <QVector>
#include <atomic>

#include "process_runner.h"
#include "test_support.h"
#include "tool_protocol.h"

class FakeMeasureRunner : public ProcessRunner {
public:
    /// `workDir` is used when a request names no working directory of its own.
    explicit FakeMeasureRunner(QString workDir = QString()) : m_workDir(std::move(workDir)) {}

    /// The outputs left for the petal file `name`; a petal without an entry leaves nothing.
    QMap<QString, QByteArray> resultsCsv;
    /// What the tool says on its standard error for the petal file `name`.
    QMap<QString, QByteArray> errors;
    /// What it says on its standard output.
    QMap<QString, QByteArray> outputs;
    bool startFails = false;
    bool parallelRuns = false;  // say it may run several at once
    int delayMs = 0;            // each run takes this long
    QVector<RunRequest> requests;
    std::atomic<int> running{0};
    std::atomic<int> mostAtOnce{0};

    bool runAndWait(const RunRequest& r) override {
        {
            QMutexLocker lock(&m_mutex);
            requests << r;
        }
        if (startFails) return false;
        const int now = ++running;
        for (int most = mostAtOnce.load(); now > most && !mostAtOnce.compare_exchange_weak(most, now);) {
        }
        if (delayMs > 0) QThread::msleep(static_cast<unsigned long>(delayMs));
        // The image is the last argument, after any corrected points.
        const QString name = r.arguments.isEmpty() ? QString() : QFileInfo(r.arguments.last()).fileName();
        const QString dir = r.workingDirectory.isEmpty() ? m_workDir : r.workingDirectory;
        if (r.result) {
            r.result->started = true;
            r.result->errorLines = QString::fromUtf8(errors.value(name)).split('\n');
            r.result->outputLines = QString::fromUtf8(outputs.value(name)).split('\n');
        }
        if (resultsCsv.contains(name)) {
            ecrireOctets(dir + "/results.csv", resultsCsv.value(name));
            ecrireOctets(dir + "/" + tool_protocol::kPetalImage, "image of " + name.toUtf8());
            ecrireOctets(dir + "/" + tool_protocol::kClawOverlay, "claw of " + name.toUtf8());
            ecrireOctets(dir + "/longueur_largeur.jpg", "measures of " + name.toUtf8());
        }
        --running;
        return true;
    }
    bool parallel() const override { return parallelRuns; }

    /// A results.csv as the tool writes it, with `first` as the first value.
    static QByteArray csvWithWidth(const char* first, const char* shape = "etroit") {
        return QByteArray("\"Largeur (mm) : \";\"Longueur (mm): \";;\r\n\"") + first +
               "\";\"21,17\";\"19,05\";\"4,23\";\"0\";\"50\";\"55,56\";\"48,2\";\"12,5\";\"36,67\";\"elliptique\";\"" +
               shape + "\";\"oblong\";;\r\n";
    }

private:
    QString m_workDir;
    QMutex m_mutex;
};
