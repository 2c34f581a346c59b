#include "scan_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>

#include "cut.h"
#include "cut_constants.h"
#include "cut_run.h"
#include "fixtures.h"
#include "petal_synth.h"
#include "scan_synth.h"

namespace sectorin {
namespace {

namespace fs = std::filesystem;
using test::drawScan;
using test::Petal;
using test::ScratchDir;

struct CutWarnings {
    std::vector<std::string> lines;
    PetalPlan plan;  // of the scan as the tool read it
};

// The warnings a cut of `scan`, written as a JPEG file with that resolution, gives on standard error.
CutWarnings warningsOfCut(const cv::Mat& scan, scan_synth::Resolution resolution = {}) {
    ScratchDir dir;
    EXPECT_TRUE(scan_synth::writeJpeg((dir.path() / "leaflet.jpg").string(), scan, resolution));
    std::ostringstream out, err;
    EXPECT_EQ(cutScan("leaflet.jpg", dir.path(), out, err), 0);
    EXPECT_EQ(out.str(), "");  // standard output keeps the version line alone
    CutWarnings w;
    std::istringstream in(err.str());
    for (std::string line; std::getline(in, line);) {
        EXPECT_EQ(line.rfind(kWarningPrefix, 0), 0u) << line;
        w.lines.push_back(line);
    }
    cv::Mat grey;
    cv::cvtColor(cv::imread((dir.path() / "leaflet.jpg").string()), grey, cv::COLOR_BGR2GRAY);
    w.plan = planPetals(petalMask(grey));
    return w;
}

enum class Kind { Background, NoPetal, Edge, Strip, Merged, Large };
const char* kindName(Kind k) {
    static const char* const names[] = {"background", "noPetal", "edge", "strip", "merged", "large"};
    return names[int(k)];
}

// One warning as a reader of the lines sees it: its kind, and the crop it names (-1: the scan's).
struct Said {
    Kind kind;
    int crop;
    bool operator<(const Said& o) const { return std::tie(crop, kind) < std::tie(o.crop, o.kind); }
    bool operator==(const Said& o) const { return crop == o.crop && kind == o.kind; }
};
void PrintTo(const Said& s, std::ostream* os) { *os << kindName(s.kind) << "@" << s.crop; }

// Reads the lines the way the batch ties them to crops: "Attention : le pétale " + crop file name + " ".
// The scan's resolution is not this check's and is left out.
std::vector<Said> readWarnings(const std::vector<std::string>& lines, std::size_t crops) {
    std::vector<Said> said;
    const std::string lead = std::string(kWarningPrefix) + kCropWarningLead;
    for (const std::string& line : lines) {
        if (line.find(" ppp") != std::string::npos) continue;
        int crop = -1;
        for (std::size_t n = 0; n < crops; ++n)
            if (line.rfind(lead + "leaflet.jpg_" + std::to_string(n) + ".jpg ", 0) == 0) crop = int(n);
        const auto has = [&line](const char* text) { return line.find(text) != std::string::npos; };
        if (crop < 0 && has("le fond n'est pas assez sombre"))
            said.push_back({Kind::Background, -1});
        else if (crop < 0 && line == std::string(kWarningPrefix) + kNoPetalWarning)
            said.push_back({Kind::NoPetal, -1});
        else if (crop >= 0 && has(" touche le bord du scan"))
            said.push_back({Kind::Edge, crop});
        else if (crop >= 0 && has(" est une bande longue et étroite"))
            said.push_back({Kind::Strip, crop});
        else if (crop >= 0 && has(" a deux lobes joints par un col de "))
            said.push_back({Kind::Merged, crop});
        else if (crop >= 0 && has(" est bien plus grand que les autres"))
            said.push_back({Kind::Large, crop});
        else
            ADD_FAILURE() << "a line no reader can place: " << line;
    }
    std::sort(said.begin(), said.end());
    return said;
}

// The crop whose outline holds the point.
int cropAt(const PetalPlan& plan, cv::Point2d p) {
    for (std::size_t k = 0; k < plan.outlines.size(); ++k)
        if (cv::pointPolygonTest(plan.outlines[k], cv::Point2f(p), false) >= 0) return int(k);
    ADD_FAILURE() << "no crop at " << p;
    return -2;
}

// A drawn scan and the points the expected warnings are tied to.
struct Drawn {
    cv::Mat image;
    std::vector<cv::Point2d> marks;
};
Drawn fromLayout(const scan_synth::ScanLayout& layout) {
    const scan_synth::DrawnScan d = scan_synth::drawScan(layout);
    Drawn drawn{d.image, d.petalCentres};
    drawn.marks.insert(drawn.marks.end(), d.stripCentres.begin(), d.stripCentres.end());
    return drawn;
}
Drawn fromEllipses(cv::Size size, const std::vector<Petal>& petals, int brightTopRows = 0) {
    Drawn d{drawScan(size, petals, true), {}};
    if (brightTopRows > 0) d.image.rowRange(0, brightTopRows).setTo(cv::Scalar(90, 90, 90));
    for (const Petal& p : petals) d.marks.emplace_back(p.centre);
    d.marks.emplace_back(size.width / 2.0, 1.0);  // on the top strip, if any
    return d;
}

const Petal kSingle{{0, 0}, {240, 90}, 0};
Petal at(cv::Point2f centre, float angle = 0) { return {centre, kSingle.axes, angle}; }

struct Expected {
    Kind kind;
    int mark;  // the index of the point in Drawn::marks; -1 for a warning on the scan
};
struct WarningCase {
    const char* name;
    std::function<Drawn()> draw;
    std::vector<Expected> expected;  // every warning it must give; it must give no other
    scan_synth::Resolution resolution{};
};
void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }
class ScanCheck : public ::testing::TestWithParam<WarningCase> {};
TEST_P(ScanCheck, GivesTheWarningsOfItsDrawnScanAndNoOther) {
    const WarningCase& c = GetParam();
    const Drawn drawn = c.draw();
    const CutWarnings w = warningsOfCut(drawn.image, c.resolution);
    std::vector<Said> expected;
    for (const Expected& e : c.expected)
        expected.push_back({e.kind, e.mark < 0 ? -1 : cropAt(w.plan, drawn.marks.at(std::size_t(e.mark)))});
    std::sort(expected.begin(), expected.end());
    std::ostringstream lines;
    for (const std::string& l : w.lines) lines << l << "\n";
    EXPECT_EQ(readWarnings(w.lines, w.plan.rects.size()), expected) << lines.str();
}

using scan_synth::DensityUnit;
const auto kTouching = [] { return fromLayout(scan_synth::touchingLeafletsLayout()); };
// Petals 3 and 4 of the turned layout touch end to end; mark 5 is the strip.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScanCheck,
    ::testing::Values(
        WarningCase{"threeApart",
                    [] { return fromEllipses({900, 600}, {at({200, 150}), at({600, 150}, 30), at({400, 420}, 80)}); },
                    {}},
        // A pale band of 5 rows along the top: 21 % of the outer band, and a strip, not a petal.
        WarningCase{"paleTopBand",
                    [] { return fromEllipses({900, 600}, {at({200, 200}), at({600, 200}, 30), at({400, 420}, 80)}, 5); },
                    {{Kind::Background, -1}, {Kind::Strip, 3}}},
        WarningCase{"petalOnTheEdge",
                    [] { return fromEllipses({1200, 900}, {at({100, 450}), at({600, 300}, 30), at({700, 650}, 80)}); },
                    {{Kind::Edge, 0}}},
        // Three petals laid in a staircase touch: one outline of three lobes.
        WarningCase{"staircaseOfThree",
                    [] {
                        return fromEllipses({1200, 900}, {at({200, 150}), at({700, 150}, 20), at({1000, 500}, 60),
                                                          at({300, 600}), at({415, 715}, 90), at({530, 830})});
                    },
                    {{Kind::Merged, 3}}},
        WarningCase{"dark", [] { return fromEllipses({300, 200}, {}); }, {{Kind::NoPetal, -1}}},
        // A thread one pixel wide encloses no area at all.
        WarningCase{"threadOnePixelWide",
                    [] {
                        Drawn d = fromEllipses({900, 600}, {at({200, 150}), at({600, 150}, 30), at({400, 420}, 80)});
                        cv::line(d.image, {100, 560}, {800, 540}, cv::Scalar(230, 230, 230), 1, cv::LINE_8);
                        d.marks.back() = {100, 560};
                        return d;
                    },
                    {{Kind::Strip, 3}}},
        // Six leaflets on pure black, two side by side touching: about twice the others' area.
        WarningCase{"touchingLeaflets", kTouching, {{Kind::Merged, 3}}},
        // Turned by 30 degrees: the outer band is the turn's black corners, yet the strip and the pair are told.
        WarningCase{"turnedWithStripAndPair",
                    [] { return fromLayout(scan_synth::turnedStripLayout(30)); },
                    {{Kind::Merged, 3}, {Kind::Strip, 5}}},
        WarningCase{"stripAndPairUnturned",
                    [] { return fromLayout(scan_synth::turnedStripLayout(0)); },
                    {{Kind::Merged, 3}, {Kind::Strip, 5}}},
        // Petals lying along the four edges of a pure-black scan: their pixels are not a bright background.
        WarningCase{"blackScanPetalsOnTheEdges",
                    [] { return fromLayout(scan_synth::blackEdgeLayout(0)); },
                    {{Kind::Edge, 0}, {Kind::Edge, 1}, {Kind::Edge, 2}, {Kind::Edge, 3}}},
        WarningCase{"blackScanPetals2pxFromTheEdges", [] { return fromLayout(scan_synth::blackEdgeLayout(2)); }, {}},
        WarningCase{"blackScanPetals6pxFromTheEdges", [] { return fromLayout(scan_synth::blackEdgeLayout(6)); }, {}},
        // How the file states its resolution changes nothing the shapes say.
        WarningCase{"touchingAt472PerCm", kTouching, {{Kind::Merged, 3}}, {DensityUnit::Dpcm, 472}},
        WarningCase{"touchingWithoutResolution", kTouching, {{Kind::Merged, 3}}, {DensityUnit::None, 0}},
        WarningCase{"edgesWithAspectOnly",
                    [] { return fromLayout(scan_synth::blackEdgeLayout(6)); },
                    {},
                    {DensityUnit::Aspect, 1}}),
    [](const auto& i) { return std::string(i.param.name); });

