// Whole runs of `petales` in a scratch program folder, with tiny stand-ins for the two
// outside programs that copy fixture files into place. The petals are drawn here, so every
// measure follows from the drawing.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "drawn_headers.h"
#include "measure_petal.h"
#include "petales_constants.h"
#include "program_folder.h"
#include "scan_dpi.h"

using namespace petales;
using namespace petales_test;
namespace fs = std::filesystem;

namespace {

std::string quoted(const std::vector<std::string>& cells) {
    std::string line;
    for (const std::string& c : cells) line += "\"" + c + "\";";
    return line + ";\r\n";
}

const std::string kHeader =
    quoted({"Largeur (mm) : ", "Longueur (mm): ", "Longueur sans onglet (mm): ", "Longueur de l'onglet (mm): ",
            "Echancrure (mm): ", "Ratio Largeur/Longueur avec onglet (%): ", "Ratio Largeur/Longueur sans onglet (%): ",
            "Distance intersection longueur sans onglet / largeur \xC3\xA0 la base sans onglet (% de la longueur sans "
            "onglet): ",
            "Fen\xC3\xAAtre glissante de 60% de la longueur de la base \xC3\xA0 l'apex, et on prend le minimum des "
            "100*(largeur maximale-largeur minimale/largeur maximale) dans la fen\xC3\xAAtre (%) ",
            "Niveau de la fen\xC3\xAAtre (% de la longueur sans onglet): ", "Forme ovale, obovale, elliptique: ",
            "Forme large,\xC3\xA9troit, orbiculaire: ", "Forme oblong: "});

// Both drawn petals share the blade's width and the claw. Every chord of the blade crosses its
// 100 columns and ends one pixel beyond each side; the direction of a vertical axis
// (180.00000000000003 degrees) moves the forward end one row: hypot(101, 1) = 101.005 pixels,
// 101.005 * 25.4 / 1200 = 2.1379 mm. The claw outline loses its first point (the top-left
// corner); the other diagonal stays: hypot(59, 39) = 70.725 pixels, 1.4970 mm.

}  // namespace

