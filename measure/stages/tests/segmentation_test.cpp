/*
 * Checks the petal segmentation on small drawn images whose right answer is known to the pixel.
 * The threshold and the two input checks are called directly; the whole segmentation runs in a
 * scratch folder with string streams in its workspace, so masks, progress lines, messages and
 * files can all be compared.
 */
#include "segmentation.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>

#include "petales_constants.h"
#include "scratch_dir.h"

using namespace petales;

namespace {

// 120 by 140 scan: a bright petal at columns 30..89, rows 20..119, on a dark surround.
const cv::Rect kPetal(30, 20, 60, 100);

cv::Mat scan() {
    // Mat takes rows first, Rect takes x first. Any grey mixed from 20, 25 and 30 stays below the
    // limit of 50, and the petal's, from 190 to 210, lies well above it.
    cv::Mat image(140, 120, CV_8UC3, cv::Scalar(20, 25, 30));
    cv::rectangle(image, kPetal, cv::Scalar(190, 200, 210), cv::FILLED);
    return image;
}

}  // namespace

TEST(DarkPixels, FiftyIsDarkFiftyOneIsNot) {
    cv::Mat grey(1, 4, CV_8UC1);
    grey.at<uchar>(0, 0) = 0;
    grey.at<uchar>(0, 1) = 50;
    grey.at<uchar>(0, 2) = 51;
    grey.at<uchar>(0, 3) = 255;
    // The mask is inverted against brightness: dark pixels become 255, the others 0.
    const cv::Mat dark = darkPixels(grey);
    EXPECT_EQ(dark.at<uchar>(0, 0), 255);
    EXPECT_EQ(dark.at<uchar>(0, 1), 255);
    EXPECT_EQ(dark.at<uchar>(0, 2), 0);
    EXPECT_EQ(dark.at<uchar>(0, 3), 0);
}

TEST(ClawImageCheck, MissingOrOtherSize) {
    EXPECT_EQ(checkClawImage(cv::Mat(), {10, 10}), std::string(kClawImageMissing) + kClawImageFile);
    EXPECT_NE(checkClawImage(cv::Mat::zeros(10, 11, CV_8UC1), {10, 10}).find(kClawImageSize), std::string::npos);
    EXPECT_EQ(checkClawImage(cv::Mat::zeros(10, 10, CV_8UC1), {10, 10}), "");
}

TEST(SegmentPetal, MasksAndFilesOfADrawnPetal) {
    ScratchDir dir;
    std::ostringstream out, err;
    // The workspace keeps references to both streams, so they must be declared before it.
    const Workspace ws{dir.path(), out, err};
    cv::Mat claw = cv::Mat::zeros(140, 120, CV_8UC1);
    claw.at<uchar>(100, 60) = 255;  // a one-pixel claw

    const Outcome<PetalMasks> result = segmentPetal(ws, scan(), claw);
    // Stops the test here on failure, before the value is dereferenced.
    ASSERT_TRUE(result) << result.error;
    const PetalMasks& m = *result.value;
    EXPECT_EQ(out.str(), "aa\nbb\ncc\n");

    cv::Mat drawn = cv::Mat::zeros(140, 120, CV_8UC1);
    cv::rectangle(drawn, kPetal, cv::Scalar(255), cv::FILLED);
    // The comparison gives 255 where the two masks differ, so a count of zero means they agree
    // everywhere.
    EXPECT_EQ(cv::countNonZero(m.petalMask != drawn), 0);
    EXPECT_EQ(cv::countNonZero(m.darkMask == drawn), 0);  // the dark mask is the petal's complement

    // The claw pixel removes the 21 by 21 ellipse around it: 10 pixels each way in its row
    // and column are gone, 11 away they stay.
    const cv::Mat& w = m.petalWithoutClawMask;
    for (int d : {-10, 0, 10}) {
        EXPECT_EQ(w.at<uchar>(100, 60 + d), 0) << d;
        EXPECT_EQ(w.at<uchar>(100 + d, 60), 0) << d;
    }
    for (int d : {-11, 11}) {
        EXPECT_EQ(w.at<uchar>(100, 60 + d), 255) << d;
        EXPECT_EQ(w.at<uchar>(100 + d, 60), 255) << d;
    }
    // The plain subtraction holds because the widened claw, within rows 90 to 110 and columns 50
    // to 70, lies wholly inside the petal.
    EXPECT_EQ(cv::countNonZero(w), cv::countNonZero(drawn) - cv::countNonZero(m.dilatedClawMask));

    for (const char* name : {kGreyFile, kBwFile, kBw2File, kGrabCutFile, kWithoutClawFile})
        EXPECT_TRUE(dir.has(name)) << name;
    // "bw.jpg" was written twice: the petal mask is left; "bw2.jpg" keeps the dark pixels.
    const cv::Mat bw = cv::imread((dir / kBwFile).string(), cv::IMREAD_GRAYSCALE);
    const cv::Mat bw2 = cv::imread((dir / kBw2File).string(), cv::IMREAD_GRAYSCALE);
    // JPEG is lossy, so levels are compared with a margin instead of exactly 0 and 255; (70, 60)
    // is in the petal, (5, 5) in the surround.
    EXPECT_GT(bw.at<uchar>(70, 60), 200);
    EXPECT_LT(bw.at<uchar>(5, 5), 50);
    EXPECT_LT(bw2.at<uchar>(70, 60), 50);
    EXPECT_GT(bw2.at<uchar>(5, 5), 200);
    EXPECT_EQ(err.str(), "");
}

TEST(SegmentPetal, OneLabelKindStopsBeforeGrabCut) {
    // Either side of the threshold: at 50 every pixel is dark, at 51 none is. GrabCut needs
    // samples of both background and foreground.
    for (const cv::Scalar& grey : {cv::Scalar::all(50), cv::Scalar::all(51)}) {
        ScratchDir dir;
        std::ostringstream out, err;
        const Workspace ws{dir.path(), out, err};
        const Outcome<PetalMasks> result =
            segmentPetal(ws, cv::Mat(60, 60, CV_8UC3, grey), cv::Mat::zeros(60, 60, CV_8UC1));
        EXPECT_FALSE(result);
        EXPECT_EQ(result.error, kOneLabelKind);
        EXPECT_EQ(out.str(), "aa\n");
        EXPECT_FALSE(dir.has(kGrabCutFile));
    }
}

TEST(LabelKinds, OnePixelOfAKindIsEnough) {
    // Goes through no dark pixel, one, all, and all but one; only the two uniform masks are
    // refused.
    cv::Mat dark = cv::Mat::zeros(20, 20, CV_8UC1);
    EXPECT_EQ(checkLabelKinds(dark), kOneLabelKind);
    dark.at<uchar>(3, 4) = 255;
    EXPECT_EQ(checkLabelKinds(dark), "");
    dark.setTo(255);
    EXPECT_EQ(checkLabelKinds(dark), kOneLabelKind);
    dark.at<uchar>(3, 4) = 0;
    EXPECT_EQ(checkLabelKinds(dark), "");
}