// The generated scans a botanist would lay out well, the sample one and one with ends close to every edge,
// give no warning.
TEST(ScanCheck, NoWarningOnTheSampleScans) {
    EXPECT_EQ(warningsOfCut(petal_synth::sampleScan(5).image).lines, std::vector<std::string>{});
    EXPECT_EQ(warningsOfCut(petal_synth::edgeScan().image).lines, std::vector<std::string>{});
}

// The derived real scans, as seen on their pictures: on leafarea_A2 the two left leaves touch at their
// widest and a pale line runs along the left and top edges; the pliman leaves lie apart (one of the
// leaflets on the scan's edge), the potato leaves are lobed but single.
TEST(ScanCheck, RealScansWhenPresent) {
    const fs::path derived = fs::path(SAMPLES_DIR) / "derived";
    if (!fs::exists(derived / "leafarea_A2_inv.jpg")) GTEST_SKIP() << "no sample scans on this machine";
    const auto kinds = [&](const char* file) {
        const CutWarnings w = warningsOfCut(cv::imread((derived / file).string()));
        std::vector<Kind> k;
        for (const Said& s : readWarnings(w.lines, w.plan.rects.size())) k.push_back(s.kind);
        std::sort(k.begin(), k.end());
        return k;
    };
    EXPECT_EQ(kinds("leafarea_A2_inv.jpg"), (std::vector<Kind>{Kind::Background, Kind::Edge, Kind::Strip, Kind::Merged}));
    EXPECT_EQ(kinds("pliman_mult_leaves_inv.jpg"), std::vector<Kind>{Kind::Edge});
    EXPECT_EQ(kinds("pliman_potato_leaves_inv.jpg"), std::vector<Kind>{});
}

