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
    // The decoder would allocate whatever the header claims.
    const std::optional<corolane::ImageDimensions> size = corolane::imageDimensionsFromHeader(path);
    if (!size || size->pixels() > maxPixels) return cv::Mat();
    try {
        return corolane::readImage(path, flags);
    } catch (const cv::Exception&) {
        return cv::Mat();
    }
}

bool writeImageAtomically(const std::string& path, const cv::Mat& image) {
    // The extension chooses the format, as it does for cv::imwrite, which writes the same bytes.
    std::vector<uchar> bytes;
    try {
        if (image.empty() || !corolane::encodeImage(std::filesystem::path(path).extension().string(), image, bytes))
            return false;
    } catch (const cv::Exception&) {
        return false;
    }
    return corolane::replaceFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))
        .empty();
}

bool writeTextAtomically(const std::string& path, const std::string& text) {
    return corolane::replaceFile(path, text).empty();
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
