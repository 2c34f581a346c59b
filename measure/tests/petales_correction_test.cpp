// Re-measures of `petales` from points given on the command line: the apex and the base, the
// line where the blade meets the claw, and GrabCut's result kept from the run before.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "drawn_headers.h"
#include "program_folder.h"
#include "segmentation_copy.h"

using namespace petales;
using namespace petales_test;

namespace {

// kAnswer's two points.
const std::string kGivenPoints = "--apex 150,40 --base 150,300 ";

// The files a run writes, by name, with their bytes (the stand-ins and their fixtures left out).
std::map<std::string, std::string> runFiles(const ProgramFolder& f) {
    std::map<std::string, std::string> files;
    for (const std::string& name : f.files())
        if (name != kSegmenterProgram && name != kKeypointProgram && name.find("fixture") == std::string::npos)
            files[name] = f.dir.read(name);
    return files;
}

void expectSameFiles(const std::map<std::string, std::string>& want, const std::map<std::string, std::string>& got) {
    ASSERT_EQ(want.size(), got.size());
    for (const auto& [name, bytes] : want) {
        ASSERT_TRUE(got.count(name)) << name;
        EXPECT_TRUE(got.at(name) == bytes) << name << " differs";
    }
}

std::string without(std::string text, const std::string& line) {
    const std::size_t at = text.find(line + "\n");
    if (at != std::string::npos) text.erase(at, line.size() + 1);
    return text;
}

}  // namespace

TEST(PetalesCorrection, GivenPointsRepeatTheKeypointProgramsRun) {
    ProgramFolder normal, given;
    for (const ProgramFolder* f : {&normal, &given}) {
        f->image("petal.png", petalScan(true));
        f->standardPrograms(clawImage(), kAnswer);
    }
    const RunResult first = normal.run("petal.png");
    ASSERT_EQ(first.status, 0) << first.err;

    const RunResult again = given.run(kGivenPoints + "petal.png");
    ASSERT_EQ(again.status, 0) << again.err;
    // The answer written for the given points is the stand-in's answer, byte for byte.
    expectSameFiles(runFiles(normal), runFiles(given));
    EXPECT_EQ(again.out, without(first.out, "keypoints ran"));
    EXPECT_EQ(again.err, "");
}

TEST(PetalesCorrection, ReuseTakesGrabCutFromTheCopyOfTheSamePixels) {
    ProgramFolder f;
    cv::Mat scan = petalScan(false);
    f.image("petal.png", scan);
    f.standardPrograms(clawImage(), kAnswer);
    ASSERT_EQ(f.run("petal.png").status, 0);
    const std::map<std::string, std::string> full = runFiles(f);

    const std::string reuse = kGivenPoints + "--reuse-segmentation petal.png";
    ASSERT_EQ(f.run(reuse).status, 0);
    expectSameFiles(full, runFiles(f));

    // A copy GrabCut would never give, with the fingerprint of these pixels: a run that shows
    // its mark took the copy. The mark is a small petal-coloured square in the surround, far
    // from the petal and below the outline's minimum area, so the measures stay.
    const cv::Mat kept = cv::imread((f.dir / kSegmentationCopyFile).string(), cv::IMREAD_UNCHANGED);
    cv::Mat marked = kept.clone();
    cv::rectangle(marked, cv::Rect(10, 10, 20, 20), cv::Scalar(0), cv::FILLED);
    const auto plantMarkedCopy = [&](const cv::Mat& pixels) {
        f.image(kSegmentationCopyFile, marked);
        f.dir.write(kSegmentationFingerprintFile, segmentationFingerprintText(pixels, marked));
    };
    const auto markShown = [&] {
        return cv::imread((f.dir / kGrabCutFile).string(), cv::IMREAD_GRAYSCALE).at<uchar>(20, 20) < 50;
    };

    plantMarkedCopy(scan);
    ASSERT_EQ(f.run(reuse).status, 0);
    EXPECT_TRUE(markShown()) << "GrabCut ran again on the same pixels";
    EXPECT_EQ(f.dir.read(kResultsFile), full.at(kResultsFile));

    plantMarkedCopy(scan);
    ASSERT_EQ(f.run(kGivenPoints + "petal.png").status, 0);
    EXPECT_FALSE(markShown()) << "without the option GrabCut always runs";

    // One input pixel changed: GrabCut runs, and the copy is renewed for the new pixels.
    plantMarkedCopy(scan);
    scan.at<cv::Vec3b>(5, 5) = cv::Vec3b(21, 20, 20);
    f.image("petal.png", scan);
    ASSERT_EQ(f.run(reuse).status, 0);
    EXPECT_FALSE(markShown()) << "the copy of other pixels was taken";
    const cv::Mat renewed = cv::imread((f.dir / kSegmentationCopyFile).string(), cv::IMREAD_UNCHANGED);
    EXPECT_EQ(f.dir.read(kSegmentationFingerprintFile), segmentationFingerprintText(scan, renewed));

    // A damaged copy is not read: GrabCut runs.
    plantMarkedCopy(scan);
    f.dir.write(kSegmentationCopyFile, f.dir.read(kSegmentationCopyFile).substr(0, 100));
    ASSERT_EQ(f.run(reuse).status, 0);
    EXPECT_FALSE(markShown());
    EXPECT_EQ(f.dir.read(kResultsFile), full.at(kResultsFile));

    // A copy whose header gives another size (30000 by 30000 here) is not decoded: GrabCut runs.
    plantMarkedCopy(scan);
    f.dir.write(kSegmentationCopyFile, corolane::drawn::png(30000, 30000));
    ASSERT_EQ(f.run(reuse).status, 0);
    EXPECT_FALSE(markShown());
    EXPECT_EQ(f.dir.read(kResultsFile), full.at(kResultsFile));
}

