/*
 * Builds the JSON record of a run, reads it back, and writes the plain-text list of warnings. The
 * cutting tool's lines are first divided between the scan and its crops. A filled Provenance then
 * goes through writeProvenance, which refreshes each petal's correction from disk before
 * provenanceJson turns it into an object. lireProvenance looks up the same keys that
 * provenanceJson inserts, so a key renamed in one must be renamed in the other. Both writers build
 * their whole content in memory and hand it to ecrireFichierEntier, whose result they return.
 */
#include "provenance.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <algorithm>
#include <cmath>

#include "cut_constants.h"
#include "file_ops.h"
#include "tool_protocol.h"

#ifndef COROLANE_VERSION
// A build that defines no version still compiles, and this word is then recorded as the version.
#define COROLANE_VERSION "inconnue"
#endif

namespace {

QJsonArray tableau(const QStringList& l) {
    QJsonArray a;
    for (const QString& s : l) a.append(s);
    return a;
}

// The inverse of tableau. A value that is not an array gives an empty list, and an element that is
// not a string becomes an empty string instead of being dropped.
QStringList textes(const QJsonValue& v) {
    QStringList l;
    for (const QJsonValue& e : v.toArray()) l << e.toString();
    return l;
}

}  // namespace

// Each line goes to one place only: the first crop in `crops` whose name follows the lead, else
// the scan. Lines are trimmed before the prefix test and stored trimmed, while `premieres` is
// taken as given, without a prefix test.
Avertissements repartirAvertissements(const QStringList& lignes, const QStringList& crops,
                                      const QStringList& premieres) {
    Avertissements a;
    a.scan = premieres;
    const QString prefixe = QLatin1String(tool_protocol::kWarningPrefix);
    const QString tete = prefixe + QString::fromUtf8(sectorin::kCropWarningLead);
    for (const QString& brute : lignes) {
        const QString ligne = brute.trimmed();
        if (!ligne.startsWith(prefixe)) continue;
        bool liee = false;
        for (const QString& crop : crops) {
            // The blank after the name keeps leaflet.jpg_1.jpg apart from leaflet.jpg_10.jpg.
            if (ligne.startsWith(tete + crop + QLatin1Char(' '))) {
                a.crops[crop] << ligne;
                liee = true;
                break;
            }
        }
        // Also reached by a warning about a crop that is not in `crops`, so it is kept with the
        // scan's instead of being lost.
        if (!liee) a.scan << ligne;
    }
    return a;
}

QString versionCorolane() { return QStringLiteral(COROLANE_VERSION); }

QString dateProvenance() {
    const QByteArray fixe = qgetenv("SOURCE_DATE_EPOCH");
    bool ok = false;
    // toLongLong also accepts a sign and blanks around the number, which is why the digits are
    // tested separately below; an overflow leaves ok false.
    const qint64 secondes = fixe.toLongLong(&ok);
    // Digits only, as the setting is defined; anything else is ignored and the run's own date kept.
    const bool chiffres = !fixe.isEmpty() && std::all_of(fixe.cbegin(), fixe.cend(), [](char c) { return c >= '0' && c <= '9'; });
    // The upper bound keeps the year within four digits. With "0" the date is
    // 1970-01-01T00:00:00Z.
    const QDateTime date = ok && chiffres && secondes <= 253402300799LL  // 9999-12-31T23:59:59Z
                               ? QDateTime::fromSecsSinceEpoch(secondes, Qt::UTC)
                               : QDateTime::currentDateTimeUtc();
    return date.toString(Qt::ISODate);
}

// The file is hashed through the device, without loading it whole. A read that stops before the
// end also gives an empty string, so the hash of a partial file is not returned.
QString sha256Fichier(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!h.addData(&f)) return {};
    return QString::fromLatin1(h.result().toHex());
}

QList<ProgrammeExterieur> programmesExterieurs(const QString& programFolder) {
    QList<ProgrammeExterieur> l;
    // The fixed order of the names keeps the list the same from run to run. A program that is
    // present but unreadable is still listed, with an empty sha256.
    for (const char* nom : {"lance_semantic2.bat", "mmpose.exe", sectorin::kUpdateScript}) {
        const QString chemin = programFolder + QLatin1Char('/') + QLatin1String(nom);
        if (!QFileInfo(chemin).isFile()) continue;
        l << ProgrammeExterieur{QLatin1String(nom), sha256Fichier(chemin)};
    }
    return l;
}

QJsonObject pointsCorrection(const QString& petalDir) {
    QFile f(QDir(petalDir).filePath(QLatin1String(kFichierCorrection)));
    if (!f.open(QIODevice::ReadOnly)) return {};
    // Content that is not a JSON object gives an empty object here, so a damaged file ends like an
    // absent one. Only the three keys below are copied, and only when they hold arrays.
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    QJsonObject points;
    for (const char* cle : {"apex", "base", "claw_cut"})
        if (o.value(QLatin1String(cle)).isArray()) points.insert(QLatin1String(cle), o.value(QLatin1String(cle)));
    return points;
}