TEST(PetalesRun, RectangleBladeWithRectangleClaw) {
    ProgramFolder f;
    f.image("petal.png", petalScan(false));
    f.standardPrograms(clawImage(), std::string(kAnswer) + "1,apex\n");  // plus one malformed line
    const RunResult r = f.run("petal.png");
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    // Apex (150, 50), base (150, 289) at the bottom of the claw. Base without claw: the claw
    // widened by 10 pixels leaves the blade from row 239 up, so (150, 239). The lengths are
    // 239 and 189 pixels, 5.0588 and 4.0005 mm. Ratios of the width: 10100.5 / 239 = 42.261
    // and 10100.5 / 189 = 53.442. The widest chord is the first full one from the
    // base: row 249, from (99, 248) to (200, 249). It meets the vertical length line at
    // (150, 248), 9 pixels from its base end: 900 / 189 = 4.762 %. Constant width: the first
    // window wins, centre trunc(0.3 * 189) = 56, level 5600 / 189 = 29.630 %. Two decimals,
    // halves away from zero, trailing zeros dropped, decimal comma.
    EXPECT_EQ(f.dir.read(kResultsFile), kHeader + quoted({"2,14", "5,06", "4", "1,5", "0", "42,26", "53,44", "4,76",
                                                          "0", "29,63", "ovale", "etroit", "oblong"}));

    // The outline loses the top-left corner (100, 50), its first point; the box stays.
    EXPECT_EQ(f.dir.read(kRequestFile),
              "{\"categories\":[{\"id\":1,\"name\":\"points\",\"supercategory\":\"points\",\"keypoints\":[\"apex\","
              "\"base\"],\"skeleton\":[[0,1]]}],\"images\":[{\"id\":1,\"file_name\":\"image.jpg\",\"width\":300,"
              "\"height\":360}],\"annotations\":[{\"id\":1, \"image_id\":1, \"category_id\" : 1, \"bbox\" : "
              "[100,50,100,240],\"iscrowd\":0}]}");

    // Console: the petal outline runs through 674 boundary pixels (99 + 199 + 19 + 1 + 39 along
    // the right half from the top-left corner, the inner corners cut diagonally, 59 across the
    // claw, the same back up the left) around 99 * 199 + 60 + 59 * 39 square pixels; the
    // claw's through 196 around 59 * 39.
    const std::vector<std::string> want = {"opencv version : 4.6",
                                           "segmenter ran",
                                           "aa",
                                           "bb",
                                           "cc",
                                           "contours[i].size()674",
                                           "contourArea22062",
                                           "contour2.size()=674",
                                           "contour.size()=674",
                                           "keypoints ran",
                                           "~contours\\[i\\]\\.size\\(\\)\\d+",
                                           "~contourArea[0-9.]+",
                                           "~contour2\\.size\\(\\)=\\d+",
                                           "~contour\\.size\\(\\)=\\d+",
                                           "S2 : ",
                                           "A : Point( x = 99 , y = 248 ), B : Point( x = 200, y = 249 ), Slope : "
                                           "0.00990099, y0 =247.02",
                                           "pas d'echancrure !",
                                           "forme : ovale",
                                           "contours[i].size()196",
                                           "contourArea2301",
                                           "contour2.size()=196",
                                           "contour.size()=196"};
    const std::vector<std::string> got = lines(r.out);
    ASSERT_EQ(got.size(), want.size()) << r.out;
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (want[i][0] == '~')  // a pattern: the outline without claw follows the dilation's shape
            EXPECT_TRUE(std::regex_match(got[i], std::regex(want[i].substr(1)))) << i << ": " << got[i];
        else
            EXPECT_EQ(got[i], want[i]) << i;
    }
    EXPECT_EQ(r.err, std::string(kMalformedAnswerLine) + "1,apex\n");

    std::set<std::string> expected = {"petal.png",
                                      "claw_fixture.png",
                                      "answer_fixture.txt",
                                      kSegmenterProgram,
                                      kKeypointProgram,
                                      kImageFile,
                                      kClawImageFile,
                                      kClawOverlayFile,
                                      kGreyFile,
                                      kBwFile,
                                      kBw2File,
                                      kGrabCutFile,
                                      kSegmentationCopyFile,
                                      kSegmentationFingerprintFile,
                                      kWithoutClawFile,
                                      kRequestFile,
                                      kOutlineFile,
                                      kOutlineWithoutClawFile,
                                      kAnswerFile,
                                      kApexBaseFile,
                                      kLengthWidthFile,
                                      kDrawing3File,
                                      kBaseWithoutClawFile,
                                      kClawOutlineFile,
                                      kResultsFile};
    EXPECT_EQ(f.files(), expected);

    // The length image: the white width and length, and no notch lines.
    const cv::Mat drawing = cv::imread((f.dir / kLengthWidthFile).string());
    EXPECT_GT(drawing.at<cv::Vec3b>(150, 150)[1], 200);  // on the apex-base segment
    EXPECT_GT(drawing.at<cv::Vec3b>(249, 110)[0], 200);  // on the width
}

TEST(PetalesRun, NotchedBlade) {
    ProgramFolder f;
    f.image("petal.png", petalScan(true));
    f.standardPrograms(clawImage(), "h\n1,apex,150,85\n1,base,150,300\n");
    const RunResult r = f.run("petal.png");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find(kNoNotch), std::string::npos);

    // The V cut ends at (150, 80): the apex is (150, 81), 31 rows below the lobe line
    // through the top corners. The perpendicular through the apex comes out one column to the
    // left (its ends are truncated on their own), so the notch foot is (149, 50).
    // The notch is hypot(1, 31) = 31.016 pixels, 0.6565 mm, close to the 30 rows of the drawn
    // cut. The length with claw runs from the base (150, 289) to the foot: hypot(1, 239) =
    // 239.002 pixels, 5.0589 mm; without claw 239 - 81 = 158 pixels, 3.3443 mm. Ratios:
    // 10100.5 / 239.002 = 42.261 and 10100.5 / 158 = 63.927. Intersection 900 / 158 = 5.696 %;
    // level at centre trunc(0.3 * 158) = 47, 4700 / 158 = 29.747 %.
    EXPECT_EQ(f.dir.read(kResultsFile), kHeader + quoted({"2,14", "5,06", "3,34", "1,5", "0,66", "42,26", "63,93",
                                                          "5,7", "0", "29,75", "ovale", "etroit", "oblong"}));

    const cv::Mat drawing = cv::imread((f.dir / kLengthWidthFile).string());
    const cv::Vec3b lobeLine = drawing.at<cv::Vec3b>(50, 120), notchLine = drawing.at<cv::Vec3b>(65, 150);
    EXPECT_GT(lobeLine[0], 200);  // cyan
    EXPECT_GT(lobeLine[1], 200);
    EXPECT_LT(lobeLine[2], 60);
    EXPECT_LT(notchLine[0], 60);  // green
    EXPECT_GT(notchLine[1], 200);
}

