#include "scan_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>

#include "cut.h"
#include "cut_run.h"
#include "fixtures.h"
#include "petal_synth.h"

namespace sectorin {
namespace {

namespace fs = std::filesystem;
using test::drawScan;
using test::Petal;
using test::ScratchDir;

// The warnings a cut of `scan` writes on its standard error.
std::vector<std::string> warningsOfCut(const cv::Mat& scan) {
    ScratchDir dir;
    EXPECT_TRUE(cv::imwrite((dir.path() / "leaflet.png").string(), scan));
    std::ostringstream out, err;
    EXPECT_EQ(cutScan("leaflet.png", dir.path(), out, err), 0);
    EXPECT_EQ(out.str(), "");  // standard output keeps the version line alone
    std::vector<std::string> lines;
    std::istringstream in(err.str());
    for (std::string line; std::getline(in, line);) {
        EXPECT_EQ(line.rfind("Attention : ", 0), 0u) << line;
        lines.push_back(line);
    }
    return lines;
}

const Petal kSingle{{0, 0}, {240, 90}, 0};
Petal at(cv::Point2f centre, float angle = 0) { return {centre, kSingle.axes, angle}; }

// Which crop a warning names: the one whose rectangle holds the given point of the drawing.
struct Named {
    const char* text;  // the warning with "%s" for the crop's file name
    cv::Point2f inside;
};

struct WarningCase {
    const char* name;
    cv::Size size;
    std::vector<Petal> petals;
    int brightTopRows;  // a bright strip along the top edge, as a pale background leaves
    std::vector<Named> expected;
};
void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }
class ScanCheck : public ::testing::TestWithParam<WarningCase> {};
TEST_P(ScanCheck, WarnsOnItsDrawnScan) {
    const WarningCase& c = GetParam();
    cv::Mat scan = drawScan(c.size, c.petals, true);
    if (c.brightTopRows > 0) scan.rowRange(0, c.brightTopRows).setTo(cv::Scalar(90, 90, 90));
    cv::Mat grey;
    cv::cvtColor(scan, grey, cv::COLOR_BGR2GRAY);
    const PetalPlan plan = planPetals(petalMask(grey));
    std::vector<std::string> expected;
    for (const Named& n : c.expected) {
        std::string text = n.text;
        const auto at = text.find("%s");
        if (at != std::string::npos) {
            std::size_t k = 0;
            while (k < plan.rects.size() && cv::pointPolygonTest(plan.outlines[k], n.inside, false) < 0) ++k;
            ASSERT_LT(k, plan.rects.size()) << "no petal at " << n.inside;
            text.replace(at, 2, "leaflet.png_" + std::to_string(k) + ".jpg");
            // The size against the median of the rectangles' areas, one decimal with a comma.
            const auto ratioAt = text.find("%r");
            if (ratioAt != std::string::npos) {
                std::vector<double> areas;
                for (const auto& r : plan.rects) areas.push_back(double(r.size.width) * r.size.height);
                std::sort(areas.begin(), areas.end());
                const double median = (areas[(areas.size() - 1) / 2] + areas[areas.size() / 2]) / 2;
                char ratio[16];
                std::snprintf(ratio, sizeof ratio, "%.1f", double(plan.rects[k].size.area()) / median);
                std::string r = ratio;
                std::replace(r.begin(), r.end(), '.', ',');
                text.replace(ratioAt, 2, r);
            }
        }
        expected.push_back(text);
    }
    EXPECT_EQ(warningsOfCut(scan), expected);
}
// Strips of 5 rows on a 900 x 600 scan: of the band's 2 x 900 x 6 + 2 x 9 x 588 = 21384 pixels, 4500 are
// bright, 21,0 %. Three petals laid in a staircase touch: one crop of about three times the size of the
// single petals' 271 x 121.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScanCheck,
    ::testing::Values(
        WarningCase{"threeApart", {900, 600}, {at({200, 150}), at({600, 150}, 30), at({400, 420}, 80)}, 0, {}},
        WarningCase{"paleBackground",
                    {900, 600},
                    {at({200, 200}), at({600, 200}, 30), at({400, 420}, 80)},
                    5,
                    {{"Attention : le fond n'est pas assez sombre : 21,0 % du bord du scan est plus clair que le "
                      "seuil de 50 ; des bandes claires ou des pétales joints au fond peuvent être pris pour des "
                      "pétales",
                      {}},
                     {"Attention : le pétale %s touche le bord du scan ; il est peut-être coupé", {450, 2}}}},
        WarningCase{"petalOnTheEdge",
                    {1200, 900},
                    {at({100, 450}), at({600, 300}, 30), at({700, 650}, 80)},
                    0,
                    {{"Attention : le pétale %s touche le bord du scan ; il est peut-être coupé", {100, 450}}}},
        WarningCase{"twoTouching",
                    {1200, 900},
                    {at({200, 150}), at({700, 150}, 20), at({1000, 500}, 60), at({300, 600}), at({415, 715}, 90),
                     at({530, 830})},
                    0,
                    {{"Attention : le pétale %s est bien plus grand que les autres (%r fois la taille médiane) ; "
                      "deux pétales se touchent peut-être",
                      {300, 600}}}},
        WarningCase{"dark", {300, 200}, {}, 0, {{"Attention : aucun pétale n'a été trouvé dans le scan", {}}}}),
    [](const auto& i) { return std::string(i.param.name); });