TEST(PetalesCorrection, ACopyThatCannotBeKeptIsSaidAndTheRunGoesOn) {
    ProgramFolder f;
    f.image("petal.png", petalScan(false));
    f.standardPrograms(clawImage(), kAnswer);
    fs::create_directory(f.dir / kSegmentationCopyFile);
    for (const std::string& arguments : {std::string("petal.png"), kGivenPoints + "--reuse-segmentation petal.png"}) {
        const RunResult r = f.run(arguments);
        EXPECT_EQ(r.status, 0) << arguments << r.err;
        EXPECT_EQ(r.err, std::string(kCopyNotKept) + kSegmentationCopyFile + "\n") << arguments;
        EXPECT_TRUE(f.dir.has(kResultsFile));
        EXPECT_FALSE(f.dir.has(kSegmentationFingerprintFile));
    }
}

struct CutCase {
    const char* name;
    bool upsideDown;  // the claw above the blade
};
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class PetalesClawCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(PetalesClawCut, ClawIsThePetalOnTheBasesSideOfTheLine) {
    const bool flip = GetParam().upsideDown;
    const auto row = [&](int y) { return flip ? 359 - y : y; };
    // The petal scan with a bright speck on the claw's side of the line, away from the petal:
    // it must not be taken for the claw.
    cv::Mat scan = petalScan(false);
    cv::rectangle(scan, cv::Rect(20, 300, 12, 12), cv::Scalar(200, 200, 200), cv::FILLED);
    if (flip) cv::flip(scan, scan, 0);

    ProgramFolder f;
    f.image("petal.png", scan);
    // A segmenter that finds no claw, as on a petal it gets wrong; it must not run.
    f.standardPrograms(cv::Mat::zeros(360, 300, CV_8UC1), kAnswer);
    f.script(kSegmenterProgram, "echo segmenter ran\n");
    // The drawn junction: the claw's first row (250 upright).
    const std::string arguments = "--apex 150," + std::to_string(row(40)) + " --base 150," + std::to_string(row(300)) +
                                  " --claw-cut 90," + std::to_string(row(250)) + ",210," + std::to_string(row(250)) +
                                  " petal.png";
    const RunResult r = f.run(arguments);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("segmenter ran"), std::string::npos);

    // Truth of the drawing: the 60 by 40 claw's outline spans the diagonal of 59 by 39 pixels.
    // Without the claw, the length runs from the apex (row 50) to the first row the claw,
    // widened by its 10-pixel margin, leaves: 250 - 10 - 1 = 239.
    const std::vector<double> values = resultValues(f.dir.read(kResultsFile));
    ASSERT_EQ(values.size(), 10u);
    EXPECT_NEAR(values[3], std::hypot(59.0, 39.0) * kMm, kMm) << "claw length";
    EXPECT_NEAR(values[2], 189 * kMm, kMm) << "length without claw";

    // The claw image as a segmenter leaves it: same size, claw white on black, speck black.
    const cv::Mat claw = cv::imread((f.dir / kClawImageFile).string(), cv::IMREAD_GRAYSCALE);
    ASSERT_EQ(claw.size(), scan.size());
    EXPECT_GT(claw.at<uchar>(row(270), 150), 200);
    EXPECT_LT(claw.at<uchar>(row(200), 150), 50);
    EXPECT_LT(claw.at<uchar>(row(305), 25), 50);
    // The picture: the claw tinted red, the blade as scanned.
    const cv::Mat overlay = cv::imread((f.dir / kClawOverlayFile).string());
    ASSERT_EQ(overlay.size(), scan.size());
    const cv::Vec3b tinted = overlay.at<cv::Vec3b>(row(270), 150), blade = overlay.at<cv::Vec3b>(row(200), 150);
    EXPECT_GT(tinted[2], tinted[1] + 60);
    EXPECT_NEAR(blade[2], 200, 8);
    EXPECT_NEAR(blade[1], 200, 8);
}

