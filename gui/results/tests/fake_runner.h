#pragma once
// A measurement tool stand-in: for each petal file name, what it leaves in the working directory.

#include <QFileInfo>
#include <QMap>
#include <QVector>

#include "process_runner.h"
#include "test_support.h"

class FakeMeasureRunner : public ProcessRunner {
public:
    explicit FakeMeasureRunner(QString workDir) : m_workDir(std::move(workDir)) {}

    /// The outputs left for the petal file `name`; a petal without an entry leaves nothing.
    QMap<QString, QByteArray> resultsCsv;
    bool startFails = false;
    QVector<RunRequest> requests;

    bool runAndWait(const RunRequest& r) override {
        requests << r;
        if (startFails) return false;
        const QString name = r.arguments.isEmpty() ? QString() : QFileInfo(r.arguments.first()).fileName();
        if (!resultsCsv.contains(name)) return true;
        ecrireOctets(m_workDir + "/results.csv", resultsCsv.value(name));
        ecrireOctets(m_workDir + "/IMAGE.jpg", "image of " + name.toUtf8());
        ecrireOctets(m_workDir + "/IMAGE_overlapped_onglet.jpg", "claw of " + name.toUtf8());
        ecrireOctets(m_workDir + "/longueur_largeur.jpg", "measures of " + name.toUtf8());
        return true;
    }

    /// A results.csv as the tool writes it, with `first` as the first value.
    static QByteArray csvWithWidth(const char* first, const char* shape = "etroit") {
        return QByteArray("\"Largeur (mm) : \";\"Longueur (mm): \";;\r\n\"") + first +
               "\";\"21,17\";\"19,05\";\"4,23\";\"0\";\"50\";\"55,56\";\"48,2\";\"12,5\";\"36,67\";\"elliptique\";\"" +
               shape + "\";\"oblong\";;\r\n";
    }

private:
    QString m_workDir;
};
