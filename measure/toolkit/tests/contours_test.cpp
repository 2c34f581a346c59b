#include "contours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <opencv2/imgproc.hpp>
#include <random>
#include <sstream>

namespace {

using Points = std::vector<cv::Point>;

cv::Mat canvas(int cols, int rows) { return cv::Mat::zeros(rows, cols, CV_8UC1); }

void fill(cv::Mat& m, const cv::Rect& r, int value = 255) { cv::rectangle(m, r, cv::Scalar(value), cv::FILLED); }

// The pixels of the 8-connected cv::line drawn on a blank image, visited column by column
// from A toward B, rows from A.y toward B.y: the definition the fast rasteriser must match.
// Pixels beyond the image are never drawn, so they are skipped rather than read.
Points drawnLinePoints(const Segment& s, cv::Size size) {
    Points points;
    if (s.A.x == s.B.x) {
        for (int y = s.A.y;; y += s.A.y <= s.B.y ? 1 : -1) {
            points.emplace_back(s.A.x, y);
            if (y == s.B.y) break;
        }
        return points;
    }
    cv::Mat blank = canvas(size.width, size.height);
    cv::line(blank, s.A, s.B, cv::Scalar(255), 1, cv::LINE_8);
    const int dx = s.A.x < s.B.x ? 1 : -1;
    const int dy = s.A.y <= s.B.y ? 1 : -1;
    for (int x = s.A.x;; x += dx) {
        for (int y = s.A.y;; y += dy) {
            if (cv::Rect(cv::Point(), size).contains({x, y}) && blank.at<uchar>(y, x) == 255) points.emplace_back(x, y);
            if (y == s.B.y) break;
        }
        if (x == s.B.x) break;
    }
    return points;
}

TEST(Contours, BigContourOfOneRectanglePrintsItsLines) {
    cv::Mat m = canvas(100, 80);
    fill(m, {20, 20, 30, 20});  // boundary 2*29 + 2*19 = 96 pixels, area 29 * 19
    std::ostringstream out;
    const Points outline = getBigContour(m, 100, out);
    EXPECT_EQ(out.str(), "contours[i].size()96\ncontourArea551\ncontour2.size()=96\ncontour.size()=96\n");
    ASSERT_EQ(outline.size(), 95u);  // the first point (top-left corner, found first) is dropped
    EXPECT_EQ(std::count(outline.begin(), outline.end(), cv::Point(20, 20)), 0);
    EXPECT_EQ(cv::boundingRect(outline), cv::Rect(20, 20, 30, 20));
}

TEST(Contours, BigContourNothingAboveMinimum) {
    cv::Mat m = canvas(100, 80);
    fill(m, {20, 20, 30, 20});
    std::ostringstream out;
    EXPECT_TRUE(getBigContour(m, 551, out).empty());  // strictly greater is required
    EXPECT_NE(out.str().find("contour2.size()=0\ncontour.size()=0\n"), std::string::npos);

    std::ostringstream none;
    EXPECT_TRUE(getBigContour(canvas(50, 50), 0, none).empty());
    EXPECT_EQ(none.str(), "contour2.size()=0\ncontour.size()=0\n");
    std::ostringstream empty;
    EXPECT_TRUE(getBigContour(cv::Mat(), 0, empty).empty());
    EXPECT_EQ(empty.str(), "contour2.size()=0\ncontour.size()=0\n");
}

TEST(Contours, BigContourTakesTheLastListedNotTheLargest) {
    // Two layouts with the big and the small shape swapped: the one listed last wins each time,
    // so in one of them the smaller shape is chosen.
    const cv::Rect big(20, 20, 250, 200), small(20, 260, 200, 100);  // areas about 50000 and 20000
    std::vector<int> chosenWidths;
    for (bool swapped : {false, true}) {
        cv::Mat m = canvas(320, 400);
        fill(m, swapped ? cv::Rect(small.x, big.y, small.width, small.height) : big);
        fill(m, swapped ? cv::Rect(big.x, 160, big.width, big.height) : small);
        std::vector<Points> contours;
        cv::findContours(m.clone(), contours, cv::RETR_TREE, cv::CHAIN_APPROX_NONE);
        ASSERT_EQ(contours.size(), 2u);
        std::ostringstream out;
        const Points outline = getBigContour(m, 10000, out);
        EXPECT_EQ(cv::boundingRect(outline), cv::boundingRect(contours.back()));
        chosenWidths.push_back(cv::boundingRect(outline).width);
    }
    EXPECT_NE(chosenWidths[0], chosenWidths[1]);
}

TEST(Contours, BigContourIgnoresHoles) {
    cv::Mat m = canvas(200, 200);
    fill(m, {30, 30, 140, 140});
    fill(m, {60, 60, 80, 80}, 0);  // a hole far above the minimum area, listed after its shape
    std::ostringstream out;
    const Points outline = getBigContour(m, 1000, out);
    EXPECT_EQ(cv::boundingRect(outline), cv::Rect(30, 30, 140, 140));
    // The console lines still show both contours, the hole included.
    std::istringstream lines(out.str());
    std::string line;
    int sizeLines = 0;
    while (std::getline(lines, line)) sizeLines += line.rfind("contours[i].size()", 0) == 0;
    EXPECT_EQ(sizeLines, 2);
}

TEST(Contours, BigContourDropsBorderPoints) {
    cv::Mat m = canvas(100, 100);
    fill(m, {0, 30, 60, 40});  // touches the left border
    std::ostringstream out;
    const Points outline = getBigContour(m, 100, out);
    ASSERT_FALSE(outline.empty());
    for (const cv::Point& p : outline) {
        EXPECT_TRUE(p.x > 10 && p.x < 90 && p.y > 10 && p.y < 90) << p;
    }
    // Top and bottom edges from x = 11 to 59, and the right edge from y = 30 to 69.
    EXPECT_EQ(outline.size(), 49u + 49u + 38u);
}

TEST(Contours, BigContourBorderMarginOnEverySide) {
    // A 40 x 40 square on a 100 x 100 mask with one side on the margin line (10 or 90, dropped)
    // or one pixel inside it (11 or 89, kept). Its contour has 156 points; the first one, the
    // square's top-left corner, is always left out, so a kept left or top side shows 39 of its
    // 40 points, and dropping a side loses 39 points (left, top) or 40 (right, bottom).
    struct Case {
        const char* name;
        cv::Rect square;
        bool vertical;  // the side is a column (x == at) rather than a row (y == at)
        int at;
        std::size_t onSide, total;
    };
    const Case cases[] = {
        {"leftOnMargin", {10, 30, 40, 40}, true, 10, 0, 116},    {"leftInside", {11, 30, 40, 40}, true, 11, 39, 155},
        {"rightOnMargin", {51, 30, 40, 40}, true, 90, 0, 115},   {"rightInside", {50, 30, 40, 40}, true, 89, 40, 155},
        {"topOnMargin", {30, 10, 40, 40}, false, 10, 0, 116},    {"topInside", {30, 11, 40, 40}, false, 11, 39, 155},
        {"bottomOnMargin", {30, 51, 40, 40}, false, 90, 0, 115}, {"bottomInside", {30, 50, 40, 40}, false, 89, 40, 155},
    };
    for (const Case& c : cases) {
        cv::Mat m = canvas(100, 100);
        fill(m, c.square);
        std::ostringstream out;
        const Points outline = getBigContour(m, 100, out);
        const auto onSide = std::count_if(outline.begin(), outline.end(),
                                          [&c](cv::Point p) { return (c.vertical ? p.x : p.y) == c.at; });
        EXPECT_EQ(static_cast<std::size_t>(onSide), c.onSide) << c.name;
        EXPECT_EQ(outline.size(), c.total) << c.name;
    }
}

TEST(Contours, AllPointsOfContour) {
    std::ostringstream out;
    const auto points = getAllPointsOfContour({{0, 0}, {3, 0}, {3, 2}}, {10, 10}, out);
    ASSERT_TRUE(points.has_value());
    EXPECT_EQ(*points, (Points{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 0}, {3, 1}, {3, 2}}));
    EXPECT_EQ(removeConsecutiveDuplicates(*points), (Points{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}}));

    const auto single = getAllPointsOfContour({{4, 4}}, {10, 10}, out);
    ASSERT_TRUE(single.has_value());
    EXPECT_TRUE(single->empty());
    EXPECT_TRUE(out.str().empty());

    const auto none = getAllPointsOfContour({}, {10, 10}, out);
    EXPECT_FALSE(none.has_value());
    EXPECT_EQ(out.str(), "Erreur \xC3\xA0 getAllPointsOfContour : contour.size()=0\n");
}

