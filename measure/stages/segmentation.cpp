/*
 * Separates the petal from its dark surround with GrabCut, then removes the widened claw. Here
 * GrabCut's foreground is the surround, so the petal mask is its inverse. cutSurround computes and
 * returns any problem inside its result; leaveSurround then writes the images, prints the lines
 * and turns that problem into a failure. cutOutClaw needs the petal mask they leave.
 */
#include "segmentation.h"

#include <opencv2/imgproc.hpp>
#include <optional>
#include <utility>

#include "contours.h"
#include "grab_cut.h"
#include "petales_constants.h"
#include "segmentation_copy.h"

namespace petales {

namespace {

// OpenCV colours are in blue, green, red order.
const cv::Scalar kRed(0, 0, 255);

}  // namespace

// The empty test comes first: an empty image also differs in size and would otherwise get the size
// message.
std::string checkClawImage(const cv::Mat& clawImage, cv::Size inputSize) {
    if (clawImage.empty()) return std::string(kClawImageMissing) + kClawImageFile;
    if (clawImage.size() != inputSize) return clawImageSizeProblem(clawImage.cols, clawImage.rows, inputSize);
    return {};
}

// Takes plain numbers rather than an image, so the message can be made from dimensions alone.
std::string clawImageSizeProblem(long long columns, long long rows, cv::Size inputSize) {
    return std::string(kClawImageSize) + kClawImageFile + " is " + std::to_string(columns) + " by " +
           std::to_string(rows) + ", the petal image " + std::to_string(inputSize.width) + " by " +
           std::to_string(inputSize.height);
}

// THRESH_BINARY gives 255 only strictly above the threshold, and the inversion then makes the rest
// 255: grey 50 ends as 255, grey 51 as 0.
cv::Mat darkPixels(const cv::Mat& greyImage) {
    cv::Mat dark;
    cv::threshold(greyImage, dark, kGreyThreshold, kMaskValue, cv::THRESH_BINARY);
    cv::bitwise_not(dark, dark);
    return dark;
}

std::string checkLabelKinds(const cv::Mat& darkMask) {
    const int dark = cv::countNonZero(darkMask);
    const int bright = static_cast<int>(darkMask.total()) - dark;
    // GrabCut models each label kind from its pixels: a kind without any aborts it.
    if (dark == 0 || bright == 0) return kOneLabelKind;
    return {};
}

// Both labels are the "probable" kind because GrabCut never changes sure ones: each pixel can
// still switch sides.
cv::Mat grabCutLabels(const cv::Mat& darkMask) {
    cv::Mat labels(darkMask.size(), CV_8UC1, cv::Scalar(cv::GC_PR_BGD));
    labels.setTo(cv::GC_PR_FGD, darkMask == kMaskValue);
    return labels;
}

// The labels are built afresh on each call and refined in place. The two models are outputs the
// calls require and are dropped afterwards. An OpenCV exception becomes a failure carrying its
// text; other exceptions pass through.
Outcome<cv::Mat> runGrabCut(const cv::Mat& inputImage, const cv::Mat& darkMask) {
    cv::Mat labels = grabCutLabels(darkMask);
    try {
        cv::Mat backgroundModel, foregroundModel;
        // Ours gives the library's labels bit for bit, on the run's share of the cores. A call it
        // declines is one the library rejects: the library's own call then says why.
        if (!grabCutWithMask(inputImage, labels, backgroundModel, foregroundModel, kGrabCutIterations,
                             segmentationThreads()))
            cv::grabCut(inputImage, labels, cv::Rect(0, 0, 0, 0), backgroundModel, foregroundModel, kGrabCutIterations,
                        cv::GC_INIT_WITH_MASK);
    } catch (const cv::Exception& e) {
        return Outcome<cv::Mat>::failure(std::string(kGrabCutFailed) + e.what());
    }
    // Each comparison yields a mask of 0 and 255, so their union is one too.
    return Outcome<cv::Mat>::success((labels == cv::GC_FGD) | (labels == cv::GC_PR_FGD));
}

SurroundCut cutSurround(const Workspace& ws, const cv::Mat& inputImage, KeptSegmentation kept) {
    SurroundCut c;
    cv::cvtColor(inputImage, c.greyImage, cv::COLOR_BGR2GRAY);
    c.darkMask = darkPixels(c.greyImage);
    c.labelKindsProblem = checkLabelKinds(c.darkMask);
    // The foreground is left unset here, so leaveSurround has to look at the problem text before
    // it looks at the foreground.
    if (!c.labelKindsProblem.empty()) return c;
    std::optional<cv::Mat> reused;
    // A copy that is missing or does not match leaves this empty, and GrabCut runs as for Renew.
    if (kept == KeptSegmentation::Reuse) reused = readSegmentationCopy(ws, inputImage);
    c.reused = reused.has_value();
    c.foreground = reused ? Outcome<cv::Mat>::success(*reused) : runGrabCut(inputImage, c.darkMask);
    return c;
}

Outcome<PetalMasks> leaveSurround(const Workspace& ws, const cv::Mat& inputImage, KeptSegmentation kept,
                                  SurroundCut c) {
    PetalMasks m;
    m.greyImage = std::move(c.greyImage);
    writeImage(ws, kGreyFile, m.greyImage);
    m.darkMask = std::move(c.darkMask);
    // This name is written again at the end with the petal mask. After a failure it still holds
    // the dark pixels.
    writeImage(ws, kBwFile, m.darkMask);
    writeImage(ws, kBw2File, m.darkMask);
    ws.out << kBeforeLabels << std::endl;

    if (!c.labelKindsProblem.empty()) return Outcome<PetalMasks>::failure(c.labelKindsProblem);

    // Printed before the outcome is looked at, so a GrabCut failure still leaves this line in the
    // output.
    ws.out << kBeforeGrabCut << std::endl;
    if (!c.foreground) return Outcome<PetalMasks>::failure(c.foreground.error);
    m.grabCutForeground = std::move(*c.foreground.value);
    // Only a faster re-measure depends on the copy: the run goes on without it.
    if (!c.reused && kept != KeptSegmentation::None && !writeSegmentationCopy(ws, inputImage, m.grabCutForeground))
        ws.err << kCopyNotKept << ws.file(kSegmentationCopyFile).string() << std::endl;

    ws.out << kAfterGrabCut << std::endl;
    writeImage(ws, kGrabCutFile, m.grabCutForeground);
    // Relies on the foreground holding just 0 and 255; the inverse is then a clean mask of the
    // petal.
    cv::bitwise_not(m.grabCutForeground, m.petalMask);
    writeImage(ws, kBwFile, m.petalMask);
    return Outcome<PetalMasks>::success(std::move(m));
}

Outcome<PetalMasks> segmentSurround(const Workspace& ws, const cv::Mat& inputImage, KeptSegmentation kept) {
    // The cut is complete before leaveSurround's body starts, so no file or line appears until
    // GrabCut has ended.
    return leaveSurround(ws, inputImage, kept, cutSurround(ws, inputImage, kept));
}

void cutOutClaw(const Workspace& ws, PetalMasks& m, const cv::Mat& clawImage, int clawMargin) {
    // With THRESH_OTSU the threshold is worked out from the image and the 0 passed here is
    // ignored. Otsu needs a single-channel image.
    cv::threshold(clawImage, m.clawMask, 0, kMaskValue, cv::THRESH_BINARY | cv::THRESH_OTSU);
    m.dilatedClawMask = dilateMask(m.clawMask, clawMargin);
    m.petalWithoutClawMask = cv::Mat::zeros(m.petalMask.rows, m.petalMask.cols, CV_8UC1);
    // A petal pixel stays at 255 only where the widened claw is 0. The two masks must have the
    // same size, the condition checkClawImage tests beforehand.
    m.petalWithoutClawMask.setTo(kMaskValue, (m.petalMask == kMaskValue) & (m.dilatedClawMask == 0));
    writeImage(ws, kWithoutClawFile, m.petalWithoutClawMask);
}

Outcome<PetalMasks> segmentPetal(const Workspace& ws, const cv::Mat& inputImage, const cv::Mat& clawImage) {
    Outcome<PetalMasks> m = segmentSurround(ws, inputImage, KeptSegmentation::None);
    // After a failure there is no value to fill, so the error is returned as it came and the claw
    // image goes unused.
    if (m) cutOutClaw(ws, *m.value, clawImage);
    return m;
}

void writeOutlineImage(const Workspace& ws, const std::string& name, const cv::Mat& inputImage,
                       const std::vector<cv::Point>& outline) {
    // Copying a cv::Mat shares its pixels; without the clone the red outline would be drawn into
    // the caller's image.
    cv::Mat drawing = inputImage.clone();
    drawVectorPoints(drawing, outline, kRed, ws.out);
    writeImage(ws, name, drawing);
}

}  // namespace petales
