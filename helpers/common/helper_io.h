#pragma once
// Working-file helpers of the default outside programs: every answer is written under a
// temporary name and renamed, so a crash never leaves a half-written file behind.

#include <opencv2/core.hpp>
#include <string>

#include "tool_protocol.h"

namespace helpers {

// The largest image read: the measurement tool measures no larger one.
constexpr long long kMaxImagePixels = tool_protocol::kMaxPetalPixels;

// The image read with `flags`; empty when it cannot be read and, without decoding it, when its header
// cannot be read or gives more than `maxPixels` pixels.
cv::Mat readImageWithin(const std::string& path, int flags, long long maxPixels = kMaxImagePixels);
// Writes an image through a temporary file in the same folder; false when it cannot.
bool writeImageAtomically(const std::string& path, const cv::Mat& image);
bool writeTextAtomically(const std::string& path, const std::string& text);
// Removes an earlier answer, so a failed run cannot leave a stale one to be read as new.
void removeStale(const std::string& path);
bool readText(const std::string& path, std::string& text);

}  // namespace helpers
