#include "cut_run.h"

#include <cstdlib>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <ostream>
#include <system_error>

#include "cut.h"
#include "cut_constants.h"

namespace sectorin {

namespace fs = std::filesystem;

namespace {

// Writes one image with the library's default encoder settings. A failure is reported by its name relative
// to the working folder, and the run goes on.
bool writeImage(const fs::path& workDir, const std::string& name, const cv::Mat& image, std::ostream& err) {
    bool written = false;
    try {
        written = cv::imwrite((workDir / name).string(), image);
    } catch (const cv::Exception& e) {
        err << kCannotWrite << name << " (" << e.what() << ")\n";
        return false;
    }
    if (!written) err << kCannotWrite << name << "\n";
    return written;
}

void makeCropFolder(const fs::path& workDir, std::ostream& err) {
    const fs::path folder = workDir / kCropFolder;
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return;
    fs::create_directory(folder, ec);
    // The crops then fail one by one and say so; nothing more to do here.
    if (ec || !fs::is_directory(folder, ec)) err << kCannotMakeFolder << kCropFolder << "\n";
}

}  // namespace

void runUpdateScript() {
    std::error_code ec;
    const bool here = fs::exists(kUpdateScript, ec);
    const std::string command = here ? std::string("./") + kUpdateScript : std::string(kUpdateScript);
    (void)std::system(command.c_str());  // status ignored on purpose: nothing later depends on the script
}

void printVersion(std::ostream& out) {
    out << kVersionPrefix << CV_VERSION_MAJOR << "." << CV_VERSION_MINOR << std::endl;
}

int cutScan(const std::string& scanArg, const fs::path& workDir, std::ostream& out, std::ostream& err) {
    const cv::Mat scan = cv::imread((workDir / scanArg).string(), cv::IMREAD_COLOR);
    if (scan.empty()) {
        out << kCannotRead << scanArg << std::endl;
        return kStatusUnreadableScan;
    }

    bool allWritten = true;
    cv::Mat grey;
    cv::cvtColor(scan, grey, cv::COLOR_BGR2GRAY);
    allWritten &= writeImage(workDir, kGreyFile, grey, err);

    const cv::Mat mask = petalMask(grey);
    allWritten &= writeImage(workDir, kMaskFile, mask, err);

    const PetalPlan plan = planPetals(mask);
    makeCropFolder(workDir, err);
    const std::vector<cv::Mat> crops = cutCrops(scan, plan.rects);
    for (std::size_t n = 0; n < crops.size(); ++n)
        allWritten &= writeImage(workDir, cropName(scanArg, n), crops[n], err);

    allWritten &= writeImage(workDir, kDrawingFile, plan.canvas, err);
    return allWritten ? 0 : kStatusFailed;
}

}  // namespace sectorin
