/*
 * Checks the way from petal records to the figures shown. calculeStats gathers one slot over all
 * records and gives either numbers or a message saying why there are none; arrondit then turns a
 * number into text with two decimals and a comma. The last tests fix the thirteen measure names,
 * whose place in the list is the slot number. Records come from the shared helpers, which fill one
 * slot and leave the others invalid.
 */
#include "results_model.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>

#include "test_support.h"

TEST(CalculeStats, WithoutRecordsNumericSlotsLackValuesAndShapeSlotsAreNotApplicable) {
    for (int q = 0; q < kNombreMesures; ++q) {
        const StatsMesure s = calculeStats({}, q);
        // The slot alone decides between the messages: 0 to 9 could have numbers and lack them, 10
        // to 12 hold shapes and cannot.
        EXPECT_EQ(s.message, q <= 9 ? kPasAssezDeValeurs : kNonApplicable) << "slot " << q;
    }
}

// Validity is judged slot by slot: two records exist, but neither has a valid slot 1, so their
// number is not enough to give statistics.
TEST(CalculeStats, SlotWithoutValidValueLacksValuesWhileOthersHaveSome) {
    QList<mesure> records = recordsAvec(0, {1.0, 2.0});
    EXPECT_TRUE(calculeStats(records, 0).estNombre());
    EXPECT_EQ(calculeStats(records, 1).message, kPasAssezDeValeurs);
}

TEST(CalculeStats, ShapeSlotsAreNotApplicableEvenWhenFilled) {
    mesure m = recordAvec(0, 1.0);
    m.mesures[11].correct = true;
    m.mesures[11].string_ = QStringLiteral("étroit");
    EXPECT_EQ(calculeStats({m}, 11).message, kNonApplicable);
}

// A value needs both marks to count, valid and not text. Including the 8 would give a maximum of 8
// and a mean of 6.
TEST(CalculeStats, NumericValueMarkedAsTextIsLeftOut) {
    QList<mesure> records = recordsAvec(2, {4.0, 8.0});
    records[1].mesures[2].isstring = true;
    const StatsMesure s = calculeStats(records, 2);
    EXPECT_EQ(s.max_, 4.0);
    EXPECT_EQ(s.moyenne, 4.0);
}

