#include "claw_segmenter.h"

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <ostream>

#include "helper_io.h"
#include "petal_analysis.h"

namespace helpers {

cv::Mat clawOverlay(const cv::Mat& bgr, const cv::Mat& clawMask) {
    cv::Mat out = bgr.clone();
    cv::Mat tint(bgr.size(), bgr.type(), cv::Scalar(40, 40, 255));
    cv::Mat blended;
    cv::addWeighted(bgr, 0.45, tint, 0.55, 0, blended);
    blended.copyTo(out, clawMask);
    std::vector<std::vector<cv::Point>> outline;
    cv::findContours(clawMask.clone(), outline, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    cv::drawContours(out, outline, -1, cv::Scalar(0, 0, 255), 1, cv::LINE_8);
    return out;
}

ClawSegmentation segmentClaw(const cv::Mat& bgr) {
    ClawSegmentation s;
    const AnalysisResult a = analysePetal(bgr);
    s.petalFound = a.petal.has_value() || !petalMaskOf(bgr).empty();
    if (!a.petal) {
        s.error = a.error;
        return s;
    }
    s.clawMask = clawMaskOf(*a.petal);
    if (cv::countNonZero(s.clawMask) == 0) {
        s.clawMask.release();
        s.error = "no claw found";
        return s;
    }
    s.overlay = clawOverlay(bgr, s.clawMask);
    return s;
}

int runSegmenter(const std::string& folder, std::ostream& err) {
    const std::filesystem::path dir(folder);
    const std::string maskPath = (dir / kClawMaskFile).string(), overlayPath = (dir / kClawOverlayFile).string();
    removeStale(maskPath);
    removeStale(overlayPath);
    const std::string input = (dir / kSegmenterInput).string();
    const cv::Mat image = cv::imread(input, cv::IMREAD_COLOR);
    if (image.empty()) {
        err << "lance_semantic2: cannot read " << kSegmenterInput << "\n";
        return 2;
    }
    const ClawSegmentation s = segmentClaw(image);
    if (s.clawMask.empty()) {
        err << "lance_semantic2: " << s.error << " in " << kSegmenterInput << "\n";
        if (!s.petalFound) return 3;
    }
    // A petal without a claw still leaves both files, as every segmentation script must: the claw image
    // all black, so the measurement says there is no claw instead of finding no claw image at all.
    const cv::Mat mask = s.clawMask.empty() ? cv::Mat(image.size(), CV_8UC1, cv::Scalar(0)) : s.clawMask;
    const cv::Mat overlay = s.clawMask.empty() ? image : s.overlay;
    if (!writeImageAtomically(overlayPath, overlay) || !writeImageAtomically(maskPath, mask)) {
        removeStale(maskPath);
        removeStale(overlayPath);
        err << "lance_semantic2: cannot write " << kClawMaskFile << " or " << kClawOverlayFile << "\n";
        return 4;
    }
    return s.clawMask.empty() ? 3 : 0;
}

}  // namespace helpers
