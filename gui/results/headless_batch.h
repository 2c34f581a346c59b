#pragma once
// The whole chain for one scan without any window: cut it into crops, measure every crop, and
// leave the result tree, the complete results file and the ZIP archive in a folder of its own.

#include <QString>
#include <QStringList>
#include <functional>

#include "batch_run.h"

class ProcessRunner;

struct ResultatScan {
    bool ok = false;
    QString erreur;      // why the scan gave no results (French, names the file)
    QString dossier;     // RESULTATS_<scan name> in the program folder
    QStringList resume;  // the results window's summary
    BilanBatch bilan;
};

class HeadlessBatch {
public:
    /// `direxe` is the program folder and the current directory (holds Sectorin, petales, PETALES).
    HeadlessBatch(ProcessRunner& runner, QString direxe);

    /// A line of progress or warning, for standard error.
    std::function<void(const QString&)> onProgress;

    /// Copies the scan to "leaflet.jpg" after clearing the old crops from PETALES, runs the
    /// cutting tool, measures every crop and writes <direxe>/RESULTATS_<scan name>/ with
    /// RESULTATS/ (the same tree as the window's batch) and resultats.zip.
    /// `nomDossier`, when given, replaces RESULTATS_<scan name> (two scans of the same name).
    ResultatScan mesurerScan(const QString& scanPath, const QString& nomDossier = QString());

    /// The folder a scan's results go to: RESULTATS_ + the file name without its extension.
    static QString nomDossierResultats(const QString& scanPath);

private:
    void signaler(const QString& ligne) const {
        if (onProgress) onProgress(ligne);
    }

    ProcessRunner& m_runner;
    QString m_direxe;
};
