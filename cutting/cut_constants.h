#pragma once

// Fixed names, thresholds and texts of the cutting tool, shared with its tests.

#include <cstddef>

namespace sectorin {

constexpr const char* kDefaultScan = "leaflet.jpg";
constexpr const char* kUpdateScript = "update.bat";
constexpr const char* kGreyFile = "gray.bmp";
constexpr const char* kMaskFile = "bw.jpg";
constexpr const char* kDrawingFile = "drawing.jpg";
constexpr const char* kCropFolder = "PETALES";

constexpr double kBackgroundGrey = 50.0;   // grey values up to this one are background
constexpr double kMinPerimeterPx = 450.0;  // outlines of this perimeter or less are specks
constexpr float kMarginPx = 30.0f;         // added to each side length: 15 pixels all round
constexpr unsigned kColourSeed = 12345;

// The scan check's warnings, on standard error.
constexpr const char* kWarningPrefix = "Attention : ";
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
// smaller holding at least this share of the area, the segment no longer than this share of the smaller
// part's width (the square root of its area). Measured: single drawn petals 0,9 to 1,8, the real lobed
// potato leaves 0,73 and more, a strap about 0,6; two drawn petals touching side by side 0,39, end to end
// 0,14, the derived real scans' two leaves touching 0,08 and two leaves joined by a pale band 0,20.
constexpr double kLobeMinAreaShare = 0.25;
constexpr double kMaxNeckShare = 0.5;
constexpr double kWaistSearchShare = 1.5;    // waists looked for up to this share, to tell how far a petal is
constexpr std::size_t kWaistSamples = 400;  // points of the outline tried as the ends of a waist
// A two-lobed outline of this many times the median petal area, or more, is taken for two petals touching.
constexpr double kMergedAreaFactor = 1.4;

constexpr const char* kVersionPrefix = "opencv version : ";
constexpr const char* kCannotRead = "Cannot read the image: ";
constexpr const char* kCannotWrite = "Cannot write the image: ";
constexpr const char* kCannotMakeFolder = "Cannot create the folder: ";
constexpr const char* kScanTooLarge = "The scan is too large to cut: ";

// The largest scan cut: the cut needs about 9 bytes per pixel (measured with /usr/bin/time on
// scans of 4 to 131 million pixels), so this many take about 2.7 GB. An A3 page at 1200 dpi is
// 14031 by 19843 pixels, 278 million.
constexpr long long kMaxScanPixels = 300000000;

constexpr int kStatusUnreadableScan = -1;
constexpr int kStatusFailed = 1;  // an image could not be written, or the library gave up
constexpr int kStatusScanTooLarge = 2;

}  // namespace sectorin
