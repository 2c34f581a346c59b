// The default claw finder and keypoint detector on crops of the real sample scans, when they are present:
// the crops as the cutting tool makes them, and as it used to make them with the scan's edge pixels
// repeated where a crop reached beyond the scan.
#include <gtest/gtest.h>

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "claw_segmenter.h"
#include "cut.h"
#include "helper_fixtures.h"
#include "keypoint_detector.h"

namespace {

namespace fs = std::filesystem;

struct RealCrop {
    std::string name;
    cv::Mat image;
    cv::Mat repeated;  // 255 where the pixel repeats the turned frame's edge
};

// The cutting tool's rectangles: outer outlines of the grey > 50 mask longer than 450 pixels, their
// minimum-area rectangles widened by 30 pixels, steep angles folded.
std::vector<RealCrop> cropsOf(const fs::path& scanPath, bool repeatEdges) {
    const cv::Mat scan = cv::imread(scanPath.string(), cv::IMREAD_COLOR);
    cv::Mat grey, mask;
    cv::cvtColor(scan, grey, cv::COLOR_BGR2GRAY);
    cv::threshold(grey, mask, 50, 255, cv::THRESH_BINARY);
    std::vector<std::vector<cv::Point>> outlines;
    cv::findContours(mask, outlines, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    std::vector<RealCrop> crops;
    for (const auto& o : outlines) {
        if (cv::arcLength(o, true) <= 450) continue;
        cv::RotatedRect r = cv::minAreaRect(o);
        cv::Size size(cvRound(r.size.width + 30), cvRound(r.size.height + 30));
        float angle = r.angle;
        if (angle < -45) angle += 90, std::swap(size.width, size.height);
        // Whole: a frame with room all round; repeated: the scan-sized frame, whose edge the cut repeats.
        const int pad = repeatEdges ? 0 : size.width + size.height;
        cv::Mat turn = cv::getRotationMatrix2D(r.center, angle, 1.0);
        turn.at<double>(0, 2) += pad;
        turn.at<double>(1, 2) += pad;
        cv::Mat turned, crop;
        const cv::Size frame(scan.cols + 2 * pad, scan.rows + 2 * pad);
        cv::warpAffine(scan, turned, turn, frame, cv::INTER_CUBIC, cv::BORDER_CONSTANT, cv::Scalar(0));
        const cv::Point2f centre = r.center + cv::Point2f(float(pad), float(pad));
        cv::getRectSubPix(turned, size, centre, crop);
        cv::Mat inside(frame, CV_8UC1, cv::Scalar(255)), insideCrop;
        cv::getRectSubPix(inside, size, centre, insideCrop);
        cv::Mat beyond = cv::Mat::zeros(size, CV_8UC1);
        const cv::Point2f origin = centre - cv::Point2f((size.width - 1) * 0.5f, (size.height - 1) * 0.5f);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                if (origin.x + x < 0 || origin.y + y < 0 || origin.x + x > frame.width - 1 ||
                    origin.y + y > frame.height - 1)
                    beyond.at<uchar>(y, x) = 255;
        crops.push_back({scanPath.filename().string() + "_" + std::to_string(crops.size()),
                         helpers_test::throughJpeg(crop), beyond});
    }
    return crops;
}

std::vector<fs::path> derivedScans() {
    std::vector<fs::path> scans;
    const fs::path dir = fs::path(SHARED_SAMPLES_DIR) / "derived";
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == ".jpg") scans.push_back(e.path());
    std::sort(scans.begin(), scans.end());
    return scans;
}

// No claw on the repeated band, and keypoints inside the image, on every crop of every sample scan.
TEST(RealCrops, NoClawOnARepeatedBandAndKeypointsInsideTheImage) {
    const auto scans = derivedScans();
    if (scans.empty()) GTEST_SKIP() << "no sample scans on this machine";
    int repeatedCrops = 0;
    for (const fs::path& scan : scans) {
        for (bool repeatEdges : {true, false}) {
            for (const RealCrop& c : cropsOf(scan, repeatEdges)) {
                SCOPED_TRACE(c.name + (repeatEdges ? " with repeated edges" : " whole"));
                repeatedCrops += cv::countNonZero(c.repeated) > 0;
                const helpers::ClawSegmentation s = helpers::segmentClaw(c.image);
                if (!s.clawMask.empty()) {
                    EXPECT_LT(cv::countNonZero(s.clawMask & c.repeated), 0.05 * cv::countNonZero(s.clawMask));
                }
                std::string error;
                const helpers::KeypointRequest request{c.image.cols, c.image.rows, {}};
                const auto k = helpers::detectKeypoints(c.image, request, s.clawMask, error);
                if (k) {
                    for (const cv::Point p : {k->apex, k->base})
                        EXPECT_TRUE(cv::Rect(0, 0, c.image.cols, c.image.rows).contains(p)) << p;
                }
            }
        }
    }
    EXPECT_GT(repeatedCrops, 0);  // the fixture holds the fault it guards against
}

// The leaves of the samples without petioles, the scanner strips and the lobed potato leaves, have no claw;
// the leaf whose petiole stub lies inside the scan keeps it.
TEST(RealCrops, NoClawOnScannerStripsOrLobes) {
    const fs::path dir = fs::path(SHARED_SAMPLES_DIR) / "derived";
    if (!fs::exists(dir / "pliman_potato_leaves_inv.jpg")) GTEST_SKIP() << "no sample scans on this machine";
    for (const char* scan : {"pliman_potato_leaves_inv.jpg", "leafarea_A1-01_inv.jpg", "pliman_mult_leaves_inv.jpg"})
        for (bool repeatEdges : {true, false})
            for (const RealCrop& c : cropsOf(dir / scan, repeatEdges)) {
                EXPECT_TRUE(helpers::segmentClaw(c.image).clawMask.empty())
                    << c.name << (repeatEdges ? " with repeated edges" : " whole");
            }
}

}  // namespace

