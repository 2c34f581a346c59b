/*
 * Finds the claw in a petal crop and writes two images, a claw mask and the crop with the claw
 * tinted. An empty mask is the sign of failure between the two functions, and a separate flag
 * tells a petal without a claw from no petal at all. Both failures end with status 3, but only the
 * first leaves image files behind.
 */
#include "claw_segmenter.h"

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <ostream>

#include "claw_picture.h"
#include "helper_io.h"
#include "image_io.h"
#include "petal_analysis.h"

namespace helpers {

ClawSegmentation segmentClaw(const cv::Mat& bgr, const PixelScale& scale) {
    ClawSegmentation s;
    const AnalysisResult a = analysePetal(bgr, std::nullopt, scale);
    // A failed analysis can still have seen a petal, so the mask is then computed separately to
    // find out.
    s.petalFound = a.petal.has_value() || !petalMaskOf(bgr, scale).empty();
    if (!a.petal) {
        s.error = a.error;
        return s;
    }
    s.clawMask = clawMaskOf(*a.petal);
    if (cv::countNonZero(s.clawMask) == 0) {
        // An all-zero mask is not empty() to OpenCV, so release it to let callers see the failure.
        s.clawMask.release();
        s.error = "no claw found";
        return s;
    }
    s.overlay = corolane::clawOverlay(bgr, s.clawMask);
    return s;
}

int runSegmenter(const std::string& folder, std::ostream& err) {
    const std::filesystem::path dir(folder);
    const std::string maskPath = (dir / kClawMaskFile).string(), overlayPath = (dir / kClawOverlayFile).string();
    removeStale(maskPath);
    removeStale(overlayPath);
    const std::string input = (dir / kSegmenterInput).string();
    const cv::Mat image = readImageWithin(input, cv::IMREAD_COLOR);
    if (image.empty()) {
        err << "lance_semantic2: cannot read " << kSegmenterInput << "\n";
        return 2;
    }
    const ClawSegmentation s = segmentClaw(image, pixelScaleOfFile(input));
    if (s.clawMask.empty()) {
        err << "lance_semantic2: " << s.error << " in " << kSegmenterInput << "\n";
        // Only a missing petal stops here; a petal without a claw goes on to the writing below.
        if (!s.petalFound) return 3;
    }
    // A petal without a claw still leaves both files, as every segmentation script must: the claw image
    // all black, so the measurement says there is no claw instead of finding no claw image at all.
    const cv::Mat mask = s.clawMask.empty() ? cv::Mat(image.size(), CV_8UC1, cv::Scalar(0)) : s.clawMask;
    const cv::Mat overlay = s.clawMask.empty() ? image : s.overlay;
    if (!writeImageAtomically(overlayPath, overlay) || !writeImageAtomically(maskPath, mask)) {
        // The first write may have succeeded before the second failed, so remove both and leave no
        // half result.
        removeStale(maskPath);
        removeStale(overlayPath);
        err << "lance_semantic2: cannot write " << kClawMaskFile << " or " << kClawOverlayFile << "\n";
        return 4;
    }
    return s.clawMask.empty() ? 3 : 0;
}

}  // namespace helpers
