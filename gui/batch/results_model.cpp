/*
 * Computes the statistics of each measure over the petals' records and writes numbers as text with
 * a decimal comma. remplirStatistiques takes the slots in order, asks calculeStats for each one
 * and passes the five numbers through arrondit, which gets its digits from
 * texteGeneralPositionnel. A slot without statistics puts its message in all five lists, so that
 * an index means the same measure in each of them.
 */
#include "results_model.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

// The position in this list is the slot index in a record: ten numeric measures (0 to 9), then
// three shape words (10 to 12). Moving an entry would put its name on another measure's values.
QStringList nomsDesMesures() {
    return {
        QStringLiteral("Largeur (mm)"),
        QStringLiteral("Longueur (mm)"),
        QStringLiteral("Longueur sans onglet (mm)"),
        QStringLiteral("Longueur de l'onglet (mm)"),
        QStringLiteral("Echancrure (mm)"),
        QStringLiteral("Ratio Largeur/Longueur avec onglet (%)"),
        QStringLiteral("Ratio Largeur/Longueur sans onglet (%)"),
        QStringLiteral("Distance intersection longueur sans onglet / largeur à la base sans onglet (% de la "
                       "longueur sans onglet)"),
        QStringLiteral("fenêtre glissante de 60% de la longueur de la base à l'apex, et on prend le minimum des "
                       "100*(largeur maximale-largeur minimale/largeur maximale) dans la fenêtre (%)"),
        QStringLiteral("Niveau de la fenêtre (% de la longueur sans onglet)"),
        QStringLiteral("Forme ovale, obovale, elliptique"),
        QStringLiteral("Forme large,étroit, orbiculaire"),
        QStringLiteral("Forme oblong"),
    };
}

namespace {
bool estValide(const doubleex& v) { return v.correct && !v.isstring; }
}  // namespace

// Two passes, since the deviations need the mean first. For 1, 2 and 6 the mean is 3, the largest
// deviation 3, and the standard deviation sqrt((4 + 1 + 9) / 3), about 2.16.
StatsMesure calculeStats(const QList<mesure>& records, int q) {
    StatsMesure r;
    if (q < 0 || q >= kNombreMesures) {
        r.message = QString::fromUtf8(kNonApplicable);
        return r;
    }
    // The first valid value replaces both start values as long as it lies between them.
    double max_ = -2000000000000000.0;
    double min_ = 2000000000000000.0;
    double somme_ = 0.0;
    int n = 0;
    bool good = false;
    for (const mesure& m : records) {
        const doubleex& v = m.mesures[q];
        if (!estValide(v)) continue;
        good = true;
        ++n;
        // Written so that a NaN on either side replaces the running value.
        if (!(max_ >= v.nombre)) max_ = v.nombre;
        if (!(min_ <= v.nombre)) min_ = v.nombre;
        somme_ += v.nombre;
    }
    if (!good && q <= kDernierSlotNumerique) {
        r.message = QString::fromUtf8(kPasAssezDeValeurs);
        return r;
    }
    if (q > kDernierSlotNumerique) {
        r.message = QString::fromUtf8(kNonApplicable);
        return r;
    }
    // n is at least 1 here: a numeric slot without a valid value has already returned, as have the
    // shape slots.
    const double moyenne = somme_ / n;
    double ecart_max = 0.0;
    double sss = 0.0;
    for (const mesure& m : records) {
        const doubleex& v = m.mesures[q];
        if (!estValide(v)) continue;
        const double d = std::fabs(v.nombre - moyenne);
        if (!(ecart_max >= d)) ecart_max = d;
        sss += (v.nombre - moyenne) * (v.nombre - moyenne);
    }
    r.max_ = max_;
    r.min_ = min_;
    r.moyenne = moyenne;
    r.ecart_max = ecart_max;
    r.ecart_type = std::sqrt(sss / n);
    return r;
}

// The leading :: is needed: without it the name would resolve to this one-argument member and the
// call would not compile.
StatsMesure ResultsModel::calculeStats(int q) const { return ::calculeStats(petales_, q); }

// The lists are cleared first, so a second call after the records change replaces the old
// statistics instead of adding to them.
void ResultsModel::remplirStatistiques() {
    maximum.clear();
    minimum.clear();
    ecart_max_.clear();
    moyenne_.clear();
    ecart_type_.clear();
    for (int q = 0; q < mesures.size(); ++q) {
        const StatsMesure s = calculeStats(q);
        if (!s.estNombre()) {
            maximum << s.message;
            minimum << s.message;
            ecart_max_ << s.message;
            moyenne_ << s.message;
            ecart_type_ << s.message;
            continue;
        }
        maximum << arrondit(s.max_);
        minimum << arrondit(s.min_);
        moyenne_ << arrondit(s.moyenne);
        ecart_max_ << arrondit(s.ecart_max);
        ecart_type_ << arrondit(s.ecart_type);
    }
}

QString texteGeneralPositionnel(double dd) {
    if (std::isnan(dd)) return QStringLiteral("NAN");
    if (std::isinf(dd)) return dd > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Also true for -0.0, which would otherwise keep its sign.
    if (dd == 0.0) return QStringLiteral("0");
    // 15 significant digits as mantissa and exponent, then placed positionally ourselves: the
    // "C" formatting functions are locale-free this way and never switch to exponent form.
    char buf[64];
    // One digit before the point and 14 after it make the 15 significant digits. 123.5 gives
    // "1.23500000000000e+02", hence the digits "1235" and the exponent 2.
    std::snprintf(buf, sizeof buf, "%.14e", dd);
    std::string s(buf);
    const std::size_t e = s.find('e');
    const int exposant = std::atoi(s.c_str() + e + 1);
    std::string mantisse = s.substr(0, e);
    const bool negatif = mantisse[0] == '-';
    std::string chiffres;
    for (char c : mantisse)
        if (c >= '0' && c <= '9') chiffres += c;
    while (chiffres.size() > 1 && chiffres.back() == '0') chiffres.pop_back();
    // The first digit stands at 10^exposant.
    std::string texte;
    // For 0.0001 the exponent is -4, so three zeros go between "0." and the digit 1.
    if (exposant < 0) {
        texte = "0." + std::string(static_cast<std::size_t>(-exposant - 1), '0') + chiffres;
    } else {
        // Number of digits before the point. With exponent 2 it is 3, so "1235" splits into
        // "123.5"; 1e20 has the single digit 1 and needs 21, so 20 zeros are added.
        const std::size_t entiers = static_cast<std::size_t>(exposant) + 1;
        if (chiffres.size() <= entiers) {
            texte = chiffres + std::string(entiers - chiffres.size(), '0');
        } else {
            texte = chiffres.substr(0, entiers) + "." + chiffres.substr(entiers);
        }
    }
    if (negatif) texte = "-" + texte;
    return QString::fromStdString(texte);
}

QString arrondit(double dd) {
    // Only an overflowing sum gets here without a finite value: shown as such, not as a number.
    if (!std::isfinite(dd)) return texteGeneralPositionnel(dd);
    QString s = texteGeneralPositionnel(dd);
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    const int i = s.indexOf(QLatin1Char(','));
    if (i < 0) return s + QStringLiteral(",00");
    const QString g = s.left(i);
    // Takes at most two decimals and ignores the rest, so 10.589 gives "10,58". A single decimal
    // is padded below: "123,5" becomes "123,50".
    QString d = s.mid(i + 1, 2);
    if (d.size() == 1) d += QLatin1Char('0');
    return g + QLatin1Char(',') + d;
}
