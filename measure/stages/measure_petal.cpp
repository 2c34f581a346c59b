/*
 * Takes one petal image from its size check to the results file. measurePetal drives the steps:
 * segmentation, claw, outline, keypoints, axis and notch, length without claw, width profile,
 * classes and claw length. The claw image and the keypoints come from interchangeable sources,
 * which run an outside program or work from given points; either way they leave files in the
 * workspace that clawImageOf and answeredKeypoints read back and check. Each source must therefore
 * have finished before its file is read. Input that cannot be measured ends the run early through
 * stopped, with the reason as its message.
 */
#include "measure_petal.h"

#include <cmath>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <utility>
#include <vector>

#include "axis_width.h"
#include "claw_cut.h"
#include "claw_picture.h"
#include "contours.h"
#include "grab_cut.h"
#include "image_header.h"
#include "keypoints.h"
#include "landmark_check.h"
#include "notch_window.h"
#include "outcome.h"
#include "petales_constants.h"

namespace petales {

void SegmenterProgram::startClawImage(const Workspace& ws) {
    // An answer left by an earlier petal must not be measured as this one's.
    removeWorkingFile(ws, kClawImageFile);
    removeWorkingFile(ws, kClawOverlayFile);
    // Our lines so far must be out before the script's own.
    ws.out.flush();
    // The explicit launch policy forces a thread of its own; with the default one the script could
    // be put off until get() and would no longer run beside GrabCut.
    m_running = std::async(std::launch::async, [] { runOutsideProgram(kSegmenterProgram); });
}

void SegmenterProgram::leaveClawImage(const Workspace& ws, const cv::Mat&, const cv::Mat&) {
    // Without an earlier startClawImage the script is started here, which then amounts to running
    // it in turn. get() waits for its end and rethrows an exception from the thread.
    if (!m_running.valid()) startClawImage(ws);
    m_running.get();
}

// Derives the claw from the petal mask, so the mask must be complete when this is called. The
// picture goes to the same file name the segmentation script's answer is read from, so clawImageOf
// treats both sources alike.
void ClawCut::leaveClawImage(const Workspace& ws, const cv::Mat& inputImage, const cv::Mat& petalMask) {
    const cv::Mat claw = clawFromCut(petalMask, m_a, m_b, m_base);
    writeImage(ws, kClawImageFile, claw);
    writeImage(ws, kClawOverlayFile, corolane::clawOverlay(inputImage, claw));
}

void KeypointProgram::leaveAnswer(const Workspace& ws) {
    // With the old answer gone, a program that fails to write one shows up as a missing file, not
    // as the keypoints of an earlier petal.
    removeWorkingFile(ws, kAnswerFile);
    runOutsideProgram(kKeypointProgram);
}

// Has the form readKeypoints expects: a header line, which it skips, then one record a line with
// id 1, the id answeredKeypoints looks for. An apex at (10, 20) gives "1,apex,10,20".
std::string keypointAnswerText(cv::Point apex, cv::Point base) {
    return "id,name,x,y\n1,apex," + std::to_string(apex.x) + "," + std::to_string(apex.y) + "\n1,base," +
           std::to_string(base.x) + "," + std::to_string(base.y) + "\n";
}

void GivenKeypoints::leaveAnswer(const Workspace& ws) {
    if (!storeText(ws, kAnswerFile, keypointAnswerText(m_apex, m_base)))
        throw ImageNotWritten(kAnswerNotWritable + ws.file(kAnswerFile).string());
}

std::string imageSizeProblem(long long columns, long long rows) {
    // The limit itself is still accepted, and an empty string means no problem.
    if (corolane::ImageDimensions{columns, rows}.pixels() <= kMaxImagePixels) return {};
    return kImageTooLarge + std::to_string(columns) + " x " + std::to_string(rows) + " pixels, more than " +
           std::to_string(kMaxImagePixels);
}

std::string imageFileSizeProblem(const std::filesystem::path& path) {
    // Only the header is read, so an oversized image is refused without decoding its pixels. A
    // header that cannot be read counts as an unreadable image.
    const std::optional<corolane::ImageDimensions> size = corolane::imageDimensionsFromHeader(path);
    return size ? imageSizeProblem(size->columns, size->rows) : kCannotReadImage + path.string();
}

namespace {

corolane::PixelPoint pixel(cv::Point p) { return {p.x, p.y}; }

// The view borrows the matrix's pixels, so the matrix must outlive it. Rows are step[0] bytes
// apart, which can be more than the width. An empty matrix, or one not of single-channel bytes,
// becomes an empty view.
corolane::MaskView viewOf(const cv::Mat& grey) {
    if (grey.empty() || grey.type() != CV_8UC1) return {};
    return {grey.cols, grey.rows, grey.ptr<unsigned char>(0), static_cast<std::ptrdiff_t>(grey.step[0])};
}

std::string landmarkMessage(corolane::LandmarkProblem problem) {
    using corolane::LandmarkProblem;
    // There is no default case, so that a compiler can warn when a new problem has no message
    // here.
    switch (problem) {
        case LandmarkProblem::None:
            return {};
        case LandmarkProblem::ApexBaseTooClose:
            return kApexBaseTooClose;
        case LandmarkProblem::CutMissesOutline:
            return kCutMissesOutline;
        case LandmarkProblem::ApexOnClawSide:
            return kApexOnClawSide;
        case LandmarkProblem::ClawAtApexEnd:
            return kClawAtApexEnd;
        case LandmarkProblem::ClawSideLarger:
            return kClawSideLarger;
    }
    return {};
}

}  // namespace

std::string givenLandmarksProblem(cv::Point apex, cv::Point base,
                                  const std::optional<std::pair<cv::Point, cv::Point>>& cut, const cv::Mat& petalMask,
                                  const cv::Mat& clawImage) {
    std::optional<corolane::CutLine> line;
    if (cut) line = corolane::CutLine{pixel(cut->first), pixel(cut->second)};
    return landmarkMessage(
        corolane::checkLandmarks(viewOf(petalMask), pixel(apex), pixel(base), line, viewOf(clawImage)));
}

MethodSizes methodSizesAt(int dpi) {
    static_assert(25.4 / 1200 == kMillimetresPerPixel, "the pixel of a 1200-dpi scan");
    MethodSizes s;
    // At the reference resolution the defaults are returned unscaled, so no rounding can shift
    // them; emptyPetalOutlineMessage relies on this when it compares areas exactly.
    if (dpi == corolane::kReferenceDpi) return s;
    s.dpi = dpi;
    s.millimetresPerPixel = corolane::millimetresPerPixel(dpi);
    s.clawMargin = corolane::wholePixelsAtDpi(kClawMargin, dpi);
    // Areas and lengths need different scaling: at half the resolution a length spans half as many
    // pixels, but an area covers a quarter as many.
    s.minOutlineArea = corolane::areaAtDpi(kMinOutlineArea, dpi);
    s.minClawArea = corolane::areaAtDpi(kMinClawArea, dpi);
    s.notchThreshold = corolane::lengthAtDpi(kNotchThreshold, dpi);
    return s;
}

std::string emptyPetalOutlineMessage(double minOutlineArea) {
    if (minOutlineArea == kMinOutlineArea) return kEmptyPetalOutline;
    return "No petal outline of more than " + std::to_string(std::lround(minOutlineArea)) +
           " square pixels was found";
}

namespace {

PetalRun stopped(RunEnd end, std::string message) {
    // Starts from a fresh PetalRun, so measures taken before the stop do not reach the caller.
    PetalRun run;
    run.end = end;
    run.message = std::move(message);
    return run;
}

struct ApexBase {
    cv::Point apex, base;
};

// Every check of the keypoint answer, in one place.
Outcome<ApexBase> answeredKeypoints(const Workspace& ws, const std::vector<cv::Point>& petalOutline) {
    const auto keypoints = readKeypoints(ws.file(kAnswerFile), ws.err);
    if (!keypoints) return Outcome<ApexBase>::failure(std::string(kAnswerMissing) + kAnswerFile);
    // findKeypoint reports a missing record as (-1, -1), so a record that holds this very position
    // counts as missing too.
    const ApexBase k{findKeypoint(*keypoints, "apex", 1), findKeypoint(*keypoints, "base", 1)};
    if (isNoPoint(k.apex) || isNoPoint(k.base)) {
        const std::string missing = isNoPoint(k.apex) && isNoPoint(k.base) ? "1,apex and 1,base"
                                    : isNoPoint(k.apex)                    ? "1,apex"
                                                                           : "1,base";
        return Outcome<ApexBase>::failure(std::string(kKeypointMissing) + missing + " in " + kAnswerFile);
    }
    // A point that far from every outline point is no point of this petal's image.
    for (const auto& [keypoint, record] : {std::pair{k.apex, "1,apex"}, std::pair{k.base, "1,base"}})
        if (nearestOutlinePoint(petalOutline, keypoint, kNearestStart).index < 0)
            return Outcome<ApexBase>::failure(std::string(kKeypointOffOutline) + record + " in " + kAnswerFile);
    // Two different keypoints can share one nearest outline point, which would leave an axis
    // without length.
    if (nearestOutlinePoint(petalOutline, k.apex, kNearestStart).index ==
        nearestOutlinePoint(petalOutline, k.base, kNearestStart).index)
        return Outcome<ApexBase>::failure(std::string(kKeypointsOnOnePoint) + "1,apex and 1,base in " + kAnswerFile);
    return Outcome<ApexBase>::success(k);
}

// The claw image the source left, or why it cannot stand beside the input.
Outcome<cv::Mat> clawImageOf(const Workspace& ws, const cv::Mat& inputImage, ClawSource& claw,
                             const cv::Mat& petalMask) {
    // This waits for the source to finish; the file must not be read earlier.
    claw.leaveClawImage(ws, inputImage, petalMask);
    // A claw image of another size is refused from its header, before it is decoded.
    const std::optional<corolane::ImageDimensions> header =
        corolane::imageDimensionsFromHeader(ws.file(kClawImageFile));
    // A header that cannot be read is not refused here; the decoding and checkClawImage below
    // decide.
    if (header && (header->columns != inputImage.cols || header->rows != inputImage.rows))
        return Outcome<cv::Mat>::failure(clawImageSizeProblem(header->columns, header->rows, inputImage.size()));
    cv::Mat clawImage = readImage(ws.file(kClawImageFile), cv::IMREAD_GRAYSCALE, std::int64_t(inputImage.total()));
    if (std::string why = checkClawImage(clawImage, inputImage.size()); !why.empty())
        return Outcome<cv::Mat>::failure(why);
    return Outcome<cv::Mat>::success(clawImage);
}

}  // namespace

// The claw image is fetched at one of two places, depending on needsPetalMask: before the petal
// mask is made for a source that works from the input image, after it for one that cuts the claw
// out of the mask. Files and printed lines follow the order of the steps, so moving a step changes
// what an early stop leaves behind.
PetalRun measurePetal(const Workspace& ws, const cv::Mat& inputImage, ClawSource& claw, KeypointSource& keypoints,
                      KeptSegmentation kept, const StageHook& stageDone, const MethodSizes& sizes) {
    const auto done = [&](const char* stage) {
        if (stageDone) stageDone(stage);
    };
    if (std::string why = imageSizeProblem(inputImage.cols, inputImage.rows); !why.empty())
        return stopped(RunEnd::BadInput, why);
    const auto given = keypoints.givenApexBase();
    // Points too close are refused before the segmentation's time is spent.
    if (given && corolane::apexBaseTooClose(pixel(given->first), pixel(given->second)))
        return stopped(RunEnd::BadInput, kApexBaseTooClose);
    // The outside programs read the resolution from their input, so their pixel sizes follow it; at the
    // method's own resolution the working copy is written as it always was.
    writeImage(ws, kImageFile, inputImage, sizes.dpi == corolane::kReferenceDpi ? 0 : sizes.dpi);

    // GrabCut runs while the segmentation script works on IMAGE.jpg; it writes and prints nothing
    // until the script has ended, so the files, the lines and their order are those of the two
    // one after the other. On a single thread the script waits its turn: a batch's budget counts
    // one thread for each petal.
    if (segmentationThreads() > 1) claw.startClawImage(ws);
    SurroundCut cut = cutSurround(ws, inputImage, kept);
    Outcome<cv::Mat> clawImage;
    // Collecting the claw here ends the script before leaveSurround writes and prints its part.
    if (!claw.needsPetalMask()) {
        clawImage = clawImageOf(ws, inputImage, claw, cv::Mat());
        if (!clawImage) return stopped(RunEnd::BadInput, clawImage.error);
    }
    done("IMAGE.jpg, GrabCut beside the claw image");

    Outcome<PetalMasks> segmented = leaveSurround(ws, inputImage, kept, std::move(cut));
    if (!segmented) return stopped(RunEnd::BadInput, segmented.error);
    // A reference into segmented, which has to stay alive for the rest of the function.
    PetalMasks& masks = *segmented.value;
    done("grey, dark pixels, petal mask");
    // The second check of given points, now that there is a mask to hold them against; only their
    // distance was checked before the segmentation.
    if (given) {
        // A source that needs the mask has made no claw image yet, so an empty matrix stands in
        // and the check has to go by the cut line.
        const cv::Mat segmenterClaw = claw.needsPetalMask() ? cv::Mat() : *clawImage.value;
        const std::string why =
            givenLandmarksProblem(given->first, given->second, claw.cutLine(), masks.petalMask, segmenterClaw);
        if (!why.empty()) return stopped(RunEnd::BadInput, why);
    }
    if (claw.needsPetalMask()) {
        clawImage = clawImageOf(ws, inputImage, claw, masks.petalMask);
        if (!clawImage) return stopped(RunEnd::BadInput, clawImage.error);
    }
    // Has to come before the reads of masks.petalWithoutClawMask and masks.clawMask further down.
    cutOutClaw(ws, masks, *clawImage.value, sizes.clawMargin);
    done("claw masks, petal without claw");

    const std::vector<cv::Point> petalOutline = getBigContour(masks.petalMask, sizes.minOutlineArea, ws.out);
    if (petalOutline.empty()) return stopped(RunEnd::BadInput, emptyPetalOutlineMessage(sizes.minOutlineArea));
    writeKeypointRequest(ws, inputImage.cols, inputImage.rows, petalOutline);
    // The request is written before this call because an outside keypoint program works from it.
    keypoints.leaveAnswer(ws);
    done("petal outline, request, keypoint answer");

    writeOutlineImage(ws, kOutlineFile, inputImage, petalOutline);
    const std::vector<cv::Point> outlineWithoutClaw =
        getBigContour(masks.petalWithoutClawMask, sizes.minOutlineArea, ws.out);
    writeOutlineImage(ws, kOutlineWithoutClawFile, inputImage, outlineWithoutClaw);
    // Read after both outline images are written, so they remain for inspection even when the
    // answer is refused.
    const Outcome<ApexBase> answer = answeredKeypoints(ws, petalOutline);
    if (!answer) return stopped(RunEnd::BadInput, answer.error);
    done("2 outline images, keypoints read");

    const AxisMeasure axis =
        measureAxis(ws, inputImage, masks.petalMask, petalOutline, answer.value->apex, answer.value->base);
    done("axis and width (chord walk), apexBase.jpg");

    // A deep copy, since a plain cv::Mat copy shares its pixels and the drawing would end up in
    // inputImage, which later steps still use.
    cv::Mat lengthWidth = inputImage.clone();
    drawSegment(axis.widthSegment, lengthWidth, kSegmentThickness);
    // The indices count points of petalOutline, so this must be the same outline that measureAxis
    // was given.
    const Notch notch = findNotch(petalOutline, axis.apex.index, axis.base.index, sizes.notchThreshold);
    // A petal without a notch is no failure: the line is printed and the length is still taken
    // from the notch result.
    if (!notch.found) ws.out << kNoNotch << std::endl;
    drawNotch(notch, lengthWidth);
    const double lengthWithClaw = notch.lengthSegment.getLength();
    drawSegment(notch.apexBaseSegment, lengthWidth, kSegmentThickness);
    writeImage(ws, kLengthWidthFile, lengthWidth);
    done("notch, longueur_largeur.jpg");

    // The base goes before the apex here, the reverse of measureAxis; both are points of the same
    // type, so the compiler would not notice a swap.
    const LengthWithoutClaw withoutClaw =
        measureLengthWithoutClaw(ws, inputImage, petalOutline, outlineWithoutClaw, axis.base.point, axis.apex.point);
    done("length without claw, 2 images");

    PetalRun run;
    PetalResults& results = run.results;
    results.width = axis.width;
    results.lengthWithClaw = lengthWithClaw;
    results.lengthWithoutClaw = withoutClaw.length;
    results.notchDepth = notch.notchDepth;
    results.intersectionPercent = intersectionPercent(withoutClaw.segment, axis.widthSegment,
                                                      withoutClaw.baseWithoutClaw.point, withoutClaw.length);
    // Follows the petal without its claw, from the base found for it to the apex, so the claw's
    // narrow part does not enter the widths.
    const std::vector<double> profile = widthProfile(masks.petalWithoutClawMask, withoutClaw.baseWithoutClaw.point,
                                                     axis.apex.point, withoutClaw.length);
    const WindowCriterion window = slidingWindow(profile, withoutClaw.length);
    results.windowCriterion = window.criterion;
    results.windowLevel = window.level;

    // Runs when the fields above are filled but before clawLength is set, so the classes cannot
    // depend on the claw's length.
    run.classes = classify(results);
    ws.out << kShapePrefix << run.classes.outline << std::endl;
    done("width profile (chord walk), window, classes");

    const std::optional<ClawMeasure> clawMeasure = measureClaw(ws, inputImage, masks.clawMask, sizes.minClawArea);
    // Ends with its own RunEnd and no message. The shape line and the earlier pictures are already
    // out by then, but no results file is written.
    if (!clawMeasure) return stopped(RunEnd::NoClaw, {});
    results.clawLength = clawMeasure->clawLength;
    done("claw outline, length, cntOnglet.jpg");

    // The measures in results stay in pixels; the scale is passed only to the text.
    const bool written = writeResults(ws, resultsText(results, run.classes, sizes.millimetresPerPixel));
    done("results.csv");
    // When the file cannot be written, the caller still gets the measures and classes in run,
    // along with the message.
    run.end = written ? RunEnd::Measured : RunEnd::ResultsNotWritable;
    if (!written) run.message = std::string(kResultsNotWritable) + kResultsFile;
    return run;
}

}  // namespace petales
