#include "notch_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>
#include <sstream>

#include "axis_width.h"
#include "contours.h"

using namespace petales;

namespace {

// A sparse outline: left lobe tip, apex `depth` rows below the lobe line, right lobe tip,
// then down to the base and back. Apex index 1, base index 4.
std::vector<cv::Point> lobedOutline(int depth) {
    return {{100, 50}, {150, 50 + depth}, {200, 50}, {200, 300}, {150, 300}, {100, 300}};
}

}  // namespace

TEST(Notch, FivePixelThreshold) {
    // A horizontal lobe line: the perpendicular through the apex comes out one column to the
    // left (its ends are truncated on their own), so the foot is (149, 50) and the notch
    // segment from the foot to the apex is hypot(1, depth) long.
    struct Case {
        int depth;
        bool found;
    };
    for (const Case& c : {Case{4, false}, Case{5, true}, Case{30, true}}) {
        const Notch n = findNotch(lobedOutline(c.depth), 1, 4);
        EXPECT_EQ(n.found, c.found) << c.depth;
        EXPECT_EQ(n.firstLobeTip, cv::Point(200, 50));
        EXPECT_EQ(n.secondLobeTip, cv::Point(100, 50));
        EXPECT_EQ(n.notchFoot, cv::Point(149, 50));
        EXPECT_EQ(n.apexBaseSegment.A, cv::Point(150, 50 + c.depth));
        EXPECT_EQ(n.apexBaseSegment.B, cv::Point(150, 300));
        if (c.found) {
            EXPECT_DOUBLE_EQ(n.notchDepth, std::hypot(1.0, c.depth));
            EXPECT_EQ(n.lengthSegment.A, cv::Point(150, 300));
            EXPECT_EQ(n.lengthSegment.B, cv::Point(149, 50));
        } else {
            EXPECT_EQ(n.notchDepth, 0);
            EXPECT_DOUBLE_EQ(n.lengthSegment.getLength(), 250.0 - c.depth);
        }
    }
}

TEST(Notch, DepthOfExactlyFiveIsANotch) {
    // Lobe tips (214, 11) and (111, 83) are the farthest points from the base (150, 400) on
    // each side. The foot of the perpendicular from the apex (162, 53) onto their line lies
    // at t = 8380 / 15793 from (214, 11) toward (111, 83), that is (159.35, 49.20), which
    // truncates to (159, 49): a notch segment of hypot(3, 4) = 5 exactly, the threshold. The
    // perpendicular's truncated ends, (448, 462) and (-124, -356), give the same foot.
    const std::vector<cv::Point> outline = {{111, 83}, {162, 53}, {214, 11}, {200, 400}, {150, 400}, {100, 400}};
    const Notch n = findNotch(outline, 1, 4);
    EXPECT_EQ(n.firstLobeTip, cv::Point(214, 11));
    EXPECT_EQ(n.secondLobeTip, cv::Point(111, 83));
    EXPECT_EQ(n.notchFoot, cv::Point(159, 49));
    EXPECT_EQ(n.notchSegment.getLength(), 5.0);
    EXPECT_TRUE(n.found);
    EXPECT_EQ(n.notchDepth, 5.0);
    EXPECT_EQ(n.lengthSegment.A, cv::Point(150, 400));
    EXPECT_EQ(n.lengthSegment.B, cv::Point(159, 49));
}

TEST(Notch, DrawnNotchedBladeHasItsDepth) {
    // Blade columns 100..199, rows 50..249, with a V cut from (130, 50), (170, 50) down to
    // (150, 80): the apex is the outline point just below the cut's tip.
    cv::Mat mask = cv::Mat::zeros(300, 300, CV_8UC1);
    cv::rectangle(mask, cv::Rect(100, 50, 100, 200), cv::Scalar(255), cv::FILLED);
    const std::vector<cv::Point> cut = {{130, 50}, {170, 50}, {150, 80}};
    cv::fillConvexPoly(mask, cut, cv::Scalar(0));
    std::ostringstream out;
    const std::vector<cv::Point> outline = getBigContour(mask, 10000, out);
    const OutlinePoint apex = nearestOutlinePoint(outline, {150, 85}, 2000000.0);
    const OutlinePoint base = nearestOutlinePoint(outline, {150, 260}, 2000000.0);
    ASSERT_EQ(apex.point, cv::Point(150, 81));
    const Notch n = findNotch(outline, apex.index, base.index);
    ASSERT_TRUE(n.found);
    // The lobe tips are the blade's top corners; the top-left one is the contour's first
    // point, which the outline leaves out, so its neighbour (101, 50) stands in for it.
    const cv::Point tips[] = {n.firstLobeTip, n.secondLobeTip};
    EXPECT_EQ(std::min(tips[0].x, tips[1].x), 101);
    EXPECT_EQ(std::max(tips[0].x, tips[1].x), 199);
    EXPECT_EQ(tips[0].y, 50);
    EXPECT_EQ(tips[1].y, 50);
    EXPECT_DOUBLE_EQ(n.notchDepth, std::hypot(1.0, 31.0));                  // 31 rows from the lobe line to the apex
    EXPECT_DOUBLE_EQ(n.lengthSegment.getLength(), std::hypot(1.0, 199.0));  // base (150, 249) to foot (149, 50)

    cv::Mat drawing(300, 300, CV_8UC3, cv::Scalar(0, 0, 0));
    drawNotch(n, drawing);
    EXPECT_EQ(drawing.at<cv::Vec3b>(50, 120), cv::Vec3b(255, 255, 0));  // lobe line, cyan
    EXPECT_EQ(drawing.at<cv::Vec3b>(65, 150), cv::Vec3b(0, 255, 0));    // notch, green
}

