// petales: measures one petal image in the working directory.
// Usage: petales [image]   (without an argument the image is "petale.jpg")

#include <iostream>
#include <opencv2/core/version.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <utility>

#include "axis_width.h"
#include "contours.h"
#include "keypoints.h"
#include "notch_window.h"
#include "petales_constants.h"
#include "results_file.h"
#include "segmentation.h"
#include "workspace.h"

using namespace petales;

namespace {

int fail(const Workspace& ws, const std::string& message) {
    ws.err << message << std::endl;
    return kExitBadInput;
}

const cv::Scalar kRed(0, 0, 255);

}  // namespace

namespace {

int measure(const Workspace& ws, int argc, char** argv) {
    ws.out << kVersionPrefix << CV_VERSION_MAJOR << "." << CV_VERSION_MINOR << std::endl;

    const std::string inputPath = argc > 1 ? argv[1] : kDefaultInput;
    const cv::Mat inputImage = readImage(inputPath, cv::IMREAD_COLOR);
    if (inputImage.empty()) return fail(ws, kCannotReadImage + inputPath);
    writeImage(ws, kImageFile, inputImage);

    // An answer left by an earlier petal must not be measured as this one's.
    removeWorkingFile(ws, kClawImageFile);
    removeWorkingFile(ws, kClawOverlayFile);
    runOutsideProgram(kSegmenterProgram);
    const cv::Mat clawImage = readImage(ws.file(kClawImageFile), cv::IMREAD_GRAYSCALE);
    if (std::string why = checkClawImage(clawImage, inputImage.size()); !why.empty()) return fail(ws, why);

    Outcome<PetalMasks> segmented = segmentPetal(ws, inputImage, clawImage);
    if (!segmented) return fail(ws, segmented.error);
    const PetalMasks& masks = *segmented.value;

    const std::vector<cv::Point> petalOutline = getBigContour(masks.petalMask, kMinOutlineArea, ws.out);
    if (petalOutline.empty()) return fail(ws, kEmptyPetalOutline);

    writeKeypointRequest(ws, inputImage.cols, inputImage.rows, petalOutline);
    removeWorkingFile(ws, kAnswerFile);
    runOutsideProgram(kKeypointProgram);

    writeOutlineImage(ws, kOutlineFile, inputImage, petalOutline);
    const std::vector<cv::Point> outlineWithoutClaw =
        getBigContour(masks.petalWithoutClawMask, kMinOutlineArea, ws.out);
    writeOutlineImage(ws, kOutlineWithoutClawFile, inputImage, outlineWithoutClaw);

    const auto keypoints = readKeypoints(ws.file(kAnswerFile), ws.err);
    if (!keypoints) return fail(ws, std::string(kAnswerMissing) + kAnswerFile);
    const cv::Point apexKeypoint = findKeypoint(*keypoints, "apex", 1);
    const cv::Point baseKeypoint = findKeypoint(*keypoints, "base", 1);
    if (isNoPoint(apexKeypoint) || isNoPoint(baseKeypoint)) {
        const std::string missing = isNoPoint(apexKeypoint) && isNoPoint(baseKeypoint) ? "1,apex and 1,base"
                                    : isNoPoint(apexKeypoint)                          ? "1,apex"
                                                                                       : "1,base";
        return fail(ws, std::string(kKeypointMissing) + missing + " in " + kAnswerFile);
    }

    // A point that far from every outline point is no point of this petal's image.
    for (const auto& [keypoint, record] : {std::pair{apexKeypoint, "1,apex"}, std::pair{baseKeypoint, "1,base"}})
        if (nearestOutlinePoint(petalOutline, keypoint, kNearestStart).index < 0)
            return fail(ws, std::string(kKeypointOffOutline) + record + " in " + kAnswerFile);

    const AxisMeasure axis = measureAxis(ws, inputImage, masks.petalMask, petalOutline, apexKeypoint, baseKeypoint);

    cv::Mat lengthWidth = inputImage.clone();
    drawSegment(axis.widthSegment, lengthWidth, kSegmentThickness);
    const Notch notch = findNotch(petalOutline, axis.apex.index, axis.base.index);
    if (!notch.found) ws.out << kNoNotch << std::endl;
    drawNotch(notch, lengthWidth);
    const double lengthWithClaw = notch.lengthSegment.getLength();
    drawSegment(notch.apexBaseSegment, lengthWidth, kSegmentThickness);
    writeImage(ws, kLengthWidthFile, lengthWidth);

    const LengthWithoutClaw withoutClaw =
        measureLengthWithoutClaw(ws, inputImage, petalOutline, outlineWithoutClaw, axis.base.point, axis.apex.point);

    PetalResults results;
    results.width = axis.width;
    results.lengthWithClaw = lengthWithClaw;
    results.lengthWithoutClaw = withoutClaw.length;
    results.notchDepth = notch.notchDepth;
    results.intersectionPercent = intersectionPercent(withoutClaw.segment, axis.widthSegment,
                                                      withoutClaw.baseWithoutClaw.point, withoutClaw.length);
    const std::vector<double> profile = widthProfile(masks.petalWithoutClawMask, withoutClaw.baseWithoutClaw.point,
                                                     axis.apex.point, withoutClaw.length);
    const WindowCriterion window = slidingWindow(profile, withoutClaw.length);
    results.windowCriterion = window.criterion;
    results.windowLevel = window.level;

    const ShapeClasses classes = classify(results);
    ws.out << kShapePrefix << classes.outline << std::endl;

    const std::optional<ClawMeasure> claw = measureClaw(ws, inputImage, masks.clawMask);
    if (!claw) return kExitNoClaw;
    results.clawLength = claw->clawLength;

    if (!writeResults(ws, resultsText(results, classes))) {
        ws.err << kResultsNotWritable << kResultsFile << std::endl;
        return kExitResultsNotWritable;
    }
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    const Workspace ws;
    try {
        return measure(ws, argc, argv);
    } catch (const ImageNotWritten& e) {
        ws.err << e.what() << std::endl;
        return kExitFileNotWritable;
    } catch (const std::exception& e) {
        // The image library gave up (out of memory on a huge image, for instance).
        ws.err << kMeasureFailed << e.what() << std::endl;
        return kExitBadInput;
    }
}
