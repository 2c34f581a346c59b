/*
 * Turns a petal crop and a JSON request into the pixel positions of the petal's apex and base. The
 * program entry reads the request, the image and, if present, a claw image from one folder, passes
 * them through the parser and the detector, and writes the answer as text. The detector searches
 * only the grown request box, so its points are computed relative to that box and shifted back at
 * the end. Exit status 2 means an input was unusable, 3 that no keypoints were found, 4 that the
 * answer could not be written.
 */
#include "keypoint_detector.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <ostream>
#include <sstream>
#include <vector>

#include "helper_io.h"
#include "image_io.h"
#include "petal_analysis.h"

namespace helpers {
namespace {

constexpr int kBoxMargin = 20;  // the request's box leaves out the outline near the crop border

// Rounds the number stored under `key` to the nearest integer, so 799.6 gives 800. The range check
// comes before the conversion because a value beyond int's range has no defined result there. On
// false, `out` keeps its old value.
bool intField(const nlohmann::json& j, const char* key, int& out) {
    if (!j.is_object() || !j.contains(key) || !j[key].is_number()) return false;
    const double v = j[key].get<double>();
    if (!std::isfinite(v) || v < -1e9 || v > 1e9) return false;
    out = int(std::lround(v));
    return true;
}

}  // namespace

std::optional<KeypointRequest> parseRequest(const std::string& text, std::string& error) {
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // test catches.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "the request is not JSON";
        return std::nullopt;
    }
    KeypointRequest r;
    // The order matters: element 0 may be read only once the array is known to be non-empty. Later
    // images are ignored.
    if (!j.contains("images") || !j["images"].is_array() || j["images"].empty() ||
        !intField(j["images"][0], "width", r.width) || !intField(j["images"][0], "height", r.height) || r.width <= 0 ||
        r.height <= 0) {
        error = "the request gives no image size";
        return std::nullopt;
    }
    if (!j.contains("annotations") || !j["annotations"].is_array() || j["annotations"].empty() ||
        !j["annotations"][0].is_object() || !j["annotations"][0].contains("bbox")) {
        error = "the request gives no bounding box";
        return std::nullopt;
    }
    const nlohmann::json& b = j["annotations"][0]["bbox"];
    if (!b.is_array() || b.size() != 4) {
        error = "the request's bounding box is not four numbers";
        return std::nullopt;
    }
    int v[4];
    for (int i = 0; i < 4; ++i) {
        // The type test must come first, since get<double>() throws on a string or null.
        if (!b[i].is_number() || !std::isfinite(b[i].get<double>()) || std::abs(b[i].get<double>()) > 1e9) {
            error = "the request's bounding box is not four numbers";
            return std::nullopt;
        }
        v[i] = int(std::lround(b[i].get<double>()));
    }
    // A zero or negative width or height is accepted here; detectKeypoints then searches the whole
    // image.
    r.box = cv::Rect(v[0], v[1], v[2], v[3]);
    return r;
}

