#include "workspace.h"

#include <cstdio>
#include <cstdlib>
#include <opencv2/imgcodecs.hpp>
#include <string_view>
#include <system_error>
#include <vector>

#include "image_header.h"
#include "image_io.h"
#include "jfif_density.h"
#include "outside_program.h"
#include "petales_constants.h"
#include "safe_write.h"

namespace petales {

bool storeImage(const Workspace& ws, const std::string& name, const cv::Mat& image, int jfifDpi) {
    // The extension chooses the format, as it does for cv::imwrite, which writes the same bytes.
    std::vector<uchar> bytes;
    try {
        if (image.empty() || !corolane::encodeImage(std::filesystem::path(name).extension().string(), image, bytes))
            return false;
    } catch (const cv::Exception&) {
        return false;
    }
    if (jfifDpi > 0 && !sectorin::setJfifDensity(bytes, jfifDpi)) return false;
    return corolane::replaceFile(ws.file(name),
                                 std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))
        .empty();
}

bool storeText(const Workspace& ws, const std::string& name, const std::string& text) {
    return corolane::replaceFile(ws.file(name), text).empty();
}

bool writeImage(const Workspace& ws, const std::string& name, const cv::Mat& image, int jfifDpi) {
    if (!storeImage(ws, name, image, jfifDpi)) throw ImageNotWritten(kImageNotWritten + ws.file(name).string());
    return true;
}

cv::Mat readImage(const std::filesystem::path& path, int flags, std::int64_t maxPixels) {
    // The image library would add a warning of its own about a missing file.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return cv::Mat();
    // The decoder would allocate whatever the header claims.
    const std::optional<corolane::ImageDimensions> size = corolane::imageDimensionsFromHeader(path);
    if (!size || size->pixels() > maxPixels) return cv::Mat();
    try {
        return corolane::readImage(path.string(), flags);
    } catch (const cv::Exception&) {
        return cv::Mat();
    }
}

void removeWorkingFile(const Workspace& ws, const std::string& name) {
    std::error_code ignored;
    (void)std::filesystem::remove(ws.file(name), ignored);  // absent is the usual case
}

void runOutsideProgram(const std::string& name) { corolane::runOutsideProgram(name); }

}  // namespace petales
