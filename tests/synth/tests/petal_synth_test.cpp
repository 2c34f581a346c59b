#include "petal_synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>

using namespace petal_synth;

namespace {

struct ShapeCase {
    const char* name;
    BladeShape shape;
    const char* outline;  // expected class words, "" when the class is not certain
    const char* width;
    const char* oblong;
};

class PresetClasses : public ::testing::TestWithParam<ShapeCase> {};

// The presets are meant to land in the classes their names promise.
TEST_P(PresetClasses, TruthHasTheShapesClasses) {
    const ShapeCase& c = GetParam();
    const PetalCrop crop = renderCrop(presetSpec(c.shape));
    const PetalTruth& t = crop.truth;
    if (*c.outline) {
        EXPECT_TRUE(outlineClassCertain(t)) << t.intersectionLoPct << " .. " << t.intersectionHiPct;
        EXPECT_EQ(t.outlineClass, c.outline) << t.intersectionPct;
    }
    if (*c.width) {
        EXPECT_EQ(t.widthClass, c.width) << t.ratioWithoutClawPct;
    }
    if (*c.oblong) {
        EXPECT_EQ(t.oblongClass, c.oblong) << t.windowPct;
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, PresetClasses,
                         ::testing::Values(ShapeCase{"ovate", BladeShape::Ovate, "ovale", "etroit", ""},
                                           ShapeCase{"elliptic", BladeShape::Elliptic, "elliptique", "etroit", ""},
                                           ShapeCase{"obovate", BladeShape::Obovate, "obovale", "etroit", "pas oblong"},
                                           ShapeCase{"orbicular", BladeShape::Orbicular, "elliptique", "orbiculaire",
                                                     ""},
                                           ShapeCase{"veryNarrow", BladeShape::VeryNarrow, "", "tres etroit", ""},
                                           ShapeCase{"strap", BladeShape::Strap, "", "", "oblong"}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(PetalTruth, LengthsFollowTheDrawnGeometry) {
    PetalSpec s = presetSpec(BladeShape::Elliptic);
    const PetalTruth t = renderCrop(s).truth;
    EXPECT_NEAR(t.widthMm, s.widthMm, 1e-3);
    EXPECT_DOUBLE_EQ(t.notchDepthMm, 0);
    // Claw plus the visible blade: the blade's pointed base lies hidden inside the claw.
    EXPECT_GT(t.lengthWithClawMm, t.lengthWithoutClawGeometricMm + s.clawLengthMm - 1e-9);
    EXPECT_NEAR(t.lengthWithClawMm, t.lengthWithoutClawGeometricMm + s.clawLengthMm, 1e-6);
    EXPECT_LT(t.lengthWithClawMm, s.bladeLengthMm + s.clawLengthMm);
    // Cutting out the widened claw moves the blade's base up by at most the margin.
    const double shortfall = (t.lengthWithoutClawGeometricMm - t.lengthWithoutClawMm) / kMmPerPx;
    EXPECT_GT(shortfall, 1);
    EXPECT_LE(shortfall, kClawMarginPx + 1e-6);
    // The claw's greatest extent is the diagonal of its rectangle, less the rounded corners and
    // the half pixel on each side between the edge and the outline's pixel centres.
    const double diagonal = std::hypot(s.clawLengthMm, s.clawWidthMm);
    EXPECT_LT(t.clawLengthMm, diagonal);
    EXPECT_GT(t.clawLengthMm, diagonal - 2.5 * kMmPerPx);
    // Upright: apex straight above the base.
    EXPECT_NEAR(t.apexPx.x, t.basePx.x, 1e-9);
    EXPECT_NEAR(t.basePx.y - t.apexPx.y, t.lengthWithClawMm / kMmPerPx, 1e-6);
}

TEST(PetalTruth, NotchDepthIsMeasuredToTheLineOfTheLobeTips) {
    PetalSpec s = presetSpec(BladeShape::Obovate);
    s.notchDepthMm = 1.0;
    const PetalTruth t = renderCrop(s).truth;
    // The lobe tips lie below the uncut tip, so the depth is less than the cut.
    EXPECT_GT(t.notchDepthMm, 0.5);
    EXPECT_LT(t.notchDepthMm, 1.0);
    // The length with claw runs to the line of the tips, above the bottom of the cleft.
    EXPECT_NEAR(t.lengthWithClawMm, (t.basePx.y - t.apexPx.y) * kMmPerPx + t.notchDepthMm, 1e-6);

    s.notchDepthMm = 0.08;  // a cleft shallower than 5 pixels is no notch
    EXPECT_DOUBLE_EQ(renderCrop(s).truth.notchDepthMm, 0);
}

TEST(PetalCrop, DrawsAntiAliasedPetalOnDarkBackground) {
    const PetalCrop c = renderCrop(presetSpec(BladeShape::Elliptic), 0, 30);
    cv::Mat grey;
    cv::cvtColor(c.image, grey, cv::COLOR_BGR2GRAY);
    cv::Mat far;
    cv::dilate(c.petalMask, far, cv::getStructuringElement(cv::MORPH_ELLIPSE, {7, 7}));
    double maxBg = 0;
    cv::minMaxLoc(grey, nullptr, &maxBg, nullptr, nullptr, far == 0);
    EXPECT_LE(maxBg, 40);
    cv::Mat inner;
    cv::erode(c.petalMask, inner, cv::getStructuringElement(cv::MORPH_ELLIPSE, {7, 7}));
    double minPetal = 0;
    cv::minMaxLoc(grey, &minPetal, nullptr, nullptr, nullptr, inner);
    EXPECT_GE(minPetal, 150);
    // Edge pixels carry intermediate values.
    cv::Mat ring = far & ~inner;
    cv::Mat mid = (grey > 60) & (grey < 140) & ring;
    EXPECT_GT(cv::countNonZero(mid), 100);
    // Area of the drawn mask against the analytic outline, within a fraction of a percent. The
    // design: an elliptic blade of 6 x 12 mm whose bottom cap is cut where its half-width falls
    // to the claw's 0.4 mm, on a straight claw of 0.8 x 2 mm whose two free corners are rounded
    // with a radius of a fifth of the claw's half-width: 129718 pixels. The polygon fill also
    // takes the supersampled pixels its edges run through, which moves the outline out by about
    // a fifth of a pixel, some 0.23 % of the area here, never in.
    const PetalSpec design = presetSpec(BladeShape::Elliptic);
    const double w = design.widthMm / kMmPerPx;
    const double a = w / 2, b = design.bladeLengthMm / kMmPerPx / 2;  // semi-axes of the blade, pixels
    const double halfClaw = design.clawWidthMm / kMmPerPx / 2, clawLength = design.clawLengthMm / kMmPerPx;
    const double corner = 0.2 * halfClaw;
    const double yCut = -std::sqrt(1 - (halfClaw / a) * (halfClaw / a));  // cut height, -1 at the bottom
    const double blade = 2 * a * b * (CV_PI / 4 - (yCut * std::sqrt(1 - yCut * yCut) + std::asin(yCut)) / 2);
    const double claw = 2 * halfClaw * clawLength - 2 * (1 - CV_PI / 4) * corner * corner;
    const double area = cv::countNonZero(c.petalMask);
    EXPECT_GE(area, blade + claw);
    EXPECT_LE(area, 1.003 * (blade + claw));
    EXPECT_GE(c.image.cols, int(w) + 60);
    // The claw lies at the bottom, below the junction.
    const cv::Rect clawBox = cv::boundingRect(c.clawMask);
    EXPECT_NEAR(clawBox.y + clawBox.height - 1, c.truth.basePx.y, 1.0);
    EXPECT_NEAR(clawBox.y, c.truth.junctionPx.y, 1.0);
}

TEST(PetalCrop, TurnedCropCarriesTurnedTruth) {
    const PetalSpec s = presetSpec(BladeShape::Narrow);
    const PetalCrop up = renderCrop(s, 0), side = renderCrop(s, 90), down = renderCrop(s, 180);
    EXPECT_EQ(side.image.cols, up.image.rows);
    EXPECT_EQ(side.image.rows, up.image.cols);
    // Turned counter-clockwise by 90 degrees the apex points left.
    EXPECT_LT(side.truth.apexPx.x, side.truth.basePx.x);
    EXPECT_NEAR(side.truth.apexPx.y, side.truth.basePx.y, 1e-6);
    EXPECT_GT(down.truth.apexPx.y, down.truth.basePx.y);
    EXPECT_NEAR(cv::countNonZero(side.petalMask), cv::countNonZero(up.petalMask),
                0.002 * cv::countNonZero(up.petalMask));
    EXPECT_DOUBLE_EQ(side.truth.widthMm, up.truth.widthMm);
    for (const PetalCrop* c : {&up, &side, &down})
        EXPECT_EQ(c->petalMask.at<uchar>(cv::Point(c->truth.basePx) + cv::Point(0, 0)), 255);
}

TEST(PetalScan, PetalsLieApartAndMatchTheirTruth) {
    const Scan scan = sampleScan(5);
    ASSERT_EQ(scan.petals.size(), 5u);
    cv::Mat grey, bw;
    cv::cvtColor(scan.image, grey, cv::COLOR_BGR2GRAY);
    bw = grey > 50;
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(bw, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    int big = 0;
    for (const auto& c : contours) big += cv::arcLength(c, true) > 450;
    EXPECT_EQ(big, 5);
    for (const auto& p : scan.petals) {
        EXPECT_EQ(bw.at<uchar>(cv::Point(p.centrePx)), 255);
        EXPECT_EQ(bw.at<uchar>(cv::Point(p.truth.basePx)), 255);
    }
    const std::string csv = truthCsv(scan.petals);
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 6);
}

// One petal along each edge, its end the given gap from it, the petals apart from each other.
TEST(PetalScan, EdgeScanLaysAPetalEndNearEachEdge) {
    const Scan scan = edgeScan(7, 12);
    ASSERT_EQ(scan.petals.size(), 4u);
    cv::Mat grey;
    cv::cvtColor(scan.image, grey, cv::COLOR_BGR2GRAY);
    const cv::Mat bw = grey > 50;
    cv::Mat labels;
    EXPECT_EQ(cv::connectedComponents(bw, labels, 8, CV_32S), 5);
    const cv::Rect box = cv::boundingRect(bw);
    EXPECT_NEAR(box.x, 12, 1.5);
    EXPECT_NEAR(box.y, 12, 1.5);
    EXPECT_NEAR(scan.image.cols - box.br().x, 12, 1.5);
    EXPECT_NEAR(scan.image.rows - box.br().y, 12, 1.5);
    for (const auto& p : scan.petals) {
        const double slant = std::fmod(p.angleDeg, 90.0);
        EXPECT_GE(slant, 20);
        EXPECT_LE(slant, 70);
        EXPECT_EQ(bw.at<uchar>(cv::Point(p.truth.basePx)), 255);
        EXPECT_GT(p.truth.lengthWithClawMm, 15);
    }
}

// A claw widening toward the blade: its drawn width grows steadily from the free end to the
// junction, the blade starts at the wider end, and the claw's extent is the trapezoid's diagonal.
TEST(PetalTruth, TaperedClawWidensFromItsFreeEndToTheJunction) {
    PetalSpec s = presetSpec(BladeShape::Elliptic);
    s.clawLengthMm = 2.5;
    s.clawWidthMm = 0.5;
    s.clawTopWidthMm = 1.3;
    const PetalCrop crop = renderCrop(s, 0, 25);
    const PetalTruth& t = crop.truth;
    const int baseRow = int(std::lround(t.basePx.y));
    const double clawPx = s.clawLengthMm / kMmPerPx;
    for (double f : {0.15, 0.5, 0.85}) {
        const int row = baseRow - int(std::lround(f * clawPx));
        const double expected = (s.clawWidthMm + f * (s.clawTopWidthMm - s.clawWidthMm)) / kMmPerPx;
        EXPECT_NEAR(cv::countNonZero(crop.clawMask.row(row)), expected, 1.5) << f;
        EXPECT_EQ(cv::countNonZero(crop.clawMask.row(row)), cv::countNonZero(crop.petalMask.row(row))) << f;
    }
    EXPECT_NEAR(cv::norm(t.junctionPx - t.basePx), clawPx, 1e-6);
    const double diagonal = std::hypot(s.clawLengthMm, (s.clawWidthMm + s.clawTopWidthMm) / 2);
    EXPECT_LT(t.clawLengthMm, diagonal);
    EXPECT_GT(t.clawLengthMm, diagonal - 2.5 * kMmPerPx);
    EXPECT_NEAR(t.lengthWithClawMm, t.lengthWithoutClawGeometricMm + s.clawLengthMm, 1e-6);
}

TEST(PetalSpec, RejectsAClawWiderThanTheBlade) {
    PetalSpec s;
    s.clawWidthMm = s.widthMm + 1;
    EXPECT_THROW(renderCrop(s), std::invalid_argument);
    s = PetalSpec();
    s.clawTopWidthMm = s.widthMm + 1;
    EXPECT_THROW(renderCrop(s), std::invalid_argument);
}

// The same design at half the resolution: half the pixels, the same millimetres. Only what the
// pixels decide differs: the chord's extra pixel and the claw cut out widened by 5 pixels, not 10.
TEST(PetalCrop, ResolutionChangesThePixelsNotTheMillimetres) {
    PetalSpec s = presetSpec(BladeShape::Elliptic);
    const PetalCrop fine = renderCrop(s, 0, 30);
    s.dpi = 600;
    const PetalCrop coarse = renderCrop(s, 0, 15);
    EXPECT_NEAR(coarse.image.cols, fine.image.cols / 2.0, 2);
    EXPECT_NEAR(coarse.image.rows, fine.image.rows / 2.0, 2);
    const PetalTruth &a = fine.truth, &b = coarse.truth;
    EXPECT_NEAR(b.widthMm, a.widthMm, 1e-9);
    EXPECT_NEAR(b.lengthWithClawMm, a.lengthWithClawMm, 1e-9);
    EXPECT_NEAR(b.lengthWithoutClawGeometricMm, a.lengthWithoutClawGeometricMm, 1e-9);
    EXPECT_NEAR(b.widthChordMm - b.widthMm, 25.4 / 600, 1e-9);
    EXPECT_NEAR(b.basePx.y - b.apexPx.y, b.lengthWithClawMm * 600 / 25.4, 1e-6);
    // The tool's base without claw lies about 5 pixels above the junction at 600 dpi, 10 at 1200: the
    // same 0,21 mm, give or take the pixel grid.
    EXPECT_NEAR(b.lengthWithoutClawMm, a.lengthWithoutClawMm, 2 * 25.4 / 600);
}

}  // namespace

// What real scans show changes the picture only where it should: the claw's tint on the claw, the
// edge strip along its side of the crop; soft focus leaves the edge where it was; the truth stays.
TEST(PetalCrop, RealScanFeaturesChangeOnlyTheirPart) {
    const PetalSpec plain = presetSpec(BladeShape::Elliptic);
    PetalSpec real = plain;
    real.clawColour = {150, 215, 190};
    real.veinShade = 0.8;
    real.blurSigmaPx = 0.7;
    real.stripSide = CropSide::Bottom;
    const PetalCrop a = renderCrop(plain, 0, 30), b = renderCrop(real, 0, 30);
    EXPECT_EQ(a.truth.lengthWithClawMm, b.truth.lengthWithClawMm);
    EXPECT_EQ(a.truth.clawLengthMm, b.truth.clawLengthMm);
    EXPECT_EQ(cv::countNonZero(a.petalMask != b.petalMask), 0);
    // A quarter up the claw, below where the veins begin and the blend into the blade, the claw's colour.
    const cv::Point clawMiddle(a.truth.basePx + (a.truth.junctionPx - a.truth.basePx) * 0.25);
    const cv::Vec3b c = b.image.at<cv::Vec3b>(clawMiddle);
    EXPECT_NEAR(c[0], 150, 12);
    EXPECT_NEAR(c[2], 190, 12);
    // The strip brightens the bottom rows, right across, and not the top ones.
    cv::Mat grey;
    cv::cvtColor(b.image, grey, cv::COLOR_BGR2GRAY);
    EXPECT_GT(cv::mean(grey.row(grey.rows - 2))[0], 100);
    EXPECT_LT(cv::mean(grey.row(1))[0], 25);
    // Soft focus: the blade's edge still crosses half way between surround and petal at the same place.
    const int y = int(a.truth.apexPx.y + a.truth.basePx.y) / 2;
    auto edgeAt = [&](const cv::Mat& image) {
        cv::Mat g;
        cv::cvtColor(image.row(y), g, cv::COLOR_BGR2GRAY);
        int x = 0;
        while (x < g.cols && g.at<uchar>(0, x) < 115) ++x;
        return x;
    };
    EXPECT_NEAR(edgeAt(b.image), edgeAt(a.image), 1);
}
