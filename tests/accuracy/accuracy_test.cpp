// The whole chain on generated petals, checked against their true geometry.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include "accuracy_chain.h"

namespace {

using accuracy::Row;

std::vector<Row>& rows() {
    static std::vector<Row> all;
    return all;
}

class PrintTable : public ::testing::Environment {
public:
    void TearDown() override {
        std::cout << "\n" << accuracy::markdownTable(rows()) << "\n" << accuracy::errorSummary(rows()) << std::flush;
    }
};
const auto* const kTable = ::testing::AddGlobalTestEnvironment(new PrintTable);

class Accuracy : public ::testing::TestWithParam<accuracy::Case> {};

TEST_P(Accuracy, MeasuresMatchTheTrueGeometry) {
    const accuracy::Case& c = GetParam();
    const accuracy::Programs programs{PETALES_PROGRAM, SEGMENTER_PROGRAM, KEYPOINT_PROGRAM};
    std::string folder = "accuracy_" + c.name;
    for (char& ch : folder)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    const Row r = accuracy::measureCase(programs, (std::filesystem::current_path() / folder).string(), c);
    rows().push_back(r);
    ASSERT_TRUE(r.measured.ok) << r.measured.error;
    const auto& t = r.truth;
    const auto& m = r.measured;
    // Results are written with two decimals, so allow half a hundredth on top of the relative bound.
    auto within = [](double measured, double truth, double rel) {
        return std::abs(measured - truth) <= rel * truth + 0.005;
    };
    EXPECT_PRED3(within, m.widthMm, t.widthChordMm, 0.01);
    EXPECT_PRED3(within, m.lengthMm, t.lengthWithClawMm, 0.01);
    EXPECT_PRED3(within, m.lengthWithoutClawMm, t.lengthWithoutClawMm, 0.01);
    EXPECT_PRED3(within, m.clawMm, t.clawLengthMm, 0.03);
    EXPECT_NEAR(m.notchMm, t.notchDepthMm, 0.05 + 0.005);
    if (petal_synth::outlineClassCertain(t)) {
        EXPECT_EQ(m.outlineClass, t.outlineClass) << m.intersectionPct;
    }
    if (petal_synth::widthClassCertain(t)) {
        EXPECT_EQ(m.widthClass, t.widthClass) << m.ratioWithoutClawPct;
    }
    if (petal_synth::oblongClassCertain(t)) {
        EXPECT_EQ(m.oblongClass, t.oblongClass) << m.windowPct;
    }
}

INSTANTIATE_TEST_SUITE_P(Petals, Accuracy, ::testing::ValuesIn(accuracy::accuracyCases()), [](const auto& i) {
    std::string n = i.param.name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

}  // namespace
