/*
 * Tests the keypoint detector at three levels: parsing the request text, finding apex and base in
 * an image, and running the whole program in a folder. Most images come from the petal generator,
 * which also supplies the true points, or are drawn here from shapes whose ends follow from their
 * geometry. They usually pass through JPEG before detection, so the detector meets compression
 * noise. Refusals are tested as closely as answers: a failed call has to return nothing and
 * explain itself in the error text.
 */
#include "keypoint_detector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <vector>

#include "helper_fixtures.h"
#include "helper_io.h"

using namespace petal_synth;
using helpers_test::throughJpeg;

namespace {

// Builds a COCO-style request for one image and one annotation, with the box written as x, y,
// width, height. The spacing around the colons is deliberately left uneven in the text, so a
// parser that expects one fixed layout fails on it.
std::string requestText(int w, int h, cv::Rect b) {
    std::ostringstream os;
    os << R"({"categories":[{"id":1,"name":"points","supercategory":"points","keypoints":["apex","base"],)"
       << R"("skeleton":[[0,1]]}],"images":[{"id":1,"file_name":"image.jpg","width":)" << w << R"(,"height":)" << h
       << R"(}],"annotations":[{"id":1, "image_id":1, "category_id" : 1, "bbox" : [)" << b.x << ',' << b.y << ','
       << b.width << ',' << b.height << R"(],"iscrowd":0}]})";
    return os.str();
}

// The box leaves 11 pixels free on each side: a 300 by 500 image gets a box of 278 by 478 at (11,
// 11). Image and request sizes agree by construction, which the detector requires.
helpers::KeypointRequest requestFor(const cv::Mat& image) {
    return {image.cols, image.rows, cv::Rect(11, 11, image.cols - 22, image.rows - 22)};
}

// One generated petal: the preset shape, the angle its crop is rendered at, and the depth of its
// notch, where 0 means none.
struct KeypointCase {
    const char* name;
    BladeShape shape;
    double angleDeg;
    double notchMm;
};

class KeypointsOnGeneratedPetals : public ::testing::TestWithParam<KeypointCase> {};

// The base is the free end of the claw and the apex the tip, or the bottom of the cleft.
TEST_P(KeypointsOnGeneratedPetals, LandOnTheTrueApexAndBase) {
    const KeypointCase& c = GetParam();
    PetalSpec design = presetSpec(c.shape);
    // Set for every case, also when it is 0, so the preset's own notch depth never takes part.
    design.notchDepthMm = c.notchMm;
    const PetalCrop crop = renderCrop(design, c.angleDeg, 25);
    const cv::Mat image = throughJpeg(crop.image);
    std::string error;
    const auto k = helpers::detectKeypoints(image, requestFor(image), cv::Mat(), error);
    ASSERT_TRUE(k) << error;
    // The detector answers in whole pixels while the truth is fractional, so the distance is taken
    // in doubles and part of the 2.5 pixels goes to rounding.
    EXPECT_LE(cv::norm(cv::Point2d(k->base) - crop.truth.basePx), 2.5);
    EXPECT_LE(cv::norm(cv::Point2d(k->apex) - crop.truth.apexPx), 2.5);
}

// The last argument turns each case's name into part of the test name, so the names must be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Petals, KeypointsOnGeneratedPetals,
                         ::testing::Values(KeypointCase{"upright", BladeShape::Elliptic, 0, 0},
                                           KeypointCase{"sideways", BladeShape::Ovate, 90, 0},
                                           KeypointCase{"upsideDown", BladeShape::Narrow, 180, 0},
                                           KeypointCase{"slanted", BladeShape::Obovate, 20, 0},
                                           KeypointCase{"notched", BladeShape::Obovate, 0, 1.0},
                                           KeypointCase{"notchedLyingLeft", BladeShape::Elliptic, 270, 0.6},
                                           KeypointCase{"round", BladeShape::Orbicular, 0, 0},
                                           KeypointCase{"strap", BladeShape::Strap, 0, 0}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(KeypointDetector, FollowsTheClawImageToTheBase) {
    // A petal with a stalk at both ends: the claw image decides which one is the base.
    PetalCrop crop = renderCrop(presetSpec(BladeShape::Elliptic), 0, 40);
    cv::Mat image = crop.image.clone();
    const cv::Point2d b = crop.truth.basePx, a = crop.truth.apexPx;
    // Draws a second stalk 31 pixels wide, from 30 pixels above the tip to 10 below it. The
    // overlap joins it to the blade, so both belong to one outline.
    cv::rectangle(image, cv::Point(int(a.x) - 15, int(a.y) - 30), cv::Point(int(a.x) + 15, int(a.y) + 10),
                  cv::Scalar(215, 205, 240), cv::FILLED);
    std::string error;
    cv::Mat claw = cv::Mat::zeros(image.size(), CV_8UC1);
    // The claw mask stays inside the drawn stalk, which is wider and longer on every side.
    cv::rectangle(claw, cv::Point(int(a.x) - 10, int(a.y) - 28), cv::Point(int(a.x) + 10, int(a.y) - 5),
                  cv::Scalar(255), cv::FILLED);
    auto k = helpers::detectKeypoints(image, requestFor(image), claw, error);
    ASSERT_TRUE(k) << error;
    // Image y grows downwards, so the base is now the upper end, where the mask lies.
    EXPECT_LT(k->base.y, k->apex.y);
    // Only the mask moves to the other end; the image stays the same, so a swapped answer can come
    // from nothing but the mask.
    claw.setTo(0);
    cv::rectangle(claw, cv::Point(int(b.x) - 8, int(b.y) - 30), cv::Point(int(b.x) + 8, int(b.y)), cv::Scalar(255),
                  cv::FILLED);
    k = helpers::detectKeypoints(image, requestFor(image), claw, error);
    ASSERT_TRUE(k) << error;
    EXPECT_GT(k->base.y, k->apex.y);
}

// A claw image from another segmenter is followed even where no stalk shows.
TEST(KeypointDetector, TakesTheBaseFromAClawImageOnAPetalWithoutStalk) {
    // The ellipse is centred at (150, 250) with half axes 90 and 200, so it runs from y 50 to y
    // 450. The mask covers its lowest 30 rows or so, which makes (150, 449) the base and (150, 50)
    // the apex.
    cv::Mat image(500, 300, CV_8UC3, cv::Scalar::all(12));
    cv::ellipse(image, {150, 250}, {90, 200}, 0, 0, 360, cv::Scalar(210, 200, 235), cv::FILLED, cv::LINE_AA);
    image = throughJpeg(image);
    std::string error;
    cv::Mat claw = cv::Mat::zeros(image.size(), CV_8UC1);
    cv::rectangle(claw, cv::Point(140, 420), cv::Point(160, 449), cv::Scalar(255), cv::FILLED);
    const auto k = helpers::detectKeypoints(image, requestFor(image), claw, error);
    ASSERT_TRUE(k) << error;
    EXPECT_LE(cv::norm(k->base - cv::Point(150, 449)), 2.5);
    EXPECT_LE(cv::norm(k->apex - cv::Point(150, 50)), 2.5);
}

// Width differs from height, and x from y, so values read in the wrong order would show.
TEST(KeypointRequest, ReadsTheMeasurementToolsRequest) {
    std::string error;
    const auto r = helpers::parseRequest(requestText(640, 480, {100, 50, 200, 100}), error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->width, 640);
    EXPECT_EQ(r->height, 480);
    EXPECT_EQ(r->box, cv::Rect(100, 50, 200, 100));
}

// Each text must give both no request and a message. They range from no JSON at all to well-formed
// JSON with a missing list, a number given as a string, a zero size or a box that is one number
// short.
TEST(KeypointRequest, RejectsMalformedRequests) {
    const std::string good = requestText(640, 480, {100, 50, 200, 100});
    struct Bad {
        const char* name;
        std::string text;
    };
    const Bad cases[] = {
        {"empty", ""},
        {"truncated", good.substr(0, good.size() / 2)},
        {"noImages", R"({"annotations":[{"bbox":[1,2,3,4]}]})"},
        {"stringWidth", R"({"images":[{"width":"640","height":480}],"annotations":[{"bbox":[1,2,3,4]}]})"},
        {"zeroHeight", R"({"images":[{"width":640,"height":0}],"annotations":[{"bbox":[1,2,3,4]}]})"},
        {"threeNumberBox", R"({"images":[{"width":640,"height":480}],"annotations":[{"bbox":[1,2,3]}]})"},
        {"noAnnotation", R"({"images":[{"width":640,"height":480}],"annotations":[]})"},
    };
    for (const Bad& c : cases) {
        // Declared inside the loop, so a message left by an earlier case cannot satisfy a later
        // one.
        std::string error;
        EXPECT_FALSE(helpers::parseRequest(c.text, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST(KeypointDetector, RefusesAnImageOfAnotherSize) {
    const PetalCrop crop = renderCrop(presetSpec(BladeShape::Narrow), 0, 25);
    helpers::KeypointRequest r = requestFor(crop.image);
    // One pixel too many is enough: the sizes must match exactly, because the points would
    // otherwise refer to another image.
    r.width += 1;
    std::string error;
    EXPECT_FALSE(helpers::detectKeypoints(crop.image, r, cv::Mat(), error));
    EXPECT_NE(error.find("image"), std::string::npos);
}

// Runs the program three times in the same folder: without a request, with a malformed one, and
// with a good one. The order matters, since the first run must remove the old answer and the
// second must not create one.
TEST(KeypointDetectorProgram, AnswersOrLeavesNoAnswer) {
    helpers_test::ScratchDir dir("keypoints");
    std::ostringstream err;
    // A complete, plausible answer from an earlier run, which a reader could not tell from a new
    // one.
    ASSERT_TRUE(helpers::writeTextAtomically(dir.file("result.txt"), "id,name,x,y\n1,apex,1,1\n1,base,2,2\n"));
    EXPECT_NE(helpers::runKeypointDetector(dir.path(), err), 0);
    EXPECT_NE(err.str().find("coco_demo.json"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.file("result.txt")));  // no stale answer to be read as new

    const PetalCrop crop = renderCrop(presetSpec(BladeShape::Elliptic), 0, 25);
    cv::imwrite(dir.file("IMAGE.jpg"), crop.image);
    // The trailing "x" follows a complete JSON object, so the parser has to check that nothing
    // comes after it.
    ASSERT_TRUE(helpers::writeTextAtomically(dir.file("coco_demo.json"),
                                             requestText(crop.image.cols, crop.image.rows, {11, 11, 50, 50}) + "x"));
    EXPECT_NE(helpers::runKeypointDetector(dir.path(), err), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("result.txt")));

    const cv::Rect box(11, 11, crop.image.cols - 22, crop.image.rows - 22);
    ASSERT_TRUE(
        helpers::writeTextAtomically(dir.file("coco_demo.json"), requestText(crop.image.cols, crop.image.rows, box)));
    ASSERT_EQ(helpers::runKeypointDetector(dir.path(), err), 0) << err.str();
    std::ifstream in(dir.file("result.txt"));
    std::string header, apex, base;
    std::getline(in, header);
    std::getline(in, apex);
    std::getline(in, base);
    EXPECT_EQ(header, "id,name,x,y");
    int ax = 0, ay = 0, bx = 0, by = 0;
    // A result of 2 needs the literal "1,apex," to match as well as both numbers, so this also
    // fixes the order of the rows.
    ASSERT_EQ(std::sscanf(apex.c_str(), "1,apex,%d,%d", &ax, &ay), 2) << apex;
    ASSERT_EQ(std::sscanf(base.c_str(), "1,base,%d,%d", &bx, &by), 2) << base;
    EXPECT_LE(cv::norm(cv::Point2d(ax, ay) - crop.truth.apexPx), 2.5);
    EXPECT_LE(cv::norm(cv::Point2d(bx, by) - crop.truth.basePx), 2.5);
}

}  // namespace

// Without a stalk or a claw image, an egg's outline does not tell its base: widest near the base
// it is ovate, near the apex obovate. The detector says so rather than guess.
TEST(KeypointDetector, SaysSoWhenTheOutlineCannotTellApexFromBase) {
    // Traces one side of the egg from the narrow end to the broad one. At i = 90, s is -0.5 and
    // the point is (150, 216); at i = 270, s is 0.5 and it is (350, 240). At both ends the half
    // width is 0, which puts them on the axis y = 150.
    std::vector<cv::Point> egg;
    for (int i = 0; i <= 360; ++i) {
        const double s = -1 + i / 180.0;                                 // -1 at the narrow end, +1 at the broad one
        const double half = 90 * std::sqrt(1 - s * s) * (1 + 0.3 * s);  // the broad half is wider
        egg.emplace_back(int(std::lround(250 + 200 * s)), int(std::lround(150 + half)));
    }
    // Returns along the other side by mirroring in y = 150, so 216 becomes 84. Indices 360 and 0
    // are left out because those points lie on the axis and are already in the outline.
    for (int i = 359; i > 0; --i) egg.emplace_back(egg[i].x, 300 - egg[i].y);
    cv::Mat image(300, 500, CV_8UC3, cv::Scalar::all(12));
    cv::fillPoly(image, std::vector<std::vector<cv::Point>>{egg}, cv::Scalar(210, 200, 235), cv::LINE_AA);
    image = throughJpeg(image);
    std::string error;
    EXPECT_FALSE(helpers::detectKeypoints(image, requestFor(image), cv::Mat(), error));
    // The wording is checked so that a refusal for some other reason does not pass.
    EXPECT_NE(error.find("cannot be told apart"), std::string::npos) << error;
}

// A notched petal wider than long, without claw: its axis is its line of symmetry, across its
// length, and the notched end is the apex, however the crop is turned.
TEST(KeypointDetector, ANotchedPetalWiderThanLongKeepsItsAxisAcross) {
    // The blade is 320 pixels across but only 220 from top to bottom, from y 60 to y 280, so its
    // longest direction is not its axis.
    cv::Mat image(320, 420, CV_8UC3, cv::Scalar::all(12));
    cv::ellipse(image, {210, 170}, {160, 110}, 0, 0, 360, cv::Scalar(210, 200, 235), cv::FILLED, cv::LINE_AA);
    // The cleft starts at y 40, above the blade's edge at y 60, so it opens the outline instead of
    // making a hole. Its bottom at y 100 lies 40 pixels inside.
    const std::vector<cv::Point> cleft = {{180, 40}, {240, 40}, {210, 100}};
    cv::fillPoly(image, std::vector<std::vector<cv::Point>>{cleft}, cv::Scalar::all(12), cv::LINE_AA);
    const cv::Point apex(210, 100), base(210, 279);  // the cleft's bottom and the blade's far edge
    const cv::Size size = image.size();
    // Sizes are those of the unturned image, 420 by 320. Turned clockwise, the apex (210, 100)
    // goes to (320 - 1 - 100, 210) = (219, 210); the -1 is there because pixel indices start at 0.
    auto turned = [&](cv::Point p, int turn) {  // a point of `image` in its turned copy
        if (turn == cv::ROTATE_90_CLOCKWISE) return cv::Point(size.height - 1 - p.y, p.x);
        if (turn == cv::ROTATE_180) return cv::Point(size.width - 1 - p.x, size.height - 1 - p.y);
        if (turn == cv::ROTATE_90_COUNTERCLOCKWISE) return cv::Point(p.y, size.width - 1 - p.x);
        return p;
    };
    // OpenCV's code for the clockwise quarter turn is 0, so -1 marks the unturned copy and the
    // test below is `turn >= 0`.
    for (int turn : {-1, int(cv::ROTATE_90_CLOCKWISE), int(cv::ROTATE_180), int(cv::ROTATE_90_COUNTERCLOCKWISE)}) {
        cv::Mat crop = image.clone();
        if (turn >= 0) cv::rotate(image, crop, turn);
        crop = throughJpeg(crop);
        std::string error;
        const auto k = helpers::detectKeypoints(crop, requestFor(crop), cv::Mat(), error);
        ASSERT_TRUE(k) << error << " turn " << turn;
        // Swapped ends or an axis along the length would miss by a hundred pixels or more.
        EXPECT_LE(cv::norm(k->apex - turned(apex, turn)), 12.0) << k->apex << " turn " << turn;
        EXPECT_LE(cv::norm(k->base - turned(base, turn)), 12.0) << k->base << " turn " << turn;
    }
}

// A petal cut on a slant by the crop's border: the ends read there can lie a pixel beyond the image, and
// the answer must still name pixels of the image.
TEST(KeypointDetector, PointsStayInsideTheImageForAPetalCutOnASlant) {
    for (double angle : {240.0, 285.0, 300.0}) {
        const PetalCrop crop = renderCrop(presetSpec(BladeShape::Narrow), angle, 15);
        for (int cut : {10, 30, 50}) {
            // The cut starts 0, 20 or 40 pixels to the right of the leftmost true point, so the
            // larger cuts take that end of the petal away. The clamp to 0 keeps the column range
            // valid.
            const int left = std::max(0, int(std::min(crop.truth.basePx.x, crop.truth.apexPx.x)) + cut - 10);
            const cv::Mat image = throughJpeg(crop.image.colRange(left, crop.image.cols).clone());
            const helpers::KeypointRequest request{image.cols, image.rows, {}};
            std::string error;
            const auto k = helpers::detectKeypoints(image, request, cv::Mat(), error);
            // Refusing a cut petal is allowed here; only an answer that is given has to lie
            // inside.
            if (!k) continue;
            // Rect::contains leaves out the right and bottom edges, so x = cols already counts as
            // outside, just as it does for pixel access.
            for (const cv::Point p : {k->apex, k->base})
                EXPECT_TRUE(cv::Rect(0, 0, image.cols, image.rows).contains(p)) << angle << " " << cut << " " << p;
        }
    }
}