struct StatsCase {
    const char* name;
    std::vector<double> values;
    // Expected texts as arrondit writes them, so each case checks the calculation and the cut to
    // two decimals together.
    const char *max, *min, *mean, *ecartMax, *ecartType;
};
void PrintTo(const StatsCase& c, std::ostream* os) { *os << c.name; }
class StatsTexts : public ::testing::TestWithParam<StatsCase> {};
TEST_P(StatsTexts, MatchPopulationStatistics) {
    const StatsCase& c = GetParam();
    const StatsMesure s = calculeStats(recordsAvec(3, c.values), 3);
    // Stops here when there is only a message, as the figures below would then mean nothing.
    ASSERT_TRUE(s.estNombre());
    EXPECT_EQ(arrondit(s.max_), c.max);
    EXPECT_EQ(arrondit(s.min_), c.min);
    EXPECT_EQ(arrondit(s.moyenne), c.mean);
    EXPECT_EQ(arrondit(s.ecart_max), c.ecartMax);
    EXPECT_EQ(arrondit(s.ecart_type), c.ecartType);
}
// The squared deviations are divided by the number of values, not by one less. For 1 to 4 the mean
// is 2,5 and the squares add up to 5; 5/4 is 1,25, whose root 1,118 is cut to 1,11. A single value
// therefore gives a deviation of 0 instead of a division by zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatsTexts,
    ::testing::Values(StatsCase{"single", {7.25}, "7,25", "7,25", "7,25", "0,00", "0,00"},
                      StatsCase{"tenAndTwenty", {10, 20}, "20,00", "10,00", "15,00", "5,00", "5,00"},
                      StatsCase{"oneToFour", {3, 1, 4, 2}, "4,00", "1,00", "2,50", "1,50", "1,11"},
                      // The mean of equal values is off by an ulp: a deviation of about 7e-15.
                      StatsCase{"threeEqual", {48.2, 48.2, 48.2}, "48,20", "48,20", "48,20", "0,00", "0,00"},
                      StatsCase{"negative", {-3, -1}, "-1,00", "-3,00", "-2,00", "1,00", "1,00"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(CalculeStats, EqualValuesGiveTinyDeviationShownAsZero) {
    const StatsMesure s = calculeStats(recordsAvec(0, {48.2, 48.2, 48.2}), 0);
    EXPECT_GT(s.ecart_max, 0.0);  // the case this guards: not exactly zero
    EXPECT_LT(s.ecart_max, 1e-13);
    // Such a number written with an exponent, 7.1e-15, and cut after its decimals would read as
    // 7,10.
    EXPECT_EQ(arrondit(s.ecart_max), "0,00");
}

// Ordered comparisons with NaN are false, so once a NaN is held, a plain "value > maximum" could
// never replace it. The 5 that comes after it must still take both extremes.
TEST(CalculeStats, NaNValueStillTakesMaximumAndMinimum) {
    const StatsMesure s = calculeStats(recordsAvec(0, {std::nan(""), 5.0}), 0);
    EXPECT_EQ(s.max_, 5.0);  // NaN replaced the start value, then 5 replaced the NaN
    EXPECT_EQ(s.min_, 5.0);
}

struct ArronditCase {
    const char* name;
    double value;
    const char* text;
};
void PrintTo(const ArronditCase& c, std::ostream* os) { *os << c.name; }
class Arrondit : public ::testing::TestWithParam<ArronditCase> {};
TEST_P(Arrondit, CutsToTwoDecimalsWithComma) { EXPECT_EQ(arrondit(GetParam().value), GetParam().text); }
// The value is first rounded to 15 significant digits and then cut, not rounded, to two decimals.
// 9.999999999999998 has 16 digits, becomes 10 in the first step and gives 10,00, where a direct
// cut would give 9,99; 2.999 is unchanged by it and gives 2,99. Zero loses its minus sign, but a
// tiny negative number keeps it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Arrondit,
    ::testing::Values(ArronditCase{"three", 3, "3,00"}, ArronditCase{"threeHalf", 3.5, "3,50"},
                      ArronditCase{"minusHalf", -0.5, "-0,50"}, ArronditCase{"zero", 0, "0,00"},
                      ArronditCase{"minusZero", -0.0, "0,00"}, ArronditCase{"twelve345", 12.345, "12,34"},
                      ArronditCase{"justBelow12345", 12.344999999999999, "12,34"},
                      ArronditCase{"cutNotRounded", 2.999, "2,99"}, ArronditCase{"halfCent", 0.005, "0,00"},
                      ArronditCase{"tenThousandth", 0.0001, "0,00"}, ArronditCase{"tiny", 7.105427357601e-15, "0,00"},
                      ArronditCase{"tinyNegative", -3e-20, "-0,00"},
                      ArronditCase{"fifteenDigits", 123456789012345.0, "123456789012345,00"},
                      ArronditCase{"huge", 1e20, "100000000000000000000,00"},
                      ArronditCase{"hugeRoundedTo15Digits", 1.234567890123456789e17, "123456789012346000,00"},
                      ArronditCase{"fifteenSignificantFirst", 0.123456789012345678, "0,12"},
                      ArronditCase{"carryAt15Digits", 9.999999999999998, "10,00"}),
    [](const auto& i) { return std::string(i.param.name); });

// The digits are not grouped either, though these locales would write separators between
// thousands. 1234.5678 ends in 56 because of the cut; rounding would give 57.
TEST(Arrondit, WritesCommaWhateverTheDefaultLocale) {
    const QLocale before;
    for (QLocale::Language lang : {QLocale::English, QLocale::French, QLocale::German}) {
        QLocale::setDefault(QLocale(lang));
        EXPECT_EQ(arrondit(1234.5678), "1234,56");
    }
    QLocale::setDefault(before);
}

// The usual general format with 15 digits turns to an exponent below 0.0001 and from 1e15 on, so
// 1e-5 and 1e15 lie just past its two limits. The decimal sign here is a point, unlike in
// arrondit.
TEST(TexteGeneralPositionnel, DropsTrailingZerosAndNeverUsesExponent) {
    EXPECT_EQ(texteGeneralPositionnel(123.5), "123.5");
    EXPECT_EQ(texteGeneralPositionnel(0.0001), "0.0001");
    EXPECT_EQ(texteGeneralPositionnel(1e-5), "0.00001");
    EXPECT_EQ(texteGeneralPositionnel(1e15), "1000000000000000");
}

TEST(ResultsModel, NamesAreThe13MeasuresInSlotOrder) {
    const ResultsModel m;
    // Must stop the test if the list is short, because the accesses by position below need all the
    // slots.
    ASSERT_EQ(m.mesures.size(), kNombreMesures);
    EXPECT_EQ(m.mesures.first(), "Largeur (mm)");
    EXPECT_TRUE(m.mesures.at(8).startsWith(QStringLiteral("fenêtre glissante de 60% de la longueur")));
    EXPECT_EQ(m.mesures.at(11), "Forme large,étroit, orbiculaire");
    EXPECT_EQ(m.mesures.last(), "Forme oblong");
}

// Both sources of the names, the model's list and nomsDesMesures, must give the same texts in the
// same order. Spacing counts too: "large,étroit" has no blank after its comma.
TEST(ResultsModel, The13NamesWordForWord) {
    const QStringList expected = {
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
    EXPECT_EQ(ResultsModel().mesures, expected);
    EXPECT_EQ(nomsDesMesures(), expected);
}
