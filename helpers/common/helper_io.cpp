/*
 * Thin layer over the corolane image and file functions, with removal of old files and whole-file
 * reading done directly through the standard library.
 */
#include "helper_io.h"

#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <optional>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "image_header.h"
#include "safe_write.h"

#include "image_io.h"

namespace helpers {

cv::Mat readImageWithin(const std::string& path, int flags, long long maxPixels) {
    return corolane::readImageWithin(path, flags, maxPixels);
}

bool writeImageAtomically(const std::string& path, const cv::Mat& image) {
    return corolane::replaceImageFile(path, image);
}

bool writeTextAtomically(const std::string& path, const std::string& text) {
    // An empty answer from replaceFile() counts as success.
    return corolane::replaceFile(path, text).empty();
}

void removeStale(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);  // absent is fine
}

bool readText(const std::string& path, std::string& text) {
    // Binary mode keeps line endings as they are; text is untouched when the open fails.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream os;
    // An empty file gives an empty text and still true.
    os << in.rdbuf();
    text = os.str();
    return true;
}

}  // namespace helpers
