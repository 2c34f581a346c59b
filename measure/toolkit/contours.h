#pragma once
// Outlines taken from masks, outlines turned into raster points, and the drawings of the
// result images. Console lines go to the stream given (standard output in the tools).

#include <iostream>
#include <opencv2/core.hpp>
#include <optional>
#include <vector>

#include "geometry.h"

constexpr int kBorderMargin = 10;  // getBigContour keeps points strictly farther from every border
constexpr int kCrossArm = 10;
constexpr int kCrossThickness = 2;
constexpr int kExitEmptyContour = 1;
inline constexpr const char* kEmptyContourMessage = "Erreur \xC3\xA0 getAllPointsOfContour : contour.size()=0";
inline constexpr const char* kDrawWarning = "WARNING : drawVectorPoints, contour.size()<2";

/// Outline of the last outer contour of `mask` whose area exceeds `minArea`, from its second
/// point on, without the points within kBorderMargin of a border; empty when none qualifies.
/// Prints the contour lines ("contours[i].size()", "contourArea", "contour2.size()=",
/// "contour.size()=") for every contour, holes included.
std::vector<cv::Point> getBigContour(const cv::Mat& mask, double minArea, std::ostream& out = std::cout);

/// Every raster point of the open polyline through `polygon` (no closing edge), edge after edge.
/// An empty polygon prints kEmptyContourMessage and gives nullopt: the caller ends the
/// process with kExitEmptyContour (see exitOnEmptyContour).
std::optional<std::vector<cv::Point>> getAllPointsOfContour(const std::vector<cv::Point>& polygon, cv::Size size,
                                                            std::ostream& out = std::cout);
/// Ends the process with kExitEmptyContour, flushing the standard streams first.
[[noreturn]] void exitOnEmptyContour();

/// The first point, then every point that differs from its predecessor; empty for empty input.
std::vector<cv::Point> removeConsecutiveDuplicates(const std::vector<cv::Point>& points);
/// (minX, minY, maxX - minX + 1, maxY - minY + 1), starting from 1000000 and 0;
/// an empty list gives (1000000, 1000000, -999999, -999999).
cv::Rect getBoundingBox(const std::vector<cv::Point>& points);
/// New image: `mask` dilated once with a (2r+1) x (2r+1) elliptic kernel.
cv::Mat dilateMask(const cv::Mat& mask, int radius);
/// Closed outline through the points, thickness 1; fewer than 2 points only prints kDrawWarning.
void drawVectorPoints(cv::Mat& image, const std::vector<cv::Point>& points, const cv::Scalar& colour,
                      std::ostream& out = std::cout);
/// The segment in white, 8-connected.
void drawSegment(const Segment& segment, cv::Mat& image, int thickness);
void drawSegment(const Segment& segment, cv::Mat& image, int thickness, const cv::Scalar& colour);
/// An X of arms kCrossArm, thickness kCrossThickness, centred on p (clipped at the borders).
void drawCross(cv::Mat& image, cv::Point p, const cv::Scalar& colour);
