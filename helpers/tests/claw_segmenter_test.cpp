#include "claw_segmenter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <opencv2/imgproc.hpp>
#include <sstream>

#include "helper_fixtures.h"
#include "petal_analysis.h"

using namespace petal_synth;
using helpers_test::throughJpeg;

namespace {

struct ClawCase {
    const char* name;
    BladeShape shape;
    double angleDeg;
    double notchMm;
    double clawLengthMm;        // 0 keeps the preset's
    double clawWidthMm = 0;     // at the free end; 0 keeps the preset's
    double clawTopWidthMm = 0;  // at the junction, for a widening claw; 0 for a straight one
};

class ClawOnGeneratedPetals : public ::testing::TestWithParam<ClawCase> {};

// The mask must cover the claw region and stop at the junction, whichever way the petal lies.
TEST_P(ClawOnGeneratedPetals, MatchesTheTrueClawRegion) {
    const ClawCase& c = GetParam();
    PetalSpec design = presetSpec(c.shape);
    design.notchDepthMm = c.notchMm;
    if (c.clawLengthMm > 0) design.clawLengthMm = c.clawLengthMm;
    if (c.clawWidthMm > 0) design.clawWidthMm = c.clawWidthMm;
    design.clawTopWidthMm = c.clawTopWidthMm;
    const PetalCrop crop = renderCrop(design, c.angleDeg, 25);
    const helpers::ClawSegmentation s = helpers::segmentClaw(throughJpeg(crop.image));
    ASSERT_FALSE(s.clawMask.empty()) << s.error;
    ASSERT_EQ(s.clawMask.size(), crop.image.size());

    const cv::Mat both = s.clawMask & crop.clawMask, either = s.clawMask | crop.clawMask;
    EXPECT_GT(double(cv::countNonZero(both)) / cv::countNonZero(either), 0.9);

    const cv::Point2d base = crop.truth.basePx;
    const cv::Point2d axis = (crop.truth.apexPx - base) / cv::norm(crop.truth.apexPx - base);
    const double junction = cv::norm(crop.truth.junctionPx - base);
    double reach = 0;
    for (int y = 0; y < s.clawMask.rows; ++y)
        for (int x = 0; x < s.clawMask.cols; ++x)
            if (s.clawMask.at<uchar>(y, x)) reach = std::max(reach, (cv::Point2d(x, y) - base).dot(axis));
    EXPECT_NEAR(reach, junction, 2.0);
    EXPECT_EQ(s.overlay.size(), crop.image.size());
}

INSTANTIATE_TEST_SUITE_P(Petals, ClawOnGeneratedPetals,
                         ::testing::Values(ClawCase{"upright", BladeShape::Elliptic, 0, 0, 0, 0, 0},
                                           ClawCase{"sideways", BladeShape::Obovate, 90, 0, 0, 0, 0},
                                           ClawCase{"upsideDown", BladeShape::Ovate, 180, 0, 0, 0, 0},
                                           ClawCase{"lyingLeft", BladeShape::Narrow, 270, 0, 0, 0, 0},
                                           ClawCase{"slanted", BladeShape::Elliptic, 33, 0, 0, 0, 0},
                                           ClawCase{"notchedApex", BladeShape::Obovate, 0, 1.2, 0, 0, 0},
                                           ClawCase{"notchedUpsideDown", BladeShape::Orbicular, 180, 0.8, 0, 0, 0},
                                           ClawCase{"veryShortClaw", BladeShape::Elliptic, 0, 0, 0.35, 0, 0},
                                           ClawCase{"strap", BladeShape::Strap, 90, 0, 0, 0, 0},
                                           ClawCase{"veryNarrow", BladeShape::VeryNarrow, 0, 0, 0, 0, 0},
                                           ClawCase{"taperedClaw", BladeShape::Elliptic, 0, 0, 2.5, 0.5, 1.3},
                                           ClawCase{"taperedClawSideways", BladeShape::Obovate, 90, 0, 1.8, 0.45, 1.1},
                                           ClawCase{"taperedClawSlanted", BladeShape::Obovate, 125, 0, 1.8, 0.45, 1.1},
                                           ClawCase{"taperedShortClaw", BladeShape::Ovate, 270, 0, 0.8, 0.5, 1.0},
                                           ClawCase{"taperedClawNotched", BladeShape::Orbicular, 180, 0.8, 2.0, 0.6,
                                                    1.5}),
                         [](const auto& i) { return std::string(i.param.name); });

// A crop whose petal lies far from its middle: the claw end must not fall off the turned canvas.
TEST(ClawSegmenter, FindsTheJunctionOfAPetalOffTheCropsMiddle) {
    // A long obovate petal in a tight crop: its centre lies far toward the apex.
    PetalSpec design = presetSpec(BladeShape::Obovate);
    design.widestAt = 0.8;
    design.widthMm = 5;
    design.bladeLengthMm = 16;
    const PetalCrop crop = renderCrop(design, 90, 15);
    const int pads[][4] = {{0, 0, 0, 0}, {0, 0, 400, 0}, {0, 250, 0, 250}};  // top, bottom, left, right
    for (const auto& pad : pads) {
        cv::Mat image, truth;
        cv::copyMakeBorder(crop.image, image, pad[0], pad[1], pad[2], pad[3], cv::BORDER_CONSTANT, cv::Scalar::all(14));
        cv::copyMakeBorder(crop.clawMask, truth, pad[0], pad[1], pad[2], pad[3], cv::BORDER_CONSTANT, 0);
        const helpers::ClawSegmentation s = helpers::segmentClaw(throughJpeg(image));
        ASSERT_FALSE(s.clawMask.empty()) << s.error;
        EXPECT_GT(double(cv::countNonZero(s.clawMask & truth)) / cv::countNonZero(s.clawMask | truth), 0.9)
            << "padding " << pad[0] << " " << pad[1] << " " << pad[2] << " " << pad[3];
    }
}

TEST(ClawSegmenter, IgnoresDustAndAPetalTouchingTheBorder) {
    const PetalSpec design = presetSpec(BladeShape::Elliptic);
    PetalCrop crop = renderCrop(design, 0, 25);
    cv::Mat image = crop.image.clone();
    cv::circle(image, {8, 8}, 3, cv::Scalar::all(230), cv::FILLED);
    cv::circle(image, {image.cols - 12, image.rows / 2}, 5, cv::Scalar::all(200), cv::FILLED);
    // Cut the crop through the blade's side, then also through the claw's end, so the petal
    // touches the border.
    const cv::Rect cuts[] = {{12, 0, image.cols - 12, image.rows}, {12, 0, image.cols - 12, image.rows - 35}};
    for (const cv::Rect& cut : cuts) {
        const helpers::ClawSegmentation s = helpers::segmentClaw(throughJpeg(image(cut).clone()));
        ASSERT_FALSE(s.clawMask.empty()) << s.error;
        const cv::Mat truth = crop.clawMask(cut);
        EXPECT_GT(double(cv::countNonZero(s.clawMask & truth)) / cv::countNonZero(s.clawMask | truth), 0.9) << cut;
    }
}

struct BorderCut {
    const char* name;
    BladeShape shape;
    double angleDeg;
    double apexCut;  // share of the apex-to-base height cut off at the apex's side, 0 for none
    int baseCutPx;   // rows cut off at the claw's side, into the claw
    int turn;        // quarter turns of the cut crop, so the cut lies on every side
};

class ClawOfACutPetal : public ::testing::TestWithParam<BorderCut> {};

// A blade cut by the crop's border ends in a straight edge along it, which is no claw; a claw
// cut by the border is still the claw.
TEST_P(ClawOfACutPetal, IsTheRealClaw) {
    const BorderCut& c = GetParam();
    const PetalCrop crop = renderCrop(presetSpec(c.shape), c.angleDeg, 25);
    const double apexY = crop.truth.apexPx.y, baseY = crop.truth.basePx.y;
    const int top = c.apexCut > 0 ? int(apexY + c.apexCut * (baseY - apexY)) : 0;
    const int bottom = c.baseCutPx > 0 ? int(baseY) - c.baseCutPx + 1 : crop.image.rows;
    const cv::Rect cut(0, top, crop.image.cols, bottom - top);
    cv::Mat image = crop.image(cut).clone(), truth = crop.clawMask(cut).clone();
    const cv::RotateFlags turns[] = {cv::ROTATE_90_CLOCKWISE, cv::ROTATE_180, cv::ROTATE_90_COUNTERCLOCKWISE};
    if (c.turn > 0) {
        cv::rotate(image, image, turns[c.turn - 1]);
        cv::rotate(truth, truth, turns[c.turn - 1]);
    }
    const helpers::ClawSegmentation s = helpers::segmentClaw(throughJpeg(image));
    ASSERT_FALSE(s.clawMask.empty()) << s.error;
    EXPECT_GT(double(cv::countNonZero(s.clawMask & truth)) / cv::countNonZero(s.clawMask | truth), 0.85);
}

INSTANTIATE_TEST_SUITE_P(Cuts, ClawOfACutPetal,
                         ::testing::Values(BorderCut{"narrowTipCut", BladeShape::Narrow, 0, 0.08, 0, 0},
                                           BorderCut{"veryNarrowTipCut", BladeShape::VeryNarrow, 0, 0.05, 0, 1},
                                           BorderCut{"veryNarrowTipCutDeep", BladeShape::VeryNarrow, 0, 0.15, 0, 2},
                                           BorderCut{"ovateTipCut", BladeShape::Ovate, 0, 0.04, 0, 3},
                                           BorderCut{"strapHalfCut", BladeShape::Strap, 0, 0.3, 0, 0},
                                           BorderCut{"ellipticTipCutSlanted", BladeShape::Elliptic, 25, 0.06, 0, 1},
                                           BorderCut{"narrowTipCutSlanted", BladeShape::Narrow, -30, 0.1, 0, 2},
                                           BorderCut{"clawCut", BladeShape::Narrow, 0, 0, 30, 0},
                                           BorderCut{"clawCutSlanted", BladeShape::Elliptic, 20, 0, 20, 3},
                                           BorderCut{"clawCutSteeply", BladeShape::Ovate, -55, 0, 12, 2},
                                           BorderCut{"bothEndsCut", BladeShape::VeryNarrow, 0, 0.06, 25, 1}),
                         [](const auto& i) { return std::string(i.param.name); });

// A thin drawn-out apex tip is longer than a very short claw, but it is not a claw.
TEST(ClawSegmenter, PrefersAShortClawToADrawnOutTip) {
    PetalSpec design = presetSpec(BladeShape::Elliptic);
    design.clawLengthMm = 0.35;
    const PetalCrop crop = renderCrop(design, 0, 60);
    cv::Mat image = crop.image.clone();
    const cv::Point apex(crop.truth.apexPx);
    cv::rectangle(image, apex + cv::Point(-2, -40), apex + cv::Point(2, 2), cv::Scalar(215, 205, 240), cv::FILLED);
    const helpers::ClawSegmentation s = helpers::segmentClaw(throughJpeg(image));
    ASSERT_FALSE(s.clawMask.empty()) << s.error;
    EXPECT_GT(double(cv::countNonZero(s.clawMask & crop.clawMask)) / cv::countNonZero(s.clawMask | crop.clawMask), 0.8);
}

TEST(ClawSegmenter, ReportsWhatItCannotFind) {
    const cv::Mat black(400, 300, CV_8UC3, cv::Scalar::all(12));
    EXPECT_NE(helpers::segmentClaw(black).error.find("no petal"), std::string::npos);
    cv::Mat oval = black.clone();  // a blade without any stalk
    cv::ellipse(oval, {150, 200}, {90, 160}, 0, 0, 360, cv::Scalar(210, 200, 235), cv::FILLED, cv::LINE_AA);
    const helpers::ClawSegmentation s = helpers::segmentClaw(throughJpeg(oval));
    EXPECT_TRUE(s.clawMask.empty());
    EXPECT_TRUE(s.petalFound);
    EXPECT_NE(s.error.find("no claw"), std::string::npos);
}

// A petal without a claw leaves a black claw image and the untinted crop, so the measurement ends
// on "no claw" (status 1, every picture written) rather than on a missing claw image.
TEST(ClawSegmenterProgram, PetalWithoutClawLeavesBlackClawImage) {
    helpers_test::ScratchDir dir("segmenter-noclaw");
    cv::Mat oval(400, 300, CV_8UC3, cv::Scalar::all(12));
    cv::ellipse(oval, {150, 200}, {90, 160}, 0, 0, 360, cv::Scalar(210, 200, 235), cv::FILLED, cv::LINE_AA);
    cv::imwrite(dir.file("IMAGE.jpg"), oval);
    std::ostringstream err;
    EXPECT_EQ(helpers::runSegmenter(dir.path(), err), 3);
    EXPECT_NE(err.str().find("no claw found"), std::string::npos) << err.str();
    const cv::Mat mask = cv::imread(dir.file(helpers::kClawMaskFile), cv::IMREAD_GRAYSCALE);
    const cv::Mat overlay = cv::imread(dir.file(helpers::kClawOverlayFile), cv::IMREAD_COLOR);
    ASSERT_EQ(mask.size(), oval.size());
    EXPECT_EQ(cv::countNonZero(mask), 0);
    ASSERT_EQ(overlay.size(), oval.size());
    const cv::Mat input = cv::imread(dir.file("IMAGE.jpg"), cv::IMREAD_COLOR);
    EXPECT_LT(cv::norm(overlay, input, cv::NORM_INF), 40.0);  // the crop itself, through a second JPEG pass
}

TEST(ClawSegmenterProgram, WritesBothImagesOrNothing) {
    helpers_test::ScratchDir dir("segmenter");
    std::ostringstream err;
    cv::imwrite(dir.file(helpers::kClawMaskFile), cv::Mat(10, 10, CV_8UC1, cv::Scalar(255)));  // an earlier run's
    EXPECT_NE(helpers::runSegmenter(dir.path(), err), 0);
    EXPECT_NE(err.str().find("IMAGE.jpg"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.file(helpers::kClawMaskFile)));

    cv::imwrite(dir.file("IMAGE.jpg"), cv::Mat(300, 200, CV_8UC3, cv::Scalar::all(10)));
    EXPECT_NE(helpers::runSegmenter(dir.path(), err), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file(helpers::kClawMaskFile)));
    EXPECT_FALSE(std::filesystem::exists(dir.file(helpers::kClawOverlayFile)));