namespace {

// The crops exactly as the cutting tool writes them, read back from their JPEG files; empty when the
// scan is not on this machine.
std::vector<cv::Mat> cutterCrops(const fs::path& scanPath) {
    const cv::Mat scan = cv::imread(scanPath.string(), cv::IMREAD_COLOR);
    if (scan.empty()) return {};
    cv::Mat grey;
    cv::cvtColor(scan, grey, cv::COLOR_BGR2GRAY);
    std::vector<cv::Mat> crops;
    for (const cv::Mat& crop : sectorin::cutCrops(scan, sectorin::planPetals(sectorin::petalMask(grey)).rects))
        crops.push_back(helpers_test::throughJpeg(crop));
    return crops;
}

struct PlainPetiole {
    const char* scan;
    int crop;
    cv::Rect petiole;  // drawn by hand on the crop, from the petiole's free end to where the blade begins
};

// The single leaves whose petiole is plain to see.
const PlainPetiole kPlainPetioles[] = {
    {"leafarea_A2_inv.jpg", 0, {36, 8, 32, 56}},          // upright, petiole at the top with a knob
    {"leafarea_A2_inv.jpg", 1, {10, 70, 68, 26}},         // lying, petiole at the left, a thin tail beyond its knob
    {"leafarea_A123-01_inv.jpg", 0, {980, 625, 90, 90}},  // slanted, petiole at the lower right
};

}  // namespace

// Orientation k of a crop: k % 4 quarter turns clockwise, then mirrored left to right when k >= 4;
// `back` undoes it.
cv::Mat oriented(const cv::Mat& image, int k, bool back = false) {
    const cv::RotateFlags turns[] = {cv::ROTATE_90_CLOCKWISE, cv::ROTATE_180, cv::ROTATE_90_COUNTERCLOCKWISE};
    cv::Mat out = image.clone();
    if (back) {
        if (k >= 4) cv::flip(out, out, 1);
        if (k % 4) cv::rotate(out.clone(), out, turns[3 - k % 4]);
    } else {
        if (k % 4) cv::rotate(image, out, turns[k % 4 - 1]);
        if (k >= 4) cv::flip(out, out, 1);
    }
    return out;
}