// The whole lines, as the window shows them: the crop's name first, then what is wrong and what to do.
TEST(ScanCheck, WarningTextsNameTheCropFirst) {
    const Drawn turned = fromLayout(scan_synth::turnedStripLayout(30));
    const CutWarnings w = warningsOfCut(turned.image);
    ASSERT_EQ(w.lines.size(), 2u);
    const std::string pair = "leaflet.jpg_" + std::to_string(cropAt(w.plan, turned.marks[3])) + ".jpg";
    const std::string strip = "leaflet.jpg_" + std::to_string(cropAt(w.plan, turned.marks[5])) + ".jpg";
    const OutlineShape pairShape = outlineShape(w.plan.outlines[std::size_t(cropAt(w.plan, turned.marks[3]))]);
    const OutlineShape stripShape = outlineShape(w.plan.outlines[std::size_t(cropAt(w.plan, turned.marks[5]))]);
    std::vector<double> areas;
    for (const Outline& o : w.plan.outlines)
        if (!outlineShape(o).isStrip()) areas.push_back(outlineShape(o).areaPx);
    std::sort(areas.begin(), areas.end());
    ASSERT_EQ(areas.size(), 4u);
    const auto comma = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", v);
        std::string s = text;
        std::replace(s.begin(), s.end(), '.', ',');
        return s;
    };
    const std::string pairLine = "Attention : le pétale " + pair + " a deux lobes joints par un col de " +
                                 std::to_string(cvRound(pairShape.neckPx)) + " pixels et " +
                                 comma(pairShape.areaPx / ((areas[1] + areas[2]) / 2)) +
                                 " fois l'aire médiane des pétales ; deux pétales se touchent sans doute : "
                                 "écartez-les sur le scan";
    const std::string stripLine = "Attention : le pétale " + strip + " est une bande longue et étroite (" +
                                  comma(stripShape.elongation()) +
                                  " fois plus longue que large) ; c'est sans doute une bande claire du scan (bord, "
                                  "reflet, étiquette) et non un pétale";
    // In crop order.
    EXPECT_EQ(w.lines, (pair < strip ? std::vector<std::string>{pairLine, stripLine}
                                     : std::vector<std::string>{stripLine, pairLine}));
    // The strip drawn 1400 by 36 pixels.
    EXPECT_NEAR(stripShape.elongation(), 1400.0 / 36, 3);
}

