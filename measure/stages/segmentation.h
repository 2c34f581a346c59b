#pragma once
// Petal and claw masks from the petal image and the segmentation script's claw image,
// and the outlines of the petal with and without its claw.

#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "outcome.h"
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

/// 255 where the grey value is 50 or less.
cv::Mat darkPixels(const cv::Mat& greyImage);

/// Empty text when GrabCut can model both the dark surround and the petal; otherwise why not.
std::string checkLabelKinds(const cv::Mat& darkMask);

/// The masks of the petal: writes "gray.bmp", "bw.jpg", "bw2.jpg", "grabcut.jpg", "bw.jpg"
/// again and "petaleSansOnglet.jpg", and prints "aa", "bb", "cc". `inputImage` is colour,
/// `clawImage` grey of the same size. Fails, before GrabCut, when one label kind is missing.
Outcome<PetalMasks> segmentPetal(const Workspace& ws, const cv::Mat& inputImage, const cv::Mat& clawImage);

/// A clone of `inputImage` with `outline` drawn in red, written under `name`.
void writeOutlineImage(const Workspace& ws, const std::string& name, const cv::Mat& inputImage,
                       const std::vector<cv::Point>& outline);

}  // namespace petales