// The rectangle petal said to be a 600-dpi scan: 25.4 / 600 mm a pixel, and the claw cut out widened
// by 5 pixels, so the blade starts at row 244 instead of 239. Width 101.005 pixels, 4.2759 mm;
// length 239 pixels, 10.1177 mm; without claw 244 - 50 = 194 pixels, 8.2127 mm; claw 70.725
// pixels, 2.9940 mm. Ratios 42.261 and 10100.5 / 194 = 52.064; the widest chord meets the length
// line at (150, 248), 4 pixels from the base without claw: 400 / 194 = 2.062 %. Constant width,
// window centre trunc(0.3 * 194) = 58: level 5800 / 194 = 29.897 %.
TEST(PetalesRun, DpiOptionGivesMillimetresAndTheClawMarginAtThatResolution) {
    ProgramFolder f;
    f.image("petal.png", petalScan(false));
    f.standardPrograms(clawImage(), kAnswer);
    const RunResult r = f.run("--dpi 600 petal.png");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(f.dir.read(kResultsFile), kHeader + quoted({"4,28", "10,12", "8,21", "2,99", "0", "42,26", "52,06",
                                                          "2,06", "0", "29,9", "ovale", "etroit", "oblong"}));
    // The outside programs read the resolution from their input; at the method's own one it is written as before.
    EXPECT_EQ(corolane::storedDpi(f.dir.path() / "IMAGE.jpg"), 600);
    ASSERT_EQ(f.run("petal.png").status, 0);
    EXPECT_EQ(corolane::storedDpi(f.dir.path() / "IMAGE.jpg"), std::nullopt);
}

TEST(PetalesRun, ArgumentsChooseTheImage) {
    struct Case {
        const char* file;
        const char* arguments;
    };
    for (const Case& c : {Case{"petale.jpg", ""}, Case{"my petal.png", "\"my petal.png\" other.png"}}) {
        ProgramFolder f;
        f.image(c.file, petalScan(false));
        f.standardPrograms(clawImage(), kAnswer);
        const RunResult r = f.run(c.arguments);
        EXPECT_EQ(r.status, 0) << c.file << r.err;
        EXPECT_TRUE(f.dir.has(kResultsFile)) << c.file;
    }
}

