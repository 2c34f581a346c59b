#pragma once
// What a scan's results rest on and how far to trust each petal: RESULTATS/provenance.json
// (the program, the options, the scan and the outside programs by their sha256, each petal's
// status, warnings and correction) and RESULTATS/avertissements.txt. The warnings of the cutting
// tool are split here between the scan and its crops.

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

inline constexpr const char* kFichierProvenance = "provenance.json";
inline constexpr const char* kFichierAvertissements = "avertissements.txt";
/// Written in PETALE<n>/ when the petal's points were corrected.
#include "petal_correction.h"  // kFichierCorrection: the file of a petal's corrected points
/// A petal's status when it has values.
inline constexpr const char* kStatutOk = "ok";
/// A petal's status when it has none and the tool said nothing.
inline constexpr const char* kStatutSansRaison = "aucune valeur lue";
/// Petal n's status in `bilan`: kStatutOk, else the reason it has no values (kStatutSansRaison
/// when the tool gave none).
QString statutPetale(const BilanBatch& bilan, int n);

/// The warnings of one scan: those about the whole scan, and those of each crop by file name.
struct Avertissements {
    QStringList scan;
    QHash<QString, QStringList> crops;
    /// The crop's own warnings, then the scan's.
    QStringList pour(const QString& crop) const { return crops.value(crop) + scan; }
};

/// Ties each "Attention : " line of the cutting tool to its crop ("Attention : le pétale " +
/// crop + " " ...) or, failing that, to the whole scan; other lines are left out. `premieres`
/// (the resolution's warning) go first among the scan's.
Avertissements repartirAvertissements(const QStringList& lignes, const QStringList& crops,
                                      const QStringList& premieres = {});

struct ProvenancePetale {
    int numero = 0;
    QString fichier;
    QString statut;               // kStatutOk, or the first cause of its missing values
    QStringList avertissements;   // its own, then the scan's
    QJsonObject correction;       // the points of its correction.json; empty when not corrected
};

struct ProgrammeExterieur {
    QString fichier;
    QString sha256;
};

struct Provenance {
    QString version;              // of this program
    QString date;                 // ISO 8601, UTC
    QJsonObject options;
    QString scan;                 // the scan's file name
    QString sha256;               // of the scan's bytes; empty when unreadable
    std::optional<double> dpi;    // as read from the file; nullopt when unknown
    QList<ProgrammeExterieur> programmes;
    QStringList avertissements;   // the scan's own
    QList<ProvenancePetale> petales;
};

/// This program's version.
QString versionCorolane();
/// The run's date for provenance.json, in UTC (ISO 8601): now, or the time SOURCE_DATE_EPOCH
/// gives in seconds (the usual setting for reproducible output), so that two runs over the same
/// scans can give the same bytes.
QString dateProvenance();
/// The sha256 of a file's bytes in lower-case hexadecimal; empty when it cannot be read.
QString sha256Fichier(const QString& path);
/// The outside programs of `programFolder` ("lance_semantic2.bat", "mmpose.exe", "update.bat")
/// that are there, each with its sha256.
QList<ProgrammeExterieur> programmesExterieurs(const QString& programFolder);
/// The points of `petalDir`/correction.json ("apex", "base", "claw_cut" when given); empty when
/// there is none or it cannot be read.
QJsonObject pointsCorrection(const QString& petalDir);

QJsonObject provenanceJson(const Provenance& p);
/// Reads `resultsDir`/provenance.json back; nullopt when absent or not a provenance file.
std::optional<Provenance> lireProvenance(const QString& resultsDir);

/// Writes `resultsDir`/provenance.json at once or not at all, with each petal's correction
/// taken afresh from its PETALE<n>/correction.json. False, with the reason, on failure.
bool writeProvenance(const QString& resultsDir, Provenance p, QString* erreur);

/// Writes `resultsDir`/avertissements.txt (UTF-8 with a byte-order mark, CR LF lines, like
/// resultats_complets.csv): the scan's warnings, then "PETALE<n> (crop) : " + each warning of a
/// crop; "Aucun avertissement." when there is none.
bool ecrireAvertissements(const QString& resultsDir, const Provenance& p, QString* erreur);
