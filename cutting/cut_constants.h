#pragma once

// Fixed names, thresholds and texts of the cutting tool, shared with its tests.

#include <cstddef>
#include "tool_protocol.h"

namespace sectorin {

constexpr const char* kDefaultScan = tool_protocol::kCutScan;
constexpr const char* kUpdateScript = "update.bat";
constexpr const char* kGreyFile = "gray.bmp";
constexpr const char* kMaskFile = "bw.jpg";
constexpr const char* kDrawingFile = "drawing.jpg";
constexpr const char* kCropFolder = tool_protocol::kCropFolder;

constexpr double kBackgroundGrey = 50.0;   // grey values up to this one are background
constexpr double kMinPerimeterPx = 450.0;  // outlines of this perimeter or less are specks
constexpr float kMarginPx = 30.0f;         // added to each side length: 15 pixels all round
constexpr unsigned kColourSeed = 12345;

// The scan check's warnings, on standard error.
constexpr const char* kWarningPrefix = tool_protocol::kWarningPrefix;
constexpr double kBorderBandShare = 0.01;    // the outer band: 1 % of the width and of the height
constexpr double kMaxBrightBorderPct = 2.0;  // more of the band brighter than 50: background too bright
constexpr double kLargeCropFactor = 2.5;     // a crop of more than this times the median area
// With two crops the median is their mean, so neither can stand out: the sizes are compared from three on.
constexpr std::size_t kMinPetalsToCompare = 3;
// A crop's warning names its crop first, so a reader of these lines can tie it to the crop:
// "Attention : le pétale " + crop file name + " " + the text. The scan's own warnings never start so.
constexpr const char* kCropWarningLead = "le pétale ";
constexpr const char* kNoPetalWarning = "aucun pétale n'a été trouvé dans le scan";
// A long thin strip: its length this many times its mean width. The narrowest petals drawn or scanned
// come to 6 to 10; a scanner lid's edge, a ruler, or a scan's bright rim 20 and more.
constexpr double kStripElongation = 15.0;
// Two lobes: a waist, a segment between two points of the outline that cuts it into two parts, the
// smaller holding at least a quarter of the area, with the segment short beside the smaller part's width
// (the square root of its area) and beside how far that part reaches along the segment: a lobe bulges
// out beyond its neck, a petal cut across does not. Measured (width share, reach share): single drawn
// petals of every design 0,9 and 0,69 or more, the real scans' single leaves 0,73 and 0,43 or more (a
// lobed potato leaf, a leaf with its petiole); touching pairs: drawn leaflets side by side 0,39 and 0,17,
// drawn petals end to end 0,14 and 0,21, two slim ellipses 4 pixels into each other 0,61 and 0,33, the
// real scans' two leaves touching 0,08 and 0,03, two leaves joined by a pale band 0,20 and 0,09.
constexpr double kLobeMinAreaShare = 0.25;
constexpr double kMaxNeckShare = 0.7;
constexpr double kMaxBulgeShare = 0.38;
constexpr double kWaistSearchShare = 1.5;    // waists looked for up to this width share, to tell how far a petal is
constexpr std::size_t kWaistSamples = 400;  // points of the outline tried as the ends of a waist
// A two-lobed outline of this many times the median petal area, or more, is taken for two petals touching.
constexpr double kMergedAreaFactor = 1.4;

constexpr const char* kVersionPrefix = "opencv version : ";
constexpr const char* kCannotRead = "Cannot read the image: ";
constexpr const char* kCannotWrite = tool_protocol::kCannotWriteImage;
constexpr const char* kCannotMakeFolder = "Cannot create the folder: ";
constexpr const char* kScanTooLarge = "The scan is too large to cut: ";

// The largest scan cut: the cut needs about 9 bytes per pixel (measured with /usr/bin/time on
// scans of 4 to 131 million pixels), so this many take about 2.7 GB. An A3 page at 1200 dpi is
// 14031 by 19843 pixels, 278 million.
constexpr long long kMaxScanPixels = 300000000;

constexpr int kStatusUnreadableScan = -1;
constexpr int kStatusFailed = 1;  // an image could not be written, or the library gave up
constexpr int kStatusScanTooLarge = 2;
constexpr int kStatusBadArguments = 2;

}  // namespace sectorin
