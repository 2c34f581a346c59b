#include "cut_run.h"

#include <cstdlib>
#include <fstream>
#include <future>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <ostream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "crop_boxes.h"
#include "cut.h"
#include "cut_constants.h"
#include "image_header.h"
#include "jfif_density.h"
#include "image_io.h"
#include "jpeg_bands.h"
#include "outside_program.h"
#include "safe_write.h"
#include "scan_check.h"

namespace sectorin {

namespace fs = std::filesystem;

namespace {

struct WriteResult {
    bool written = false;
    std::string message;  // empty when written
};

// Writes one image with the library's default encoder settings, and the scan's resolution `dpi` into a
// JPEG's header when it is known (> 0). A failure is described by the file's name relative to the working
// folder; the run goes on.
WriteResult writeImage(const fs::path& workDir, const std::string& name, const cv::Mat& image, int dpi) {
    WriteResult result;
    try {
        const std::string path = (workDir / name).string();
        const bool jpeg = name.size() > 4 && name.compare(name.size() - 4, 4, ".jpg") == 0;
        if (!jpeg) {
            result.written = corolane::replaceImageFile(path, image);
        } else {
            // The resolution goes into the encoded bytes, which are then written once, whole.
            std::vector<uchar> bytes;
            if (jpegBytes(image, bytes)) {
                if (dpi > 0 && !setJfifDensity(bytes, dpi)) {
                    result.message = std::string(kCannotWrite) + name + " (its resolution)";
                    return result;
                }
                result.written = corolane::replaceFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                                                              bytes.size()))
                                     .empty();
            }
        }
    } catch (const cv::Exception& e) {
        result.message = std::string(kCannotWrite) + name + " (" + e.what() + ")";
        return result;
    }
    if (!result.written) result.message = std::string(kCannotWrite) + name;
    if (!result.message.empty()) result.written = false;
    return result;
}

// Encoding a scan-sized JPEG takes about as long as the cut itself and runs on one thread, so the images
// are written in the background while the next ones are computed. Failures are reported in the order the
// files were started, so the messages do not depend on timing.
class BackgroundWriter {
public:
    explicit BackgroundWriter(fs::path workDir) : m_workDir(std::move(workDir)) {}
    ~BackgroundWriter() {
        for (auto& w : m_writes)
            if (w.valid()) w.wait();
    }

    // `image` shares its pixels: the caller must not change them any more.
    // `dpi` > 0 is stored in a JPEG's header.
    void write(const std::string& name, const cv::Mat& image, int dpi = 0) {
        m_writes.push_back(std::async(std::launch::async, writeImage, m_workDir, name, image, dpi));
    }

    // Waits for every write; true when all were written.
    bool finish(std::ostream& err) {
        bool all = true;
        for (auto& w : m_writes) {
            const WriteResult r = w.get();
            if (!r.written) {
                err << r.message << "\n";
                all = false;
            }
        }
        m_writes.clear();
        return all;
    }

private:
    fs::path m_workDir;
    std::vector<std::future<WriteResult>> m_writes;
};

void makeCropFolder(const fs::path& workDir, std::ostream& err) {
    const fs::path folder = workDir / kCropFolder;
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return;
    fs::create_directory(folder, ec);
    // The crops then fail one by one and say so; nothing more to do here.
    if (ec || !fs::is_directory(folder, ec)) err << kCannotMakeFolder << kCropFolder << "\n";
}

int scanTooLarge(const std::string& scan, long long columns, long long rows, std::ostream& err) {
    err << kScanTooLarge << scan << ": " << columns << " x " << rows << " pixels, more than " << kMaxScanPixels
        << std::endl;
    return kStatusScanTooLarge;
}

}  // namespace

void runUpdateScript() {
    corolane::runOutsideProgram(kUpdateScript);  // status ignored on purpose: nothing later depends on the script
}

void printVersion(std::ostream& out) {
    out << kVersionPrefix << CV_VERSION_MAJOR << "." << CV_VERSION_MINOR << std::endl;
}

