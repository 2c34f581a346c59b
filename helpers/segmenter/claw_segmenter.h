#pragma once
// Default claw segmenter: finds the narrow stalk-like base of the petal in a crop.

#include <opencv2/core.hpp>
#include <string>
#include "petal_analysis.h"
#include "tool_protocol.h"

namespace helpers {

constexpr const char* kSegmenterInput = tool_protocol::kPetalImage;
constexpr const char* kClawMaskFile = tool_protocol::kClawImage;
constexpr const char* kClawOverlayFile = tool_protocol::kClawOverlay;

struct ClawSegmentation {
    cv::Mat clawMask;  // same size as the crop: 255 on the claw, 0 elsewhere; empty on failure
    cv::Mat overlay;   // the crop with the claw tinted
    std::string error;
    bool petalFound = false;  // a petal without a claw still gets a black claw image
};

// `scale`: the crop's resolution against the 1200 dpi the analysis's pixel sizes were set at.
ClawSegmentation segmentClaw(const cv::Mat& bgr, const PixelScale& scale = {});

// The whole program in a working folder: reads IMAGE.jpg (and the resolution its header gives), writes the two images (for a petal
// without a claw, an all-black claw image and the crop untinted). Returns the exit status;
// messages go to `err`.
int runSegmenter(const std::string& folder, std::ostream& err);

}  // namespace helpers
