/*
 * Holds ChordWalker to getChordThroughPoint: both ends of a chord must be the same pixels, with no
 * tolerance. Chosen angles and seeded random ones are compared on one irregular mask, and a last
 * test fixes the end points by hand.
 */
#include "chord_walker.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <string>

using petales::ChordWalker;

namespace {

// A blob with curved and slanted edges, so walks cross pixel corners at every angle.
cv::Mat blobMask() {
    cv::Mat m = cv::Mat::zeros(90, 120, CV_8UC1);
    cv::ellipse(m, cv::Point(60, 45), cv::Size(40, 25), 30, 0, 360, cv::Scalar(255), cv::FILLED);
    cv::rectangle(m, cv::Rect(0, 40, 30, 10), cv::Scalar(255), cv::FILLED);  // touches the left border
    cv::circle(m, cv::Point(60, 45), 6, cv::Scalar(0), cv::FILLED);          // a hole
    return m;
}

// Makes a new walker for each chord, whereas the random test keeps one for all its chords, so a
// result that depended on earlier calls would show there.
void expectSameAsLiteralWalk(const cv::Mat& mask, cv::Point p, double angle) {
    const Segment want = getChordThroughPoint(mask, p, angle);
    const Segment got = ChordWalker(mask).chord(p, angle);
    EXPECT_EQ(got.A, want.A) << "p " << p << " angle " << angle;
    EXPECT_EQ(got.B, want.B) << "p " << p << " angle " << angle;
}

}  // namespace

TEST(ChordWalker, MatchesTheLiteralWalkAtSpecialAngles) {
    const cv::Mat mask = blobMask();
    // The angles the stages produce for vertical and horizontal axes, and exact axis angles.
    const double angles[] = {
        radiansToDegrees(kHalfPi + kHalfPi), radiansToDegrees(0 + kHalfPi), 0, 90, 180, 270, 45, 135, -45};
    // The points lie in the ellipse, in the bar at the left border, in the hole, outside the 120
    // columns and on the background.
    for (double a : angles)
        for (cv::Point p : {cv::Point(60, 30), cv::Point(5, 45), cv::Point(60, 45), cv::Point(200, 5), cv::Point(0, 0)})
            expectSameAsLiteralWalk(mask, p, a);
}

TEST(ChordWalker, MatchesTheLiteralWalkAtRandomPointsAndAngles) {
    const cv::Mat mask = blobMask();
    const ChordWalker walker(mask);
    // The fixed seed repeats the same 300 cases on each run.
    cv::RNG rng(7);
    for (int i = 0; i < 300; ++i) {
        const cv::Point p(rng.uniform(0, mask.cols), rng.uniform(0, mask.rows));
        const double angle = rng.uniform(-360.0, 360.0);
        const Segment want = getChordThroughPoint(mask, p, angle);
        const Segment got = walker.chord(p, angle);
        ASSERT_EQ(got.A, want.A) << "p " << p << " angle " << angle;
        ASSERT_EQ(got.B, want.B) << "p " << p << " angle " << angle;
    }
}

TEST(ChordWalker, FullMaskEndsOnePixelOutsideTheImage) {
    const cv::Mat full(20, 30, CV_8UC1, cv::Scalar(1));  // any non-zero value is inside
    // The columns are 0 to 29, so the walk stops at 30 forward and at -1 backward, while the row
    // stays 10.
    const Segment s = ChordWalker(full).chord(cv::Point(10, 10), 0);
    EXPECT_EQ(s.A, cv::Point(30, 10));
    EXPECT_EQ(s.B, cv::Point(-1, 10));
}
