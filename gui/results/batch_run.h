#pragma once
// The run over all petals without any window: measures every crop in PETALES, files each
// petal's outputs under RESULTATS, reads its values, computes the statistics and writes
// resultats_complets.csv. The results window and the headless batch both drive this class.

#include <QString>
#include <QStringList>
#include <functional>

#include "results_model.h"

class ProcessRunner;

inline constexpr const char* kDossierPetales = "PETALES";
inline constexpr const char* kDossierResultats = "RESULTATS";
inline constexpr const char* kFichierResultatsComplets = "resultats_complets.csv";

inline constexpr const char* kMessageDebutBatch =
    "Plusieurs fenêtres MS-DOS vont s'ouvrir et ça va prendre du temps, attendez que la boite de dialogue \" "
    "Terminé \" s'affiche !";

/// A petal whose measurement left no readable values.
struct PetaleSansValeurs {
    int numero = 0;
    QString fichier;  // file name of the crop
};

struct BilanBatch {
    int nombrePetales = 0;
    QList<PetaleSansValeurs> sansValeurs;
    QString fichierResultats;  // path of resultats_complets.csv
    bool ecrit = false;        // false: resultats_complets.csv could not be written
    QString erreur;            // the system's reason when it could not be written
    QString nonLance;          // the measurement tool, when it could not be started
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

/// "Aucune valeur n'a pu être lue pour ..." with one line per petal: number and file name.
QString messageSansValeurs(const BilanBatch& bilan);
/// The complete results file could not be written: names the file and gives the reason.
QString messageEcritureImpossible(const BilanBatch& bilan);

class BatchRun {
public:
    /// `direxe` holds petales and PETALES; `workDir` is where the measurement tool leaves its
    /// outputs (the current directory it inherits); `resultsDir` receives the result tree.
    BatchRun(ResultsModel& model, ProcessRunner& runner, QString direxe, QString workDir, QString resultsDir);

    /// Called before each measurement with the petal's number, the number of petals and its path.
    std::function<void(int, int, const QString&)> onPetale;

    /// The whole run. The model keeps its paths, records, statistics and file lines.
    BilanBatch run();

private:
    bool lireValeursPetale(int n);

    ResultsModel& m_model;
    ProcessRunner& m_runner;
    QString m_direxe;
    QString m_workDir;
    QString m_resultsDir;
};
