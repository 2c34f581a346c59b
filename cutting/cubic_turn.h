#pragma once

#include <array>
#include <opencv2/core.hpp>

// A cubic affine turn computed for part of the destination only, with the very pixels that cv::warpAffine
// (INTER_CUBIC, constant black border) writes there. On a scan of 9900 x 14000 pixels this saves turning the
// whole scan for each crop, and the crops stay byte-identical to those of the whole turn.

namespace sectorin {

/// The destination-to-source matrix cv::warpAffine derives from a forward 2 x 3 matrix (CV_64F), in row order.
std::array<double, 6> warpInverse(const cv::Mat& forward);

/// Which inner loop does the work: the vector one where the processor has it, or the plain one.
enum class CubicKernel { Best, Plain };

/// Fills `region` of `frame` (8-bit 3-channel like the scan, of any size) with the scan turned by the
/// destination-to-source matrix `inverse`; pixels outside `region` are left as they are.
void turnRegionCubic(const cv::Mat& scan, const std::array<double, 6>& inverse, cv::Mat& frame, const cv::Rect& region,
                     CubicKernel kernel = CubicKernel::Best);

/// The same pixels of `region` written into `out` (of the region's size, 8-bit 3-channel), whose pixel (0, 0)
/// is the region's top-left corner, on the calling thread only: for callers that share out the work
/// themselves (OpenCV runs a parallel loop nested in another one on a single thread).
void turnRegionCubicInto(const cv::Mat& scan, const std::array<double, 6>& inverse, const cv::Rect& region,
                         cv::Mat& out, CubicKernel kernel = CubicKernel::Best);

/// The library's fixed-point bicubic weights for sub-pixel position (fy, fx), each in 0..31: 4 x 4 taps in
/// row order, summing to 1 << 15. Exposed for the test that holds them against cv::remap.
const short* cubicWeights(int fy, int fx);

}  // namespace sectorin
