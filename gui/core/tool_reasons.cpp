/*
 * Turns the fixed English messages of the two tools into the texts the window shows, and picks the
 * one line that explains a failed run. firstCause chooses a line from a RunResult, using
 * frenchReason to recognise known messages on standard output; shownReason wraps frenchReason and
 * falls back to the tool's own words. Both rest on one constant table whose texts are stored as
 * French source strings and translated at each call, so the result follows the translators
 * installed at that moment.
 */
#include "tool_reasons.h"

#include <QCoreApplication>
#include <QStringList>
#include <utility>

#include "cut_constants.h"
#include "petales_constants.h"
#include "process_runner.h"
#include "tool_protocol.h"

// Built on the first call and kept for the whole run, so pointers to its rows stay valid. The
// texts are only marked for translation here; frenchReason looks them up in the same context,
// "raisons", and a row marked under another context would not be found by the translators.
const std::vector<KnownReason>& knownReasons() {
    static const std::vector<KnownReason> table = {
        {petales::kCannotReadImage, QT_TRANSLATE_NOOP("raisons", "Impossible de lire l'image : ")},
        {petales::kImageTooLarge, QT_TRANSLATE_NOOP("raisons", "L'image est trop grande pour être mesurée : ")},
        {petales::kClawImageMissing, QT_TRANSLATE_NOOP("raisons", "Impossible de lire l'image de l'onglet : ")},
        {petales::kClawImageSize, QT_TRANSLATE_NOOP("raisons", "L'image de l'onglet n'a pas la taille de l'image du pétale : ")},
        {petales::kOneLabelKind,
         QT_TRANSLATE_NOOP("raisons", "Impossible de séparer le pétale du fond : l'image doit avoir des pixels sombres (gris 50 ou moins) et "
         "des pixels clairs.")},
        {petales::kGrabCutFailed, QT_TRANSLATE_NOOP("raisons", "La séparation du pétale et du fond a échoué : ")},
        {petales::kEmptyPetalOutline, QT_TRANSLATE_NOOP("raisons", "Aucun contour de pétale de plus de 10000 pixels carrés n'a été trouvé.")},
        {petales::kAnswerMissing, QT_TRANSLATE_NOOP("raisons", "Impossible de lire la réponse du détecteur de l'apex et de la base : ")},
        {petales::kKeypointMissing, QT_TRANSLATE_NOOP("raisons", "La réponse du détecteur de l'apex et de la base ne donne pas : ")},
        {petales::kKeypointsOnOnePoint,
         QT_TRANSLATE_NOOP("raisons", "Le détecteur place l'apex et la base sur le même point du contour du pétale : ")},
        {petales::kKeypointOffOutline, QT_TRANSLATE_NOOP("raisons", "Le détecteur place un point à plus de 2000000 pixels du contour du pétale : ")},
        {petales::kResultsNotWritable, QT_TRANSLATE_NOOP("raisons", "Impossible d'écrire le fichier des résultats : ")},
        {petales::kMeasureFailed, QT_TRANSLATE_NOOP("raisons", "La mesure a échoué : ")},
        {petales::kImageNotWritten, QT_TRANSLATE_NOOP("raisons", "Impossible d'écrire l'image : ")},
        {petales::kAnswerNotWritable, QT_TRANSLATE_NOOP("raisons", "Impossible d'écrire la réponse de l'apex et de la base : ")},
        {petales::kApexBaseTooClose, raisons::kApexBaseTropProches},
        {petales::kCutMissesOutline, raisons::kLigneHorsContour},
        {petales::kApexOnClawSide, raisons::kApexCoteOnglet},
        {petales::kClawAtApexEnd, raisons::kOngletCoteApex},
        {petales::kClawSideLarger, raisons::kCoteOngletPlusGrand},
        // Sectorin's own; its image messages are petales' words.
        {sectorin::kCannotMakeFolder, QT_TRANSLATE_NOOP("raisons", "Impossible de créer le dossier : ")},
        {sectorin::kScanTooLarge, QT_TRANSLATE_NOOP("raisons", "Le scan est trop grand pour être découpé : ")},
    };
    return table;
}

namespace {
// English words a message's variable part may hold after its fixed start.
const std::pair<const char*, const char*> kMotsDeLaSuite[] = {
    {" in result.txt", QT_TRANSLATE_NOOP("raisons", " dans result.txt")},
    {"1,apex and 1,base", QT_TRANSLATE_NOOP("raisons", "1,apex et 1,base")},
    {" pixels, more than ", QT_TRANSLATE_NOOP("raisons", " pixels, plus de ")},
};
}  // namespace

QString frenchReason(const QString& toolMessage) {
    const KnownReason* best = nullptr;
    qsizetype longest = 0;
    // The longest start wins, so the order of the rows does not matter when one message begins
    // like another. Between equal lengths the first row stays, and an empty start can never match
    // because its size is not above 0.
    for (const KnownReason& r : knownReasons()) {
        const QString start = QString::fromUtf8(r.toolMessage);
        if (start.size() > longest && toolMessage.startsWith(start)) {
            best = &r;
            longest = start.size();
        }
    }
    // An empty text means "unknown" to shownReason and firstCause, so no row may have an empty
    // French text.
    if (!best) return {};
    // longest was counted on the QString, not on the UTF-8 bytes, so mid cuts exactly after the
    // matched start.
    QString suite = toolMessage.mid(longest);
    for (const auto& [anglais, francais] : kMotsDeLaSuite)
        suite.replace(QLatin1String(anglais), QCoreApplication::translate("raisons", francais));
    return QCoreApplication::translate("raisons", best->french) + suite;
}

QString shownReason(const QString& toolMessage) {
    const QString french = frenchReason(toolMessage);
    return french.isEmpty() ? toolMessage : french;
}

QString firstCause(const RunResult& result) {
    const QLatin1String avertissement(tool_protocol::kWarningPrefix);
    // Standard error is searched to its end before standard output is looked at. Blank lines and
    // warnings are skipped; the first other line is taken even if the table does not know it.
    for (const QString& brute : result.errorLines) {
        const QString ligne = brute.trimmed();
        if (!ligne.isEmpty() && !ligne.startsWith(avertissement)) return ligne;
    }
    // On standard output a line must be recognised, by its "Erreur" start or by the table, before
    // it counts as a cause.
    for (const QString& brute : result.outputLines) {
        const QString ligne = brute.trimmed();
        if (ligne.startsWith(QLatin1String("Erreur")) || !frenchReason(ligne).isEmpty()) return ligne;
    }
    return {};
}
