#pragma once
// The run over all petals without any window: measures every crop of a PETALES folder, each
// in a private working folder, several at once; files each petal's outputs under RESULTATS;
// reads the values, computes the statistics and writes resultats_complets.csv. The main
// window's batch and corolane-batch both drive this class.

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <vector>

#include "results_model.h"
#include "tool_protocol.h"

class ProcessRunner;

inline constexpr const char* kDossierPetales = tool_protocol::kCropFolder;
inline constexpr const char* kDossierResultats = "RESULTATS";
inline constexpr const char* kFichierResultatsComplets = "resultats_complets.csv";
/// Read by the measurement tool: how many threads one measurement may use.
inline constexpr const char* kVariableThreads = tool_protocol::kThreadsVariable;

inline constexpr const char* kMessageDebutBatch =
    "Plusieurs fenêtres MS-DOS vont s'ouvrir et ça va prendre du temps, attendez que la boite de dialogue \" "
    "Terminé \" s'affiche !";

/// A petal whose measurement left no readable values.
struct PetaleSansValeurs {
    int numero = 0;
    QString fichier;  // file name of the crop
    QString raison;   // the first cause the measurement tool gave (firstCause); empty when it said none
};

struct BilanBatch {
    int nombrePetales = 0;
    int nombreMesures = 0;  // petals with values
    QList<PetaleSansValeurs> sansValeurs;
    QString fichierResultats;  // path of resultats_complets.csv
    bool ecrit = false;        // false: resultats_complets.csv could not be written
    QString erreur;            // the system's reason when it could not be written
    QString nonLance;          // the measurement tool, when it could not be started
    QString echec;             // the run could not be made at all (no working folder): why
    bool interrompu = false;   // cancelled: nothing was written
};

/// One petal's measurement has ended.
struct PetaleTermine {
    int numero = 0;    // n of PETALEn
    int termines = 0;  // petals ended so far, this one included
    int total = 0;
    QString photo;        // path of the crop
    qint64 ecouleMs = 0;  // since the run began
    qint64 resteMs = -1;  // estimate of the time left; -1 before any estimate
    // In a batch of several scans: the petal's scan (its file name), and the scans done so far.
    QString scan;
    int scansTermines = 0;
    int scansTotal = 0;
};

/// Full paths of the "*.jpg" files (any case) in `dossier`, sorted by name character by
/// character without regard to case, as the usual Windows listing gives them: leaflet.jpg_10.jpg
/// comes before leaflet.jpg_2.jpg. A missing folder gives an empty list.
QStringList listerPetales(const QString& dossier);

/// resultats_complets.csv from its lines: UTF-8 with a byte-order mark, every line ended by
/// CR LF. Replaces the file at once or not at all; false (and the reason) when it fails.
bool ecrireResultatsComplets(const QStringList& lignes, const QString& path, QString* erreur);

/// The header line of resultats_complets.csv.
QString ligneEntete(const QStringList& mesures);

/// Reads the values of PETALE1 to PETALE<nombrePetales> under `dossierResultats` (their
/// results.csv), in that order, into `model` (records, lines, statistics) and writes
/// resultats_complets.csv there. The crop names for petals without values come from
/// `model.petales` when it holds one path per petal. `nombrePetales` < 0 counts the PETALEn
/// folders. The same computation serves a run and a later correction of one petal.
BilanBatch recalculerResultats(ResultsModel& model, const QString& dossierResultats, int nombrePetales = -1);

/// Files the four outputs of a measurement in `workDir` under `resultsDir`/PETALE n, as the
/// batch files them (the claw picture as onglet.jpg), replacing earlier ones; a
/// missing output is skipped.
void classerSortiesPetale(const QString& workDir, const QString& resultsDir, int n);

/// "Aucune valeur n'a pu être lue pour ..." with one line per petal: number, file name and reason.
QString messageSansValeurs(const BilanBatch& bilan);
/// The complete results file could not be written: names the file and gives the reason.
QString messageEcritureImpossible(const BilanBatch& bilan);
/// "k / N pétales mesurés".
QString lignePetalesMesures(const BilanBatch& bilan);
/// A duration for the progress lines: "42 s", "3 min 05 s", "1 h 02 min".
QString texteDuree(qint64 ms);

