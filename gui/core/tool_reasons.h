#pragma once
// The known failure messages of the two tools, each with the French text the window shows in
// its place; the tool's own line stays in the console. One table for the window and the batch.

#include <QString>
#include <QtGlobal>
#include <vector>

/// French texts of the given landmarks a re-measure refuses, shared by the window's own check
/// and the table, so the window says the same before and after starting the tool.
namespace raisons {
inline constexpr char kApexBaseTropProches[] = QT_TRANSLATE_NOOP(
    "raisons",
    "L'apex et la base sont à moins de 5 pixels l'un de l'autre : placez l'apex (rouge) à la pointe du pétale "
    "et la base (bleue) au bout de l'onglet.");
inline constexpr char kLigneHorsContour[] = QT_TRANSLATE_NOOP(
    "raisons",
    "La ligne de l'onglet ne traverse pas le contour du pétale : tracez-la en travers du pétale, là où le limbe "
    "rejoint l'onglet.");
inline constexpr char kApexCoteOnglet[] = QT_TRANSLATE_NOOP(
    "raisons",
    "L'apex est du côté de l'onglet de la ligne verte, celui de la base : la ligne doit séparer l'apex de la "
    "base, là où le limbe rejoint l'onglet.");
inline constexpr char kOngletCoteApex[] = QT_TRANSLATE_NOOP(
    "raisons",
    "L'apex et la base sont inversés : l'onglet trouvé est du côté de l'apex. Placez l'apex (rouge) à la pointe "
    "du pétale et la base (bleue) au bout de l'onglet.");
inline constexpr char kCoteOngletPlusGrand[] = QT_TRANSLATE_NOOP(
    "raisons",
    "La ligne verte laisse du côté de l'onglet (celui de la base) une plus grande part du pétale que du côté du "
    "limbe : elle est trop près de l'apex, ou l'apex et la base sont inversés.");
inline constexpr char kLigneDUnPoint[] = QT_TRANSLATE_NOOP(
    "raisons",
    "Les deux bouts de la ligne de l'onglet sont sur le même point : tracez-la en travers du pétale.");
inline constexpr char kBaseSurLaLigne[] = QT_TRANSLATE_NOOP(
    "raisons",
    "La base est sur la ligne de l'onglet : placez la base au bout de l'onglet, d'un côté de la ligne.");
inline constexpr char kAucunOnglet[] = QT_TRANSLATE_NOOP(
    "raisons",
    "Aucun onglet n'a été trouvé : son contour est vide. Corrigez la ligne de l'onglet pour le désigner.");
}  // namespace raisons

/// One known message: the fixed start a tool writes and the French text in its place.
struct KnownReason {
    const char* toolMessage;
    const char* french;
};

/// The whole table, both tools' messages.
const std::vector<KnownReason>& knownReasons();

/// The French text of a known tool message, matched by the longest fixed start of the table;
/// what follows that start (a file name, a size) is kept after the French text. Empty for a
/// message the table does not know.
QString frenchReason(const QString& toolMessage);

/// What the window shows: the French text when the message is known, else the message itself.
QString shownReason(const QString& toolMessage);

struct RunResult;
/// Why a tool's run failed, in its own words: the first line of standard error that is not a
/// warning, else the first known failure message (or "Erreur ..." line) on standard output;
/// empty when it said neither. The first cause comes first: what follows is its consequence.
QString firstCause(const RunResult& result);
