#pragma once

// Fixed names, thresholds and texts of the cutting tool, shared with its tests.

#include <cstddef>
#include "tool_protocol.h"

namespace sectorin {

constexpr const char* kDefaultScan = "leaflet.jpg";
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
constexpr std::size_t kMinPetalsToCompare = 3;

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

}  // namespace sectorin
