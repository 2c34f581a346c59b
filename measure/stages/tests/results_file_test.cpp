/*
 * Checks how petal measurements become shape classes and a two-line, semicolon-separated text, and
 * how that text reaches the disk. `classify` works on the unrounded measurements, and
 * `resultsText` then formats them together with the classes, so a test can fill a `PetalResults`
 * and follow it through both. The threshold table calls the three classifiers directly, while the
 * file test passes plain text to `writeResults` and needs no measurements.
 */
#include "results_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "petales_constants.h"
#include "scratch_dir.h"

using namespace petales;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Returns line `n`, counted from 0, without its line end. The text must hold at least `n` line
// ends: a failed search gives `npos`, and adding 2 wraps it round to 1.
std::string line(const std::string& text, int n) {
    std::size_t start = 0;
    for (int i = 0; i < n; ++i) start = text.find("\r\n", start) + 2;
    return text.substr(start, text.find("\r\n", start) - start);
}

}  // namespace

// The function pointer lets one test body serve the three classifiers.
struct ClassCase {
    const char* name;
    double value;
    std::string (*classify)(double);
    const char* expected;
};
// Named in test listings by the case name alone.
void PrintTo(const ClassCase& c, std::ostream* os) { *os << c.name; }

class ShapeClass : public ::testing::TestWithParam<ClassCase> {};

TEST_P(ShapeClass, FollowsTheThresholds) {
    const ClassCase& c = GetParam();
    EXPECT_EQ(c.classify(c.value), c.expected);
}

