/*
 * Measures one petal of a finished batch again from points given on the command line, and reports
 * the outcome. parseCorrectOptions turns the arguments into CorrectOptions; mainCorrection then
 * settles which folder is meant, checks that it holds results and a petal of that number, and
 * hands the work to remesurerPetaleDuLot. Refusals before that call go through usage() and return
 * its status, a failed measurement returns 1 and a success 0.
 */
#include "correct_command.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "batch_options.h"
#include "console_output.h"
#include "batch_pictures_drawn.h"
#include "child_process.h"
#include "file_ops.h"
#include "results_zip.h"
#include "summary.h"
#include "tool_reasons.h"

namespace {
constexpr int kStatutNonMesure = 1;


// "X,Y" (count 2) or "X1,Y1,X2,Y2" (count 4): integers, nothing else.
bool lireCoordonnees(const QString& texte, int count, int* out) {
    // Empty parts are kept by split, so "10," has two parts and fails on the second, and "1,,2"
    // has three and fails on the count. Spaces around a number and negative numbers pass. out
    // needs room for count values and may be partly written when the result is false.
    const QStringList parts = texte.split(QLatin1Char(','));
    if (parts.size() != count) return false;
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        out[i] = parts.at(i).trimmed().toInt(&ok);
        if (!ok) return false;
    }
    return true;
}
}  // namespace

// Looks at the whole list, so --correct counts wherever it stands, alone or as --correct=DOSSIER.
bool demandeCorrection(const QStringList& arguments) {
    for (const QString& a : arguments)
        if (a == QLatin1String(kOptionCorrect) || a.startsWith(QLatin1String(kOptionCorrect) + QLatin1Char('=')))
            return true;
    return false;
}

// The options may come in any order. The three flags record what was given, both to refuse a
// repeat and to find what is missing at the end: the point 0,0 is a valid answer, so the points
// themselves could not tell.
Outcome<CorrectOptions> parseCorrectOptions(const QStringList& args) {
    using Result = Outcome<CorrectOptions>;
    CorrectOptions o;
    bool apex = false, base = false, correct = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString a = args.at(i);
        QString v;
        bool enLigne = false;  // --option=value
        // Cuts at the first "=": "--apex=12,40" becomes a = "--apex" and v = "12,40". a is a copy
        // for this reason, and the tests below see only the bare name.
        if (a.startsWith(QLatin1String("--")) && a.contains(QLatin1Char('='))) {
            v = a.mid(a.indexOf(QLatin1Char('=')) + 1);
            a = a.left(a.indexOf(QLatin1Char('=')));
            enLigne = true;
        }
        // An attached value is already in v, so i must not move; otherwise the next argument is
        // consumed, even one beginning with a dash, such as the point "-3,8".
        auto valeur = [&]() {
            if (enLigne) return true;
            if (i + 1 >= args.size()) return false;
            v = args.at(++i);
            return true;
        };
        int c[4];
        if (a == QLatin1String("--verbose") || a == QLatin1String("-v")) {
            o.verbose = true;
        } else if (a == QLatin1String(kOptionCorrect)) {
            if (correct) return Result::failure(QCoreApplication::translate("corolane-batch", "L'option --correct est donnée deux fois"));
            correct = true;
            if (!valeur() || v.isEmpty())
                return Result::failure(QCoreApplication::translate("corolane-batch", "L'option --correct attend un dossier de résultats et un numéro de pétale"));
            o.dossier = v;
            bool ok = false;
            // N is a separate argument in both forms: "--correct DOSSIER 12" and
            // "--correct=DOSSIER 12". When nothing follows the folder, ok stays false and the same
            // error is returned.
            if (i + 1 < args.size()) o.petale = args.at(++i).toInt(&ok);
            if (!ok || o.petale < 1)
                return Result::failure(QCoreApplication::translate("corolane-batch", "L'option --correct attend, après le dossier, le numéro N de PETALE<N>"));
        } else if (a == QLatin1String("--apex") || a == QLatin1String("--base")) {
            const bool estApex = a == QLatin1String("--apex");
            if ((estApex ? apex : base)) return Result::failure(QCoreApplication::translate("corolane-batch", "L'option %1 est donnée deux fois").arg(a));
            if (!valeur() || !lireCoordonnees(v, 2, c))
                return Result::failure(QCoreApplication::translate("corolane-batch", "L'option %1 attend X,Y en pixels du pétale").arg(a));
            (estApex ? o.points.apex : o.points.base) = QPoint(c[0], c[1]);
            (estApex ? apex : base) = true;
        } else if (a == QLatin1String("--lang")) {
            if (!valeur() || (v != QLatin1String("en") && v != QLatin1String("fr")))
                return Result::failure(QCoreApplication::translate("corolane-batch", "L'option --lang attend en ou fr"));
        } else if (a == QLatin1String("--claw-cut")) {
            // The cut is optional and needs no flag: ligneOnglet being set shows that the option
            // was already seen.
            if (o.points.ligneOnglet) return Result::failure(QCoreApplication::translate("corolane-batch", "L'option --claw-cut est donnée deux fois"));
            if (!valeur() || !lireCoordonnees(v, 4, c))
                return Result::failure(QCoreApplication::translate("corolane-batch", "L'option --claw-cut attend X1,Y1,X2,Y2 en pixels du pétale"));
            o.points.ligneOnglet = QLine(c[0], c[1], c[2], c[3]);
        } else {
            // Takes the text from args, not from a, so that the message shows the argument whole,
            // with its "=value".
            return Result::failure(QCoreApplication::translate("corolane-batch", "Option ou argument inattendu avec --correct : %1").arg(args.at(i)));
        }
    }
    if (!correct) return Result::failure(QCoreApplication::translate("corolane-batch", "L'option --correct manque"));
    if (!apex || !base) return Result::failure(QCoreApplication::translate("corolane-batch", "L'option --correct attend --apex X,Y et --base X,Y"));
    return Result::success(o);
}