    const PetalCrop crop = renderCrop(presetSpec(BladeShape::Narrow), 0, 25);
    cv::imwrite(dir.file("IMAGE.jpg"), crop.image);
    ASSERT_EQ(helpers::runSegmenter(dir.path(), err), 0) << err.str();
    const cv::Mat mask = cv::imread(dir.file(helpers::kClawMaskFile), cv::IMREAD_GRAYSCALE);
    const cv::Mat overlay = cv::imread(dir.file(helpers::kClawOverlayFile), cv::IMREAD_COLOR);
    EXPECT_EQ(mask.size(), crop.image.size());
    EXPECT_EQ(overlay.size(), crop.image.size());
    EXPECT_GT(cv::countNonZero(mask > 127), 0.8 * cv::countNonZero(crop.clawMask));
    // Nothing but the two answers is left behind.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
    EXPECT_EQ(files, 3);
}

}  // namespace

namespace {

double overlap(const cv::Mat& a, const cv::Mat& b) {
    return double(cv::countNonZero(a & b)) / std::max(1, cv::countNonZero(a | b));
}

// A blade cut by the border and then extended by repeating its last row or column up to the crop's
// border, as a cut from beyond the scan used to be filled.
cv::Mat repeatEdge(const cv::Mat& image, int side, int keep, int band) {
    // side: 0 top, 1 right, 2 bottom, 3 left; `keep` rows or columns kept from the far side.
    cv::Rect kept(0, 0, image.cols, image.rows);
    if (side == 0) kept = {0, image.rows - keep, image.cols, keep};
    if (side == 1) kept = {0, 0, keep, image.rows};
    if (side == 2) kept = {0, 0, image.cols, keep};
    if (side == 3) kept = {image.cols - keep, 0, keep, image.rows};
    cv::Mat out;
    cv::copyMakeBorder(image(kept).clone(), out, side == 0 ? band : 0, side == 2 ? band : 0, side == 3 ? band : 0,
                       side == 1 ? band : 0, cv::BORDER_REPLICATE);
    return out;
}

// A textured oval without any stalk, on the noisy dark background of a scan.
cv::Mat texturedOval(cv::Size size, cv::Point centre, cv::Size axes, double angle) {
    cv::Mat image(size, CV_8UC3, cv::Scalar::all(14));
    cv::ellipse(image, centre, axes, angle, 0, 360, cv::Scalar(210, 200, 235), cv::FILLED, cv::LINE_AA);
    cv::Mat noise(size, CV_8UC3);
    cv::RNG(3).fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(4));
    cv::Mat signedNoise;
    noise.convertTo(signedNoise, CV_16SC3);
    cv::Mat sum;
    image.convertTo(sum, CV_16SC3);
    cv::Mat mixed = sum + signedNoise;
    mixed.convertTo(image, CV_8UC3);
    return image;
}

}  // namespace

