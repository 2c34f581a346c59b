#pragma once
// What the measurement benchmarks share: a stopwatch, and their drawn petal.

#include <chrono>
#include <functional>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

// The seconds `work` takes.
inline double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The drawn petal's claw, 80 wide below the blade.
inline const cv::Rect kDrawnClaw(460, 1590, 80, 160);

// 1000 by 1800 scan: an elliptic blade 1500 pixels long and 800 wide, the claw below it, on a
// dark surround, with some noise so GrabCut works on a textured picture.
inline cv::Mat drawnPetal() {
    cv::Mat colour(1800, 1000, CV_8UC3, cv::Scalar(25, 25, 25));
    cv::ellipse(colour, cv::Point(500, 850), cv::Size(400, 750), 0, 0, 360, cv::Scalar(180, 190, 230), cv::FILLED);
    cv::rectangle(colour, kDrawnClaw, cv::Scalar(170, 200, 210), cv::FILLED);
    cv::Mat noise(colour.size(), CV_8UC3);
    cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(16));
    return colour + noise;
}
