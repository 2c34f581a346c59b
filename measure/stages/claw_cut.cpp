/*
 * Separates the claw from the petal mask in two passes: sideOfLine sorts the pixels by the drawn
 * line, then connected components leave one piece of the base's side.
 */
#include "claw_cut.h"

#include <cstdint>
#include <limits>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "petales_constants.h"

namespace petales {

int sideOfLine(cv::Point a, cv::Point b, cv::Point p) {
    // 64-bit: coordinates of a big scan multiply beyond 32 bits.
    const std::int64_t cross =
        static_cast<std::int64_t>(b.x - a.x) * (p.y - a.y) - static_cast<std::int64_t>(b.y - a.y) * (p.x - a.x);
    // Swapping a and b flips the sign, so it has meaning only against another point's side.
    return cross > 0 ? 1 : cross < 0 ? -1 : 0;
}

cv::Mat clawFromCut(const cv::Mat& petalMask, cv::Point a, cv::Point b, cv::Point base) {
    cv::Mat side = cv::Mat::zeros(petalMask.size(), CV_8UC1);
    const int baseSide = sideOfLine(a, b, base);
    // With baseSide 0 the test below would keep both sides and drop only the line's pixels.
    if (a == b || baseSide == 0) return side;
    for (int y = 0; y < petalMask.rows; ++y) {
        const uchar* petal = petalMask.ptr<uchar>(y);
        uchar* out = side.ptr<uchar>(y);
        for (int x = 0; x < petalMask.cols; ++x)
            if (petal[x] == kMaskValue && sideOfLine(a, b, {x, y}) != -baseSide) out[x] = kMaskValue;
    }

    cv::Mat labels;
    // The count includes the background label 0, so below 2 the side is empty.
    if (cv::connectedComponents(side, labels, 8, CV_32S) < 2) return side;
    int keep = 0;
    if (base.inside(cv::Rect(0, 0, side.cols, side.rows))) keep = labels.at<int>(base);
    if (keep == 0) {
        // Squared distances suffice for the order; at equal ones the first in row order wins.
        std::int64_t best = std::numeric_limits<std::int64_t>::max();
        for (int y = 0; y < labels.rows; ++y)
            for (int x = 0; x < labels.cols; ++x) {
                const int label = labels.at<int>(y, x);
                if (label == 0) continue;
                const std::int64_t dx = x - base.x, dy = y - base.y;
                if (dx * dx + dy * dy < best) best = dx * dx + dy * dy, keep = label;
            }
    }
    return labels == keep;
}

}  // namespace petales
