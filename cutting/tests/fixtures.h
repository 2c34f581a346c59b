#pragma once

#include <filesystem>
#include <opencv2/core.hpp>
#include <vector>

// Scans drawn in code and scratch folders for the cutting tool's tests.

namespace sectorin::test {

/// A petal drawn as a filled ellipse: centre, full axes (width along the ellipse's own x) and angle.
struct Petal {
    cv::Point2f centre;
    cv::Size2f axes;
    float angleDeg;
};

/// A dark scan (grey 20) with bright petals (grey around 200); `textured` adds a fixed noise pattern to
/// every pixel so that interpolation faults show.
cv::Mat drawScan(cv::Size size, const std::vector<Petal>& petals, bool textured = false);

/// An empty folder of its own under the build tree, removed again at the end.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

/// Largest absolute difference over all channels; -1 when sizes or types differ.
double maxDifference(const cv::Mat& a, const cv::Mat& b);

}  // namespace sectorin::test