// The band of repeated rows or columns left where a crop reached beyond the scan is no claw: the real claw
// at the other end is found, and a blade without a claw has none.
TEST(ClawSegmenter, ARepeatedBandIsNoClaw) {
    const PetalCrop crop = renderCrop(presetSpec(BladeShape::Narrow), 0, 25);
    const int apexY = int(crop.truth.apexPx.y);
    for (int band : {20, 45}) {
        // Cut 12 % into the blade at the apex's side, then repeat the cut row up to the crop's border.
        const int cut = apexY + int(0.12 * (crop.truth.basePx.y - apexY));
        const cv::Mat image = repeatEdge(crop.image, 0, crop.image.rows - cut, band);
        cv::Mat truth;
        cv::copyMakeBorder(crop.clawMask(cv::Rect(0, cut, crop.image.cols, crop.image.rows - cut)), truth, band, 0, 0,
                           0, cv::BORDER_CONSTANT, 0);
        const helpers::ClawSegmentation s = helpers::segmentClaw(throughJpeg(image));
        ASSERT_FALSE(s.clawMask.empty()) << s.error;
        EXPECT_GT(overlap(s.clawMask, truth), 0.85) << band;
    }
    const cv::Mat oval = texturedOval({300, 420}, {150, 210}, {80, 180}, 0);
    for (int side = 0; side < 4; ++side) {
        const int keep = side % 2 ? 220 : 360;  // where the band is clearly narrower than the oval
        const helpers::ClawSegmentation s = helpers::segmentClaw(throughJpeg(repeatEdge(oval, side, keep, 40)));
        EXPECT_TRUE(s.clawMask.empty()) << "side " << side;
    }
}

