#pragma once
// GrabCut started from a label image, on all the threads the run may use, giving exactly
// what the library's cv::grabCut gives for the same call.

#include <opencv2/core.hpp>

#include "grab_cut_max_flow.h"

namespace petales {

/// Threads for the segmentation: the value of COROLANE_THREADS when it is a positive integer
/// (the batch sets it to its share of the cores), else every core.
int segmentationThreads();

/// cv::grabCut(image, labels, cv::Rect(), backgroundModel, foregroundModel, iterations,
/// cv::GC_INIT_WITH_MASK) with empty models, computed on `threads` threads: the same labels and
/// models bit for bit, and cv::theRNG() left in the same state. Returns false, with `labels`,
/// the models and cv::theRNG() as they were, for a call the library would end with an error
/// (wrong image or label types or sizes, a label value outside 0..3, a label kind without
/// pixels, models that are not empty, a singular mixture, a failed k-means): the caller then
/// makes the library's own call, which raises that error. `solver` chooses the max-flow; every
/// kind gives the same result, the choice is there for tests and benchmarks (the strips of the
/// max-flow are one a thread); `reusedCuts`, when given, receives how many cuts started from
/// the previous cut's trees.
bool grabCutWithMask(const cv::Mat& image, cv::Mat& labels, cv::Mat& backgroundModel, cv::Mat& foregroundModel,
                     int iterations, int threads, MaxFlowKind solver = MaxFlowKind::Fastest,
                     int* reusedCuts = nullptr);

}  // namespace petales
