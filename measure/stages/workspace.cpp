/*
 * Carries out a run's file work by resolving names against the workspace and handing them to the
 * shared helpers. Failed writes come back as false from the store functions, and writeImage turns
 * that into an exception for callers that must stop.
 */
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
    if (jfifDpi <= 0) return corolane::replaceImageFile(ws.file(name).string(), image);
    // The scan's resolution goes into the JPEG's header: encoded here, then replaced whole.
    std::vector<uchar> bytes;
    // An encoder exception becomes false, the same sign of failure as on the other paths.
    try {
        if (!corolane::encodeImage(std::filesystem::path(name).extension().string(), image, bytes)) return false;
    } catch (const cv::Exception&) {
        return false;
    }
    // Patched in memory before anything is stored, so a failure here leaves the earlier file as it
    // was.
    if (!sectorin::setJfifDensity(bytes, jfifDpi)) return false;
    // An empty result from replaceFile counts as success.
    return corolane::replaceFile(ws.file(name),
                                 std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))
        .empty();
}

bool storeText(const Workspace& ws, const std::string& name, const std::string& text) {
    return corolane::replaceFile(ws.file(name), text).empty();
}

bool writeImage(const Workspace& ws, const std::string& name, const cv::Mat& image, int jfifDpi) {
    // With an empty workspace folder the message ends in the bare file name.
    if (!storeImage(ws, name, image, jfifDpi)) throw ImageNotWritten(kImageNotWritten + ws.file(name).string());
    return true;
}

cv::Mat readImage(const std::filesystem::path& path, int flags, std::int64_t maxPixels) {
    // A missing file, one larger than `maxPixels` or of an unknown format is never decoded.
    return corolane::readImageWithin(path.string(), flags, maxPixels);
}

void removeWorkingFile(const Workspace& ws, const std::string& name) {
    std::error_code ignored;
    (void)std::filesystem::remove(ws.file(name), ignored);  // absent is the usual case
}

// The qualifier is needed: without it the function would call itself.
void runOutsideProgram(const std::string& name) { corolane::runOutsideProgram(name); }

}  // namespace petales