TEST(Notch, ApexOnTheBaseOrNoOutlineIsNoNotch) {
    const std::vector<cv::Point> outline = lobedOutline(20);
    struct Case {
        std::vector<cv::Point> outline;
        int apex, base;
    };
    for (const Case& c :
         {Case{outline, 4, 4}, Case{outline, 0, 0}, Case{{}, 0, 0}, Case{outline, -1, 2}, Case{outline, 1, 6}}) {
        const Notch n = findNotch(c.outline, c.apex, c.base);
        EXPECT_FALSE(n.found);
        EXPECT_EQ(n.notchDepth, 0);
        EXPECT_EQ(n.lengthSegment.getLength(), 0);
    }
    cv::Mat drawing(10, 10, CV_8UC3, cv::Scalar(0, 0, 0));
    drawNotch(findNotch(outline, 4, 4), drawing);
    EXPECT_EQ(cv::countNonZero(drawing.reshape(1)), 0);
}

TEST(IntersectionPercent, BaseEndAndMiddle) {
    const Segment length({50, 10}, {50, 110});  // apex to base without claw, 100 pixels
    EXPECT_EQ(intersectionPercent(length, Segment({0, 110}, {99, 110}), {50, 110}, 100), 0);
    EXPECT_EQ(intersectionPercent(length, Segment({0, 60}, {99, 60}), {50, 110}, 100), 50);
    // Two vertical lines do not meet, and a length of 0 divides by zero.
    EXPECT_FALSE(std::isfinite(intersectionPercent(Segment({5, 5}, {5, 5}), Segment(), {5, 5}, 0)));
}

TEST(WidthProfile, OneEntryPerWholePixelBelowTheLength) {
    const cv::Mat mask(100, 100, CV_8UC1, cv::Scalar(255));
    EXPECT_EQ(widthProfile(mask, {20, 30}, {30, 33}, std::hypot(10.0, 3.0)).size(), 11u);
    EXPECT_EQ(widthProfile(mask, {20, 30}, {30, 30}, 10).size(), 10u);
    EXPECT_TRUE(widthProfile(mask, {20, 30}, {20, 30}, 0).empty());
}

TEST(WidthProfile, VerticalLengthSamplesTheColumnToTheLeft) {
    // From the second sample on, the column comes from a value just below 50 and truncates
    // to 49; a zero column 49 makes every such chord 0.
    cv::Mat mask(100, 100, CV_8UC1, cv::Scalar(255));
    mask.col(49).setTo(0);
    const std::vector<double> profile = widthProfile(mask, {50, 90}, {50, 10}, 80);
    ASSERT_EQ(profile.size(), 80u);
    EXPECT_GT(profile[0], 0);
    for (std::size_t i = 1; i < profile.size(); ++i) EXPECT_EQ(profile[i], 0) << i;
}

TEST(SlidingWindow, ConstantWidthFirstWindowWins) {
    const WindowCriterion w = slidingWindow(std::vector<double>(100, 42.0), 100);
    EXPECT_EQ(w.criterion, 0);
    EXPECT_EQ(w.level, 30);  // centre 30 of centres 30..69
}

TEST(SlidingWindow, LastWindowCoversEntries39To99) {
    // Only the entries 39..99 are equal, so only the last window (centre 69) has no spread.
    std::vector<double> profile(100, 10.0);
    for (int i = 0; i < 39; ++i) profile[i] = 1.0 + i;
    const WindowCriterion w = slidingWindow(profile, 100);
    EXPECT_EQ(w.criterion, 0);
    EXPECT_EQ(w.level, 69);
    // The window from centre 30 covers 0..60: spread (39 - 1) / 39 is larger, and never beats 0.
    profile[39] = 9.0;  // now no window is flat; the last one has spread (10 - 9) / 10
    EXPECT_DOUBLE_EQ(slidingWindow(profile, 100).criterion, 10.0);
    EXPECT_EQ(slidingWindow(profile, 100).level, 69);
}

TEST(SlidingWindow, LastEntryIsInsideTheLastWindow) {
    // Entries 39..99 flat except the last one: only the last window (centre 69, entries
    // 39..99) can have the smallest spread, and only through entry 99, so changing that
    // entry alone changes the criterion.
    std::vector<double> profile(100, 10.0);
    for (int i = 0; i < 39; ++i) profile[i] = 40.0 + i;  // every earlier window holds 78 and 10: spread 68 / 78 or more
    profile[99] = 9.5;
    const WindowCriterion w = slidingWindow(profile, 100);
    EXPECT_DOUBLE_EQ(w.criterion, 5.0);  // (10 - 9.5) / 10
    EXPECT_EQ(w.level, 69);
    profile[99] = 8.0;
    EXPECT_DOUBLE_EQ(slidingWindow(profile, 100).criterion, 20.0);  // (10 - 8) / 10
}

TEST(SlidingWindow, NoWindowOrOnlyZeroWidths) {
    const WindowCriterion none = slidingWindow({}, 0);
    EXPECT_EQ(none.criterion, 1e13);
    EXPECT_EQ(none.level, -1);
    const WindowCriterion zeros = slidingWindow(std::vector<double>(100, 0.0), 100);  // 0 / 0 everywhere
    EXPECT_EQ(zeros.criterion, 1e13);
    EXPECT_EQ(zeros.level, -1);
}