// The generated scans a botanist would lay out well, the sample one and one with ends close to every edge,
// give no warning.
TEST(ScanCheck, NoWarningOnTheSampleScans) {
    EXPECT_EQ(warningsOfCut(petal_synth::sampleScan(5).image), std::vector<std::string>{});
    EXPECT_EQ(warningsOfCut(petal_synth::edgeScan().image), std::vector<std::string>{});
}

// "More than 2 %": of the 396 pixels of a 100 x 100 mask's one-pixel band, 8 warn and 7 do not.
TEST(ScanCheck, BrightBorderCountsTheOuterBand) {
    cv::Mat mask = cv::Mat::zeros(100, 100, CV_8UC1);
    mask(cv::Rect(10, 10, 80, 80)).setTo(255);  // inside the band: never counted
    EXPECT_DOUBLE_EQ(brightBorderPct(mask), 0);
    mask(cv::Rect(40, 0, 7, 1)).setTo(255);
    EXPECT_LE(brightBorderPct(mask), 2.0);
    mask.at<uchar>(99, 0) = 255;
    EXPECT_GT(brightBorderPct(mask), 2.0);
    EXPECT_NEAR(brightBorderPct(mask), 100.0 * 8 / 396, 1e-9);
    // 1 % of a 1000 x 500 scan: 10 columns on each side and 5 rows at the top and bottom.
    cv::Mat wide = cv::Mat::zeros(500, 1000, CV_8UC1);
    wide.colRange(0, 10).setTo(255);
    EXPECT_NEAR(brightBorderPct(wide), 100.0 * 5000 / (2 * 1000 * 5 + 2 * 10 * 490), 1e-9);

    // Random masks of all shapes, down to those that are all band, against the band drawn as an image.
    cv::RNG rng(9);
    for (const cv::Size size : {cv::Size(1, 1), cv::Size(2, 7), cv::Size(3, 3), cv::Size(150, 2), cv::Size(151, 149),
                                cv::Size(333, 201), cv::Size(1000, 37)}) {
        cv::Mat m(size, CV_8UC1);
        rng.fill(m, cv::RNG::UNIFORM, 0, 2);
        m *= 255;
        const int bx = std::max(1, cvRound(0.01 * size.width)), by = std::max(1, cvRound(0.01 * size.height));
        cv::Mat band(size, CV_8UC1, cv::Scalar(255));
        if (size.width > 2 * bx && size.height > 2 * by)
            band(cv::Rect(bx, by, size.width - 2 * bx, size.height - 2 * by)).setTo(0);
        EXPECT_EQ(brightBorderPct(m), 100.0 * cv::countNonZero(m & band) / cv::countNonZero(band)) << size;
    }
}

}  // namespace
}  // namespace sectorin