namespace {
// The record of where the crops lie; a failure leaves the crops and the status alone, as the
// map it feeds is not part of the measures.
void writeCropBoxes(const fs::path& path, const std::vector<CropBox>& boxes, std::ostream& err) {
    if (boxes.empty()) {
        // No crop, no record; an earlier cut's must not describe crops that are gone.
        std::error_code ignored;
        fs::remove(path, ignored);
        return;
    }
    // Replaced whole, never written through a link, like every file of the cut.
    if (!corolane::replaceFile(path, cropBoxesText(boxes)).empty())
        err << kWarningPrefix << "impossible d'écrire " << path.filename().string() << "\n";
}
}  // namespace

Arguments parseArguments(const std::vector<std::string>& arguments) {
    Arguments a;
    a.scan = kDefaultScan;
    bool haveScan = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        const bool dpiOption = arg == "--dpi" || arg.rfind("--dpi=", 0) == 0;
        if (!dpiOption) {
            if (!haveScan) a.scan = arg;
            haveScan = true;
            continue;
        }
        std::string value;
        if (arg != "--dpi") {
            value = arg.substr(6);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            a.error = "Option --dpi needs a value";
            return a;
        }
        const std::optional<int> dpi = corolane::parseDpi(value);
        if (!dpi) {
            a.error = "Option --dpi: expected a whole number of dots per inch from " + std::to_string(corolane::kMinDpi) +
                      " to " + std::to_string(corolane::kMaxDpi);
            return a;
        }
        if (a.dpi) {
            a.error = "Option --dpi is given twice";
            return a;
        }
        a.dpi = dpi;
    }
    return a;
}

int cutScan(const std::string& scanArg, const fs::path& workDir, std::ostream& out, std::ostream& err,
            std::optional<int> dpiGiven) {
    // A scan too large for the memory is refused from its header, before it is decoded; one whose
    // header cannot be read is not decoded blind (the decoder would allocate whatever it finds).
    const auto size = corolane::imageDimensionsFromHeader(workDir / scanArg);
    if (size && size->pixels() > kMaxScanPixels) return scanTooLarge(scanArg, size->columns, size->rows, err);
    const cv::Mat scan = size ? readJpegColour((workDir / scanArg).string()) : cv::Mat();
    if (scan.empty()) {
        out << kCannotRead << scanArg << std::endl;
        return kStatusUnreadableScan;
    }
    if (static_cast<long long>(scan.cols) * scan.rows > kMaxScanPixels)
        return scanTooLarge(scanArg, scan.cols, scan.rows, err);

    const std::optional<int> dpi = dpiGiven ? dpiGiven : corolane::storedDpi(workDir / scanArg);
    const int cutDpi = dpi.value_or(corolane::kReferenceDpi);

    BackgroundWriter writer(workDir);
    cv::Mat grey;
    cv::cvtColor(scan, grey, cv::COLOR_BGR2GRAY);
    writer.write(kGreyFile, grey);

    const cv::Mat mask = petalMask(grey);
    writer.write(kMaskFile, mask);

    const PetalPlan plan = planPetals(mask, cutDpi);
    // The canvas is complete here; its encoding, the longest of all, overlaps the cut. It is still
    // reported after the crops, in the order the files belong to the run.
    BackgroundWriter drawingWriter(workDir);
    drawingWriter.write(kDrawingFile, plan.canvas);

    makeCropFolder(workDir, err);
    const std::vector<cv::Mat> crops = cutCrops(scan, plan.rects);
    std::vector<std::string> cropFiles;
    for (std::size_t n = 0; n < crops.size(); ++n) {
        const std::string name = cropName(scanArg, n);
        writer.write(name, crops[n], dpi.value_or(0));
        cropFiles.push_back(fs::path(name).filename().string());
    }
    for (const std::string& warning : scanWarnings(mask, plan, cropFiles)) err << warning << "\n";
    writeCropBoxes(workDir / cropBoxesName(scanArg), cropBoxes(plan.rects, cropFiles), err);

    bool allWritten = writer.finish(err);
    allWritten &= drawingWriter.finish(err);
    return allWritten ? 0 : kStatusFailed;
}

}  // namespace sectorin
