#include "cut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <opencv2/imgproc.hpp>
#include <string>

#include "fixtures.h"
#include "petal_synth.h"

namespace sectorin {
namespace {

using test::drawScan;
using test::maxDifference;
using test::Petal;

cv::Mat maskOf(const cv::Mat& scan) {
    cv::Mat grey;
    cv::cvtColor(scan, grey, cv::COLOR_BGR2GRAY);
    return petalMask(grey);
}

TEST(PetalMask, GreyAboveFiftyIsPetal) {
    const cv::Mat grey = (cv::Mat_<uchar>(1, 5) << 0, 50, 51, 200, 255);
    const cv::Mat expected = (cv::Mat_<uchar>(1, 5) << 0, 0, 255, 255, 255);
    EXPECT_EQ(cv::norm(petalMask(grey), expected, cv::NORM_INF), 0);
}

TEST(OutlineColour, FirstThreeFromTheSeededGenerator) {
    cv::RNG rng(12345);
    EXPECT_EQ(nextOutlineColour(rng), cv::Scalar(203, 143, 254));
    EXPECT_EQ(nextOutlineColour(rng), cv::Scalar(229, 109, 176));
    EXPECT_EQ(nextOutlineColour(rng), cv::Scalar(192, 220, 177));
}

// Colour that the outline with index i among all outlines gets.
cv::Scalar colourOfIndex(std::size_t i) {
    cv::RNG rng(12345);
    cv::Scalar c;
    for (std::size_t k = 0; k <= i; ++k) c = nextOutlineColour(rng);
    return c;
}

bool canvasHasColour(const cv::Mat& canvas, const cv::Scalar& c) {
    cv::Mat hit;
    cv::inRange(canvas, c, c, hit);
    return cv::countNonZero(hit) > 0;
}

TEST(PlanPetals, ThreePetalsInFinderOrderWithWidenedRectangles) {
    const std::vector<Petal> petals = {
        {{150, 110}, {240, 90}, 0}, {{470, 200}, {260, 110}, 30}, {{250, 430}, {220, 130}, 70}};
    const cv::Mat mask = maskOf(drawScan({640, 600}, petals));
    std::vector<Outline> outlines;
    std::vector<cv::Vec4i> hierarchy;
    findOutlines(mask, outlines, hierarchy);
    ASSERT_EQ(outlines.size(), 3u);

    const PetalPlan plan = planPetals(mask);
    ASSERT_EQ(plan.rects.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // Numbered as the finder returns them, never re-sorted.
        const cv::Rect box = cv::boundingRect(outlines[i]);
        EXPECT_TRUE(box.contains(cv::Point(plan.rects[i].center))) << i;
        // The tight rectangle of a drawn ellipse is its axes (plus the pixel it covers), then 15 all round.
        const auto it = std::find_if(petals.begin(), petals.end(),
                                     [&](const Petal& p) { return box.contains(cv::Point(p.centre)); });
        ASSERT_NE(it, petals.end());
        float sides[2] = {plan.rects[i].size.width, plan.rects[i].size.height};
        std::sort(sides, sides + 2);
        EXPECT_NEAR(sides[0], it->axes.height + 1 + 30, 2.5) << i;
        EXPECT_NEAR(sides[1], it->axes.width + 1 + 30, 2.5) << i;
        EXPECT_TRUE(canvasHasColour(plan.canvas, colourOfIndex(i))) << i;
    }
    EXPECT_TRUE(canvasHasColour(plan.canvas, cv::Scalar(0, 0, 255)));
}

TEST(PlanPetals, SpeckIsDroppedButShiftsTheColours) {
    const std::vector<Petal> petals = {{{160, 100}, {240, 100}, 20}};
    cv::Mat scan = drawScan({360, 300}, petals);
    const PetalPlan clean = planPetals(maskOf(scan));
    cv::rectangle(scan, cv::Rect(300, 260, 6, 6), cv::Scalar(255, 255, 255), cv::FILLED);  // below the petal
    const cv::Mat mask = maskOf(scan);
    const PetalPlan specked = planPetals(mask);

    ASSERT_EQ(clean.rects.size(), 1u);
    ASSERT_EQ(specked.rects.size(), 1u);
    EXPECT_EQ(specked.rects[0].center, clean.rects[0].center);
    EXPECT_EQ(specked.rects[0].size, clean.rects[0].size);

    std::vector<Outline> outlines;
    std::vector<cv::Vec4i> hierarchy;
    findOutlines(mask, outlines, hierarchy);
    ASSERT_EQ(outlines.size(), 2u);
    const std::size_t petalIndex = cv::arcLength(outlines[0], true) > 450 ? 0 : 1;
    EXPECT_TRUE(canvasHasColour(specked.canvas, colourOfIndex(petalIndex)));
    EXPECT_FALSE(canvasHasColour(specked.canvas, colourOfIndex(1 - petalIndex)));
}

TEST(PlanPetals, MarginIsFifteenPixelsAllRound) {
    // A block of 201 x 121 pixels from (40, 50): its outline runs through the pixel centres of
    // columns 40..240 and rows 50..170, so the tightest rectangle is 200 x 120 about (140, 110),
    // and 15 pixels on every side make 230 x 150 about the same centre.
    cv::Mat mask = cv::Mat::zeros(240, 320, CV_8UC1);
    cv::rectangle(mask, cv::Rect(40, 50, 201, 121), cv::Scalar(255), cv::FILLED);
    const PetalPlan plan = planPetals(mask);
    ASSERT_EQ(plan.rects.size(), 1u);
    const cv::RotatedRect& rect = plan.rects[0];
    EXPECT_EQ(rect.center, cv::Point2f(140, 110));
    float sides[2] = {rect.size.width, rect.size.height};
    std::sort(sides, sides + 2);
    EXPECT_EQ(sides[0], 150.0f);
    EXPECT_EQ(sides[1], 230.0f);
    const CropTurn turn = cropTurn(rect);
    EXPECT_EQ(std::min(turn.size.width, turn.size.height), 150);
    EXPECT_EQ(std::max(turn.size.width, turn.size.height), 230);
}

// An axis-aligned block of w x h pixels has the outline perimeter 2 (w - 1) + 2 (h - 1).
struct PerimeterCase {
    const char* name;
    int w, h;
    std::size_t kept;
};
void PrintTo(const PerimeterCase& c, std::ostream* os) { *os << c.name; }
class PerimeterLimit : public ::testing::TestWithParam<PerimeterCase> {};
TEST_P(PerimeterLimit, KeepsOnlyLongerThan450) {
    const PerimeterCase& c = GetParam();
    cv::Mat mask = cv::Mat::zeros(200, 200, CV_8UC1);
    cv::rectangle(mask, cv::Rect(20, 20, c.w, c.h), cv::Scalar(255), cv::FILLED);
    EXPECT_EQ(planPetals(mask).rects.size(), c.kept);
}
INSTANTIATE_TEST_SUITE_P(Cases, PerimeterLimit,
                         ::testing::Values(PerimeterCase{"exactly450", 101, 126, 0},
                                           PerimeterCase{"just452", 102, 126, 1}, PerimeterCase{"speck", 10, 10, 0}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(PlanPetals, DarkScanGivesBlackCanvasAndBrightScanOneRectangle) {
    const PetalPlan dark = planPetals(cv::Mat(120, 160, CV_8UC1, cv::Scalar(0)));
    EXPECT_TRUE(dark.rects.empty());
    EXPECT_EQ(dark.canvas.type(), CV_8UC3);
    EXPECT_EQ(cv::countNonZero(dark.canvas.reshape(1)), 0);

    const PetalPlan bright = planPetals(cv::Mat(120, 160, CV_8UC1, cv::Scalar(255)));
    EXPECT_EQ(bright.rects.size(), 1u);
}

struct TurnCase {
    const char* name;
    cv::Size2f size;
    float angle;
    cv::Size expectedSize;
    float expectedAngle;
};
void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.name; }
class CropTurnRule : public ::testing::TestWithParam<TurnCase> {};
TEST_P(CropTurnRule, RoundsSidesAndFoldsSteepAngles) {
    const TurnCase& c = GetParam();
    const CropTurn t = cropTurn(cv::RotatedRect({50, 50}, c.size, c.angle));
    EXPECT_EQ(t.size, c.expectedSize);
    EXPECT_FLOAT_EQ(t.angleDeg, c.expectedAngle);
}
INSTANTIATE_TEST_SUITE_P(Cases, CropTurnRule,
                         ::testing::Values(TurnCase{"upright", {60, 40}, 0, {60, 40}, 0},
                                           TurnCase{"shallow", {60, 40}, 30, {60, 40}, 30},
                                           TurnCase{"minus45Stays", {60, 40}, -45, {60, 40}, -45},
                                           TurnCase{"minus60Folds", {60, 40}, -60, {40, 60}, 30},
                                           TurnCase{"halvesToEven", {40.5f, 41.5f}, 10, {40, 42}, 10},
                                           TurnCase{"foldAfterRounding", {40.5f, 41.5f}, -80, {42, 40}, 10}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(CutCrop, SteepAngleTurnsTheOtherWayWithSidesSwapped) {
    const cv::Mat scan = drawScan({300, 260}, {{{150, 130}, {160, 60}, 30}}, true);
    const cv::RotatedRect steep({150, 130}, {90, 190}, -60);
    const cv::RotatedRect folded({150, 130}, {190, 90}, 30);
    const cv::Mat crop = cutCrop(scan, steep);
    EXPECT_EQ(crop.size(), cv::Size(190, 90));
    EXPECT_EQ(maxDifference(crop, cutCrop(scan, folded)), 0);
    EXPECT_EQ(maxDifference(crop, cutCropByWholeTurn(scan, steep)), 0);

    // Upright after the turn: the petal's long axis runs along the crop's rows.
    cv::Mat grey;
    cv::cvtColor(crop, grey, cv::COLOR_BGR2GRAY);
    std::vector<Outline> outlines;
    std::vector<cv::Vec4i> hierarchy;
    findOutlines(petalMask(grey), outlines, hierarchy);
    ASSERT_EQ(outlines.size(), 1u);
    const cv::Rect box = cv::boundingRect(outlines[0]);
    EXPECT_NEAR(box.width, 161, 3);
    EXPECT_NEAR(box.height, 61, 3);
}

// The region turn must give the very pixels of the whole-scan turn, inside, at the black fill and where the
// cut repeats the frame's edge.
struct RegionCase {
    const char* name;
    cv::Point2f centre;
    cv::Size2f size;
    float angle;
};
void PrintTo(const RegionCase& c, std::ostream* os) { *os << c.name; }
class RegionTurn : public ::testing::TestWithParam<RegionCase> {};
TEST_P(RegionTurn, MatchesWholeScanTurnBitForBit) {
    const RegionCase& c = GetParam();
    const cv::Mat scan = drawScan({257, 193}, {{{120, 90}, {150, 70}, 25}}, true);
    const cv::RotatedRect rect(c.centre, c.size, c.angle);
    const cv::Mat expected = cutCropByWholeTurn(scan, rect);
    const cv::Mat crop = cutCrop(scan, rect);
    EXPECT_EQ(crop.size(), cropTurn(rect).size);
    EXPECT_EQ(maxDifference(crop, expected), 0);
}
INSTANTIATE_TEST_SUITE_P(Cases, RegionTurn,
                         ::testing::Values(RegionCase{"inside", {120.3f, 90.7f}, {90.4f, 60.2f}, 25.3f},
                                           RegionCase{"upright", {100, 80}, {50, 40}, 0},
                                           RegionCase{"quarterTurn", {100.5f, 80.5f}, {51, 40}, 90},
                                           RegionCase{"nearlyQuarter", {130.25f, 70.75f}, {81.5f, 33.5f}, 89.7f},
                                           RegionCase{"halfPixelCentre", {60.5f, 50.5f}, {41, 31}, 45},
                                           RegionCase{"leftEdge", {10.6f, 96.2f}, {70.3f, 50.8f}, 33},
                                           RegionCase{"topRightCorner", {250.1f, 3.9f}, {80, 60}, 61.2f},
                                           RegionCase{"bottomLeftCorner", {2.2f, 190.4f}, {120, 44}, 12},
                                           RegionCase{"largerThanScan", {128.4f, 96.6f}, {400.2f, 300.7f}, 17.5f},
                                           RegionCase{"steepFolded", {140.2f, 100.1f}, {50.5f, 110.5f}, -72.4f}),
                         [](const auto& i) { return std::string(i.param.name); });

// A crop whose cut stays inside the scan-sized turned frame is exactly the plain whole-scan turn and cut,
// up to the very last column and row the cut may read.
TEST(CutCrop, InsideTheFrameIsThePlainWholeScanTurn) {
    const cv::Mat scan = drawScan({257, 193}, {{{120, 90}, {150, 70}, 25}}, true);
    // Upright 40 x 30 crops: the cut reads from floor(centre - (side - 1) / 2) one more column and row.
    const cv::RotatedRect rects[] = {{{120.3f, 90.7f}, {90.4f, 60.2f}, 25.3f},
                                     {{19.5f, 14.5f}, {40, 30}, 0},    // reads from column 0 and row 0
                                     {{235.5f, 176.5f}, {40, 30}, 0},  // reads up to column 256 and row 192
                                     {{140.2f, 100.1f}, {50.5f, 110.5f}, -72.4f}};
    for (const cv::RotatedRect& rect : rects) {
        ASSERT_TRUE(cutStaysInFrame(scan.size(), rect)) << rect.center;
        const CropTurn turn = cropTurn(rect);
        cv::Mat turned, expected;
        cv::warpAffine(scan, turned, cv::getRotationMatrix2D(rect.center, turn.angleDeg, 1.0), scan.size(),
                       cv::INTER_CUBIC, cv::BORDER_CONSTANT, cv::Scalar(0));
        cv::getRectSubPix(turned, turn.size, rect.center, expected, turned.type());
        EXPECT_EQ(maxDifference(cutCrop(scan, rect), expected), 0) << rect.center;
        EXPECT_EQ(maxDifference(cutCropByWholeTurn(scan, rect), expected), 0) << rect.center;
    }
    // One pixel further and the cut would read beyond the frame.
    for (const cv::Point2f centre : {cv::Point2f(236.5f, 176.5f), cv::Point2f(235.5f, 177.5f),
                                     cv::Point2f(18.5f, 14.5f), cv::Point2f(19.5f, 13.5f)})
        EXPECT_FALSE(cutStaysInFrame(scan.size(), cv::RotatedRect(centre, {40, 30}, 0))) << centre;
}

// Where a crop pixel comes from on the scan.
class SourceMap {
public:
    SourceMap(const cv::Size& scan, const cv::RotatedRect& rect) : m_scan(scan), m_rect(rect) {
        const CropTurn turn = cropTurn(rect);
        m_crop = turn.size;
        cv::Mat back;  // turned frame to scan
        cv::invertAffineTransform(cv::getRotationMatrix2D(rect.center, turn.angleDeg, 1.0), back);
        m_back = cv::Matx23d(back);
    }
    // Signed distance of the source of crop pixel (x, y) from the scan's pixel area: negative inside.
    double outsideScanPx(int x, int y) const {
        const cv::Point2d d(m_rect.center.x - (m_crop.width - 1) * 0.5 + x,
                            m_rect.center.y - (m_crop.height - 1) * 0.5 + y);
        const cv::Point2d s(m_back(0, 0) * d.x + m_back(0, 1) * d.y + m_back(0, 2),
                            m_back(1, 0) * d.x + m_back(1, 1) * d.y + m_back(1, 2));
        return std::max({-s.x, s.x - (m_scan.width - 1), -s.y, s.y - (m_scan.height - 1)});
    }

private:
    cv::Size m_scan, m_crop;
    cv::RotatedRect m_rect;
    cv::Matx23d m_back;
};

// Beyond the scan a crop shows the turn's black fill and never the frame's edge pixels repeated: on a flat
// grey scan, a crop pixel whose source lies well inside the scan is that grey, one whose source lies well
// outside is black.
struct EdgeCase {
    const char* name;
    cv::Point2f centre;
    cv::Size2f size;
    float angle;
};
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }
class CropBeyondTheFrame : public ::testing::TestWithParam<EdgeCase> {};
TEST_P(CropBeyondTheFrame, IsScanOrBlackFill) {
    const EdgeCase& c = GetParam();
    const cv::Mat scan(120, 160, CV_8UC3, cv::Scalar(200, 200, 200));
    const cv::RotatedRect rect(c.centre, c.size, c.angle);
    ASSERT_FALSE(cutStaysInFrame(scan.size(), rect));
    const cv::Mat crop = cutCrop(scan, rect);
    const CropTurn turn = cropTurn(rect);
    ASSERT_EQ(crop.size(), turn.size);
    EXPECT_EQ(maxDifference(crop, cutCropByWholeTurn(scan, rect)), 0);

    const SourceMap source(scan.size(), rect);
    int inside = 0, outside = 0;
    for (int y = 0; y < crop.rows; ++y)
        for (int x = 0; x < crop.cols; ++x) {
            const double out = source.outsideScanPx(x, y);
            const cv::Vec3b px = crop.at<cv::Vec3b>(y, x);
            // The cubic and the cut reach two pixels.
            if (out < -3) {
                ++inside;
                ASSERT_EQ(px, cv::Vec3b(200, 200, 200)) << "pixel " << x << "," << y;
            } else if (out > 3) {
                ++outside;
                ASSERT_EQ(px, cv::Vec3b(0, 0, 0)) << "pixel " << x << "," << y;
            }
        }
    EXPECT_GT(inside, 0);
    EXPECT_GT(outside, 0);
}
INSTANTIATE_TEST_SUITE_P(Cases, CropBeyondTheFrame,
                         ::testing::Values(EdgeCase{"uprightTopLeft", {5, 5}, {40, 40}, 0},
                                           EdgeCase{"uprightBottomRight", {150.5f, 112.5f}, {50, 30}, 0},
                                           EdgeCase{"turnedLeft", {12.3f, 60.6f}, {90.2f, 30.4f}, 35},
                                           EdgeCase{"turnedTop", {80.1f, 9.7f}, {40.6f, 100.3f}, 62.5f},
                                           EdgeCase{"turnedRight", {150.9f, 40.2f}, {110, 36}, 21},
                                           EdgeCase{"turnedBottom", {100.4f, 115.2f}, {34, 120}, 48},
                                           EdgeCase{"steepFolded", {30.2f, 100.1f}, {40.5f, 130.5f}, -72.4f},
                                           EdgeCase{"largerThanScan", {80.4f, 60.6f}, {300.2f, 250.7f}, 17.5f}),
                         [](const auto& i) { return std::string(i.param.name); });

// All crops of one call, done band by band and tile by tile on shared threads, against the library's own
// turn and cut done in the test: tall crops that end inside a band, on a band's last row or just after it,
// every quarter of a pixel for the centre, a crop wider than a tile and crops reaching beyond the frame.
TEST(CutCrops, OneCallGivesEachCropTheLibrarysPixels) {
    const cv::Mat scan = drawScan({300, 220}, {{{150, 110}, {220, 120}, 20}}, true);
    std::vector<cv::RotatedRect> rects;
    const float heights[] = {1, 31, 32, 33, 64.4f, 65, 97.6f, 150};
    const float fractions[] = {0, 0.25f, 0.5f, 0.75f, 0.999f};
    const float angles[] = {0, 90, 17.3f, -30.5f, 44.9f, -89};
    for (std::size_t k = 0; k < 24; ++k) {
        const float f = fractions[k % 5];
        rects.emplace_back(cv::Point2f(140 + f + k, 100 + fractions[(k + 2) % 5] - k),
                           cv::Size2f(41.5f + k, heights[k % 8]), angles[k % 6]);
    }
    rects.emplace_back(cv::Point2f(150.3f, 110.6f), cv::Size2f(270.5f, 40), 2.5f);  // wider than a tile
    rects.emplace_back(cv::Point2f(4.2f, 210.7f), cv::Size2f(90, 70), 33);          // beyond two edges
    rects.emplace_back(cv::Point2f(150, 110), cv::Size2f(320.3f, 250), -12);        // larger than the scan
    const std::vector<cv::Mat> crops = cutCrops(scan, rects);
    ASSERT_EQ(crops.size(), rects.size());
    for (std::size_t n = 0; n < rects.size(); ++n) {
        const cv::RotatedRect& rect = rects[n];
        const CropTurn turn = cropTurn(rect);
        ASSERT_EQ(crops[n].size(), turn.size) << n;
        EXPECT_EQ(maxDifference(crops[n], cutCropByWholeTurn(scan, rect)), 0) << n;
        if (!cutStaysInFrame(scan.size(), rect)) continue;
        cv::Mat turned, expected;
        cv::warpAffine(scan, turned, cv::getRotationMatrix2D(rect.center, turn.angleDeg, 1.0), scan.size(),
                       cv::INTER_CUBIC, cv::BORDER_CONSTANT, cv::Scalar(0));
        cv::getRectSubPix(turned, turn.size, rect.center, expected, turned.type());
        EXPECT_EQ(maxDifference(crops[n], expected), 0) << n;
    }
}

int brightPixels(const cv::Mat& bgr) {
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    return cv::countNonZero(petalMask(grey));
}

// Long slanted petals whose ends come 12 pixels from each edge of the scan: every crop holds its whole petal.
TEST(CutCrops, PetalsNearTheScansEdgesStayWhole) {
    const petal_synth::Scan scan = petal_synth::edgeScan();
    cv::Mat grey;
    cv::cvtColor(scan.image, grey, cv::COLOR_BGR2GRAY);
    const cv::Mat mask = petalMask(grey);
    const PetalPlan plan = planPetals(mask);
    ASSERT_EQ(plan.rects.size(), scan.petals.size());
    const std::vector<cv::Mat> crops = cutCrops(scan.image, plan.rects);
    cv::Mat labels;
    const int n = cv::connectedComponents(mask, labels, 8, CV_32S);
    ASSERT_EQ(n, 5);  // background and four petals
    for (std::size_t k = 0; k < crops.size(); ++k) {
        // The fault this guards against: each rectangle reaches beyond the scan-sized turned frame.
        EXPECT_FALSE(cutStaysInFrame(scan.image.size(), plan.rects[k])) << k;
        const cv::Point c(plan.rects[k].center);
        const int label = labels.at<int>(c);
        ASSERT_GT(label, 0) << "rectangle " << k << " is not centred on a petal";
        const int inScan = cv::countNonZero(labels == label);
        EXPECT_NEAR(brightPixels(crops[k]), inScan, 0.01 * inScan) << k;
        // And nothing bright comes from beyond the scan, where a repeated edge would put it.
        const SourceMap source(scan.image.size(), plan.rects[k]);
        cv::Mat cropGrey;
        cv::cvtColor(crops[k], cropGrey, cv::COLOR_BGR2GRAY);
        int brightBeyond = 0;
        for (int y = 0; y < cropGrey.rows; ++y)
            for (int x = 0; x < cropGrey.cols; ++x)
                brightBeyond += cropGrey.at<uchar>(y, x) > 50 && source.outsideScanPx(x, y) > 2;
        EXPECT_EQ(brightBeyond, 0) << k;
    }
}

struct NameCase {
    const char* name;
    const char* arg;
    std::size_t n;
    const char* expected;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
class CropName : public ::testing::TestWithParam<NameCase> {};
TEST_P(CropName, UsesTheFileNamePartOnly) { EXPECT_EQ(cropName(GetParam().arg, GetParam().n), GetParam().expected); }
INSTANTIATE_TEST_SUITE_P(Cases, CropName,
                         ::testing::Values(NameCase{"defaultScan", "leaflet.jpg", 0, "PETALES/leaflet.jpg_0.jpg"},
                                           NameCase{"noPadding", "leaflet.jpg", 10, "PETALES/leaflet.jpg_10.jpg"},
                                           NameCase{"subFolder", "sub/a.jpg", 2, "PETALES/a.jpg_2.jpg"},
                                           NameCase{"absolute", "/tmp/scans/b.png", 1, "PETALES/b.png_1.jpg"},
                                           NameCase{"parent", "../x.jpg", 0, "PETALES/x.jpg_0.jpg"}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace sectorin
