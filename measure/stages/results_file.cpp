/*
 * Turns a petal's pixel measures into three class words and the text of the results table. The
 * same PetalResults goes first to classify, then with the resulting classes to resultsText, and
 * that text to writeResults. Classes and ratios are worked out from unrounded values; rounding
 * happens only as a cell is written.
 */
#include "results_file.h"

#include <cmath>
#include <utility>
#include <vector>

#include "petales_constants.h"
#include "text_format.h"

namespace petales {

// Both bounds belong to the middle class, so 45 and 55 each give "elliptique". A NaN fails every
// comparison and leaves the text empty.
std::string outlineClass(double p) {
    std::string text;
    if (p < kOvalBelow) text = "ovale";
    if (p >= kOvalBelow && p <= kObovalAbove) text = "elliptique";
    if (p > kObovalAbove) text = "obovale";
    return text;
}

std::string widthClass(double r) {
    std::string text;
    if (r >= kLargeFrom) text = "large";
    if (r > kOrbicularAbove && r < kLargeFrom) text = "orbiculaire";
    if (r > kNarrowAbove && r < kOrbicularAbove) text = "etroit";
    if (r < kNarrowAbove) text = "tres etroit";
    return text;
}

std::string oblongClass(double c) { return c <= kOblongUpTo ? "oblong" : "pas oblong"; }

std::string valueText(double value) {
    // Catches infinities as well as NaN, such as a ratio over a zero length.
    if (!std::isfinite(value)) return kNotFiniteText;
    return doubleToStringRounded(value, 2);
}

ShapeClasses classify(const PetalResults& r) {
    // A width of 300 over a length of 400 gives 75, hence "etroit". A zero length gives infinity,
    // classed "large", or NaN when the width is zero too.
    const double ratioWithoutClaw = (r.width * kPercent) / r.lengthWithoutClaw;
    return ShapeClasses{outlineClass(r.intersectionPercent), widthClass(ratioWithoutClaw),
                        oblongClass(r.windowCriterion)};
}

std::string resultsText(const PetalResults& r, const ShapeClasses& classes, double millimetresPerPixel) {
    const double mm = millimetresPerPixel;
    const double ratioWithClaw = (r.width * kPercent) / r.lengthWithClaw;
    const double ratioWithoutClaw = (r.width * kPercent) / r.lengthWithoutClaw;
    // The order here is the column order of the file. Only lengths are scaled by mm; in the ratios
    // the unit cancels out. A hex escape takes in every hex digit after it, so a letter a to f
    // right after an accent needs a split literal.
    const std::vector<std::pair<const char*, std::string>> cells = {
        {"Largeur (mm) : ", valueText(r.width * mm)},
        {"Longueur (mm): ", valueText(r.lengthWithClaw * mm)},
        {"Longueur sans onglet (mm): ", valueText(r.lengthWithoutClaw * mm)},
        {"Longueur de l'onglet (mm): ", valueText(r.clawLength * mm)},
        {"Echancrure (mm): ", valueText(r.notchDepth * mm)},
        {"Ratio Largeur/Longueur avec onglet (%): ", valueText(ratioWithClaw)},
        {"Ratio Largeur/Longueur sans onglet (%): ", valueText(ratioWithoutClaw)},
        {"Distance intersection longueur sans onglet / largeur \xC3\xA0 la base sans onglet (% de la longueur "
         "sans onglet): ",
         valueText(r.intersectionPercent)},
        {"Fen\xC3\xAAtre glissante de 60% de la longueur de la base \xC3\xA0 l'apex, et on prend le minimum des "
         "100*(largeur maximale-largeur minimale/largeur maximale) dans la fen\xC3\xAAtre (%) ",
         valueText(r.windowCriterion)},
        {"Niveau de la fen\xC3\xAAtre (% de la longueur sans onglet): ", valueText(r.windowLevel)},
        {"Forme ovale, obovale, elliptique: ", classes.outline},
        {"Forme large,\xC3\xA9troit, orbiculaire: ", classes.width},
        {"Forme oblong: ", classes.oblong},
    };
    // Built with one measure per line, label then value; transposeTable turns that into a line of
    // labels above a line of values.
    std::string table;
    for (const auto& [label, value] : cells) table += "\"" + std::string(label) + "\";\"" + value + "\"\n";
    const std::string text = replaceDotsByCommas(transposeTable(table));
    std::string crlf;
    // Done last, so the steps before work on plain line feeds.
    for (char ch : text) {
        if (ch == '\n') crlf += '\r';
        crlf += ch;
    }
    return crlf;
}

bool writeResults(const Workspace& ws, const std::string& text) { return storeText(ws, kResultsFile, text); }

}  // namespace petales
