#pragma once
// Default keypoint detector: the apex and the base of the petal in a crop, answered in the
// measurement tool's keypoint exchange format.

#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include "petal_analysis.h"
#include "tool_protocol.h"

namespace helpers {

constexpr const char* kRequestFile = "coco_demo.json";
constexpr const char* kImageFile = tool_protocol::kPetalImage;
constexpr const char* kClawImageFile = tool_protocol::kClawImage;
constexpr const char* kAnswerFile = tool_protocol::kKeypointAnswer;

struct KeypointRequest {
    int width = 0, height = 0;
    cv::Rect box;  // bounding box of the petal's outline
};

// Reads the request; nothing and a reason in `error` when it is not a usable request.
std::optional<KeypointRequest> parseRequest(const std::string& json, std::string& error);

struct Keypoints {
    cv::Point apex, base;
};

// `clawMask` may be empty; when it holds a claw, the end of the petal that carries it is the base.
// `scale`: the crop's resolution against the 1200 dpi the analysis's pixel sizes were set at.
std::optional<Keypoints> detectKeypoints(const cv::Mat& bgr, const KeypointRequest& request, const cv::Mat& clawMask,
                                         std::string& error, const PixelScale& scale = {});

// The answer file's text: a header line, then the apex and the base records.
std::string formatAnswer(const Keypoints& k);

// The whole program in a working folder. Returns the exit status; messages go to `err`.
int runKeypointDetector(const std::string& folder, std::ostream& err);

}  // namespace helpers
