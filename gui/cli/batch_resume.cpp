/*
 * Decides whether a scan's old results can stand in for a new run, and rebuilds its ResultatScan
 * from them. scanTermine compares the recorded provenance with what this run would use, reads the
 * CSV rows back, then goes through the petals; a single mismatch gives nullopt.
 */
#include "batch_resume.h"

#include <QFile>
#include <QFileInfo>

#include "batch_run.h"
#include "petal_values.h"
#include "results_zip.h"

// Without --dpi or --no-zip this gives {"dpi": 0, "zip": true}. scanTermine compares whole
// objects, so a key added here makes folders recorded without it run again.
QJsonObject optionsComparees(const BatchOptions& o) {
    return QJsonObject{{QStringLiteral("dpi"), o.dpi}, {QStringLiteral("zip"), !o.noZip}};
}

namespace {
// Order counts: the same programs listed differently are a mismatch. The size test keeps b.at(i)
// in range.
bool memesProgrammes(const QList<ProgrammeExterieur>& a, const QList<ProgrammeExterieur>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a.at(i).fichier != b.at(i).fichier || a.at(i).sha256 != b.at(i).sha256) return false;
    return true;
}
}  // namespace

std::optional<ResultatScan> scanTermine(const QString& scan, const QString& destination, const QJsonObject& comparees,
                                        bool zip, const QList<ProgrammeExterieur>& programmes) {
    const QString resultats = destination + QLatin1Char('/') + QLatin1String(kDossierResultats);
    const QString csv = resultats + QLatin1Char('/') + QLatin1String(kFichierResultatsComplets);
    if (!QFileInfo(csv).isFile()) return std::nullopt;
    if (zip && !QFileInfo(destination + QLatin1Char('/') + QLatin1String(kArchiveZip)).isFile()) return std::nullopt;
    const std::optional<Provenance> p = lireProvenance(resultats);
    // A provenance without the compared options yields an empty object, which differs from
    // comparees and so refuses the folder.
    if (!p || p->petales.isEmpty() || p->version != versionCorolane() ||
        p->options.value(QLatin1String(kOptionsComparees)).toObject() != comparees ||
        !memesProgrammes(p->programmes, programmes))
        return std::nullopt;
    const std::optional<QStringList> lignes = lireLignes(csv);
    if (!lignes) return std::nullopt;
    // Last, as it reads the whole scan.
    if (p->sha256.isEmpty() || p->sha256 != sha256Fichier(scan)) return std::nullopt;

    ResultatScan r;
    r.dossier = destination;
    r.lignes = *lignes;
    r.dpi = p->dpi;
    r.bilan.nombrePetales = static_cast<int>(p->petales.size());
    r.bilan.fichierResultats = csv;
    r.bilan.ecrit = true;
    for (qsizetype i = 0; i < p->petales.size(); ++i) {
        // Numbers must run 1, 2, 3 in list order: records 1 and 3 stop at i = 1, where 2 is
        // expected.
        const ProvenancePetale& e = p->petales.at(i);
        if (e.numero != i + 1 || !QFileInfo(resultats + QStringLiteral("/PETALE%1").arg(e.numero)).isDir())
            return std::nullopt;
        r.petales << e.fichier;
        // A petal's warnings are recorded as the table gives them: its own, then the scan's.
        r.avertissementsRepartis.crops.insert(e.fichier, e.avertissements);
        if (e.statut == QLatin1String(kStatutOk))
            ++r.bilan.nombreMesures;
        else
            r.bilan.sansValeurs << PetaleSansValeurs{
                e.numero, e.fichier, e.statut == QLatin1String(kStatutSansRaison) ? QString() : e.statut};
    }
    // Petals without values do not prevent keeping the scan, but they leave ok false.
    r.ok = r.bilan.sansValeurs.isEmpty();
    return r;
}
