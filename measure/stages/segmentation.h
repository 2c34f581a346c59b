#pragma once
// Petal and claw masks from the petal image and the segmentation script's claw image,
// and the outlines of the petal with and without its claw.

#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "outcome.h"
#include "petales_constants.h"
#include "workspace.h"

namespace petales {

struct PetalMasks {
    cv::Mat clawMask;              // 255 on the claw (Otsu of the claw image)
    cv::Mat dilatedClawMask;       // the claw widened by the claw margin
    cv::Mat greyImage;             // the input in grey
    cv::Mat darkMask;              // 255 where grey <= 50
    cv::Mat grabCutForeground;     // 255 where GrabCut keeps the surround
    cv::Mat petalMask;             // 255 on the petal
    cv::Mat petalWithoutClawMask;  // the petal without the dilated claw
};

/// Empty text when `clawImage` can stand beside an input of `inputSize`; otherwise why not.
std::string checkClawImage(const cv::Mat& clawImage, cv::Size inputSize);
/// The message of checkClawImage for a claw image of `columns` by `rows` that is not of `inputSize`.
std::string clawImageSizeProblem(long long columns, long long rows, cv::Size inputSize);

/// 255 where the grey value is 50 or less.
cv::Mat darkPixels(const cv::Mat& greyImage);

/// Empty text when GrabCut can model both the dark surround and the petal; otherwise why not.
std::string checkLabelKinds(const cv::Mat& darkMask);

/// The labels GrabCut starts from: the dark pixels of `darkMask` probable foreground (the
/// surround), the rest probable background (the petal).
cv::Mat grabCutLabels(const cv::Mat& darkMask);

/// GrabCut's refinement of the labels built from `darkMask`: 255 where the final label is
/// sure or probable foreground (the surround). The one place GrabCut is called.
Outcome<cv::Mat> runGrabCut(const cv::Mat& inputImage, const cv::Mat& darkMask);

/// What becomes of the lossless copy of GrabCut's result kept in the working directory.
enum class KeptSegmentation {
    None,   // neither read nor written
    Renew,  // GrabCut runs; the copy is written for a later run
    Reuse,  // taken from the copy when it was made from the same pixels, else as Renew
};

/// What the surround's segmentation works out before it writes or prints anything, so it can
/// run while the segmentation script works on the same input and still leave its files and
/// lines after the script's, as when the two run one after the other.
struct SurroundCut {
    cv::Mat greyImage;
    cv::Mat darkMask;
    std::string labelKindsProblem;  // GrabCut was not run when set
    bool reused = false;            // the foreground is the kept copy's
    Outcome<cv::Mat> foreground;
};

/// The grey image, the dark pixels and GrabCut's foreground (or the kept copy's, for Reuse),
/// with nothing written and nothing printed.
SurroundCut cutSurround(const Workspace& ws, const cv::Mat& inputImage, KeptSegmentation kept);

/// The files and lines of segmentSurround for a cut made by cutSurround, in the same order.
Outcome<PetalMasks> leaveSurround(const Workspace& ws, const cv::Mat& inputImage, KeptSegmentation kept,
                                  SurroundCut cut);

/// The petal without the claw: the grey image, the dark-pixel mask and GrabCut's petal, with
/// "gray.bmp", "bw.jpg", "bw2.jpg", "grabcut.jpg", "bw.jpg" again and the lines "aa", "bb",
/// "cc". The claw fields stay empty (see cutOutClaw). Fails, before GrabCut, when one label
/// kind is missing.
Outcome<PetalMasks> segmentSurround(const Workspace& ws, const cv::Mat& inputImage, KeptSegmentation kept);

/// Fills the claw fields of `masks` from the grey claw image (the petal's size) and writes
/// "petaleSansOnglet.jpg". The claw is cut out widened by `clawMargin` pixels.
void cutOutClaw(const Workspace& ws, PetalMasks& masks, const cv::Mat& clawImage, int clawMargin = kClawMargin);

/// segmentSurround then cutOutClaw, without a kept copy.
Outcome<PetalMasks> segmentPetal(const Workspace& ws, const cv::Mat& inputImage, const cv::Mat& clawImage);

/// A clone of `inputImage` with `outline` drawn in red, written under `name`.
void writeOutlineImage(const Workspace& ws, const std::string& name, const cv::Mat& inputImage,
                       const std::vector<cv::Point>& outline);

}  // namespace petales
