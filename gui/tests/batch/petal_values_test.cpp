/*
 * Checks how the measurement tool's values line becomes a petal record, first piece by piece and
 * then as a whole. The pieces split a line at semicolons, read decimal-comma numbers, restore
 * accents and cut bytes into lines. lireValeurs then takes such lines with a number and gives
 * thirteen slots, 0 to 9 numeric and 10 to 12 text, plus ligne: that number and the slot texts,
 * each closed by a semicolon. The tests share no state but the default QLocale, which one of them
 * changes and puts back.
 */
#include "petal_values.h"

#include <gtest/gtest.h>

#include <QLocale>

#include "test_support.h"

namespace {
// The values line the measurement tool writes for a typical petal.
const char* const kLigneValeurs =
    "\"10,58\";\"21,17\";\"19,05\";\"4,23\";\"0\";\"50\";\"55,56\";\"48,2\";\"12,5\";\"36,67\";"
    "\"elliptique\";\"etroit\";\"oblong\";;";
}  // namespace

struct FieldsCase {
    const char* name;
    const char* line;
    QStringList fields;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FieldsCase; a failure then prints the case name instead of the struct's raw bytes.
void PrintTo(const FieldsCase& c, std::ostream* os) { *os << c.name; }
class Fields : public ::testing::TestWithParam<FieldsCase> {};
TEST_P(Fields, SplitAtSemicolonsOutsideQuotes) { EXPECT_EQ(decouperChamps(GetParam().line), GetParam().fields); }
// An empty line has no field at all, yet a final semicolon opens one more, so the tool's ";;"
// ending adds two empty fields. A quote has meaning only at the start of a field: a"b keeps its
// quote, while "ab"cd loses what follows the closing one.
INSTANTIATE_TEST_SUITE_P(Cases, Fields,
                         ::testing::Values(FieldsCase{"empty", "", {}}, FieldsCase{"plain", "a;b", {"a", "b"}},
                                           FieldsCase{"finalSemicolonAddsEmpty", "a;", {"a", ""}},
                                           FieldsCase{"toolLineEnd", "\"a\";\"b\";;", {"a", "b", "", ""}},
                                           FieldsCase{"blanksBelongToFields", " a ; b", {" a ", " b"}},
                                           FieldsCase{"quotedSemicolon", "\"a;b\";c", {"a;b", "c"}},
                                           FieldsCase{"doubledQuote", "\"say \"\"hi\"\"\";x", {"say \"hi\"", "x"}},
                                           FieldsCase{"emptyQuoted", "\"\";\"\"", {"", ""}},
                                           FieldsCase{"unclosedQuote", "\"abc;def", {"abc;def"}},
                                           FieldsCase{"textAfterClosingQuoteDropped", "\"ab\"cd;e", {"ab", "e"}},
                                           FieldsCase{"quoteInsideUnquoted", "a\"b;c", {"a\"b", "c"}}),
                         [](const auto& i) { return std::string(i.param.name); });

struct NumberCase {
    const char* name;
    const char* text;
    // nullopt means that the text must be refused, not read as zero.
    std::optional<double> value;
};
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }
class Numbers : public ::testing::TestWithParam<NumberCase> {};
TEST_P(Numbers, ReadWithDecimalComma) {
    const NumberCase& c = GetParam();
    const std::optional<double> v = lireNombre(QString::fromUtf8(c.text));
    // Must stop the test on a mismatch, since the value of c is dereferenced below whenever v
    // holds one.
    ASSERT_EQ(v.has_value(), c.value.has_value());
    if (v) {
        EXPECT_DOUBLE_EQ(*v, *c.value);
    }
}
// Blanks around a number are accepted, but one inside it is not, so "1 000" is refused rather than
// read as 1 or 1000. 1e999 is well formed but exceeds the range of a double, about 1.8e308, and
// counts as no number.
INSTANTIATE_TEST_SUITE_P(
    Cases, Numbers,
    ::testing::Values(NumberCase{"comma", "10,58", 10.58}, NumberCase{"integer", "0", 0.0},
                      NumberCase{"negative", "-1", -1.0}, NumberCase{"exponent", "1e+13", 1e13},
                      NumberCase{"exponentWithComma", "1,5E-3", 0.0015}, NumberCase{"blanks", " 3,5 ", 3.5},
                      NumberCase{"leadingComma", ",5", 0.5}, NumberCase{"point", "10.58", std::nullopt},
                      NumberCase{"empty", "", std::nullopt}, NumberCase{"word", "oblong", std::nullopt},
                      NumberCase{"nan", "nan", std::nullopt}, NumberCase{"NaNCapital", "NaN", std::nullopt},
                      NumberCase{"minusNan", "-nan", std::nullopt}, NumberCase{"inf", "inf", std::nullopt},
                      NumberCase{"overflow", "1e999", std::nullopt}, NumberCase{"grouping", "1 000", std::nullopt},
                      NumberCase{"twoCommas", "1,2,3", std::nullopt}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(Numbers, CommaReadWhateverTheDefaultLocale) {
    // A default-constructed QLocale takes the current default, which is process-wide and would
    // otherwise leak into later tests.
    const QLocale before;
    for (QLocale::Language lang : {QLocale::English, QLocale::French}) {
        QLocale::setDefault(QLocale(lang));
        EXPECT_EQ(lireNombre(QStringLiteral("55,56")), 55.56);
        EXPECT_FALSE(lireNombre(QStringLiteral("55.56")));
    }
    QLocale::setDefault(before);
}

// Plain, case-sensitive replacement without word limits: "maitresse" contains "tres" and so
// changes too, while capitals stay as they are.
TEST(Accents, TresThenEtroitReplacedEvenInsideWords) {
    EXPECT_EQ(remplacerAccents(QStringLiteral("tres etroit")), "très étroit");
    EXPECT_EQ(remplacerAccents(QStringLiteral("etroit")), "étroit");
    EXPECT_EQ(remplacerAccents(QStringLiteral("maitresse")), "maitrèsse");
    EXPECT_EQ(remplacerAccents(QStringLiteral("Tres Etroit")), "Tres Etroit");
}

// CR LF must count as one line end, or each such line would be followed by an empty one. A blank
// line between two others is kept, because lines are found by position.
TEST(Lines, AnyLineEndAndFinalLineEndAddsNoLine) {
    EXPECT_EQ(decouperLignes("a\r\nb\r\n"), (QStringList{"a", "b"}));
    EXPECT_EQ(decouperLignes("a\nb\rc"), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(decouperLignes("a\r\n\r\nb"), (QStringList{"a", "", "b"}));
    EXPECT_EQ(decouperLignes(""), QStringList{});
}

// The letter ê is U+00EA: C3 AA in UTF-8, EA 00 or 00 EA in UTF-16, and EA in Latin-1. In the last
// case EA is followed by t, which cannot continue a UTF-8 sequence, so the bytes are read as
// Latin-1.
TEST(Lines, EncodingFromByteOrderMarkElseUtf8ElseLatin1) {
    // The literal is split after the mark because f is a hexadecimal digit and would be taken into
    // the \xBF escape.
    EXPECT_EQ(decouperLignes("\xEF\xBB\xBF"
                             "f\xC3\xAAte"),
              QStringList{"fête"});
    // The length is given because the text holds zero bytes, where a plain C string would end: 2
    // bytes of mark and 4 characters of 2 bytes make 10.
    EXPECT_EQ(decouperLignes(QByteArray("\xFF\xFE"
                                        "f\0\xEA\0t\0e\0",
                                        10)),
              QStringList{"fête"});
    EXPECT_EQ(decouperLignes(QByteArray("\xFE\xFF"
                                        "\0f\0\xEA\0t\0e",
                                        10)),
              QStringList{"fête"});
    EXPECT_EQ(decouperLignes("f\xC3\xAAte"), QStringList{"fête"});
    EXPECT_EQ(decouperLignes("f\xEAte"), QStringList{"fête"});
}

TEST(Values, ToolLineGivesAllSlotsAndItsOwnTexts) {
    const auto v = lireValeurs({"header", kLigneValeurs}, 3);
    ASSERT_TRUE(v);
    // Numbers keep the text the tool wrote, so 48,2 is not padded to 48,20. The two empty fields
    // after the thirteenth add nothing.
    EXPECT_EQ(v->ligne, "3;10,58;21,17;19,05;4,23;0;50;55,56;48,2;12,5;36,67;elliptique;étroit;oblong;");
    EXPECT_DOUBLE_EQ(v->record.mesures[0].nombre, 10.58);
    for (int k = 0; k < kNombreMesures; ++k) {
        EXPECT_TRUE(v->record.mesures[k].correct) << k;
        EXPECT_EQ(v->record.mesures[k].isstring, k >= 10) << k;
    }
    EXPECT_EQ(v->record.mesures[11].string_, "étroit");
}

TEST(Values, SingleLineFileHasNoValues) { EXPECT_FALSE(lireValeurs({"header only"}, 1)); }

TEST(Values, OnlySecondLineIsRead) {
    const auto v = lireValeurs({"h", "\"1\"", "\"2\";\"3\""}, 1);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->ligne, "1;1;;;;;;;;;;;;;");
}

// A short line still gives every separator, so later columns do not shift. Slots 3 to 12 are
// invalid, but slot 12 is marked as text all the same: the mark follows the slot, not what was
// read.
TEST(Values, FewerFieldsLeaveTrailingSlotsEmptyAndInvalid) {
    const auto v = lireValeurs({"h", "\"1,5\";\"2\";\"3\""}, 7);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->ligne, "7;1,5;2;3;;;;;;;;;;;");
    EXPECT_TRUE(v->record.mesures[2].correct);
    for (int k = 3; k < kNombreMesures; ++k) EXPECT_FALSE(v->record.mesures[k].correct) << k;
    EXPECT_TRUE(v->record.mesures[12].isstring);
}

TEST(Values, UnreadableNumbersAreEmptyButShapeTextsAlwaysCount) {
    // A point, NaN, a word; an empty shape text still counts as a text read.
    const auto v = lireValeurs({"h",
                                "\"10.58\";\"nan\";\"x\";\"1e+13\";\"0\";\"0\";\"0\";\"0\";\"0\";\"-1\";\"\";\"tres "
                                "etroit\";\"pas oblong\";;"},
                               2);
    ASSERT_TRUE(v);
    // The three refused numbers leave empty places, while 1e+13 keeps its exponent form here and
    // is held as a number in the record.
    EXPECT_EQ(v->ligne, "2;;;;1e+13;0;0;0;0;0;-1;;très étroit;pas oblong;");
    EXPECT_FALSE(v->record.mesures[0].correct);
    EXPECT_FALSE(v->record.mesures[1].correct);
    EXPECT_DOUBLE_EQ(v->record.mesures[3].nombre, 1e13);
    // The field is there but empty, which is valid for a shape; a field missing from the line is
    // not.
    EXPECT_TRUE(v->record.mesures[10].correct);
    EXPECT_EQ(v->record.mesures[10].string_, "");
}

TEST(Values, QuotedFieldWithDoubledQuotesKeepsOneQuote) {
    const auto v =
        lireValeurs({"h", "\"1\";\"2\";\"3\";\"4\";\"5\";\"6\";\"7\";\"8\";\"9\";\"10\";\"a\"\"b\";\"c\";\"d\""}, 1);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->record.mesures[10].string_, "a\"b");
    // ligne is written without quoting, so the single quote stands bare between the semicolons.
    EXPECT_TRUE(v->ligne.endsWith(QStringLiteral(";a\"b;c;d;")));
}
