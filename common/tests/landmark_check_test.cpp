// The checks of given landmarks on a petal drawn in code: a blade of columns 100..199, rows
// 50..249, and a claw of columns 120..179, rows 250..289, in a 300 by 360 mask.

#include "landmark_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace corolane;

namespace {

struct Mask {
    int width, height;
    std::vector<unsigned char> pixels;
    Mask(int w, int h) : width(w), height(h), pixels(std::size_t(w) * h, 0) {}
    void fill(int x0, int y0, int w, int h) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) pixels[std::size_t(y) * width + x] = 255;
    }
    MaskView view() const { return {width, height, pixels.data(), width}; }
};

Mask petal() {
    Mask m(300, 360);
    m.fill(100, 50, 100, 200);
    m.fill(120, 250, 60, 40);
    return m;
}

Mask claw() {
    Mask m(300, 360);
    m.fill(120, 250, 60, 40);
    return m;
}

const PixelPoint kApex{150, 40}, kBase{150, 300};
const CutLine kJunction{{90, 250}, {210, 250}};

struct CheckCase {
    const char* name;
    PixelPoint apex, base;
    std::optional<CutLine> cut;
    LandmarkProblem expected;
};

class LandmarkChecks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(LandmarkChecks, FindTheFirstProblem) {
    const CheckCase& c = GetParam();
    const Mask p = petal(), k = claw();
    EXPECT_EQ(checkLandmarks(p.view(), c.apex, c.base, c.cut, k.view()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LandmarkChecks,
    ::testing::Values(
        CheckCase{"JunctionIsFine", kApex, kBase, kJunction, LandmarkProblem::None},
        // The line need not reach both edges: one crossing of the outline is enough.
        CheckCase{"HalfWayAcrossIsFine", kApex, kBase, CutLine{{90, 250}, {150, 250}}, LandmarkProblem::None},
        CheckCase{"SegmenterClawAtTheBaseIsFine", kApex, kBase, std::nullopt, LandmarkProblem::None},
        // 4 pixels apart (3, 4 would be 5: far enough).
        CheckCase{"TooClose", {150, 300}, {150, 296}, kJunction, LandmarkProblem::ApexBaseTooClose},
        CheckCase{"FiveApartIsNotTooClose", {153, 304}, {150, 300}, std::nullopt, LandmarkProblem::None},
        CheckCase{"TopRow", kApex, kBase, CutLine{{0, 0}, {1, 0}}, LandmarkProblem::CutMissesOutline},
        CheckCase{"Corner", kApex, kBase, CutLine{{280, 0}, {299, 19}}, LandmarkProblem::CutMissesOutline},
        CheckCase{"WhollyInside", kApex, kBase, CutLine{{130, 250}, {170, 250}}, LandmarkProblem::CutMissesOutline},
        CheckCase{"NextToTheApex", kApex, kBase, CutLine{{90, 60}, {210, 60}}, LandmarkProblem::ClawSideLarger},
        // Swapped with the line left at the junction: the claw's side is the blade's.
        CheckCase{"SwappedAcrossTheCut", kBase, kApex, kJunction, LandmarkProblem::ClawSideLarger},
        CheckCase{"ApexInTheClaw", {150, 270}, kBase, kJunction, LandmarkProblem::ApexOnClawSide},
        CheckCase{"ApexOnTheLine", {150, 250}, kBase, kJunction, LandmarkProblem::ApexOnClawSide},
        CheckCase{"SwappedOverTheSegmentersClaw", kBase, kApex, std::nullopt, LandmarkProblem::ClawAtApexEnd}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(LandmarkCheck, WithoutMasksOnlyTheDistanceIsJudged) {
    const MaskView none;
    EXPECT_EQ(checkLandmarks(none, kBase, kApex, CutLine{{0, 0}, {1, 0}}, none), LandmarkProblem::None);
    EXPECT_EQ(checkLandmarks(none, kBase, {151, 301}, std::nullopt, none), LandmarkProblem::ApexBaseTooClose);
    // An empty claw mask says nothing of the apex's end.
    const Mask p = petal();
    EXPECT_EQ(checkLandmarks(p.view(), kBase, kApex, std::nullopt, none), LandmarkProblem::None);
}

TEST(LandmarkCheck, TheLinesOwnPixelsCountForTheClaw) {
    // Rows 20..80 cut at row 50: the claw's side holds rows 50..80 (31 rows), the blade's 30:
    // refused. At row 51 the sides hold 30 and 31 rows.
    Mask m(100, 100);
    m.fill(20, 20, 60, 61);
    const MaskView none;
    EXPECT_EQ(checkLandmarks(m.view(), {50, 22}, {50, 78}, CutLine{{0, 50}, {99, 50}}, none),
              LandmarkProblem::ClawSideLarger);
    EXPECT_EQ(checkLandmarks(m.view(), {50, 22}, {50, 78}, CutLine{{0, 51}, {99, 51}}, none), LandmarkProblem::None);
}

}  // namespace
