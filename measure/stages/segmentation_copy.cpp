#include "segmentation_copy.h"

#include <cstdio>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <sstream>
#include <vector>

#include "image_header.h"
#include "image_io.h"
#include "petales_constants.h"

namespace petales {

namespace {

// Bumped whenever the segmentation's rules change, so an older copy never matches.
constexpr const char* kCopyFormat = "petales segmentation copy 1";

std::string hex(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

std::uint64_t fnv1a64(const void* data, std::size_t size, std::uint64_t hash) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

std::uint64_t imageFingerprint(const cv::Mat& image) {
    const std::int32_t shape[3] = {image.cols, image.rows, image.type()};
    std::uint64_t hash = fnv1a64(shape, sizeof shape);
    const std::size_t rowBytes = image.cols * image.elemSize();
    for (int y = 0; y < image.rows; ++y) hash = fnv1a64(image.ptr(y), rowBytes, hash);
    return hash;
}

std::string segmentationFingerprintText(const cv::Mat& inputImage, const cv::Mat& foreground) {
    return std::string(kCopyFormat) + "\ninput fnv1a64 " + hex(imageFingerprint(inputImage)) + "\nmask fnv1a64 " +
           hex(imageFingerprint(foreground)) + "\n";
}

std::optional<cv::Mat> readSegmentationCopy(const Workspace& ws, const cv::Mat& inputImage) {
    const std::string kept = readText(ws.file(kSegmentationFingerprintFile));
    if (kept.empty()) return std::nullopt;
    // Decoded only when its header gives the input's size: never more pixels than the input's.
    const std::optional<corolane::ImageDimensions> size =
        corolane::imageDimensionsFromHeader(ws.file(kSegmentationCopyFile));
    if (!size || size->columns != inputImage.cols || size->rows != inputImage.rows) return std::nullopt;
    cv::Mat mask = readImage(ws.file(kSegmentationCopyFile), cv::IMREAD_UNCHANGED, std::int64_t(inputImage.total()));
    if (mask.empty() || mask.type() != CV_8UC1 || mask.size() != inputImage.size()) return std::nullopt;
    // The mask's own fingerprint tells a damaged or replaced copy from the one kept.
    if (kept != segmentationFingerprintText(inputImage, mask)) return std::nullopt;
    return mask;
}

bool writeSegmentationCopy(const Workspace& ws, const cv::Mat& inputImage, const cv::Mat& foreground) {
    // The old fingerprint goes first: a copy half renewed must not match.
    removeWorkingFile(ws, kSegmentationFingerprintFile);
    return storeImage(ws, kSegmentationCopyFile, foreground) &&
           storeText(ws, kSegmentationFingerprintFile, segmentationFingerprintText(inputImage, foreground));
}

}  // namespace petales
