#pragma once
// The whole chain for one scan without any window: cut it into crops, measure every crop, and
// leave the result tree, the complete results file and the ZIP archive in a folder of its own.
// Everything is made in private temporary folders; the results replace earlier ones only when
// they are complete.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

#include "batch_run.h"
#include "process_runner.h"

class ProcessRunner;

struct ResultatScan {
    bool ok = false;           // every petal of the scan was measured
    bool interrompu = false;   // cancelled: nothing was put in place
    QString erreur;            // why the scan gave no results (French, names the file)
    QString dossier;           // RESULTATS_<scan name>, once in place
    QStringList resume;        // the results window's summary
    BilanBatch bilan;
    QStringList petales;       // file names of the crops, in PETALEn order
    QStringList lignes;        // the lines of resultats_complets.csv, without the byte-order mark
    RunResult decoupe;          // how the cutting tool ended, with its standard error lines
    QStringList avertissements; // the scan's resolution warning, then the cutting tool's "Attention : " lines
};

class HeadlessBatch {
public:
    /// `direxe` is the program folder (holds Sectorin and petales, and the outside programs).
    HeadlessBatch(ProcessRunner& runner, QString direxe);

    void setWorkers(int workers) { m_workers = workers; }
    /// Where the private working folders are made (default: the system's temporary folder).
    void setTemporaryRoot(const QString& root) { m_tempRoot = root; }

    /// A line of progress or warning, for standard error.
    std::function<void(const QString&)> onProgress;

    /// Copies the scan into a private cutting folder, runs the cutting tool there, measures
    /// every crop and puts `destination` in place with RESULTATS/ (the same tree as the
    /// window's batch) and resultats.zip; an earlier folder of that name is replaced whole,
    /// at the end. The folder holding `destination` must exist.
    ResultatScan mesurerScan(const QString& scanPath, const QString& destination);

    /// Several scans in order, each as `mesurerScan` does it, with the next scan's cut made while
    /// the petals of one are measured, and its petals measured while the pictures and the
    /// archive of the one before are made. `debut(k)` comes as scan k is begun (for k > 0, when
    /// its petals start; its cut was made before); `fin(k, r)` as it is done, in order, on the
    /// calling thread; false from `fin` stops the run.
    void mesurerScans(const QStringList& scans, const QStringList& destinations, const std::function<void(int)>& debut,
                      const std::function<bool(int, const ResultatScan&)>& fin);

    /// Ends the scan being measured, from any thread; nothing more is put in place.
    void cancel();

    /// The folder a scan's results go to: RESULTATS_ + the file name without its extension.
    static QString nomDossierResultats(const QString& scanPath);

private:
    struct ScanEnCours;
    void decouper(ScanEnCours& s);
    void mesurerPetales(ScanEnCours& s);
    void terminer(ScanEnCours& s);
    QString dossierTemporaire() const;

    void signaler(const QString& ligne) const {
        if (onProgress) onProgress(ligne);
    }

    ProcessRunner& m_runner;
    QString m_direxe;
    QString m_tempRoot;
    int m_workers = 1;
    std::atomic<BatchRun*> m_run{nullptr};
};
