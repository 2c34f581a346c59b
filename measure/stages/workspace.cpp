#include "workspace.h"

#include <cstdio>
#include <cstdlib>
#include <opencv2/imgcodecs.hpp>
#include <system_error>

#include "image_io.h"
#include "outside_program.h"
#include "petales_constants.h"

namespace petales {

bool writeImage(const Workspace& ws, const std::string& name, const cv::Mat& image) {
    bool written = false;
    try {
        written = !image.empty() && corolane::writeImage(ws.file(name).string(), image);
    } catch (const cv::Exception&) {
        written = false;
    }
    if (!written) throw ImageNotWritten(kImageNotWritten + ws.file(name).string());
    return true;
}

cv::Mat readImage(const std::filesystem::path& path, int flags) {
    // The image library would add a warning of its own about a missing file.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return cv::Mat();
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
