// The same petal, the same values, whichever way it lies: every accuracy case measured by the whole
// chain in the eight orientations of its crop (four turns, each also mirrored).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <opencv2/core.hpp>
#include <vector>

#include "accuracy_chain.h"

namespace {

const accuracy::Programs kPrograms{PETALES_PROGRAM, SEGMENTER_PROGRAM, KEYPOINT_PROGRAM, "", ""};

// Orientation k: k % 4 quarter turns clockwise, then mirrored left to right when k >= 4.
cv::Mat oriented(const cv::Mat& image, int k) {
    cv::Mat out = image.clone();
    const cv::RotateFlags turns[] = {cv::ROTATE_90_CLOCKWISE, cv::ROTATE_180, cv::ROTATE_90_COUNTERCLOCKWISE};
    if (k % 4) cv::rotate(image, out, turns[k % 4 - 1]);
    if (k >= 4) cv::flip(out, out, 1);
    return out;
}

class EightOrientations : public ::testing::TestWithParam<accuracy::Case> {};

TEST_P(EightOrientations, GiveTheSameValues) {
    const accuracy::Case& c = GetParam();
    const petal_synth::PetalCrop crop = petal_synth::renderCrop(c.design, c.angleDeg, 30);
    std::string folder = "orientation_" + c.name;
    for (char& ch : folder)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    const std::filesystem::path base = std::filesystem::current_path() / folder;
    // One chain after the other: a program copied into one folder while another thread starts a
    // child would leave the copy busy for that child.
    std::vector<accuracy::Measured> m;
    for (int k = 0; k < 8; ++k)
        m.push_back(accuracy::runChain(kPrograms, (base / std::to_string(k)).string(), oriented(crop.image, k)));
    const petal_synth::PetalTruth& t = crop.truth;
    struct Measure {
        const char* name;
        double accuracy::Measured::*value;
        double truth, ceiling;  // relative, as the accuracy test allows against the truth
    };
    const Measure measures[] = {
        {"width", &accuracy::Measured::widthMm, t.widthChordMm, 0.01},
        {"length", &accuracy::Measured::lengthMm, t.lengthWithClawMm, 0.01},
        {"length without claw", &accuracy::Measured::lengthWithoutClawMm, t.lengthWithoutClawMm, 0.01},
        {"claw", &accuracy::Measured::clawMm, t.clawLengthMm, 0.03}};
    for (int k = 1; k < 8; ++k) {
        SCOPED_TRACE("orientation " + std::to_string(k));
        EXPECT_EQ(m[k].ok, m[0].ok) << m[0].error << " / " << m[k].error;
    }
    if (!m[0].ok) return;
    // Each value within the ceiling of the middle of the eight.
    for (const Measure& me : measures) {
        std::vector<double> values;
        for (const accuracy::Measured& mk : m)
            if (mk.ok) values.push_back(mk.*me.value);
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        const double middle = values[values.size() / 2];
        for (int k = 0; k < 8; ++k) {
            if (!m[k].ok) continue;
            EXPECT_LE(std::abs(m[k].*me.value - middle), me.ceiling * me.truth + 0.005)
                << me.name << " in orientation " << k << ": " << m[k].*me.value << ", the middle " << middle;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Petals, EightOrientations, ::testing::ValuesIn(accuracy::accuracyCases()), [](const auto& i) {
    std::string n = i.param.name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

}  // namespace
