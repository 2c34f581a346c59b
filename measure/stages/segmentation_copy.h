#pragma once
// The lossless copy of GrabCut's result that a run keeps in the working directory, so a later
// run on the same pixels (a re-measure from corrected points) can skip GrabCut.

#include <cstddef>
#include <cstdint>
#include <opencv2/core.hpp>
#include <optional>
#include <string>

#include "workspace.h"

namespace petales {

/// 64-bit FNV-1a of `size` bytes, continuing from `hash`.
std::uint64_t fnv1a64(const void* data, std::size_t size, std::uint64_t hash = 14695981039346656037ull);
/// Fingerprint of an image: its width, height, type and every pixel byte.
std::uint64_t imageFingerprint(const cv::Mat& image);

/// The text of the fingerprint file kept beside a copy of `foreground` made from `inputImage`.
std::string segmentationFingerprintText(const cv::Mat& inputImage, const cv::Mat& foreground);

/// The kept foreground when the copy in the working directory was made from exactly these
/// pixels and is whole; nullopt when it is missing, unreadable, damaged or of other pixels.
std::optional<cv::Mat> readSegmentationCopy(const Workspace& ws, const cv::Mat& inputImage);

/// Keeps `foreground` (0 or 255, the input's size) and its fingerprint; false when either file
/// cannot be written, in which case no fingerprint is left to match.
bool writeSegmentationCopy(const Workspace& ws, const cv::Mat& inputImage, const cv::Mat& foreground);

}  // namespace petales