/// "Pétale k / N : crop (12 s écoulées, reste environ 30 s)", k the petals ended so far; with a
/// scan, "Pétale k / N : scan.jpg PETALE n (scans 2 / 60, 12 s écoulées, reste environ 30 s)".
QString ligneProgression(const PetaleTermine& t);

/// Threads one measurement may use when `workers` run at once on `cores`: at least one.
int threadsParMesure(int cores, int workers);

/// Each crop's pixel count, read from its file header; 0 for a crop that cannot be read (the smallest).
std::vector<qint64> pixelsDesCrops(const QStringList& photos);

/// The petal numbers 1 to N of `photos` in the order a run with several workers measures them:
/// the largest crop (in pixels, read from the file header) first, equal sizes in listing order.
std::vector<int> ordreDeMesure(const QStringList& photos);

/// What a measurement learnt of one petal beyond the files it filed.
struct MesurePetale {
    bool lancee = true;        // false: the tool could not be started
    bool interrompue = false;  // the run was cancelled: nothing was filed
    QString raison;            // the tool's last line on its standard error
};

/// Measures `photo` as petal n of `total` in the working folder `travail` (emptied first) and files
/// its outputs under `resultsDir`/PETALE n; `threads` is the COROLANE_THREADS entry of the tool.
MesurePetale mesurerPetale(ProcessRunner& runner, const QString& programme, const QString& photo, int n, int total,
                           const QString& travail, const QString& resultsDir, const QString& threads, int dpi = 0);

/// Once every petal of `resultsDir` is measured: the values read (recalculerResultats) with each
/// petal's reason and whether the tool `programme` could not be started.
BilanBatch bilanDesMesures(ResultsModel& model, const QString& resultsDir, const std::vector<MesurePetale>& mesures,
                           const QString& programme);

/// The environment entry giving a tool `threads` threads (at least 1).
QString variableThreads(int threads);

/// Petal n's folder in a result tree, "<resultsDir>/PETALE<n>/", with its final slash.
QString dossierPetale(const QString& resultsDir, int n);

class BatchRun {
public:
    /// `programFolder` holds petales; `cropFolder` the crops; `resultsDir` receives the result
    /// tree (emptied first: pass a fresh folder, the caller moves it into place).
    BatchRun(ResultsModel& model, ProcessRunner& runner, QString programFolder, QString cropFolder, QString resultsDir);

    /// How many petals are measured at once (1 when the runner cannot run several).
    void setWorkers(int workers) { m_workers = workers; }
    /// The threads all measurements share (COROLANE_THREADS of each is this / workers, at least
    /// 1); 0: the threads this process may run on.
    void setThreadBudget(int threads) { m_threadBudget = threads; }
    /// Where the private working folders are made (default: the system's temporary folder).
    void setTemporaryRoot(const QString& root) { m_tempRoot = root; }
    /// The scan's resolution, given to petales as --dpi; 0: petales reads it from each crop.
    void setDotsPerInch(int dpi) { m_dpi = dpi; }

    /// Called as each petal's measurement ends, from the thread that measured it, one call at a time.
    std::function<void(const PetaleTermine&)> onPetalEnded;
    /// Called once petal n's outputs are filed in `resultsDir`/PETALE n, with the path of its
    /// crop, before onPetalEnded, from the thread that measured it, several at once: work that
    /// only reads them starts there.
    std::function<void(int n, const QString& photo)> onPetalFiled;

    /// The whole run. The model keeps its paths, records, statistics and file lines.
    BilanBatch run();
    /// Ends the run early, from any thread: running measurements are ended, no file is written.
    void cancel();

private:
    ResultsModel& m_model;
    ProcessRunner& m_runner;
    QString m_direxe;
    QString m_dossierPetales;
    QString m_resultsDir;
    QString m_tempRoot;
    int m_workers = 1;
    int m_dpi = 0;
    int m_threadBudget = 0;
    std::atomic<bool> m_cancelled{false};
};