QJsonObject provenanceJson(const Provenance& p) {
    QJsonObject scan;
    scan.insert(QStringLiteral("fichier"), p.scan);
    scan.insert(QStringLiteral("sha256"), p.sha256);
    // To the hundredth, as the table gives it: a density stored per metre comes back 599.9988.
    scan.insert(QStringLiteral("dpi"), p.dpi ? QJsonValue(std::round(*p.dpi * 100.0) / 100.0) : QJsonValue());
    QJsonArray programmes;
    for (const ProgrammeExterieur& e : p.programmes)
        programmes.append(QJsonObject{{QStringLiteral("fichier"), e.fichier}, {QStringLiteral("sha256"), e.sha256}});
    QJsonArray petales;
    for (const ProvenancePetale& e : p.petales) {
        QJsonObject o{{QStringLiteral("numero"), e.numero},
                      {QStringLiteral("fichier"), e.fichier},
                      {QStringLiteral("statut"), e.statut},
                      {QStringLiteral("avertissements"), tableau(e.avertissements)}};
        // The key is left out for an uncorrected petal; lireProvenance turns its absence back into
        // an empty object, which means the same.
        if (!e.correction.isEmpty()) o.insert(QStringLiteral("correction"), e.correction);
        petales.append(o);
    }
    return QJsonObject{{QStringLiteral("programme"), QStringLiteral("Corolane")},
                       {QStringLiteral("version"), p.version},
                       {QStringLiteral("date"), p.date},
                       {QStringLiteral("options"), p.options},
                       {QStringLiteral("scan"), scan},
                       {QStringLiteral("programmes_exterieurs"), programmes},
                       {QStringLiteral("avertissements"), tableau(p.avertissements)},
                       {QStringLiteral("petales"), petales}};
}

// Only a "petales" array is required. Other missing keys leave empty texts, lists or objects, so a
// file lacking some of them can still be read.
std::optional<Provenance> lireProvenance(const QString& resultsDir) {
    QFile f(resultsDir + QLatin1Char('/') + QLatin1String(kFichierProvenance));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    if (!doc.isObject() || !doc.object().value(QStringLiteral("petales")).isArray()) return std::nullopt;
    const QJsonObject o = doc.object();
    Provenance p;
    p.version = o.value(QStringLiteral("version")).toString();
    p.date = o.value(QStringLiteral("date")).toString();
    p.options = o.value(QStringLiteral("options")).toObject();
    const QJsonObject scan = o.value(QStringLiteral("scan")).toObject();
    p.scan = scan.value(QStringLiteral("fichier")).toString();
    p.sha256 = scan.value(QStringLiteral("sha256")).toString();
    if (scan.value(QStringLiteral("dpi")).isDouble()) p.dpi = scan.value(QStringLiteral("dpi")).toDouble();
    for (const QJsonValue& v : o.value(QStringLiteral("programmes_exterieurs")).toArray())
        p.programmes << ProgrammeExterieur{v.toObject().value(QStringLiteral("fichier")).toString(),
                                           v.toObject().value(QStringLiteral("sha256")).toString()};
    p.avertissements = textes(o.value(QStringLiteral("avertissements")));
    for (const QJsonValue& v : o.value(QStringLiteral("petales")).toArray()) {
        const QJsonObject e = v.toObject();
        ProvenancePetale petale;
        petale.numero = e.value(QStringLiteral("numero")).toInt();
        petale.fichier = e.value(QStringLiteral("fichier")).toString();
        petale.statut = e.value(QStringLiteral("statut")).toString();
        petale.avertissements = textes(e.value(QStringLiteral("avertissements")));
        petale.correction = e.value(QStringLiteral("correction")).toObject();
        p.petales << petale;
    }
    return p;
}

// A number that sansValeurs does not list counts as ok, even one outside the run, so n must be the
// number of one of the run's petals.
QString statutPetale(const BilanBatch& bilan, int n) {
    for (const PetaleSansValeurs& s : bilan.sansValeurs)
        if (s.numero == n) return s.raison.isEmpty() ? QString::fromUtf8(kStatutSansRaison) : s.raison;
    return QString::fromUtf8(kStatutOk);
}

// `p` is a copy, so the caller's object keeps its own corrections. What the copy held is
// overwritten, which also clears a correction whose file has since gone.
bool writeProvenance(const QString& resultsDir, Provenance p, QString* erreur) {
    for (ProvenancePetale& e : p.petales) e.correction = pointsCorrection(dossierPetale(resultsDir, e.numero));
    const QByteArray contenu = QJsonDocument(provenanceJson(p)).toJson(QJsonDocument::Indented);
    return ecrireFichierEntier(resultsDir + QLatin1Char('/') + QLatin1String(kFichierProvenance), contenu, erreur);
}

bool ecrireAvertissements(const QString& resultsDir, const Provenance& p, QString* erreur) {
    QStringList lignes = p.avertissements;
    // A petal's list also carries the scan's warnings, already in `lignes`, so those are skipped.
    // With A for the scan and B, A for petal 2, the file gets A, then "PETALE2 (crop) : B". The
    // two-text arg fills %2 and %3 in one pass, so a "%3" inside a file name stays as it is.
    for (const ProvenancePetale& e : p.petales)
        for (const QString& a : e.avertissements)
            if (!p.avertissements.contains(a))
                lignes << QStringLiteral("PETALE%1 (%2) : %3").arg(e.numero).arg(e.fichier, a);
    if (lignes.isEmpty()) lignes << QStringLiteral("Aucun avertissement.");
    return ecrireFichierEntier(resultsDir + QLatin1Char('/') + QLatin1String(kFichierAvertissements), texteAvecBom(lignes),
                               erreur);
}
