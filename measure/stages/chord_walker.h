#pragma once
// Chords of one mask, exactly as the sample-by-sample walk of getChordThroughPoint gives
// them, but visiting each pixel of the walk once instead of every 0.002 pixel.

#include <opencv2/core.hpp>
#include <vector>

#include "geometry.h"

namespace petales {

class ChordWalker {
public:
    /// `mask`: 8-bit single channel, non-zero inside; kept by reference (its pixels are shared).
    explicit ChordWalker(const cv::Mat& mask);

    /// The same segment as getChordThroughPoint(mask, p, angleDeg).
    Segment chord(cv::Point p, double angleDeg) const;

private:
    struct Walk;
    cv::Point walkEnd(const Walk& walk) const;

    cv::Mat m_mask;
    // The walk positions t as the literal walk accumulates them (t += step from 0), up to
    // the first one past the image or at the walk limit.
    std::vector<double> m_forwardT;
    std::vector<double> m_backwardT;
};

}  // namespace petales