std::optional<Keypoints> detectKeypoints(const cv::Mat& bgr, const KeypointRequest& request, const cv::Mat& clawMask,
                                         std::string& error, const PixelScale& scale) {
    if (bgr.empty()) {
        error = "empty image";
        return std::nullopt;
    }
    // The box is in pixels of the image the request describes, so on an image of another size it
    // would select the wrong region.
    if (bgr.cols != request.width || bgr.rows != request.height) {
        std::ostringstream os;
        os << "the request describes a " << request.width << " by " << request.height << " image, the image is "
           << bgr.cols << " by " << bgr.rows;
        error = os.str();
        return std::nullopt;
    }
    const cv::Rect whole(0, 0, bgr.cols, bgr.rows);
    cv::Rect roi = whole;
    // The box comes from the measurement tool's outline of the petal: look only there.
    if (request.box.width > 0 && request.box.height > 0) {
        const int margin = scale.whole(kBoxMargin);
        // Grow the box on all sides, then clip it to the image. At 1200 dpi a box at (10, 30) of
        // 200 by 300 grows to (-10, 10) of 240 by 340; in a 500 by 600 image it is clipped to (0,
        // 10) of 230 by 340.
        const cv::Rect grown(request.box.x - margin, request.box.y - margin, request.box.width + 2 * margin,
                             request.box.height + 2 * margin);
        roi = grown & whole;
        if (roi.area() == 0) {
            error = "the request's bounding box lies outside the image";
            return std::nullopt;
        }
    }
    std::optional<cv::Point2d> hint;
    if (!clawMask.empty() && clawMask.size() == bgr.size()) {
        // The hint is the centroid of the claw pixels inside the region, in the region's own
        // coordinates, as analysePetal receives the same region. A mask with nothing above 127
        // there has zero area and gives no hint, which also avoids dividing by zero.
        const cv::Moments m = cv::moments(clawMask(roi) > 127, true);
        if (m.m00 > 0) hint = cv::Point2d(m.m10 / m.m00, m.m01 / m.m00);
    }
    AnalysisResult a = analysePetal(bgr(roi), hint, scale);
    // With a hint the first failure is final. Without one, a base found from the outline serves as
    // the hint for a second analysis; otherwise a.error carries the outline's reason.
    if (!a.petal && !hint) {
        // No claw to show the base: the outline decides, or the answer is that it cannot.
        if (const std::optional<cv::Point2d> end = baseFromOutline(bgr(roi), a.error, scale))
            a = analysePetal(bgr(roi), end, scale);
    }
    if (!a.petal) {
        error = a.error;
        return std::nullopt;
    }
    const cv::Point offset = roi.tl();
    // Always a pixel of the image: an end read on a slant at the crop's border can round to just outside.
    auto toPixel = [&](cv::Point2d p) {
        // In an image 500 pixels wide, x = 499.6 rounds to 500 and is clamped to 499.
        const cv::Point q = cv::Point(int(std::lround(p.x)), int(std::lround(p.y))) + offset;
        return cv::Point(std::clamp(q.x, 0, bgr.cols - 1), std::clamp(q.y, 0, bgr.rows - 1));
    };
    return Keypoints{toPixel(a.petal->apex), toPixel(a.petal->base)};
}

std::string formatAnswer(const Keypoints& k) {
    std::ostringstream os;
    os << "id,name,x,y\n"
       << "1,apex," << k.apex.x << ',' << k.apex.y << '\n'
       << "1,base," << k.base.x << ',' << k.base.y << '\n';
    return os.str();
}

int runKeypointDetector(const std::string& folder, std::ostream& err) {
    const std::filesystem::path dir(folder);
    const std::string answerPath = (dir / kAnswerFile).string();
    // Remove the old answer before anything can fail, so that a failed run does not leave an
    // earlier result to be read as its own.
    removeStale(answerPath);
    std::string json;
    if (!readText((dir / kRequestFile).string(), json)) {
        err << "mmpose: cannot read " << kRequestFile << "\n";
        return 2;
    }
    std::string error;
    const std::optional<KeypointRequest> request = parseRequest(json, error);
    if (!request) {
        err << "mmpose: " << kRequestFile << ": " << error << "\n";
        return 2;
    }
    const std::string imagePath = (dir / kImageFile).string();
    const cv::Mat image = readImageWithin(imagePath, cv::IMREAD_COLOR);
    if (image.empty()) {
        err << "mmpose: cannot read " << kImageFile << "\n";
        return 2;
    }
    const std::string clawPath = (dir / kClawImageFile).string();
    cv::Mat claw;
    // Never larger than the image it belongs to; one of another size is not used anyway.
    if (std::filesystem::exists(clawPath))
        claw = readImageWithin(clawPath, cv::IMREAD_GRAYSCALE, static_cast<long long>(image.total()));
    const std::optional<Keypoints> k = detectKeypoints(image, *request, claw, error, pixelScaleOfFile(imagePath));
    if (!k) {
        err << "mmpose: " << error << " in " << kImageFile << "\n";
        return 3;
    }
    if (!writeTextAtomically(answerPath, formatAnswer(*k))) {
        err << "mmpose: cannot write " << kAnswerFile << "\n";
        return 4;
    }
    return 0;
}

}  // namespace helpers
