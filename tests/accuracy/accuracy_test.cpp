// The whole chain on generated petals, checked against their true geometry.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <opencv2/imgproc.hpp>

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

// Each measure within its bound of the truth, each class right where the truth is clear of
// the thresholds.
void expectMatchesTruth(const Row& r) {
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

const accuracy::Programs kPrograms{PETALES_PROGRAM, SEGMENTER_PROGRAM, KEYPOINT_PROGRAM, SECTORIN_PROGRAM,
                                   UPDATE_SCRIPT};

class Accuracy : public ::testing::TestWithParam<accuracy::Case> {};

TEST_P(Accuracy, MeasuresMatchTheTrueGeometry) {
    const accuracy::Case& c = GetParam();
    std::string folder = "accuracy_" + c.name;
    for (char& ch : folder)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    const Row r = accuracy::measureCase(kPrograms, (std::filesystem::current_path() / folder).string(), c);
    rows().push_back(r);
    expectMatchesTruth(r);
}

// The sample scan cut by the cutting tool: the crops come out upright, sideways or upside
// down as its rectangle angles make them, and are measured all the same.
TEST(AccuracyOfAScan, CutAndMeasuredPetalsMatchTheTrueGeometry) {
    const petal_synth::Scan scan = petal_synth::sampleScan(5);
    std::string error;
    const auto crops = accuracy::runScanChain(kPrograms, (std::filesystem::current_path() / "accuracy_scan").string(),
                                              scan.image, error);
    ASSERT_EQ(crops.size(), scan.petals.size()) << error;
    for (const Row& r : accuracy::matchScan(scan.petals, crops)) {
        SCOPED_TRACE(r.petal.name);
        rows().push_back(r);
        expectMatchesTruth(r);
    }
}

// The sample scan halved and tagged 600 dpi, as a laboratory scanning at half the resolution gets it: the
// cut, the outside programs and the measurement follow the resolution its header gives.
TEST(AccuracyOfAScan, HalvedAndTaggedAt600DpiPetalsMatchTheTrueGeometry) {
    const petal_synth::Scan scan = petal_synth::sampleScan(5);
    cv::Mat halved;
    cv::resize(scan.image, halved, {}, 0.5, 0.5, cv::INTER_AREA);
    std::string error;
    const auto crops = accuracy::runScanChain(
        kPrograms, (std::filesystem::current_path() / "accuracy_scan_600").string(), halved, error, 600);
    ASSERT_EQ(crops.size(), scan.petals.size()) << error;
    // A pixel is 0.042 mm here, 1 % of the narrowest petal's width: the bound is 2 % for the width and the
    // length, and the claw and the classes, a pixel or two from their thresholds, are left to the table.
    for (Row r : accuracy::matchScan(scan.petals, crops)) {
        r.petal.name = "halved " + r.petal.name;
        SCOPED_TRACE(r.petal.name);
        rows().push_back(r);
        ASSERT_TRUE(r.measured.ok) << r.measured.error;
        EXPECT_LE(std::abs(accuracy::relativeError(r.measured.widthMm, r.truth.widthChordMm)), 0.02);
        EXPECT_LE(std::abs(accuracy::relativeError(r.measured.lengthMm, r.truth.lengthWithClawMm)), 0.02);
    }
}

// Long slanted petals whose ends come 12 pixels from each edge of the scan: their crops reach beyond the
// scan and must still hold the whole petal, so the lengths come out whole.
TEST(AccuracyOfAScan, PetalsNearTheScansEdgesAreMeasuredWhole) {
    const petal_synth::Scan scan = petal_synth::edgeScan();
    std::string error;
    const auto crops = accuracy::runScanChain(
        kPrograms, (std::filesystem::current_path() / "accuracy_edge_scan").string(), scan.image, error);
    ASSERT_EQ(crops.size(), scan.petals.size()) << error;
    for (Row r : accuracy::matchScan(scan.petals, crops)) {
        r.petal.name = "edge " + r.petal.name;
        SCOPED_TRACE(r.petal.name);
        rows().push_back(r);
        expectMatchesTruth(r);
    }
}

// The same drawn petals at half and twice the method's resolution: the millimetres and the method's
// pixel sizes (the claw margin, the notch threshold, the smallest outlines) follow the dpi given.
struct AtDpi {
    const char* name;
    int dpi;
    accuracy::DpiMode mode;
};
class AccuracyAtDpi : public ::testing::TestWithParam<AtDpi> {};

TEST_P(AccuracyAtDpi, MeasuresMatchTheTrueGeometry) {
    const AtDpi& p = GetParam();
    for (const accuracy::Case& c : accuracy::accuracyCases()) {
        if (c.name != "elliptic" && c.name != "obovate notched") continue;
        SCOPED_TRACE(c.name);
        const std::string folder = std::string("accuracy_dpi_") + p.name;
        Row r = accuracy::measureCaseAt(kPrograms, (std::filesystem::current_path() / folder).string(), c, p.dpi, p.mode);
        r.petal.name += std::string(" at ") + p.name;
        rows().push_back(r);
        expectMatchesTruth(r);
    }
}

// "stored600": the crop's header says 600 dpi and no option is given, as for a crop measured alone.
INSTANTIATE_TEST_SUITE_P(Resolutions, AccuracyAtDpi,
                         ::testing::Values(AtDpi{"given600", 600, accuracy::DpiMode::Option},
                                           AtDpi{"given2400", 2400, accuracy::DpiMode::Option},
                                           AtDpi{"stored600", 600, accuracy::DpiMode::Stored}),
                         [](const auto& i) { return std::string(i.param.name); });

INSTANTIATE_TEST_SUITE_P(Petals, Accuracy, ::testing::ValuesIn(accuracy::accuracyCases()), [](const auto& i) {
    std::string n = i.param.name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

}  // namespace
