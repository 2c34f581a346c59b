/*
 * Turns a scan's results into rows, one per petal, and writes them either comma-separated with
 * decimal points or semicolon-separated with decimal commas. lignesTable builds the cells in the
 * order of colonnesTable, with points; contenuTableFr then changes the numeric columns, which it
 * finds by position. refusTable tells whether a path may take a table, recognising an earlier one
 * by its header. The two writers do not call it, so a caller has to ask it first.
 */
#include "results_table.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <cmath>

#include "file_ops.h"
#include "petal_correction.h"
#include "petal_values.h"
#include "provenance.h"
#include "results_model.h"

// The order is a contract: lignesTable fills its cells by position, and contenuTableFr picks the
// numeric columns by index. enteteDeTable also needs "scan" first, with "petale" and "statut"
// present, or tables written earlier would no longer be recognised.
QStringList colonnesTable() {
    return {QStringLiteral("scan"),
            QStringLiteral("petale"),
            QStringLiteral("fichier"),
            QStringLiteral("largeur_mm"),
            QStringLiteral("longueur_mm"),
            QStringLiteral("longueur_sans_onglet_mm"),
            QStringLiteral("longueur_onglet_mm"),
            QStringLiteral("echancrure_mm"),
            QStringLiteral("ratio_largeur_longueur_pct"),
            QStringLiteral("ratio_largeur_longueur_sans_onglet_pct"),
            QStringLiteral("intersection_largeur_pct"),
            QStringLiteral("fenetre_glissante_pct"),
            QStringLiteral("niveau_fenetre_pct"),
            QStringLiteral("forme_ovale_obovale_elliptique"),
            QStringLiteral("forme_large_etroit_orbiculaire"),
            QStringLiteral("forme_oblong"),
            QStringLiteral("statut"),
            QStringLiteral("dossier"),
            QStringLiteral("dpi"),
            QStringLiteral("avertissements"),
            QStringLiteral("corrige")};
}

namespace {
constexpr const char* kSansRaison = kStatutSansRaison;
constexpr const char* kSeparateurAvertissements = " | ";
// The columns after the 13 measures: statut, dossier, dpi, avertissements, corrige.
constexpr int kColonneDpi = 3 + kNombreMesures + 2;

// Rounded to the hundredth, with trailing zeros dropped: 599.9988 gives "600". An unknown
// resolution gives an empty cell.
QString texteDpi(const std::optional<double>& dpi) {
    if (!dpi) return {};
    return QString::number(std::round(*dpi * 100.0) / 100.0, 'g', 12);
}

}  // namespace

// Petal n is the n-th entry of r.petales, counted from 1, and the same number finds its values,
// its reason and its correction. `dossier`, when not empty, replaces the last part of r.dossier in
// the folder column.
QList<QStringList> lignesTable(const QString& scanFichier, const ResultatScan& r, const QString& dossier) {
    QList<QStringList> lignes;
    const QString nomDossier = !dossier.isEmpty() ? dossier : QFileInfo(r.dossier).fileName();
    const QString dpi = texteDpi(r.dpi);
    const QString sep = QString::fromUtf8(kSeparateurAvertissements);
    // A scan without petals still gets one row, with the error as its status, so it does not
    // vanish from the table. The row has as many cells as the others, with the measures left
    // empty.
    if (r.petales.isEmpty()) {
        QStringList l{scanFichier, QString(), QString()};
        for (int k = 0; k < kNombreMesures; ++k) l << QString();
        l << (r.erreur.isEmpty() ? QString::fromUtf8(kSansRaison) : r.erreur);
        l << nomDossier << dpi << r.avertissementsRepartis.scan.join(sep) << QString();
        lignes << l;
        return lignes;
    }
    // The petals' folders: under RESULTATS/ once the results are in place.
    const QString resultats = r.dossier.isEmpty() ? QString()
                              : QFileInfo(r.dossier + QLatin1Char('/') + QLatin1String(kDossierResultats)).isDir()
                                  ? r.dossier + QLatin1Char('/') + QLatin1String(kDossierResultats)
                                  : r.dossier;
    // The petals' lines of resultats_complets.csv: "n;13 fields;", after its header line.
    QHash<int, QStringList> valeurs;
    for (qsizetype i = 1; i < r.lignes.size(); ++i) {
        // The final ";" gives one more, empty part: 15 in all for a full line. mid(1, 13) keeps
        // the fields and leaves out the number and that last part.
        const QStringList champs = r.lignes.at(i).split(QLatin1Char(';'));
        bool ok = false;
        const int n = champs.value(0).toInt(&ok);
        // A line that is too short or does not start with a number is ignored, and its petal is
        // then treated as having no values. If a number comes twice, the later line wins.
        if (ok && champs.size() >= kNombreMesures + 1) valeurs.insert(n, champs.mid(1, kNombreMesures));
    }
    QHash<int, QString> raisons;
    for (const PetaleSansValeurs& p : r.bilan.sansValeurs)
        raisons.insert(p.numero, p.raison.isEmpty() ? QString::fromUtf8(kSansRaison) : p.raison);

    for (int n = 1; n <= r.petales.size(); ++n) {
        QStringList l{scanFichier, QString::number(n), r.petales.at(n - 1)};
        // Empty for a petal without a line; value(k) then gives empty texts, so the row keeps its
        // full width.
        const QStringList v = valeurs.value(n);
        for (int k = 0; k < kNombreMesures; ++k) {
            QString champ = v.value(k);
            // The tool's own digits, with the point R and pandas expect.
            if (k <= kDernierSlotNumerique) champ.replace(QLatin1Char(','), QLatin1Char('.'));
            l << champ;
        }
        // Having a line is enough for the ok status, even if some of its fields are empty. The
        // reason is looked up only when there is no line.
        l << (valeurs.contains(n) ? QString::fromUtf8(kStatutOk) : raisons.value(n, QString::fromUtf8(kSansRaison)));
        // Looked up on disk at each call, so a table built after a correction shows 1. Without a
        // results folder the answer is 0.
        const bool corrige = !resultats.isEmpty() && QFileInfo(fichierCorrection(resultats, n)).isFile();
        l << nomDossier << dpi << r.avertissementsRepartis.pour(r.petales.at(n - 1)).join(sep)
          << QString::number(corrige ? 1 : 0);
        lignes << l;
    }
    return lignes;
}