// A scanner's bright edge line along the crop's border, joined to the petal, is no claw.
TEST(ClawSegmenter, AScannerLineAlongTheBorderIsNoClaw) {
    // The line runs down the whole crop 4 pixels from its left border; a bridge joins it to the blade.
    const cv::Rect line(4, 0, 6, 420);
    auto withLine = [&](cv::Mat image, int bridgeY, int bladeX) {
        cv::rectangle(image, line, cv::Scalar(170, 175, 180), cv::FILLED);
        cv::line(image, {8, bridgeY}, {bladeX + 4, bridgeY}, cv::Scalar(200, 200, 220), 5);
        return throughJpeg(image);
    };
    const cv::Mat oval = texturedOval({300, 420}, {160, 210}, {80, 180}, 0);
    EXPECT_TRUE(helpers::segmentClaw(withLine(oval, 210, 80)).clawMask.empty());
    // With a real claw the line still takes no part in it.
    const PetalCrop crop = renderCrop(presetSpec(BladeShape::Elliptic), 0, 25);
    const cv::Rect blade = cv::boundingRect(crop.petalMask);
    const int middle = int(crop.truth.apexPx.y + crop.truth.basePx.y) / 2;
    const helpers::ClawSegmentation s = helpers::segmentClaw(withLine(crop.image.clone(), middle, blade.x));
    if (!s.clawMask.empty()) {
        EXPECT_EQ(cv::countNonZero(s.clawMask.colRange(0, 12)), 0);
    }
}
