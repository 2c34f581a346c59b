#pragma once
// The protocol between the tools (Sectorin, petales, the outside programs) and the programs that
// drive them (the window, corolane-batch): the working file names, the crop folder, the warning
// prefix and the messages a driver recognises, the thread variable. Written here once; the
// tools, the window, the batch and their tests take them from here, so rewording one side
// cannot silently break the other.

namespace tool_protocol {

// The warning prefix, also for messages built by literal concatenation
// (COROLANE_WARNING_PREFIX "the rest of the line").
#define COROLANE_WARNING_PREFIX "Attention : "

/// The measurement tool's copy of its input in the working folder, read by the outside programs.
inline constexpr const char* kPetalImage = "IMAGE.jpg";
/// The claw segmenter's answer: the claw white on black.
inline constexpr const char* kClawImage = "IMAGERES_ONGLET.jpg";
/// The claw segmenter's picture: the claw drawn over the petal.
inline constexpr const char* kClawOverlay = "IMAGE_overlapped_onglet.jpg";
/// The keypoint detector's answer.
inline constexpr const char* kKeypointAnswer = "result.txt";
/// The folder, beside the scan, where the cutting tool writes one crop per petal.
inline constexpr const char* kCropFolder = "PETALES";
/// The scan the cutting tool cuts when given none: the window's copy of the opened scan.
inline constexpr const char* kCutScan = "leaflet.jpg";
/// After the scan's file name, in the crop folder: the cutting tool's record of where each crop lies.
inline constexpr const char* kCropBoxesSuffix = "_boites.csv";

/// Starts every line of warning about a scan or a petal, on the tool's standard error.
inline constexpr const char* kWarningPrefix = COROLANE_WARNING_PREFIX;
/// A tool's line for an image it could not write; the image's path follows.
inline constexpr const char* kCannotWriteImage = "Cannot write the image: ";

/// The largest petal image the measurement tool and its outside programs read, in pixels (a
/// measurement takes about 180 bytes a pixel: this many take about 5.8 GB).
inline constexpr long long kMaxPetalPixels = 32000000;

/// How many threads one tool may use: a positive integer, read by Sectorin and petales.
inline constexpr const char* kThreadsVariable = "COROLANE_THREADS";

}  // namespace tool_protocol