INSTANTIATE_TEST_SUITE_P(Cases, PetalesClawCut,
                         ::testing::Values(CutCase{"ClawBelow", false}, CutCase{"ClawAbove", true}),
                         [](const auto& i) { return std::string(i.param.name); });

struct OptionCase {
    const char* name;
    std::string arguments;
    std::string message;  // what standard error must say
};
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class PetalesBadOption : public ::testing::TestWithParam<OptionCase> {};

TEST_P(PetalesBadOption, IsNamedAndNothingIsWritten) {
    const OptionCase& c = GetParam();
    ProgramFolder f;
    f.image("petal.png", petalScan(false));
    f.standardPrograms(clawImage(), kAnswer);
    f.dir.write(kResultsFile, "earlier");
    const std::set<std::string> before = f.files();
    const RunResult r = f.run(c.arguments);
    EXPECT_EQ(r.status, kExitBadInput) << r.out << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.back(), '\n');
    EXPECT_EQ(f.files(), before);
    EXPECT_EQ(f.dir.read(kResultsFile), "earlier");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PetalesBadOption,
    ::testing::Values(
        OptionCase{"ApexAlone", "--apex 150,40 petal.png", "--base is missing"},
        OptionCase{"BaseAlone", "--base 150,300 petal.png", "--apex is missing"},
        OptionCase{"NotAnInteger", "--apex 150,4x --base 150,300 petal.png", "Option --apex: expected two integers"},
        OptionCase{"ThreeNumbers", "--apex 150,40 --base 1,2,3 petal.png", "Option --base: expected two integers"},
        OptionCase{"Blank", "--apex '150, 40' --base 150,300 petal.png", "Option --apex: expected two integers"},
        OptionCase{"EmptyLastNumber", "--apex 150, --base 150,300 petal.png", "Option --apex: expected two integers"},
        OptionCase{"NoValue", "petal.png --base 150,300 --apex", "Option --apex needs a value"},
        OptionCase{"GivenTwice", "--apex 150,40 --apex 150,41 --base 150,300 petal.png", "--apex is given twice"},
        OptionCase{"FlagGivenTwice", "--reuse-segmentation petal.png --reuse-segmentation",
                   "Option --reuse-segmentation is given twice"},
        OptionCase{"ColumnPastTheRight", "--apex 300,40 --base 150,300 petal.png",
                   "Option --apex: the point 300,40 lies outside the image of 300 by 360"},
        OptionCase{"NegativeRow", "--apex 150,40 --base 150,-1 petal.png", "Option --base: the point 150,-1"},
        OptionCase{"HugeNumber", "--apex 150,99999999999 --base 150,300 petal.png",
                   "Option --apex: expected two integers"},
        OptionCase{"CutWithoutBase", "--claw-cut 90,250,210,250 petal.png", "Option --claw-cut needs --base"},
        OptionCase{"CutOutside", kGivenPoints + "--claw-cut 90,250,210,360 petal.png",
                   "Option --claw-cut: the point 210,360 lies outside"},
        OptionCase{"CutOfOnePoint", kGivenPoints + "--claw-cut 90,250,90,250 petal.png",
                   "Option --claw-cut: the two points are the same"},
        OptionCase{"BaseOnTheCut", kGivenPoints + "--claw-cut 90,300,210,300 petal.png",
                   "Option --claw-cut: the base lies on the line"},
        OptionCase{"CutOfTwoNumbers", kGivenPoints + "--claw-cut 90,250 petal.png",
                   "Option --claw-cut: expected four integers"},
        OptionCase{"Unknown", "--frobnicate petal.png", "Unknown option \"--frobnicate\""},
        OptionCase{"ValueForAFlag", "--reuse-segmentation=yes petal.png",
                   "Option --reuse-segmentation takes no value"}),
    [](const auto& i) { return std::string(i.param.name); });