namespace {
// Fields joined by `separateur`, each quoted when it holds the separator, a quote or a line end.
QString ligneSeparee(const QStringList& champs, QChar separateur) {
    QStringList sortie;
    for (const QString& c : champs) {
        if (c.contains(separateur) || c.contains(QLatin1Char('"')) || c.contains(QLatin1Char('\n')) ||
            c.contains(QLatin1Char('\r'))) {
            // Inner quotes are doubled before the outer ones are added, so a"b is written as
            // "a""b".
            QString q = c;
            q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            sortie << QLatin1Char('"') + q + QLatin1Char('"');
        } else {
            sortie << c;
        }
    }
    return sortie.join(separateur);
}
}  // namespace

QString ligneCsv(const QStringList& champs) { return ligneSeparee(champs, QLatin1Char(',')); }

namespace {
bool enteteDeTable(QByteArray premiereLigne) {
    // A table written by contenuTableFr starts with a byte-order mark; left in place, it would
    // stick to the first field, which would no longer equal "scan". Splitting on both separators
    // below lets either kind of table be recognised.
    if (premiereLigne.startsWith("\xEF\xBB\xBF")) premiereLigne.remove(0, 3);
    const QStringList champs =
        QString::fromUtf8(premiereLigne.trimmed()).split(QRegularExpression(QStringLiteral("[,;]")));
    // The header's own words, whatever columns are added or translated around them.
    return champs.value(0) == QLatin1String("scan") &&
           (champs.contains(QLatin1String("petale")) || champs.contains(QStringLiteral("pétale"))) &&
           champs.contains(QLatin1String("statut"));
}
}  // namespace

// An empty result means the path can be used; any other text is the reason for refusing it. The
// scans are compared first, so a path naming one of them is refused even when that file is absent
// or empty.
QString refusTable(const QString& path, const QStringList& scans) {
    const QString nom = QDir::toNativeSeparators(path);
    for (const QString& scan : scans)
        if (memeFichier(path, scan) || QDir::cleanPath(path) == QDir::cleanPath(scan))
            return QCoreApplication::translate("ResultsTable", "Le tableau %1 est l'un des scans à mesurer : donnez-lui un autre nom").arg(nom);
    const QFileInfo info(path);
    if (!info.exists()) return {};
    if (!info.isFile()) return QCoreApplication::translate("ResultsTable", "Le tableau %1 n'est pas un fichier").arg(nom);
    // An empty file has no content to lose, so it needs no header to be replaced.
    if (info.size() == 0) return {};
    // Only the first line is read, up to 64 KiB, so a large file without line ends is not loaded
    // whole.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QCoreApplication::translate("ResultsTable", "Le tableau %1 ne peut pas être lu : %2").arg(nom, f.errorString());
    // Only an earlier table is replaced: any other file (a scan, someone's notes) is kept.
    if (!enteteDeTable(f.readLine(64 * 1024)))
        return QStringLiteral(
                   "%1 existe et n'est pas un tableau écrit par corolane-batch : il n'est pas remplacé "
                   "(donnez un autre nom, ou supprimez-le)")
            .arg(nom);
    return {};
}

QByteArray contenuTableFr(const QList<QStringList>& lignes) {
    QStringList sortie{ligneSeparee(colonnesTable(), QLatin1Char(';'))};
    // Each row is copied, so the caller's rows keep their points and can still go to ecrireTable.
    // The columns changed are 3 to 12 and 18; a point in a file name or a warning stays.
    for (QStringList champs : lignes) {
        // The measures and the resolution with the comma a French spreadsheet reads as a number.
        for (int i = 0; i < champs.size(); ++i)
            if ((i >= 3 && i <= 3 + kDernierSlotNumerique) || i == kColonneDpi) champs[i].replace(QLatin1Char('.'), QLatin1Char(','));
        sortie << ligneSeparee(champs, QLatin1Char(';'));
    }
    return texteAvecBom(sortie);
}

bool ecrireTableFr(const QList<QStringList>& lignes, const QString& path, QString* erreur) {
    return ecrireFichierEntier(path, contenuTableFr(lignes), erreur);
}

// Written as UTF-8 without a byte-order mark, each line ending in LF, the last one included. With
// no rows the file still holds the header, by which refusTable recognises it later.
bool ecrireTable(const QList<QStringList>& lignes, const QString& path, QString* erreur) {
    QByteArray contenu = ligneCsv(colonnesTable()).toUtf8() + "\n";
    for (const QStringList& l : lignes) contenu += ligneCsv(l).toUtf8() + "\n";
    return ecrireFichierEntier(path, contenu, erreur);
}
