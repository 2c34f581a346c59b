#pragma once
// Fixed names, texts, thresholds and exit statuses of the measurement tool `petales`,
// shared by the driver, the stages and their tests.

#include <cstddef>
#include "tool_protocol.h"

namespace petales {

// Working files (bare names in the working directory).
inline constexpr const char* kDefaultInput = "petale.jpg";
inline constexpr const char* kImageFile = tool_protocol::kPetalImage;
inline constexpr const char* kClawImageFile = tool_protocol::kClawImage;
inline constexpr const char* kClawOverlayFile = tool_protocol::kClawOverlay;
inline constexpr const char* kGreyFile = "gray.bmp";
inline constexpr const char* kBwFile = "bw.jpg";
inline constexpr const char* kBw2File = "bw2.jpg";
inline constexpr const char* kGrabCutFile = "grabcut.jpg";
inline constexpr const char* kWithoutClawFile = "petaleSansOnglet.jpg";
inline constexpr const char* kRequestFile = "coco_demo.json";
inline constexpr const char* kOutlineFile = "cnt.jpg";
inline constexpr const char* kOutlineWithoutClawFile = "cntSansOnglet.jpg";
inline constexpr const char* kAnswerFile = tool_protocol::kKeypointAnswer;
inline constexpr const char* kApexBaseFile = "apexBase.jpg";
inline constexpr const char* kLengthWidthFile = "longueur_largeur.jpg";
inline constexpr const char* kDrawing3File = "drawing3.jpg";
inline constexpr const char* kBaseWithoutClawFile = "baseSansOnglet.jpg";
inline constexpr const char* kClawOutlineFile = "cntOnglet.jpg";
inline constexpr const char* kResultsFile = "results.csv";
// GrabCut's result kept losslessly for a re-measure, and the fingerprint of what it was made from.
inline constexpr const char* kSegmentationCopyFile = "grabcut_copy.png";
inline constexpr const char* kSegmentationFingerprintFile = "grabcut_copy.txt";

// Outside programs, started by these names without arguments.
inline constexpr const char* kSegmenterProgram = "lance_semantic2.bat";
inline constexpr const char* kKeypointProgram = "mmpose.exe";

// Console texts of a run (standard output).
inline constexpr const char* kVersionPrefix = "opencv version : ";
inline constexpr const char* kBeforeLabels = "aa";
inline constexpr const char* kBeforeGrabCut = "bb";
inline constexpr const char* kAfterGrabCut = "cc";
inline constexpr const char* kWidthTitle = "S2 : ";
inline constexpr const char* kNoNotch = "pas d'echancrure !";
inline constexpr const char* kShapePrefix = "forme : ";

// Messages on standard error.
inline constexpr const char* kRequestNotWritable = "Impossible d'ouvrir le fichier coco_demo.json !";
inline constexpr const char* kCannotReadImage = "Cannot read the image: ";
inline constexpr const char* kImageTooLarge = "The image is too large to measure: ";
inline constexpr const char* kClawImageMissing = "Cannot read the claw image: ";
inline constexpr const char* kClawImageSize = "The claw image has not the size of the petal image: ";
inline constexpr const char* kOneLabelKind =
    "Cannot separate the petal from the background: the image needs both dark (grey 50 or less) and "
    "bright pixels";
inline constexpr const char* kGrabCutFailed = "Segmentation failed: ";
inline constexpr const char* kEmptyPetalOutline = "No petal outline of more than 10000 square pixels was found";
inline constexpr const char* kAnswerMissing = "Cannot read the keypoint answer: ";
inline constexpr const char* kKeypointMissing = "The keypoint answer has no record for: ";
// Apex and base on one outline point leave no axis to measure along (zeros, NaN and 1e+13
// came out of such a run).
inline constexpr const char* kKeypointsOnOnePoint =
    "The keypoint answer puts the apex and the base on the same point of the petal outline: ";
inline constexpr const char* kKeypointOffOutline =
    "The keypoint answer puts a point more than 2000000 pixels from the petal outline: ";
// Given landmarks that cannot be measured; each names the options to change.
inline constexpr const char* kApexBaseTooClose =
    "Options --apex and --base: the apex and the base are less than 5 pixels apart, which leaves no axis to "
    "measure along";
inline constexpr const char* kCutMissesOutline =
    "Option --claw-cut: the line does not cross the petal's outline; draw it across the petal where the blade "
    "meets the claw";
inline constexpr const char* kApexOnClawSide =
    "Options --apex, --base and --claw-cut: the apex lies on the base's side of the line, in the claw; the line "
    "must part the apex from the base where the blade meets the claw";
inline constexpr const char* kClawAtApexEnd =
    "Options --apex and --base are the wrong way round: the claw that lance_semantic2.bat found lies at the "
    "apex's end";
inline constexpr const char* kClawSideLarger =
    "Option --claw-cut: the claw's side of the line (the base's side) holds more of the petal than the blade's "
    "side; the line lies too near the apex, or --apex and --base are the wrong way round";
inline constexpr const char* kMalformedAnswerLine = "Warning: malformed line skipped in result.txt: ";
inline constexpr const char* kMalformedAnswerCount = "Warning: malformed lines skipped in result.txt in all: ";
// A broken keypoint program may write megabytes of junk: only the first few malformed lines are
// shown, each cut to a short excerpt, and then their count.
inline constexpr int kMalformedLinesShown = 5;
inline constexpr std::size_t kMalformedExcerptBytes = 80;
inline constexpr const char* kResultsNotWritable = "Cannot write the results file: ";
inline constexpr const char* kMeasureFailed = "The measurement failed: ";
inline constexpr const char* kImageNotWritten = tool_protocol::kCannotWriteImage;
inline constexpr const char* kAnswerNotWritable = "Cannot write the keypoint answer: ";
inline constexpr const char* kCopyNotKept =
    COROLANE_WARNING_PREFIX "the segmentation could not be kept for a later re-measure: ";

// Segmentation.
// The largest image measured: a run needs about 180 bytes per pixel over some 60 MB (measured
// with /usr/bin/time on petal crops of 0.6 to 8.7 million pixels: 168 MB to 1.6 GB), so this
// many pixels take about 5.8 GB. A petal of 150 mm at 1200 dpi is about 7100 pixels long:
// 7100 by 4500 fits.
inline constexpr long long kMaxImagePixels = tool_protocol::kMaxPetalPixels;
inline constexpr int kGreyThreshold = 50;  // a grey value above it is not dark
inline constexpr int kMaskValue = 255;
inline constexpr int kClawMargin = 10;  // pixels, elliptic kernel 21 by 21
inline constexpr int kGrabCutIterations = 8;
inline constexpr double kMinOutlineArea = 10000.0;
inline constexpr double kMinClawArea = 10.0;

// Measures.
inline constexpr double kNearestStart = 2000000.0;
inline constexpr double kBaseWithoutClawStart = 300000.0;
inline constexpr double kMillimetresPerPixel = 0.021166666666666667;  // 25.4 / 1200
inline constexpr int kSegmentThickness = 2;
inline constexpr double kNotchThreshold = 5.0;  // pixels; a shorter notch segment is no notch
inline constexpr double kPerpendicularLength = 1000.0;
inline constexpr int kNotchThickness = 3;
inline constexpr double kWindowFraction = 0.6;
inline constexpr double kHalfWindowFactor = 0.5;
inline constexpr double kCriterionStart = 100000000000.0;
inline constexpr double kLevelStart = -1.0;
inline constexpr double kPercent = 100.0;

// Shape classes.
inline constexpr double kOvalBelow = 45.0;
inline constexpr double kObovalAbove = 55.0;
inline constexpr double kLargeFrom = 110.0;
inline constexpr double kOrbicularAbove = 90.0;
inline constexpr double kNarrowAbove = 50.0;
inline constexpr double kOblongUpTo = 20.0;
inline constexpr const char* kNotFiniteText = "NaN";  // no spreadsheet reads it as a number

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitNoClaw = 1;
inline constexpr int kExitBadInput = 2;
inline constexpr int kExitResultsNotWritable = 3;
inline constexpr int kExitFileNotWritable = 3;  // a working image, like the results file

}  // namespace petales
