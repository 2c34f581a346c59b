/*
 * Walks from a start point through a mask in both directions along an angle and turns the two
 * stopping distances into a segment. Each walk stops at its first sample outside the image or on a
 * zero pixel, or once t reaches the limit.
 */
#pragma once
// The chord walk exactly as defined: one sample per step, t accumulated by repeated
// addition. Reference for the fast walk in tests and benchmarks.

#include <cmath>
#include <opencv2/core.hpp>

#include "geometry.h"

// The mask must hold one byte per pixel. A walk cut short returns the distance of the first
// failing sample, not the last good one; if p itself fails, both distances are 0.
inline ChordWalkEnds literalChordWalkEnds(const cv::Mat& mask, cv::Point p, double angleDeg) {
    const auto inside = [&mask](int x, int y) {
        return x >= 0 && x <= mask.cols - 1 && y >= 0 && y <= mask.rows - 1 && mask.ptr<uchar>(y)[x] != 0;
    };
    const double r = degreesToRadians(angleDeg);
    const double c = std::cos(r);
    const double s = std::sin(r);
    ChordWalkEnds ends;
    double t = 0;
    do {
        if (!inside(truncToInt(c * t + p.x), truncToInt(s * t + p.y))) break;
        t += kChordForwardStep;
    } while (t < kChordWalkLimit);
    ends.forward = t;
    t = 0;
    do {
        if (!inside(truncToInt(p.x - c * t), truncToInt(p.y - s * t))) break;
        t += kChordBackwardStep;
    } while (t < kChordWalkLimit);
    ends.backward = t;
    return ends;
}

// Repeats the walk's own expressions, so each end truncates to the very pixel where that walk
// stopped.
inline Segment literalChordThroughPoint(const cv::Mat& mask, cv::Point p, double angleDeg) {
    const ChordWalkEnds ends = literalChordWalkEnds(mask, p, angleDeg);
    const double r = degreesToRadians(angleDeg);
    const double c = std::cos(r);
    const double s = std::sin(r);
    return Segment(cv::Point(truncToInt(c * ends.forward + p.x), truncToInt(s * ends.forward + p.y)),
                   cv::Point(truncToInt(p.x - c * ends.backward), truncToInt(p.y - s * ends.backward)));
}
