/*
 * Runs whole cuts in scratch folders and checks what they leave on disk, on the two streams and as
 * status. Most tests draw petals of known place and size, write them as a scan, call cutScan and
 * read the files back. The strictest ones compare bytes: each crop must equal a turn of the whole
 * scan encoded by cv::imencode, however the program got there. The rest cover the resolution's
 * path into the crops, argument parsing, scans with nothing to cut, unreadable input and blocked
 * writes.
 */
#include "cut_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>

#include "cut.h"
#include "fixtures.h"
#include "jfif_density.h"
#include "scan_check.h"
#include "scan_dpi.h"
#include "scan_synth.h"

namespace sectorin {
namespace {

namespace fs = std::filesystem;
using test::drawScan;
using test::Petal;
using test::ScratchDir;

// Each has a perimeter above 450 pixels, the limit for a speck when no resolution is known: the
// first, 240 by 90, measures about 545. All lie clear of the edges of a 640 x 600 scan, so a run
// on them alone gives no warning.
const std::vector<Petal> kThreePetals = {
    {{160, 120}, {240, 90}, 10}, {{480, 200}, {260, 110}, 55}, {{270, 450}, {220, 130}, 80}};

// A file that is missing reads as no bytes, so a comparison with an encoded image then fails
// instead of throwing.
std::vector<uchar> fileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The reference encoding: one plain library call with default settings, kept apart from the
// program's own encoder.
std::vector<uchar> jpegBytes(const cv::Mat& image) {
    std::vector<uchar> bytes;
    cv::imencode(".jpg", image, bytes);
    return bytes;
}

struct CutResult {
    int status;
    std::string out, err;
};
// Gives no resolution, so the cut relies on what the scan itself stores.
CutResult cut(const std::string& arg, const fs::path& dir) {
    std::ostringstream out, err;
    const int status = cutScan(arg, dir, out, err);
    return {status, out.str(), err.str()};
}

// The plan is recomputed here with the program's own functions, so this test judges the cutting
// and encoding of each rectangle; the comparison with drawn sizes then judges the plan too.
TEST(CutScan, ThreePetalsGiveThreeUprightCropsAndTheWorkingImages) {
    ScratchDir dir;
    ASSERT_TRUE(cv::imwrite((dir.path() / "leaflet.jpg").string(), drawScan({640, 600}, kThreePetals)));
    const CutResult run = cut("leaflet.jpg", dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    for (const char* f : {"gray.bmp", "bw.jpg", "drawing.jpg"}) EXPECT_TRUE(fs::is_regular_file(dir.path() / f)) << f;
    EXPECT_FALSE(fs::exists(dir.path() / "PETALES/leaflet.jpg_3.jpg"));

    // Each crop is the literal whole-scan turn and cut of its rectangle, byte for byte once encoded.
    const cv::Mat scan = cv::imread((dir.path() / "leaflet.jpg").string(), cv::IMREAD_COLOR);
    // The scan is read back from the file because JPEG compression changed the drawn pixels, and
    // the crops are cut from the decoded ones.
    cv::Mat grey;
    cv::cvtColor(scan, grey, cv::COLOR_BGR2GRAY);
    const PetalPlan plan = planPetals(petalMask(grey));
    ASSERT_EQ(plan.rects.size(), 3u);
    for (std::size_t n = 0; n < 3; ++n) {
        const fs::path crop = dir.path() / ("PETALES/leaflet.jpg_" + std::to_string(n) + ".jpg");
        ASSERT_TRUE(fs::is_regular_file(crop)) << crop;
        EXPECT_EQ(fileBytes(crop), jpegBytes(cutCropByWholeTurn(scan, plan.rects[n]))) << crop;

        // Upright: the petal's bright region in the crop is an axis-aligned ellipse with a 15 pixel margin.
        const cv::Mat image = cv::imread(crop.string(), cv::IMREAD_GRAYSCALE);
        std::vector<Outline> outlines;
        std::vector<cv::Vec4i> hierarchy;
        findOutlines(petalMask(image), outlines, hierarchy);
        ASSERT_FALSE(outlines.empty());
        const cv::Rect box = cv::boundingRect(outlines[0]);
        const cv::Point2f centre = plan.rects[n].center;
        // The order of the outlines need not be the order of drawing, so each rectangle is paired
        // with the petal whose centre is nearest.
        const auto petal = std::min_element(kThreePetals.begin(), kThreePetals.end(), [&](auto& a, auto& b) {
            return cv::norm(a.centre - centre) < cv::norm(b.centre - centre);
        });
        // A crop may stand or lie, as the rectangle's angle decides, so the sides are compared by
        // length. The first petal should measure about 241 by 91.
        const int longSide = std::max(box.width, box.height), shortSide = std::min(box.width, box.height);
        EXPECT_NEAR(longSide, petal->axes.width + 1, 3) << crop;
        EXPECT_NEAR(shortSide, petal->axes.height + 1, 3) << crop;
        EXPECT_NEAR(box.x, 15, 3) << crop;
        EXPECT_NEAR(box.y, 15, 3) << crop;
    }
}

// The three petals and a small one of about 260 pixels around: a speck at 1200 dpi (450 pixels or less), a
// petal of 5 by 2 mm at 600 dpi, where the limit is 225 pixels.
std::vector<Petal> withSmallPetal() {
    std::vector<Petal> petals = kThreePetals;
    petals.push_back({{560, 520}, {110, 50}, 0});
    return petals;
}

std::vector<fs::path> cropsIn(const fs::path& dir) {
    std::vector<fs::path> crops;
    // The crops are the JPEG files; the record of their boxes lies beside them.
    for (const auto& e : fs::directory_iterator(dir / "PETALES"))
        if (e.path().extension() == ".jpg") crops.push_back(e.path());
    // Directory iteration has no set order.
    std::sort(crops.begin(), crops.end());
    return crops;
}

// The margin around the petal in an upright crop, from its bright region's box.
int cropMargin(const fs::path& crop) {
    // Only the left margin is measured. A crop with nothing bright gives -1, which fails the
    // callers' check against 15.
    std::vector<Outline> outlines;
    std::vector<cv::Vec4i> hierarchy;
    findOutlines(petalMask(cv::imread(crop.string(), cv::IMREAD_GRAYSCALE)), outlines, hierarchy);
    return outlines.empty() ? -1 : cv::boundingRect(outlines[0]).x;
}

// How the scan's resolution reaches the cut: stored in the scan, given over it, or not known at all.
TEST(CutScan, TheScansResolutionScalesTheCutAndIsStoredInEveryCrop) {
    struct Case {
        const char* name;
        scan_synth::Resolution stored;
        std::optional<int> given;
        std::optional<int> cropDpi;  // what every crop stores
    };
    using scan_synth::DensityUnit;
    // 236 dots per cm times 2.54 is 599.4, which must round to 600. An aspect ratio carries no
    // unit, so it leaves the resolution unknown, and a given value wins over a stored one.
    for (const Case& c : {Case{"stored", {DensityUnit::Dpi, 600}, std::nullopt, 600},
                          Case{"stored per cm", {DensityUnit::Dpcm, 236}, std::nullopt, 600},
                          Case{"given", {DensityUnit::Aspect, 1}, 600, 600},
                          Case{"given over the stored", {DensityUnit::Dpi, 300}, 600, 600},
                          Case{"unknown", {DensityUnit::Aspect, 1}, std::nullopt, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        ASSERT_TRUE(scan_synth::writeJpeg((dir.path() / "leaflet.jpg").string(), drawScan({640, 600}, withSmallPetal()),
                                          c.stored));
        std::ostringstream out, err;
        ASSERT_EQ(cutScan("leaflet.jpg", dir.path(), out, err, c.given), 0) << err.str();
        const std::vector<fs::path> crops = cropsIn(dir.path());
        // At 600 dpi the small petal is one; the margin all round stays 15 pixels, never fewer.
        ASSERT_EQ(crops.size(), c.cropDpi ? 4u : 3u);
        for (const fs::path& crop : crops) {
            // Both sides are optional, so the unknown case also checks that no resolution is made
            // up for the crops.
            EXPECT_EQ(corolane::storedDpi(crop), c.cropDpi) << crop;
            EXPECT_NEAR(cropMargin(crop), 15, 3) << crop;
        }
    }
}

// The density is patched into bytes already encoded, so the image data must come through
// untouched, and input that is refused must be left as it was.
TEST(JfifDensity, SetsTheDensityOfAnEncodedImageOnly) {
    std::vector<uchar> jpeg = jpegBytes(cv::Mat(8, 8, CV_8UC3, cv::Scalar::all(90)));
    const std::vector<uchar> plain = jpeg;
    ASSERT_TRUE(setJfifDensity(jpeg, 2400));
    EXPECT_EQ(corolane::storedDpiFromBytes(std::string(jpeg.begin(), jpeg.end())), 2400);
    // Nothing else changes: the unit and the two densities.
    int changed = 0;
    for (std::size_t i = 0; i < jpeg.size(); ++i) changed += jpeg[i] != plain[i];
    // One byte of unit and two densities of two bytes each. Fewer may differ, since a byte can
    // already hold the new value.
    EXPECT_LE(changed, 5);
    EXPECT_EQ(cv::imdecode(jpeg, cv::IMREAD_COLOR).size(), cv::Size(8, 8));

    std::vector<uchar> png;
    cv::imencode(".png", cv::Mat(8, 8, CV_8UC1, cv::Scalar(0)), png);
    const std::vector<uchar> pngBefore = png;
    EXPECT_FALSE(setJfifDensity(png, 600));
    EXPECT_EQ(png, pngBefore);
    std::vector<uchar> empty;
    EXPECT_FALSE(setJfifDensity(empty, 600));
    EXPECT_FALSE(setJfifDensity(jpeg, 0));
}

// A refused case is checked only for an error that names the option; its scan and resolution are
// not compared.
TEST(Arguments, TheScanAndAResolutionGivenOnce) {
    struct Case {
        std::vector<std::string> arguments;
        std::string scan;
        std::optional<int> dpi;
        bool refused;
    };
    // No argument falls back to leaflet.jpg, and a second file name is ignored. The option is
    // accepted before or after the scan, with a space or an equals sign. Zero, negative,
    // non-numeric and missing values are refused, and so is a repeat, even of the same value.
    for (const Case& c : {Case{{}, "leaflet.jpg", std::nullopt, false}, Case{{"a.jpg", "b.jpg"}, "a.jpg", std::nullopt, false},
                          Case{{"--dpi", "600", "a.jpg"}, "a.jpg", 600, false},
                          Case{{"a.jpg", "--dpi=2400"}, "a.jpg", 2400, false}, Case{{"--dpi", "0"}, "", {}, true},
                          Case{{"--dpi", "-600"}, "", {}, true}, Case{{"--dpi=six"}, "", {}, true},
                          Case{{"--dpi"}, "", {}, true}, Case{{"--dpi", "600", "--dpi", "600"}, "", {}, true}}) {
        const Arguments a = parseArguments(c.arguments);
        EXPECT_EQ(!a.error.empty(), c.refused) << a.error;
        if (c.refused) {
            EXPECT_NE(a.error.find("--dpi"), std::string::npos) << a.error;
            continue;
        }
        EXPECT_EQ(a.scan, c.scan);
        EXPECT_EQ(a.dpi, c.dpi);
    }
}

// Every file of a run, byte for byte, against the plain sequence of library calls done here: the whole scan
// turned for each crop, the drawing made outline by outline. The scan has many petals of many sizes, one
// cut off by the edge and a speck, so crops are cut side by side and one reaches beyond the frame.
TEST(CutScan, EveryFileIsTheBytesOfThePlainLibraryCalls) {
    ScratchDir dir;
    std::vector<Petal> petals = kThreePetals;
    petals.push_back({{860, 740}, {300, 110}, -35});  // beyond the right and bottom edges
    petals.push_back({{520, 420}, {14, 10}, 0});      // a speck
    // Sizes and angles change with k: 200 x 75 at -70 degrees, 220 x 84 at -30, 240 x 93 at 10.
    for (int k = 0; k < 3; ++k)
        petals.push_back({{130.f + 220 * k, 680.f}, {200.f + 20 * k, 75.f + 9 * k}, 40.f * k - 70});
    for (int k = 0; k < 3; ++k) petals.push_back({{760.f, 110.f + 190 * k}, {220.f, 70.f + 10 * k}, 7.f * k - 3});
    ASSERT_TRUE(cv::imwrite((dir.path() / "leaflet.jpg").string(), drawScan({900, 800}, petals, true)));
    const CutResult run = cut("leaflet.jpg", dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");

    const cv::Mat scan = cv::imread((dir.path() / "leaflet.jpg").string(), cv::IMREAD_COLOR);
    cv::Mat grey, mask;
    cv::cvtColor(scan, grey, cv::COLOR_BGR2GRAY);
    // Strictly above 50 is bright: a grey of exactly 50 stays background.
    cv::threshold(grey, mask, 50, 255, cv::THRESH_BINARY);
    std::vector<std::vector<cv::Point>> outlines;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(mask, outlines, hierarchy, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE, cv::Point(0, 0));
    cv::Mat canvas = mask.clone();
    cv::cvtColor(canvas, canvas, cv::COLOR_GRAY2BGR);
    cv::RNG rng(12345);
    std::vector<cv::RotatedRect> rects;
    std::vector<Outline> kept;
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        // The three draws come before the length test, so dropped outlines use up random numbers
        // too and a kept outline's colour depends on its place among all of them. Separate
        // variables fix the order of the draws, which C++ leaves open between the arguments of one
        // call.
        const int d1 = rng.uniform(0, 255), d2 = rng.uniform(0, 255), d3 = rng.uniform(0, 255);
        if (cv::arcLength(outlines[i], true) <= 450) continue;
        cv::drawContours(canvas, outlines, static_cast<int>(i), cv::Scalar(d3, d2, d1), 2, cv::LINE_8, hierarchy, 0);
        cv::RotatedRect rect = cv::minAreaRect(outlines[i]);
        // 30 pixels on each side length make a margin of 15 all round.
        rect.size += cv::Size2f(30, 30);
        cv::Point2f c[4];
        rect.points(c);
        for (int k = 0; k < 4; ++k)
            cv::line(canvas, cv::Point(cvRound(c[k].x), cvRound(c[k].y)),
                     cv::Point(cvRound(c[(k + 1) % 4].x), cvRound(c[(k + 1) % 4].y)), cv::Scalar(0, 0, 255), 3,
                     cv::LINE_8, 0);
        rects.push_back(rect);
        kept.push_back(outlines[i]);
    }
    // Eleven shapes are drawn and the speck is dropped.
    ASSERT_EQ(rects.size(), 10u);
    std::vector<uchar> bmp;
    cv::imencode(".bmp", grey, bmp);
    EXPECT_EQ(fileBytes(dir.path() / "gray.bmp"), bmp);
    EXPECT_EQ(fileBytes(dir.path() / "bw.jpg"), jpegBytes(mask));
    EXPECT_EQ(fileBytes(dir.path() / "drawing.jpg"), jpegBytes(canvas));
    int beyond = 0;
    for (std::size_t n = 0; n < rects.size(); ++n) {
        // Counts the rectangles whose cut reaches outside the scan; the check after the loop makes
        // sure that case really occurs here.
        beyond += !cutStaysInFrame(scan.size(), rects[n]);
        EXPECT_EQ(fileBytes(dir.path() / ("PETALES/leaflet.jpg_" + std::to_string(n) + ".jpg")),
                  jpegBytes(cutCropByWholeTurn(scan, rects[n])))
            << n;
    }
    EXPECT_GE(beyond, 1);
    EXPECT_FALSE(fs::exists(dir.path() / "PETALES/leaflet.jpg_10.jpg"));
    // The warnings of these rectangles, in their order: here the bright band of the cut-off petal and the
    // petal itself.
    std::vector<std::string> names;
    for (std::size_t n = 0; n < rects.size(); ++n) names.push_back("leaflet.jpg_" + std::to_string(n) + ".jpg");
    std::string warnings;
    for (const std::string& w : scanWarnings(mask, PetalPlan{canvas, rects, kept}, names)) warnings += w + "\n";
    // Equality also rules out any write error on this stream. The next check keeps the comparison
    // from passing with both sides empty.
    EXPECT_EQ(run.err, warnings);
    EXPECT_NE(run.err.find("touche le bord du scan"), std::string::npos) << run.err;
}

// Crops are named after the file name alone and go to PETALES in the working folder. The second
// run passes an absolute path with another working folder, so its crop cannot be mistaken for the
// first run's.
TEST(CutScan, DirectoryPartOfTheArgumentNeverLeavesPetales) {
    ScratchDir dir;
    fs::create_directories(dir.path() / "sub");
    const cv::Mat scan = drawScan({320, 240}, {{{160, 120}, {230, 100}, 30}});
    ASSERT_TRUE(cv::imwrite((dir.path() / "sub/a.png").string(), scan));

    EXPECT_EQ(cut("sub/a.png", dir.path()).status, 0);
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "PETALES/a.png_0.jpg"));
    EXPECT_FALSE(fs::exists(dir.path() / "PETALES/sub"));

    EXPECT_EQ(cut((dir.path() / "sub/a.png").string(), dir.path() / "sub").status, 0);
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "sub/PETALES/a.png_0.jpg"));
}

// The colour's grey value is 0.114 * 40 + 0.587 * 50 + 0.299 * 45, about 47, just under the
// threshold of 50. A scan without petals is still a success with status 0.
TEST(CutScan, DarkScanWritesNoCropAndABlackDrawing) {
    ScratchDir dir;
    ASSERT_TRUE(cv::imwrite((dir.path() / "leaflet.jpg").string(), cv::Mat(90, 120, CV_8UC3, cv::Scalar(40, 50, 45))));
    const CutResult run = cut("leaflet.jpg", dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(fs::is_directory(dir.path() / "PETALES"));
    // Empty means that no record of crop boxes is left there either.
    EXPECT_TRUE(fs::is_empty(dir.path() / "PETALES"));
    // Read unchanged, since a colour read would turn a one-channel file into three channels and
    // hide the difference.
    const cv::Mat drawing = cv::imread((dir.path() / "drawing.jpg").string(), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(drawing.type(), CV_8UC3);
    EXPECT_EQ(cv::countNonZero(drawing.reshape(1)), 0);
}

// The outline is the frame itself, about 2 * (199 + 149) = 696 pixels around, so it passes the
// limit of 450.
TEST(CutScan, BrightScanIsOnePetal) {
    ScratchDir dir;
    ASSERT_TRUE(
        cv::imwrite((dir.path() / "leaflet.jpg").string(), cv::Mat(150, 200, CV_8UC3, cv::Scalar(230, 230, 230))));
    EXPECT_EQ(cut("leaflet.jpg", dir.path()).status, 0);
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "PETALES/leaflet.jpg_0.jpg"));
    EXPECT_FALSE(fs::exists(dir.path() / "PETALES/leaflet.jpg_1.jpg"));
}

// A missing file, a file that is no image and a missing folder all end the same way: status -1 and
// a message on the output stream, before any working image or folder is made.
TEST(CutScan, UnreadableScanSaysSoAndWritesNothing) {
    ScratchDir dir;
    std::ofstream(dir.path() / "notimage.jpg") << "plain text";
    for (const char* arg : {"leaflet.jpg", "notimage.jpg", "nofolder/x.jpg"}) {
        const CutResult run = cut(arg, dir.path());
        EXPECT_EQ(run.status, -1) << arg;
        EXPECT_EQ(run.out, std::string("Cannot read the image: ") + arg + "\n");
    }
    EXPECT_FALSE(fs::exists(dir.path() / "gray.bmp"));
    EXPECT_FALSE(fs::exists(dir.path() / "PETALES"));
}

// A blocker of the right name stands where an image or folder should be written; this also holds when the
// tests run as root, where permissions would not stop the write.
struct BlockedCase {
    const char* name;
    const char* blocker;  // created as a folder, or as a file when it is PETALES
    std::vector<const char*> reported;
    std::vector<const char*> stillWritten;
};
void PrintTo(const BlockedCase& c, std::ostream* os) { *os << c.name; }
class BlockedWrite : public ::testing::TestWithParam<BlockedCase> {};
// One failed write must not stop the others: the status becomes 1, each loss is named on the error
// stream, and the remaining files are still written.
TEST_P(BlockedWrite, ReportsEveryLossAndEndsWithStatusOne) {
    const BlockedCase& c = GetParam();
    ScratchDir dir;
    ASSERT_TRUE(cv::imwrite((dir.path() / "leaflet.jpg").string(), drawScan({640, 600}, kThreePetals)));
    // A plain file keeps the folder from being created; a folder keeps a file of the same name
    // from being written.
    if (std::string(c.blocker) == "PETALES")
        std::ofstream(dir.path() / c.blocker) << "not a folder";
    else
        fs::create_directories(dir.path() / c.blocker);

    const CutResult run = cut("leaflet.jpg", dir.path());
    EXPECT_EQ(run.status, 1);
    for (const char* r : c.reported) EXPECT_NE(run.err.find(r), std::string::npos) << r << "\n" << run.err;
    for (const char* f : c.stillWritten) EXPECT_TRUE(fs::is_regular_file(dir.path() / f)) << f;
}
// When PETALES is a file, each crop is reported besides the folder itself. In the last case the
// blocker's parent folder already exists before the run, and crops 0 and 2 must survive the loss
// of crop 1.
INSTANTIATE_TEST_SUITE_P(Cases, BlockedWrite,
                         ::testing::Values(BlockedCase{"petalesIsAFile",
                                                       "PETALES",
                                                       {"Cannot create the folder: PETALES",
                                                        "Cannot write the image: PETALES/leaflet.jpg_0.jpg",
                                                        "Cannot write the image: PETALES/leaflet.jpg_2.jpg"},
                                                       {"gray.bmp", "bw.jpg", "drawing.jpg"}},
                                           BlockedCase{"greyImageBlocked",
                                                       "gray.bmp",
                                                       {"Cannot write the image: gray.bmp"},
                                                       {"bw.jpg", "drawing.jpg", "PETALES/leaflet.jpg_2.jpg"}},
                                           BlockedCase{"cropBlocked",
                                                       "PETALES/leaflet.jpg_1.jpg",
                                                       {"Cannot write the image: PETALES/leaflet.jpg_1.jpg"},
                                                       {"PETALES/leaflet.jpg_0.jpg", "PETALES/leaflet.jpg_2.jpg",
                                                        "drawing.jpg"}}),
                         [](const auto& i) { return std::string(i.param.name); });

// Needs sample scans that may be absent, so it skips rather than fails. It asks only for success
// and some output, since the number of petals is not fixed here.
TEST(CutScan, RealSamplesGiveCropsWhenPresent) {
    const fs::path samples = fs::path(SAMPLES_DIR) / "derived";
    const fs::path sample = samples / "pliman_mult_leaves_inv.jpg";
    if (!fs::exists(sample)) GTEST_SKIP() << "no sample scans on this machine";
    ScratchDir dir;
    const CutResult run = cut(sample.string(), dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(fs::is_empty(dir.path() / "PETALES"));
}

}  // namespace
}  // namespace sectorin
