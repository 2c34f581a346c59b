#pragma once
// Crops drawn by the petal generator, passed through JPEG like the real working files.

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "petal_synth.h"

namespace helpers_test {

inline cv::Mat throughJpeg(const cv::Mat& image) {
    std::vector<uchar> bytes;
    cv::imencode(".jpg", image, bytes);
    return cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
}

// A scratch folder under the build tree, removed afterwards.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& name) : m_path(std::filesystem::current_path() / ("scratch_" + name)) {
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    std::string file(const std::string& name) const { return (m_path / name).string(); }
    std::string path() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

}  // namespace helpers_test