// The crops' sizes are compared from three crops on: with two, the median is their mean and neither can
// stand out. A petal drawn 1,8 times as long and wide has 3,2 times the area, a single outline without
// two lobes; the pair is two of the small ones touching side by side.
struct CountCase {
    const char* name;
    std::vector<Petal> petals;
    std::vector<Expected> expected;  // marks: the petals, in order
};
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }
class LargeCrop : public ::testing::TestWithParam<CountCase> {};
TEST_P(LargeCrop, NeedsThreeCropsToCompare) {
    const CountCase& c = GetParam();
    const Drawn drawn = fromEllipses({1400, 700}, c.petals);
    const CutWarnings w = warningsOfCut(drawn.image);
    std::vector<Said> expected;
    for (const Expected& e : c.expected) expected.push_back({e.kind, cropAt(w.plan, drawn.marks.at(std::size_t(e.mark)))});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(readWarnings(w.lines, w.plan.rects.size()), expected);
}
const Petal kBig{{300, 350}, {432, 162}, 90};
Petal small(float x, float y) { return {{x, y}, kSingle.axes, 90}; }
// Two small ones side by side, their rims 4 pixels into each other.
const Petal kPairLeft = small(1100, 200), kPairRight = small(1186, 200);
INSTANTIATE_TEST_SUITE_P(
    Counts, LargeCrop,
    ::testing::Values(CountCase{"twoCrops", {kBig, small(700, 350)}, {}},
                      CountCase{"threeCrops", {kBig, small(700, 200), small(700, 500)}, {{Kind::Large, 0}}},
                      CountCase{"fourCrops",
                                {kBig, small(700, 200), small(700, 500), small(900, 350)},
                                {{Kind::Large, 0}}},
                      CountCase{"threeCropsTwoLarge", {kBig, {{800, 350}, kBig.axes, 90}, small(1200, 350)}, {}},
                      // Two lobes need no comparison: alone, the shape says it.
                      CountCase{"pairAndOneOther", {kPairLeft, kPairRight, small(500, 350)}, {{Kind::Merged, 0}}},
                      CountCase{"pairAmongThree",
                                {kPairLeft, kPairRight, small(500, 200), small(500, 500), small(800, 350)},
                                {{Kind::Merged, 0}}}),
    [](const auto& i) { return std::string(i.param.name); });

