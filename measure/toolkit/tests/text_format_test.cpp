/*
 * Fixes the exact strings and pieces returned by the number formatters, the splitters and the
 * table transposer. The two splitters treat empty input and a trailing delimiter differently, and
 * the expected transposed tables depend on empty pieces being kept.
 */
#include "text_format.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using Pieces = std::vector<std::string>;

// Rounding to the requested decimals comes first, then the six significant digits of the stream
// format, then the comma. So 12345.678 becomes 12345.68 and then 12345,7. Trailing zeros vanish,
// and a negative value rounded to zero keeps its sign.
TEST(TextFormat, DoubleToStringRoundedTable) {
    struct Case {
        double x;
        int decimals;
        const char* expected;
    };
    const Case cases[] = {
        {12.3456, 2, "12,35"},
        {2.675, 2, "2,68"},
        {1.005, 2, "1"},  // 100.49999999999999 rounds down
        {99.995, 2, "100"},
        {-2.345, 2, "-2,35"},
        {-0.001, 2, "-0"},
        {0.0, 2, "0"},
        {100.0 / 3, 2, "33,33"},
        {3.0, 2, "3"},
        {47.5, 2, "47,5"},
        {12345.678, 2, "12345,7"},
        {123456.78, 2, "123457"},
        {1234567.891, 2, "1,23457e+06"},
        {0.5, 0, "1"},
        {-0.5, 0, "-1"},  // halves away from zero
        {1.23456, 3, "1,235"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(doubleToStringRounded(c.x, c.decimals), c.expected) << c.x << " to " << c.decimals;
    }
}

TEST(TextFormat, DefaultFormatKeepsThePoint) {
    const std::pair<double, const char*> cases[] = {
        {3, "3"},
        {0.5, "0.5"},
        {12345.68, "12345.7"},
        {1234567.89, "1.23457e+06"},
        {1e-05, "1e-05"},
        {-0.0, "-0"},
        {37, "37"},
        {-999999, "-999999"},
        {1000000, "1e+06"},
        {0.0001, "0.0001"},
        {123.456789, "123.457"},
    };
    for (const auto& [x, expected] : cases) EXPECT_EQ(doubleToString(x), expected) << x;
}

TEST(TextFormat, IntegersAndCommas) {
    EXPECT_EQ(intToString(-5), "-5");
    EXPECT_EQ(intToString(0), "0");
    EXPECT_EQ(intToString(std::numeric_limits<int>::min()), "-2147483648");
    EXPECT_EQ(replaceDotsByCommas("1.5;2.25;..x"), "1,5;2,25;,,x");
    EXPECT_EQ(replaceDotsByCommas("\xC3\xA9."), "\xC3\xA9,");
}

// A trailing delimiter adds no empty piece and empty text gives no pieces, while empty pieces
// before or between delimiters stay.
TEST(TextFormat, SplitByCharBehavesLikeGetline) {
    const std::pair<const char*, Pieces> cases[] = {
        {"", {}},
        {"1,apex,320,40", {"1", "apex", "320", "40"}},
        {"a,,b,", {"a", "", "b"}},
        {",a", {"", "a"}},
        {",", {""}},
        {"abc", {"abc"}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(splitByChar(text, ','), expected) << '"' << text << '"';
}

// Text with n matches gives n + 1 pieces, so even empty text yields one. The search resumes behind
// each match: in "aaa" the first two letters are consumed, leaving an empty piece and then "a".
TEST(TextFormat, SplitByStringKeepsEveryPiece) {
    const std::tuple<const char*, const char*, Pieces> cases[] = {
        {"", ";", {""}},          {"a;b;", ";", {"a", "b", ""}},
        {";", ";", {"", ""}},     {"a<>b<><>c", "<>", {"a", "b", "", "c"}},
        {"aaa", "aa", {"", "a"}},  // no overlapping matches
        {"abc", "x", {"abc"}},
    };
    for (const auto& [text, delimiter, expected] : cases) {
        EXPECT_EQ(splitByString(text, delimiter), expected) << '"' << text << "\" at \"" << delimiter << '"';
    }
}

// A newline at the end of the input opens a further empty row, which shows up as an extra empty
// column: rows a;1 and b;2 become a;b;; and 1;2;;.
TEST(TextFormat, TransposeTable) {
    const std::pair<const char*, const char*> cases[] = {
        {"a;1\nb;2\n", "a;b;;\n1;2;;\n"},
        {"", ";\n"},
        {"a;1;x\nb\n", "a;b;;\n1;;;\nx;;;\n"},  // short rows padded with empty cells
        {"\"a;b\";1", "\"a;\nb\";\n1;\n"},      // quotes get no special treatment
        {"a;b;c", "a;\nb;\nc;\n"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(transposeTable(text), expected) << '"' << text << '"';
}

}  // namespace