// Both ends of the outline's middle class, 45 and 55, belong to it. Widths of exactly 90 and 50
// fall between classes and give an empty string, while 110 already counts as large. NaN gives an
// empty class except for oblong, where whatever is not at most 20 is "pas oblong".
INSTANTIATE_TEST_SUITE_P(
    Cases, ShapeClass,
    ::testing::Values(
        ClassCase{"Outline4499", 44.99, outlineClass, "ovale"}, ClassCase{"Outline45", 45, outlineClass, "elliptique"},
        ClassCase{"Outline55", 55, outlineClass, "elliptique"},
        ClassCase{"Outline5501", 55.01, outlineClass, "obovale"}, ClassCase{"OutlineNaN", kNaN, outlineClass, ""},
        ClassCase{"Width110", 110, widthClass, "large"}, ClassCase{"Width10999", 109.99, widthClass, "orbiculaire"},
        ClassCase{"Width90", 90, widthClass, ""}, ClassCase{"Width8999", 89.99, widthClass, "etroit"},
        ClassCase{"Width50", 50, widthClass, ""}, ClassCase{"Width4999", 49.99, widthClass, "tres etroit"},
        ClassCase{"WidthNaN", kNaN, widthClass, ""}, ClassCase{"Oblong20", 20, oblongClass, "oblong"},
        ClassCase{"Oblong2001", 20.01, oblongClass, "pas oblong"},
        ClassCase{"Oblong1e13", 1e13, oblongClass, "pas oblong"},
        ClassCase{"OblongNaN", kNaN, oblongClass, "pas oblong"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(ResultsText, DocumentedExampleLine) {
    PetalResults r;
    r.width = 500;
    r.lengthWithClaw = 1000;
    r.lengthWithoutClaw = 900;
    r.clawLength = 200;
    r.notchDepth = 0;
    r.intersectionPercent = 48.2;
    r.windowCriterion = 12.5;
    // The level is a percentage of the length without claw: 330 * 100 / 900 prints as 36,67. The
    // width class also uses that length, since 500 / 900 = 55,56 % gives "etroit", whereas 50 % of
    // the full length would give no class.
    r.windowLevel = 330.0 * 100 / 900;  // best window centred at 330 pixels
    const std::string text = resultsText(r, classify(r));
    EXPECT_EQ(line(text, 1),
              "\"10,58\";\"21,17\";\"19,05\";\"4,23\";\"0\";\"50\";\"55,56\";\"48,2\";\"12,5\";\"36,67\";"
              "\"elliptique\";\"etroit\";\"oblong\";;");
}

TEST(ResultsText, HeaderAndLayout) {
    const std::string text = resultsText(PetalResults{}, ShapeClasses{});
    const std::string header = line(text, 0);
    EXPECT_EQ(header.substr(0, 40), "\"Largeur (mm) : \";\"Longueur (mm): \";\"Lon");
    EXPECT_NE(header.find(";\"Forme large,\xC3\xA9troit, orbiculaire: \";\"Forme oblong: \";;"), std::string::npos);
    EXPECT_NE(header.find("\"Fen\xC3\xAAtre glissante de 60% de la longueur de la base \xC3\xA0 l'apex, et on prend "
                          "le minimum des 100*(largeur maximale-largeur minimale/largeur maximale) dans la "
                          "fen\xC3\xAAtre (%) \";"),
              std::string::npos);
    for (int n = 0; n < 2; ++n) {
        const std::string l = line(text, n);
        // Thirteen quoted fields make 26 quotes and 13 separators; the empty field at the end adds
        // the fourteenth.
        EXPECT_EQ(std::count(l.begin(), l.end(), ';'), 14) << n;
        EXPECT_EQ(std::count(l.begin(), l.end(), '"'), 26) << n;
    }
    EXPECT_EQ(text.size(), header.size() + 2 + line(text, 1).size() + 2);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    // Decimals are written with a comma, so a point anywhere would betray a number formatted the
    // other way.
    EXPECT_EQ(text.find('.'), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
}

TEST(ResultsText, ZeroLengthWithoutClawWritesNaNAndFallsBack) {
    PetalResults r;
    r.width = 0;
    r.lengthWithClaw = 100;
    r.lengthWithoutClaw = 0;
    r.intersectionPercent = 0.0 / r.lengthWithoutClaw * 100;  // 0 / 0
    r.windowCriterion = 1e13;                                 // no window
    r.windowLevel = -1;
    const ShapeClasses classes = classify(r);
    EXPECT_EQ(classes.outline, "");
    EXPECT_EQ(classes.width, "");
    EXPECT_EQ(classes.oblong, "pas oblong");
    // Only the ratio to the length without claw is 0 / 0; the one to the full length is 0 / 100
    // and stays "0".
    EXPECT_EQ(line(resultsText(r, classes), 1),
              "\"0\";\"2,12\";\"0\";\"0\";\"0\";\"0\";\"NaN\";\"NaN\";\"1e+13\";\"-1\";\"\";\"\";\"pas oblong\";;");
}

TEST(ResultsText, ClassOnUnroundedValueFileShowsRounded) {
    PetalResults r;
    // 89.999 % lies below 90 and is "etroit", yet prints as 90; classifying the rounded value
    // would give an empty class.
    r.width = 89.999;
    r.lengthWithClaw = 100;
    r.lengthWithoutClaw = 100;
    const ShapeClasses classes = classify(r);
    EXPECT_EQ(classes.width, "etroit");
    EXPECT_NE(line(resultsText(r, classes), 1).find(";\"90\";"), std::string::npos);
}

TEST(ResultsFile, WritesBytesAndReportsAnUnwritableFile) {
    ScratchDir dir;
    std::ostringstream out, err;
    const Workspace ws{dir.path(), out, err};
    dir.write(kResultsFile, std::string(3000, 'x'));
    ASSERT_TRUE(writeResults(ws, "a;\r\nb;\r\n"));
    EXPECT_EQ(dir.read(kResultsFile), "a;\r\nb;\r\n");

    ScratchDir blocked;
    // A folder holding the file's name makes the open fail.
    std::filesystem::create_directory(blocked / kResultsFile);
    EXPECT_FALSE(writeResults(Workspace{blocked.path(), out, err}, "a;\r\n"));
}
