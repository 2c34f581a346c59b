#include "crop_boxes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>

#include "cut_run.h"
#include "fixtures.h"

namespace sectorin {
namespace {

namespace fs = std::filesystem;

// Bright where the picture is brighter than the cut's threshold, read at a point with its
// whole 5 x 5 neighbourhood on one side of it; -1 on an edge.
int side(const cv::Mat& grey, cv::Point2d p) {
    const cv::Point q(cvRound(p.x), cvRound(p.y));
    if (q.x < 2 || q.y < 2 || q.x + 2 >= grey.cols || q.y + 2 >= grey.rows) return -1;
    double lo = 255, hi = 0;
    cv::minMaxLoc(grey(cv::Rect(q.x - 2, q.y - 2, 5, 5)), &lo, &hi);
    if (lo > 50) return 1;
    if (hi <= 50) return 0;
    return -1;
}

}  // namespace

TEST(CropBoxes, EachBoxLiesWhereItsCropWasCutWithTheCropsTopAlongItsFirstSide) {
    // Long thin petals at angles of both signs and past 45 degrees: a turn the wrong way round
    // puts petal and background in different places.
    const std::vector<test::Petal> petals = {
        {{200, 160}, {300, 60}, 20}, {{560, 220}, {320, 70}, -35}, {{260, 520}, {280, 80}, 70}, {{600, 560}, {260, 90}, 130}};
    test::ScratchDir dir;
    cv::imwrite((dir.path() / "leaflet.jpg").string(), test::drawScan({820, 740}, petals));
    std::ostringstream out, err;
    ASSERT_EQ(cutScan("leaflet.jpg", dir.path(), out, err), 0) << err.str();

    std::ifstream record(dir.path() / cropBoxesName("leaflet.jpg"));
    ASSERT_TRUE(record) << cropBoxesName("leaflet.jpg");
    std::string line;
    std::getline(record, line);
    EXPECT_EQ(line, "fichier;x0;y0;x1;y1;x2;y2;x3;y3");
    cv::Mat scanGrey = cv::imread((dir.path() / "leaflet.jpg").string(), cv::IMREAD_GRAYSCALE);
    int boxes = 0;
    while (std::getline(record, line)) {
        std::replace(line.begin(), line.end(), ';', ' ');
        std::istringstream fields(line);
        std::string file;
        cv::Point2d c[4];
        fields >> file;
        for (cv::Point2d& p : c) fields >> p.x >> p.y;
        ASSERT_TRUE(fields) << line;
        SCOPED_TRACE(file);
        const cv::Mat crop = cv::imread((dir.path() / "PETALES" / file).string(), cv::IMREAD_GRAYSCALE);
        ASSERT_FALSE(crop.empty());
        ++boxes;
        int compared = 0, agreed = 0;
        for (int v = 0; v < crop.rows; v += 4)
            for (int u = 0; u < crop.cols; u += 4) {
                // Crop pixel (u, v) lies at this fraction of the box's first and last sides.
                const double fu = (u + 0.5) / crop.cols, fv = (v + 0.5) / crop.rows;
                const cv::Point2d onScan = c[0] + fu * (c[1] - c[0]) + fv * (c[3] - c[0]);
                const int a = side(crop, {double(u), double(v)}), b = side(scanGrey, onScan);
                if (a < 0 || b < 0) continue;
                ++compared;
                agreed += a == b;
            }
        EXPECT_GT(compared, 200);
        EXPECT_GE(agreed, compared * 99 / 100);
    }
    EXPECT_EQ(boxes, 4);
    // The record is no crop: the only JPEG files in PETALES are the four crops.
    int jpegs = 0;
    for (const auto& e : fs::directory_iterator(dir.path() / "PETALES")) jpegs += e.path().extension() == ".jpg";
    EXPECT_EQ(jpegs, 4);
}

}  // namespace sectorin
