/*
 * Draws repeatable synthetic scans, gives the running test its own scratch folder and measures how
 * far two images differ.
 */
#include "fixtures.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <opencv2/imgproc.hpp>
#include <string>

namespace sectorin::test {

cv::Mat drawScan(cv::Size size, const std::vector<Petal>& petals, bool textured) {
    cv::Mat scan(size, CV_8UC3, cv::Scalar(20, 20, 20));
    for (const Petal& p : petals) {
        cv::ellipse(scan, cv::RotatedRect(p.centre, p.axes, p.angleDeg), cv::Scalar(190, 210, 200), cv::FILLED,
                    cv::LINE_8);
    }
    if (textured) {
        cv::Mat noise(size, CV_8UC3);
        cv::RNG rng(7);
        // The upper bound is exclusive, so background reaches at most 20 + 29 = 49, still below
        // petalMask's cut above 50.
        rng.fill(noise, cv::RNG::UNIFORM, 0, 30);
        scan += noise;
    }
    return scan;
}

ScratchDir::ScratchDir() {
    // Null outside a running test, so construct this only inside one.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterised test names contain slashes, which would otherwise nest folders.
    for (char& c : name)
        if (c == '/') c = '_';
    m_path = std::filesystem::path(SCRATCH_ROOT) / (name + "." + std::to_string(::getpid()));
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);  // a leftover folder only wastes space
}

double maxDifference(const cv::Mat& a, const cv::Mat& b) {
    // Negative, so a mismatch in size or type can't pass as equal.
    if (a.size() != b.size() || a.type() != b.type()) return -1;
    if (a.empty()) return 0;
    return cv::norm(a, b, cv::NORM_INF);
}

}  // namespace sectorin::test