// Landmarks that cannot be measured are refused once the petal is segmented: status 2, the
// message, and every file of the earlier measurement as it was.
class PetalesRefusedLandmarks : public ::testing::TestWithParam<OptionCase> {};

TEST_P(PetalesRefusedLandmarks, LeaveTheEarlierResultsAsTheyWere) {
    const OptionCase& c = GetParam();
    ProgramFolder f;
    f.image("petal.png", petalScan(false));
    f.standardPrograms(clawImage(), kAnswer);
    // The earlier run takes its claw from where the refused one would: the segmenter's files are
    // its answer for this image, written before its claw can be judged.
    const bool cut = c.arguments.find("--claw-cut") != std::string::npos;
    const RunResult valid = f.run(kGivenPoints + (cut ? "--claw-cut 90,250,210,250 " : "") + "petal.png");
    ASSERT_EQ(valid.status, 0) << valid.err;
    const std::map<std::string, std::string> before = runFiles(f);

    const RunResult r = f.run(c.arguments + " petal.png");
    EXPECT_EQ(r.status, kExitBadInput) << r.out << r.err;
    EXPECT_EQ(r.err, c.message + "\n");
    expectSameFiles(before, runFiles(f));
}

// The drawn petal: blade rows 50..249, claw rows 250..289 below it, columns 100..199.
INSTANTIATE_TEST_SUITE_P(
    Cases, PetalesRefusedLandmarks,
    ::testing::Values(
        OptionCase{"CutAlongTheTopRow", kGivenPoints + "--claw-cut 0,0,1,0", kCutMissesOutline},
        OptionCase{"CutInTheCorner", kGivenPoints + "--claw-cut 280,0,299,19", kCutMissesOutline},
        OptionCase{"CutNextToTheApex", kGivenPoints + "--claw-cut 90,60,210,60", kClawSideLarger},
        // Swapped, the line left at the junction: the claw's side is now the blade.
        OptionCase{"SwappedAcrossTheCut", "--apex 150,300 --base 150,40 --claw-cut 90,250,210,250", kClawSideLarger},
        OptionCase{"ApexInTheClaw", "--apex 150,270 --base 150,300 --claw-cut 90,250,210,250", kApexOnClawSide},
        OptionCase{"SwappedOverTheSegmentersClaw", "--apex 150,300 --base 150,40", kClawAtApexEnd},
        OptionCase{"TooClose", "--apex 150,300 --base 152,302 --claw-cut 90,250,210,250", kApexBaseTooClose}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(PetalesCorrection, LandmarksNearTheLimitsStillMeasure) {
    ProgramFolder f;
    f.image("petal.png", petalScan(false));
    f.standardPrograms(clawImage(), kAnswer);
    // A cut from outside the petal to its middle crosses the outline once: enough. Apex and base
    // 5 pixels apart and the segmenter's claw at the base: far enough.
    for (const std::string& arguments :
         {kGivenPoints + "--claw-cut 90,250,150,250", std::string("--apex 153,299 --base 150,295")}) {
        const RunResult r = f.run(arguments + " petal.png");
        EXPECT_EQ(r.status, 0) << arguments << r.err << r.out;
        EXPECT_TRUE(f.dir.has(kResultsFile)) << arguments;
        fs::remove(f.dir / kResultsFile);
    }
}

TEST(PetalesCorrection, HelpPrintsTheUsageAndWritesNothing) {
    ProgramFolder f;
    const RunResult r = f.run("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Usage: petales [options] [image]", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("--claw-cut X1,Y1,X2,Y2"), std::string::npos);
    EXPECT_TRUE(f.files().empty());
}