// Drawn outlines and what the shape says of them: the waist of two touching ellipses lies at their contact,
// a single petal of any drawn design has none, nor has a notched or clawed one.
TEST(OutlineShape, FindsTheWaistOfTwoLobesOnly) {
    const auto outlineOf = [](const cv::Mat& mask) {
        std::vector<Outline> outlines;
        std::vector<cv::Vec4i> hierarchy;
        findOutlines(mask, outlines, hierarchy);
        EXPECT_EQ(outlines.size(), 1u);
        return outlines.empty() ? Outline{} : outlines[0];
    };
    cv::Mat two = cv::Mat::zeros(400, 600, CV_8UC1);
    cv::ellipse(two, cv::RotatedRect({200, 200}, {240, 90}, 90), 255, cv::FILLED);
    cv::ellipse(two, cv::RotatedRect({286, 200}, {240, 90}, 90), 255, cv::FILLED);
    const OutlineShape pair = outlineShape(outlineOf(two));
    EXPECT_TRUE(pair.hasTwoLobes()) << pair.waistShare << " " << pair.bulgeShare;
    EXPECT_LT(pair.bulgeShare, 0.35);  // the contact of 72 along lobes of 240
    // 4 pixels of overlap on ellipses of 120 and 45 pixels' half axes: a contact of 2 sqrt(2 * 320 * 2) = 72.
    EXPECT_NEAR(pair.neckPx, 72, 12);
    EXPECT_FALSE(pair.isStrip());

    for (const petal_synth::BladeShape s :
         {petal_synth::BladeShape::Ovate, petal_synth::BladeShape::Elliptic, petal_synth::BladeShape::Obovate,
          petal_synth::BladeShape::Orbicular, petal_synth::BladeShape::Narrow, petal_synth::BladeShape::VeryNarrow,
          petal_synth::BladeShape::Strap}) {
        petal_synth::PetalSpec notched = petal_synth::presetSpec(s);
        notched.notchDepthMm = 1.0;
        const OutlineShape one = outlineShape(outlineOf(petal_synth::renderCrop(notched, 30).petalMask));
        EXPECT_FALSE(one.hasTwoLobes()) << petal_synth::shapeName(s);
        // Well clear of two lobes' 0,38.
        EXPECT_GT(one.bulgeShare, 0.5) << petal_synth::shapeName(s) << " " << one.waistShare;
        EXPECT_FALSE(one.isStrip()) << petal_synth::shapeName(s);
    }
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

// A petal's own pixels in the band are not counted; a bright speck beside it still is.
TEST(ScanCheck, BrightBorderLeavesOutThePetalsPixels) {
    cv::Mat mask = cv::Mat::zeros(100, 100, CV_8UC1);
    cv::ellipse(mask, cv::RotatedRect({50, 20}, {60, 40}, 0), 255, cv::FILLED);  // its top 0 to 1 pixel in the band
    mask(cv::Rect(0, 60, 1, 20)).setTo(255);                                      // a speck along the left edge
    std::vector<Outline> outlines;
    std::vector<cv::Vec4i> hierarchy;
    findOutlines(mask, outlines, hierarchy);
    std::vector<Outline> petal;
    for (const Outline& o : outlines)
        if (cv::boundingRect(o).x > 0) petal.push_back(o);
    ASSERT_EQ(petal.size(), 1u);
    EXPECT_GT(brightBorderPct(mask), brightBorderPct(mask, petal));
    EXPECT_NEAR(brightBorderPct(mask, petal), 100.0 * 20 / 396, 1e-9);
}

}  // namespace
}  // namespace sectorin