TEST(ContoursDeathTest, EmptyContourEndsTheProcessWithStatusOne) {
    EXPECT_EXIT(
        {
            if (!getAllPointsOfContour({}, {10, 10})) exitOnEmptyContour();
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "");
}

TEST(Contours, SegmentPointsVisitOrder) {
    // Columns 5, 4, 3, 2; rows 5, 4, 3 within each column.
    const Points points = Segment({5, 5}, {2, 3}).getAllPoints({10, 10});
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(points.front(), cv::Point(5, 5));
    EXPECT_EQ(points.back(), cv::Point(2, 3));
    EXPECT_EQ(points, drawnLinePoints(Segment({5, 5}, {2, 3}), {10, 10}));
    EXPECT_EQ(Segment({4, 7}, {4, 4}).getAllPoints({10, 10}), (Points{{4, 7}, {4, 6}, {4, 5}, {4, 4}}));
    EXPECT_EQ(Segment({4, 4}, {4, 4}).getAllPoints({10, 10}), (Points{{4, 4}}));
}

TEST(Contours, SegmentPointsMatchTheDrawnLine) {
    std::mt19937 rng(1234);
    for (const cv::Size size : {cv::Size(17, 11), cv::Size(64, 48), cv::Size(400, 300)}) {
        std::uniform_int_distribution<int> x(0, size.width - 1), y(0, size.height - 1);
        for (int i = 0; i < 1500; ++i) {
            cv::Point a(x(rng), y(rng)), b(x(rng), y(rng));
            if (i % 5 == 0) b.y = a.y;                        // horizontal
            if (i % 7 == 0) b = a + cv::Point(i % 3, i % 2);  // tiny
            b.x = std::min(b.x, size.width - 1);
            b.y = std::min(b.y, size.height - 1);
            if (i % 11 == 0) b = cv::Point(b.x * 3 - size.width, b.y * 2 - size.height / 2);  // leaves the image
            const Segment s(a, b);
            ASSERT_EQ(s.getAllPoints(size), drawnLinePoints(s, size)) << a << " " << b << " in " << size;
        }
    }
}

TEST(Contours, DrawOnBlankIsTheLineOnly) {
    const cv::Mat drawn = Segment({1, 1}, {8, 4}).drawOnBlank({10, 6});
    EXPECT_EQ(drawn.type(), CV_8UC1);
    EXPECT_EQ(drawn.size(), cv::Size(10, 6));
    EXPECT_EQ(cv::countNonZero(drawn), 8);  // one pixel per column of an x-major line
    EXPECT_EQ(drawn.at<uchar>(1, 1), 255);
    EXPECT_EQ(drawn.at<uchar>(4, 8), 255);
}

TEST(Contours, RemoveConsecutiveDuplicatesAndBoundingBox) {
    EXPECT_TRUE(removeConsecutiveDuplicates({}).empty());
    EXPECT_EQ(removeConsecutiveDuplicates({{1, 1}, {1, 1}, {2, 1}, {1, 1}, {1, 1}}), (Points{{1, 1}, {2, 1}, {1, 1}}));
    EXPECT_EQ(removeConsecutiveDuplicates({{1, 1}, {1, 2}, {2, 2}}), (Points{{1, 1}, {1, 2}, {2, 2}}));

    EXPECT_EQ(getBoundingBox({{4, 7}}), cv::Rect(4, 7, 1, 1));
    EXPECT_EQ(getBoundingBox({}), cv::Rect(1000000, 1000000, -999999, -999999));
    EXPECT_EQ(getBoundingBox({{4, 7}, {10, 2}, {6, 9}}), cv::Rect(4, 2, 7, 8));
}

TEST(Contours, DilateMaskWithAnEllipse) {
    cv::Mat m = canvas(41, 41);
    m.at<uchar>(20, 20) = 255;
    const cv::Mat before = m.clone();
    const cv::Mat dilated = dilateMask(m, 10);
    EXPECT_EQ(cv::countNonZero(m != before), 0);  // the argument is left alone
    cv::Mat points;
    cv::findNonZero(dilated, points);
    EXPECT_EQ(cv::boundingRect(points), cv::Rect(10, 10, 21, 21));
    // An ellipse, not a square: the corners stay empty, the axis ends are reached.
    EXPECT_EQ(dilated.at<uchar>(10, 10), 0);
    EXPECT_EQ(dilated.at<uchar>(10, 20), 255);
    EXPECT_EQ(dilated.at<uchar>(20, 30), 255);
    EXPECT_EQ(dilated.at<uchar>(20, 20), 255);
    EXPECT_EQ(dilateMask(canvas(5, 5), 0).size(), cv::Size(5, 5));
}

TEST(Contours, Drawings) {
    cv::Mat image = cv::Mat::zeros(100, 100, CV_8UC3);
    std::ostringstream out;
    drawVectorPoints(image, {{10, 10}}, cv::Scalar(0, 0, 255), out);
    EXPECT_EQ(out.str(), "WARNING : drawVectorPoints, contour.size()<2\n");
    EXPECT_EQ(cv::countNonZero(image.reshape(1)), 0);

    drawVectorPoints(image, {{10, 10}, {50, 10}, {50, 50}}, cv::Scalar(0, 0, 255), out);
    EXPECT_EQ(image.at<cv::Vec3b>(30, 30), cv::Vec3b(0, 0, 255));  // the closing edge back to the first point
    EXPECT_EQ(image.at<cv::Vec3b>(10, 30), cv::Vec3b(0, 0, 255));

    drawSegment(Segment({0, 90}, {99, 90}), image, 1);
    EXPECT_EQ(image.at<cv::Vec3b>(90, 42), cv::Vec3b(255, 255, 255));
    drawSegment(Segment({0, 80}, {99, 80}), image, 3, cv::Scalar(255, 0, 0));
    EXPECT_EQ(image.at<cv::Vec3b>(81, 42), cv::Vec3b(255, 0, 0));

    cv::Mat grey = canvas(100, 100);
    drawCross(grey, {5, 5}, cv::Scalar(200));  // arms reach (-5, -5): clipped, not refused
    EXPECT_EQ(grey.at<uchar>(0, 0), 200);
    EXPECT_EQ(grey.at<uchar>(15, 15), 200);
    EXPECT_EQ(grey.at<uchar>(15, 0), 0);
    EXPECT_EQ(grey.at<uchar>(0, 10), 200);
}

}  // namespace