struct FailureCase {
    const char* name;
    void (*setup)(const ProgramFolder&);
    const char* arguments;
    int status;
    std::string message;  // what standard error must say
};
// Named in test listings by the case name alone.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class PetalesFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(PetalesFailure, ReportsAndLeavesTheEarlierResults) {
    const FailureCase& c = GetParam();
    ProgramFolder f;
    f.dir.write(kResultsFile, "earlier");
    c.setup(f);
    const RunResult r = f.run(c.arguments);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.back(), '\n');
    EXPECT_EQ(f.dir.read(kResultsFile), "earlier");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PetalesFailure,
    ::testing::Values(
        FailureCase{"UnreadableImage",
                    [](const ProgramFolder& f) {
                        f.dir.write("petal.png", "not an image");
                        f.standardPrograms(clawImage(), kAnswer);
                    },
                    "petal.png", kExitBadInput, std::string(kCannotReadImage) + "petal.png\n"},
        FailureCase{"NoArgumentAndNoPetale", [](const ProgramFolder& f) { f.standardPrograms(clawImage(), kAnswer); },
                    "", kExitBadInput, std::string(kCannotReadImage) + "petale.jpg\n"},
        FailureCase{"SegmenterLeavesNothing",
                    [](const ProgramFolder& f) {
                        f.image("petal.png", petalScan(false));
                        f.standardPrograms(clawImage(), kAnswer);
                        f.script(kSegmenterProgram, "exit 0\n");
                    },
                    "petal.png", kExitBadInput, std::string(kClawImageMissing) + kClawImageFile + "\n"},
        FailureCase{"StaleClawImageIsNotUsed",
                    [](const ProgramFolder& f) {
                        f.image("petal.png", petalScan(false));
                        f.standardPrograms(clawImage(), kAnswer);
                        f.image(kClawImageFile, clawImage());
                        f.script(kSegmenterProgram, "exit 0\n");
                    },
                    "petal.png", kExitBadInput, std::string(kClawImageMissing) + kClawImageFile + "\n"},
        FailureCase{"NoOutsidePrograms", [](const ProgramFolder& f) { f.image("petal.png", petalScan(false)); },
                    "petal.png", kExitBadInput, std::string(kClawImageMissing) + kClawImageFile + "\n"},
        FailureCase{"ClawImageOfAnotherSize",
                    [](const ProgramFolder& f) {
                        f.image("petal.png", petalScan(false));
                        f.standardPrograms(clawImage({300, 359}), kAnswer);
                    },
                    "petal.png", kExitBadInput, kClawImageSize},
        FailureCase{"EveryPixelDark",
                    [](const ProgramFolder& f) {
                        f.image("petal.png", cv::Mat(360, 300, CV_8UC3, cv::Scalar::all(50)));
                        f.standardPrograms(clawImage(), kAnswer);
                    },
                    "petal.png", kExitBadInput, std::string(kOneLabelKind) + "\n"},
        FailureCase{"NoPixelDark",
                    [](const ProgramFolder& f) {
                        f.image("petal.png", cv::Mat(360, 300, CV_8UC3, cv::Scalar::all(51)));
                        f.standardPrograms(clawImage(), kAnswer);
                    },
                    "petal.png", kExitBadInput, std::string(kOneLabelKind) + "\n"},
        FailureCase{"PetalTooSmall",
                    [](const ProgramFolder& f) {
                        cv::Mat scan(360, 300, CV_8UC3, cv::Scalar(20, 20, 20));
                        cv::rectangle(scan, cv::Rect(100, 100, 90, 90), cv::Scalar(200, 200, 200), cv::FILLED);
                        f.image("petal.png", scan);  // 89 * 89 square pixels inside its outline
                        f.standardPrograms(clawImage(), kAnswer);
                    },
                    "petal.png", kExitBadInput, std::string(kEmptyPetalOutline) + "\n"},
        FailureCase{"KeypointProgramLeavesNothing",
                    [](const ProgramFolder& f) {
                        f.image("petal.png", petalScan(false));
                        f.standardPrograms(clawImage(), kAnswer);
                        f.dir.write(kAnswerFile, kAnswer);  // an earlier petal's answer
                        f.script(kKeypointProgram, "exit 0\n");
                    },
                    "petal.png", kExitBadInput, std::string(kAnswerMissing) + kAnswerFile + "\n"},
        FailureCase{"AnswerWithoutBase",
                    [](const ProgramFolder& f) {
                        f.image("petal.png", petalScan(false));
                        f.standardPrograms(clawImage(), "h\n1,apex,150,40\n1,Base,150,300\n");
                    },
                    "petal.png", kExitBadInput, std::string(kKeypointMissing) + "1,base in result.txt\n"},
        FailureCase{"KeypointFarFromEveryOutlinePoint",
                    [](const ProgramFolder& f) {
                        f.image("petal.png", petalScan(false));
                        f.standardPrograms(clawImage(), "h\n1,apex,150,3000000\n1,base,150,300\n");
                    },
                    "petal.png", kExitBadInput, std::string(kKeypointOffOutline) + "1,apex in result.txt\n"},
        // Headers alone, of images beyond the size limit in every format the library reads: each
        // refused from its header, never decoded (a decoder would fail and say it cannot read them).
        FailureCase{"PngBeyondTheSizeLimit",
                    [](const ProgramFolder& f) {
                        f.dir.write("huge.png", corolane::drawn::png(10000, 10000));
                        f.standardPrograms(clawImage(), kAnswer);
                    },
                    "huge.png", kExitBadInput,
                    std::string(kImageTooLarge) + "10000 x 10000 pixels, more than " +
                        std::to_string(kMaxImagePixels) + "\n"},
        FailureCase{"PixelCountBeyond64Bits",
                    [](const ProgramFolder& f) {
                        f.dir.write("huge.png", corolane::drawn::png(4294967295u, 4294967047u));
                        f.standardPrograms(clawImage(), kAnswer);
                    },
                    "huge.png", kExitBadInput, std::string(kImageTooLarge) + "4294967295 x 4294967047 pixels"},
        FailureCase{"JpegWithTheFrameHeaderPastAMebibyte",
                    [](const ProgramFolder& f) {
                        f.dir.write("huge.jpg", corolane::drawn::paddedJpeg(8000, 8000));
                        f.standardPrograms(clawImage(), kAnswer);
                    },
                    "huge.jpg", kExitBadInput, std::string(kImageTooLarge) + "8000 x 8000 pixels"},
        FailureCase{"TiffNamedJpg",
                    [](const ProgramFolder& f) {
                        f.dir.write("huge.jpg", corolane::drawn::tiff(false, {{256, 4, 8000}, {257, 4, 8000}}));
                        f.standardPrograms(clawImage(), kAnswer);
                    },
                    "huge.jpg", kExitBadInput, std::string(kImageTooLarge) + "8000 x 8000 pixels"},
        FailureCase{"WebpNamedJpg",
                    [](const ProgramFolder& f) {
                        f.dir.write("huge.jpg", corolane::drawn::webpExtended(8000, 8000));
                        f.standardPrograms(clawImage(), kAnswer);
                    },
                    "huge.jpg", kExitBadInput, std::string(kImageTooLarge) + "8000 x 8000 pixels"},
        // A Sun raster file the library would decode; its size is not read, so it is not decoded.
        FailureCase{"FormatWithoutAKnownHeader",
                    [](const ProgramFolder& f) {
                        std::vector<uchar> ras;
                        cv::imencode(".ras", petalScan(false), ras);
                        f.dir.write("petal.ras", std::string(ras.begin(), ras.end()));
                        f.standardPrograms(clawImage(), kAnswer);
                    },
                    "petal.ras", kExitBadInput, std::string(kCannotReadImage) + "petal.ras\n"},
        FailureCase{"ApexIsTheBase",
                    [](const ProgramFolder& f) {
                        f.image("petal.png", petalScan(false));
                        f.standardPrograms(clawImage(), "h\n1,apex,150,289\n1,base,150,289\n");
                    },
                    "petal.png", kExitBadInput,
                    std::string(kKeypointsOnOnePoint) + "1,apex and 1,base in result.txt\n"},
        // Both below the claw's end (150, 289): they meet the outline at that one point.
        FailureCase{"ApexAndBaseMeetTheOutlineAtOnePoint",
                    [](const ProgramFolder& f) {
                        f.image("petal.png", petalScan(false));
                        f.standardPrograms(clawImage(), "h\n1,apex,150,330\n1,base,150,300\n");
                    },
                    "petal.png", kExitBadInput,
                    std::string(kKeypointsOnOnePoint) + "1,apex and 1,base in result.txt\n"},
        FailureCase{"GivenApexIsTheBase",
                    [](const ProgramFolder& f) {
                        f.image("petal.png", petalScan(false));
                        f.standardPrograms(clawImage(), kAnswer);
                    },
                    "--apex 150,100 --base 150,100 petal.png", kExitBadInput, std::string(kApexBaseTooClose) + "\n"},
        FailureCase{"UnwritableImageForTheOutsidePrograms",
                    [](const ProgramFolder& f) {
                        f.image("petal.png", petalScan(false));
                        f.standardPrograms(clawImage(), kAnswer);
                        fs::create_directory(f.dir / kImageFile);
                    },
                    "petal.png", kExitFileNotWritable, std::string(kImageNotWritten) + kImageFile + "\n"},
        FailureCase{"UnwritableMeasureImage",
                    [](const ProgramFolder& f) {
                        f.image("petal.png", petalScan(false));
                        f.standardPrograms(clawImage(), kAnswer);
                        fs::create_directory(f.dir / kLengthWidthFile);
                    },
                    "petal.png", kExitFileNotWritable, std::string(kImageNotWritten) + kLengthWidthFile + "\n"},
        // A resolution that is no whole number of dots per inch, or given twice, is refused before
        // anything is measured.
        FailureCase{"DpiZero", [](const ProgramFolder& f) { f.image("petal.png", petalScan(false)); },
                    "--dpi 0 petal.png", kExitBadInput, "Option --dpi: expected a whole number"},
        FailureCase{"DpiNegative", [](const ProgramFolder& f) { f.image("petal.png", petalScan(false)); },
                    "--dpi -600 petal.png", kExitBadInput, "Option --dpi: expected a whole number"},
        FailureCase{"DpiText", [](const ProgramFolder& f) { f.image("petal.png", petalScan(false)); },
                    "--dpi=six petal.png", kExitBadInput, "Option --dpi: expected a whole number"},
        FailureCase{"DpiGivenTwice", [](const ProgramFolder& f) { f.image("petal.png", petalScan(false)); },
                    "--dpi 600 --dpi 600 petal.png", kExitBadInput, "Option --dpi is given twice"},
        FailureCase{"AnswerWithHeaderOnly",
                    [](const ProgramFolder& f) {
                        f.image("petal.png", petalScan(false));
                        f.standardPrograms(clawImage(), "h\n");
                    },
                    "petal.png", kExitBadInput, std::string(kKeypointMissing) + "1,apex and 1,base in result.txt\n"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(ImageSizeLimit, TheLimitItselfIsMeasuredOneMorePixelIsNot) {
    EXPECT_EQ(imageSizeProblem(kMaxImagePixels, 1), "");
    EXPECT_EQ(imageSizeProblem(1, kMaxImagePixels + 1),
              std::string(kImageTooLarge) + "1 x " + std::to_string(kMaxImagePixels + 1) + " pixels, more than " +
                  std::to_string(kMaxImagePixels));
    EXPECT_EQ(imageSizeProblem(7100, 4500), "");  // a petal of 150 mm at 1200 dpi
}

TEST(PetalesRun, NoClawEndsWithStatusOneAfterTheClasses) {
    ProgramFolder f;
    f.dir.write(kResultsFile, "earlier");
    f.image("petal.png", petalScan(false));
    f.standardPrograms(cv::Mat::zeros(360, 300, CV_8UC1), kAnswer);
    const RunResult r = f.run("petal.png");
    EXPECT_EQ(r.status, kExitNoClaw) << r.err;
    const std::vector<std::string> out = lines(r.out);
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(out.back(), "Erreur \xC3\xA0 getAllPointsOfContour : contour.size()=0");
    EXPECT_EQ(out[out.size() - 4], "forme : ovale");
    EXPECT_TRUE(f.dir.has(kBaseWithoutClawFile));
    EXPECT_FALSE(f.dir.has(kClawOutlineFile));
    EXPECT_EQ(f.dir.read(kResultsFile), "earlier");
}

// GrabCut works while the segmentation script runs, yet a slow script that prints late still
// prints before "aa" and finds none of the segmentation's files; one that leaves no claw image
// stops the run before any of them is written.
TEST(PetalesRun, ASlowSegmenterSeesTheFolderAsIfItRanAlone) {
    const std::string segmentationFiles[] = {kGreyFile, kBwFile, kBw2File, kGrabCutFile, kSegmentationCopyFile};
    for (const bool leavesClaw : {true, false}) {
        SCOPED_TRACE(leavesClaw ? "claw left" : "no claw left");
        ProgramFolder f;
        f.image("petal.png", petalScan(false));
        f.standardPrograms(clawImage(), kAnswer);
        f.script(kSegmenterProgram, std::string("sleep 0.5\nls > seen.txt\necho segmenter done\n") +
                                        (leavesClaw ? "cp claw_fixture.png IMAGERES_ONGLET.jpg\n" : ""));
        const RunResult r = f.run("petal.png");
        const std::string seen = f.dir.read("seen.txt");
        EXPECT_NE(seen.find(kImageFile), std::string::npos);
        for (const std::string& name : segmentationFiles) EXPECT_EQ(seen.find(name), std::string::npos) << name;
        const std::vector<std::string> out = lines(r.out);
        ASSERT_GE(out.size(), 2u) << r.out;
        EXPECT_EQ(out[1], "segmenter done");
        if (leavesClaw) {
            EXPECT_EQ(r.status, 0) << r.err;
            ASSERT_GE(out.size(), 5u);
            EXPECT_EQ(std::vector<std::string>(out.begin() + 2, out.begin() + 5),
                      (std::vector<std::string>{"aa", "bb", "cc"}));
        } else {
            EXPECT_EQ(r.status, kExitBadInput);
            EXPECT_EQ(out.size(), 2u) << r.out;
            for (const std::string& name : segmentationFiles) EXPECT_FALSE(f.dir.has(name)) << name;
        }
    }
}

TEST(PetalesRun, UnwritableResultsFileIsStatusThree) {
    ProgramFolder f;
    fs::create_directory(f.dir / kResultsFile);
    f.image("petal.png", petalScan(false));
    f.standardPrograms(clawImage(), kAnswer);
    const RunResult r = f.run("petal.png");
    EXPECT_EQ(r.status, kExitResultsNotWritable);
    EXPECT_EQ(r.err, std::string(kResultsNotWritable) + kResultsFile + "\n");
}

TEST(PetalesRun, UnwritableRequestIsReportedAndTheRunGoesOn) {
    ProgramFolder f;
    fs::create_directory(f.dir / kRequestFile);
    f.image("petal.png", petalScan(false));
    f.standardPrograms(clawImage(), kAnswer);
    const RunResult r = f.run("petal.png");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, std::string(kRequestNotWritable) + "\n");
    EXPECT_NE(r.out.find("keypoints ran"), std::string::npos);
    EXPECT_TRUE(f.dir.has(kResultsFile));
}

// Every file a run writes, found by a first run, stands as a link to a file outside the folder
// before a second run: each link is replaced by a file of its own, and no file it pointed to changes.
TEST(PetalesRun, NeverWritesThroughALink) {
    ProgramFolder first;
    first.image("petal.png", petalScan(false));
    first.standardPrograms(clawImage(), kAnswer);
    const std::set<std::string> before = first.files();
    ASSERT_EQ(first.run("petal.png").status, 0);
    std::vector<std::string> written;
    for (const std::string& name : first.files())
        if (!before.count(name)) written.push_back(name);
    ASSERT_TRUE(std::count(written.begin(), written.end(), kResultsFile));
    ASSERT_TRUE(std::count(written.begin(), written.end(), kSegmentationCopyFile));

    ProgramFolder f;
    ScratchDir outside;
    f.image("petal.png", petalScan(false));
    f.standardPrograms(clawImage(), kAnswer);
    for (const std::string& name : written) {
        outside.write(name, "kept " + name);
        fs::create_symlink(outside / name, f.dir / name);
    }
    ASSERT_EQ(f.run("petal.png").status, 0);
    for (const std::string& name : written) {
        EXPECT_FALSE(fs::is_symlink(f.dir / name)) << name;
        EXPECT_EQ(outside.read(name), "kept " + name);
    }
    EXPECT_EQ(f.dir.read(kResultsFile), first.dir.read(kResultsFile));
    EXPECT_EQ(f.files(), first.files());  // no temporary file left
}

// Far more threads than the machine has are capped at its count (the thread pool failed on them);
// the results are those of a run without the setting.
TEST(PetalesRun, AHugeThreadSettingIsCapped) {
    ProgramFolder f;
    f.image("petal.png", petalScan(false));
    f.standardPrograms(clawImage(), kAnswer);
    ASSERT_EQ(f.run("petal.png").status, 0);
    const std::string results = f.dir.read(kResultsFile);
    ::setenv("COROLANE_THREADS", "100000", 1);
    const RunResult r = f.run("petal.png");
    ::unsetenv("COROLANE_THREADS");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(f.dir.read(kResultsFile), results);
}

TEST(PetalesRun, RealLeafCropWhenTheSamplesArePresent) {
    const fs::path sample = fs::path(SHARED_SAMPLES_DIR) / "derived" / "leafarea_A2_inv.jpg";
    if (!fs::exists(sample)) GTEST_SKIP() << "no sample scans on this machine";
    // The leftmost leaf of the scan, upright, petiole up: it plays the petal with its claw.
    const cv::Mat crop = cv::imread(sample.string())(cv::Rect(14, 110, 200, 720)).clone();

    // The leaf measured here directly: the largest blob above grey 100 (the scan's left margin
    // is grey 60) once dust and thin bridges are opened away; its widest row, its top (the
    // petiole's end) and its bottom (the tip).
    cv::Mat grey, bright, labels, stats, centroids;
    cv::cvtColor(crop, grey, cv::COLOR_BGR2GRAY);
    cv::morphologyEx(grey > 100, bright, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_ELLIPSE, {5, 5}));
    cv::connectedComponentsWithStats(bright, labels, stats, centroids);
    int leaf = 1;
    for (int i = 1; i < stats.rows; ++i)
        if (stats.at<int>(i, cv::CC_STAT_AREA) > stats.at<int>(leaf, cv::CC_STAT_AREA)) leaf = i;
    const cv::Mat blob = labels == leaf;
    int widest = 0;
    cv::Point top(0, crop.rows), bottom(0, -1);
    for (int y = 0; y < crop.rows; ++y) {
        std::vector<cv::Point> row;
        cv::findNonZero(blob.row(y), row);
        if (row.empty()) continue;
        int lo = crop.cols, hi = 0;
        for (const cv::Point& p : row) lo = std::min(lo, p.x), hi = std::max(hi, p.x);
        widest = std::max(widest, hi - lo + 1);
        if (y < top.y) top = cv::Point((lo + hi) / 2, y);
        bottom = cv::Point((lo + hi) / 2, y);
    }
    ASSERT_LT(widest, crop.cols - 20) << "the blob is not the leaf alone";
    // The petiole: the blob's first 50 rows.
    cv::Mat claw = cv::Mat::zeros(crop.size(), CV_8UC1);
    blob(cv::Rect(0, top.y, crop.cols, 50)).copyTo(claw(cv::Rect(0, top.y, crop.cols, 50)));

    ProgramFolder f;
    f.image("leaf.png", crop);
    f.standardPrograms(claw, "h\n1,apex," + std::to_string(bottom.x) + "," + std::to_string(bottom.y) + "\n1,base," +
                                 std::to_string(top.x) + "," + std::to_string(top.y) + "\n");
    const RunResult r = f.run("leaf.png");
    ASSERT_EQ(r.status, 0) << r.err;

    const std::vector<std::string> cells = splitByString(lines(f.dir.read(kResultsFile))[1], ";");
    const auto value = [&](int i) {
        std::string v = cells[i].substr(1, cells[i].size() - 2);
        std::replace(v.begin(), v.end(), ',', '.');
        return std::stod(v);
    };
    const double length = std::hypot(bottom.x - top.x, bottom.y - top.y) * kMm;
    EXPECT_NEAR(value(0), widest * kMm, 0.06 * widest * kMm);  // width
    EXPECT_NEAR(value(1), length, 0.03 * length);              // length with the petiole
    EXPECT_LT(value(2), value(1) - 40 * kMm);                  // without the 50-row petiole
    EXPECT_GT(value(3), 40 * kMm);                             // the petiole's own length
}