// Nothing is measured until the options, the folder and the petal number have been accepted. o is
// a copy of the parsed options because the date is added to it later.
int mainCorrection(const QStringList& arguments, const QString& argv0) {
    const Outcome<CorrectOptions> options = parseCorrectOptions(arguments);
    if (!options) return usage(options.error);
    CorrectOptions o = *options.value;
    // cleanPath also drops a final slash; with it, fileName() below would be empty and the
    // RESULTATS folder would not be recognised.
    QString dossier = QDir::cleanPath(QDir::current().absoluteFilePath(o.dossier));
    // RESULTATS_<scan>/RESULTATS named itself: the archive beside it is rewritten too.
    const QFileInfo parent(QFileInfo(dossier).absolutePath());
    // With resultats.zip present, RESULTATS_a/RESULTATS is replaced by RESULTATS_a. If the name,
    // the parent's prefix or the archive does not match, the folder stays as given.
    if (QFileInfo(dossier).fileName() == QLatin1String(kDossierResultats) &&
        parent.fileName().startsWith(QLatin1String(kDossierResultats) + QLatin1Char('_')) &&
        QFileInfo(parent.absoluteFilePath() + QLatin1Char('/') + QLatin1String(kArchiveZip)).isFile())
        dossier = parent.absoluteFilePath();
    const QString arbre = arbreResultats(dossier);
    if (!QFileInfo(arbre + QLatin1Char('/') + QLatin1String(kFichierResultatsComplets)).isFile())
        return usage(QCoreApplication::translate("corolane-batch", "%1 n'est pas le dossier des résultats d'un lot terminé (pas de %2)")
                         .arg(QDir::toNativeSeparators(dossier), QLatin1String(kFichierResultatsComplets)));
    // Only the upper bound is left to test: the parser has already refused a number below 1.
    const int total = nombrePetalesDuLot(arbre);
    if (o.petale > total)
        return usage(QCoreApplication::translate("corolane-batch", "Le lot %1 n'a pas de pétale PETALE%2 (%3 pétales)")
                         .arg(QDir::toNativeSeparators(dossier))
                         .arg(o.petale)
                         .arg(total));

    const QString direxe = dossierDuProgramme(argv0, QCoreApplication::applicationDirPath());
    // Without --verbose, the sink given to the runner discards the bytes it receives.
    QProcessRunner runner(direxe, o.verbose ? QProcessRunner::Sink() : QProcessRunner::Sink([](const QByteArray&) {}));
    // The parser leaves the date alone, so it has to be set before the points are passed on; it is
    // in UTC.
    o.points.date = QDateTime::currentDateTimeUtc();
    ResultsModel model;
    const BilanCorrectionLot r =
        remesurerPetaleDuLot(runner, direxe, contactSheetAndPlots(), model, dossier, o.petale, o.points, QDir::tempPath());
    // model is read only after this test, so no statistics are printed for a failed correction.
    // The reason, when there is one, follows the error after a colon.
    if (!r.ok) {
        QString texte = QCoreApplication::translate("corolane-batch", "Erreur : %1").arg(r.erreur);
        if (!r.raison.isEmpty()) texte += QStringLiteral(" : ") + shownReason(r.raison);
        ecrire(stderr, texte + QCoreApplication::translate("corolane-batch", "\nRien n'a été changé dans %1\n").arg(QDir::toNativeSeparators(dossier)));
        return kStatutNonMesure;
    }
    // Only the statistics go to standard output; warnings and the closing line go to standard
    // error, so a redirected summary holds nothing else.
    ecrire(stdout, resumeStatistiques(model).join(QLatin1Char('\n')) + QLatin1Char('\n'));
    for (const QString& a : r.avertissements) ecrire(stderr, a + QLatin1Char('\n'));
    ecrire(stderr, QCoreApplication::translate("corolane-batch", "PETALE%1 corrigé ; résultats : %2\n").arg(o.petale).arg(QDir::toNativeSeparators(dossier)));
    return 0;
}
