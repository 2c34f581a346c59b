#pragma once
// The whole sequence of a batch, for the window and corolane-batch alike: stage the results
// folder, cut the scan into crops (corolane-batch; the window's crops are already cut), measure
// every crop, draw the pictures, deflate the archive's entries, put the results in place; and
// the recomputation after a petal is corrected. Everything is made in private temporary
// folders; the results replace earlier ones only when they are complete. Scans overlap: the
// petals of every scan go into one pool, the next scans are cut while the pool measures, and a
// scan's pictures and archive are made as soon as its last petal ends, while the pool goes on;
// the folders are put in place on the calling thread, in order. Cuts, measurements and scans'
// ends share one thread budget. The pictures are reached through BatchPictures, so this layer
// links no Gui, Widgets or Charts.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "batch_pictures_port.h"
#include "batch_run.h"
#include "provenance.h"
#include "process_runner.h"

class ProcessRunner;
class PreparationZip;

/// What a scan's batch gave: its values, or why it gave none (`erreur`, and the step that failed).
struct ResultatScan {
    enum class Etape { Aucune, Dossier, Decoupe, Mesure, Ecriture, Archive, MiseEnPlace };
    bool ok = false;           // every petal of the scan was measured
    bool interrompu = false;   // cancelled: nothing was put in place
    QString erreur;            // why the scan gave no results (French, names the file)
    QString dossier;           // RESULTATS_<scan name>, once in place
    QStringList resume;        // the results window's summary
    BilanBatch bilan;
    QStringList petales;       // file names of the crops, in PETALEn order
    QStringList lignes;        // the lines of resultats_complets.csv, without the byte-order mark
    RunResult decoupe;          // how the cutting tool ended, with its standard error lines
    QStringList avertissements; // the scan's resolution warning, then the cutting tool's warning lines
    Etape etapeEchouee = Etape::Aucune;  // the step that failed, when one did
    QString raison;                      // the failed step's own reason (a file's error), without the framing of `erreur`
    QStringList avertissementsImages;    // one warning line for each picture that could not be written
    std::shared_ptr<PreparationZip> zip; // without an archive in the folder: its entries, deflated for a later one
    Avertissements avertissementsRepartis;  // `avertissements` split between the scan and each crop
    std::optional<double> dpi;              // the scan's resolution as read; nullopt when unknown
};

/// One scan for the pipeline.
struct ScanRequest {
    QString scan;         // the scan, cut first; empty: its crops are already in `crops`
    QString crops;        // without a scan: the folder of its crops (the window's PETALES)
    QString destination;  // the folder put in place, once complete; the folder holding it must exist
    bool archive = true;  // destination holds RESULTATS/ and resultats.zip; false: destination is the
                          // result tree itself, and the archive's entries are only deflated (ResultatScan::zip)
    ResultsModel* model = nullptr;  // where the records go (the results window's); null: the scan's own
    QString scanSource;       // without `scan`: the scan the crops were cut from (its resolution, its sha256)
    QString scanName;         // the scan's file name as the user knows it; empty: that of `scan` or `scanSource`
    QStringList cutLines;     // without `scan`: what the cutting tool wrote on its standard error
};

class BatchPipeline {
public:
    /// `programFolder` holds Sectorin and petales, and the outside programs; `pictures` draws the
    /// pictures of each scan.
    BatchPipeline(ProcessRunner& runner, QString programFolder, BatchPictures& pictures);

    void setWorkers(int workers) { m_workers = workers; }
    /// The threads of the whole batch: the cut gets them all, each measurement its workers'
    /// share (at least 1); 0: the threads this process may run on.
    void setThreadBudget(int threads) { m_threadBudget = threads; }
    /// Where the private working folders are made (default: the system's temporary folder).
    void setTemporaryRoot(const QString& root) { m_tempRoot = root; }
    /// The resolution of every scan, for files that state none or a wrong one: given to the cutting
    /// tool and to petales as --dpi. 0 (the default): each scan's file says, else 1200 dpi with a warning.
    void setDotsPerInch(int dpi) { m_dpi = dpi; }
    /// The options the run was given, recorded in each scan's provenance.json.
    void setOptions(const QJsonObject& options) { m_options = options; }
    /// The memory the running measurements may take together, in bytes (about 240 per pixel of
    /// their crops); a petal too large for it runs alone. 0: what the machine has now.
    void setMemoryLimit(qint64 bytes) { m_memoryLimit = bytes; }
    /// false: the folders of the scans with `archive` get no resultats.zip (large runs).
    void setWritesZip(bool writes) { m_writesZip = writes; }

    /// A line of progress or warning, for standard error.
    std::function<void(const QString&)> onProgress;
    /// Each petal as it ends, from the thread that measured it; unset: a line of onProgress.
    std::function<void(const PetaleTermine&)> onPetalEnded;
    /// Called on the calling thread while a scan's petals are measured beside it (the window
    /// runs its progress dialog there); the pipeline waits for the petals when it returns.
    std::function<void()> whileMeasuring;
    /// Called from the measuring thread once a scan's petals are measured.
    std::function<void()> onPetalsMeasured;

    /// Copies the scan into a private cutting folder, runs the cutting tool there, measures
    /// every crop and puts `destination` in place with RESULTATS/ (the same tree as the
    /// window's batch) and resultats.zip; an earlier folder of that name is replaced whole,
    /// at the end. The folder holding `destination` must exist.
    ResultatScan measureScan(const QString& scanPath, const QString& destination);
    ResultatScan measureScan(const ScanRequest& request);

    /// Several scans, each with the results `measureScan` gives it: their petals measured in one
    /// pool (the largest waiting petal of any scan first, within the memory), the scans cut in
    /// order ahead of it, several at once while few petals wait. `debut(k)` comes as scan k's cut
    /// begins, in order, from a cutting thread; `fin(k, r)` as it is done and in place, in order,
    /// on the calling thread, which also draws the charts meanwhile; false from `fin` stops the
    /// run and no later scan is put in place.
    void measureScans(const QStringList& scans, const QStringList& destinations, const std::function<void(int)>& begun,
                      const std::function<bool(int, const ResultatScan&)>& ended);
    void measureScans(const QList<ScanRequest>& requests, const std::function<void(int)>& begun,
                      const std::function<bool(int, const ResultatScan&)>& ended);

    /// Ends the scan being measured, from any thread; nothing more is put in place.
    void cancel();

    /// The folder a scan's results go to: RESULTATS_ + the file name without its extension.
    static QString resultsFolderName(const QString& scanPath);

private:
    struct Scan;
    void stageAndCut(Scan& s, int threads);
    void preparePetals(Scan& s);
    void closePetals(Scan& s);
    QString petalesProgram() const;
    void finish(Scan& s, const SurFilApplication& surFil);
    void putInPlace(Scan& s);
    QString temporaryFolder() const;
    int threadBudget() const;

    bool cancelled() const { return m_cancelled.load() || m_runner.cancelled(); }
    void report(const QString& line) const {
        std::lock_guard<std::mutex> l(m_reportLock);  // the cut, the pool and the scans' ends all report
        if (onProgress) onProgress(line);
    }

    ProcessRunner& m_runner;
    QString m_programFolder;
    BatchPictures& m_pictures;
    QString m_tempRoot;
    int m_workers = 1;
    int m_dpi = 0;
    QJsonObject m_options;
    int m_threadBudget = 0;
    bool m_writesZip = true;
    qint64 m_memoryLimit = 0;
    QList<ProgrammeExterieur> m_programmes;  // the outside programs of the run, read once
    std::atomic<bool> m_cancelled{false};
    mutable std::mutex m_reportLock;
};