// The claw lies on the petiole and the base at its free end, whichever way the crop lies; the drip tip
// at the other end is no claw.
TEST(DerivedScans, TheClawLiesOnAPlainPetiole) {
    const fs::path dir = fs::path(SHARED_SAMPLES_DIR) / "derived";
    if (!fs::exists(dir / "leafarea_A2_inv.jpg")) GTEST_SKIP() << "no sample scans on this machine";
    for (const PlainPetiole& p : kPlainPetioles) {
        const std::vector<cv::Mat> crops = cutterCrops(dir / p.scan);
        ASSERT_GT(int(crops.size()), p.crop) << p.scan;
        for (int k = 0; k < 8; ++k) {
            SCOPED_TRACE(std::string(p.scan) + " crop " + std::to_string(p.crop) + " orientation " + std::to_string(k));
            const cv::Mat image = helpers_test::throughJpeg(oriented(crops[p.crop], k));
            const helpers::ClawSegmentation s = helpers::segmentClaw(image);
            ASSERT_FALSE(s.clawMask.empty()) << s.error;
            const cv::Mat claw = oriented(s.clawMask, k, true);
            cv::Mat inBox = cv::Mat::zeros(claw.size(), CV_8UC1);
            inBox(p.petiole & cv::Rect(0, 0, claw.cols, claw.rows)).setTo(255);
            // The claw ends on a line across the axis; across a bent petiole that line takes a sliver
            // of the blade's base as well.
            EXPECT_GE(cv::countNonZero(claw & inBox), 0.85 * cv::countNonZero(claw)) << cv::boundingRect(claw);
            std::string error;
            const auto kp = helpers::detectKeypoints(image, {image.cols, image.rows, {}}, s.clawMask, error);
            ASSERT_TRUE(kp) << error;
            cv::Mat points = cv::Mat::zeros(image.size(), CV_8UC1);
            points.at<uchar>(kp->base) = 255;
            EXPECT_TRUE(p.petiole.contains(cv::boundingRect(oriented(points, k, true)).tl())) << kp->base;
            points.setTo(0);
            points.at<uchar>(kp->apex) = 255;
            EXPECT_FALSE(p.petiole.contains(cv::boundingRect(oriented(points, k, true)).tl())) << kp->apex;
        }
    }
}

// Whatever a crop holds, its claw never lies along the crop's border, where the scanner's bright
// edge strips run.
TEST(DerivedScans, NoClawOnABorderStrip) {
    const auto scans = derivedScans();
    if (scans.empty()) GTEST_SKIP() << "no sample scans on this machine";
    for (const fs::path& scan : scans) {
        const std::vector<cv::Mat> crops = cutterCrops(scan);
        for (size_t i = 0; i < crops.size(); ++i) {
            const cv::Mat& image = crops[i];
            const helpers::ClawSegmentation s = helpers::segmentClaw(image);
            if (s.clawMask.empty()) continue;
            constexpr int kStripPx = 15;
            cv::Mat band(image.size(), CV_8UC1, cv::Scalar(255));
            if (image.cols > 2 * kStripPx && image.rows > 2 * kStripPx)
                band(cv::Rect(kStripPx, kStripPx, image.cols - 2 * kStripPx, image.rows - 2 * kStripPx)).setTo(0);
            EXPECT_LE(cv::countNonZero(s.clawMask & band), 0.02 * cv::countNonZero(s.clawMask))
                << scan.filename().string() << " crop " << i << " " << cv::boundingRect(s.clawMask);
        }
    }
}
