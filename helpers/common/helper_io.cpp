#include "helper_io.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <sstream>
#include <system_error>

#include "image_io.h"

namespace helpers {
namespace {

// Same folder (a rename never crosses file systems) and the same extension, which chooses
// the image format.
std::string temporaryName(const std::string& path) {
    const std::filesystem::path p(path);
    std::filesystem::path tmp = p.parent_path() / ("." + p.stem().string() + ".part" + p.extension().string());
    return tmp.string();
}

bool commit(const std::string& tmp, const std::string& path) {
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) std::filesystem::remove(tmp, ec);
    return !ec;
}

}  // namespace

bool writeImageAtomically(const std::string& path, const cv::Mat& image) {
    const std::string tmp = temporaryName(path);
    bool ok = false;
    try {
        ok = !image.empty() && corolane::writeImage(tmp, image);
    } catch (const cv::Exception&) {
        ok = false;
    }
    if (!ok) {
        std::error_code ec;
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return commit(tmp, path);
}

bool writeTextAtomically(const std::string& path, const std::string& text) {
    const std::string tmp = temporaryName(path);
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out.good()) {
            out.close();
            std::error_code ec;
            std::filesystem::remove(tmp, ec);
            return false;
        }
    }
    return commit(tmp, path);
}

void removeStale(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);  // absent is fine
}

bool readText(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream os;
    os << in.rdbuf();
    text = os.str();
    return true;
}

}  // namespace helpers
