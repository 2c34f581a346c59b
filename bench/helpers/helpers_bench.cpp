// Time of the default outside programs on a large crop (about 1000 by 1800 pixels): each
// must answer within 0.3 s.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <iostream>
#include <opencv2/imgcodecs.hpp>
#include <sstream>

#include "claw_segmenter.h"
#include "helper_io.h"
#include "keypoint_detector.h"
#include "petal_synth.h"
#include "tool_protocol.h"

namespace {

// Drawn on the first call and kept until the program ends, so the returned reference stays valid
// and all the benchmarks share one image. The blade and claw together are 34 + 3.5 = 37.5 mm long.
const petal_synth::PetalCrop& largeCrop() {
    static const petal_synth::PetalCrop crop = [] {
        petal_synth::PetalSpec s = petal_synth::presetSpec(petal_synth::BladeShape::Obovate);
        s.bladeLengthMm = 34;
        s.widthMm = 20;
        s.clawLengthMm = 3.5;
        s.clawWidthMm = 2.2;
        s.notchDepthMm = 1.0;
        s.notchHalfWidthMm = 2.5;
        return petal_synth::renderCrop(s, 0, 40);
    }();
    return crop;
}

// A working folder holding what the measurement tool leaves for the helpers.
std::string preparedFolder() {
    // Filled once per process, then shared by both program benchmarks. The folder name is fixed,
    // so a later run writes over the same files.
    static const std::string dir = [] {
        const auto path = std::filesystem::temp_directory_path() / "corolane_helpers_bench";
        std::filesystem::create_directories(path);
        const cv::Mat& image = largeCrop().image;
        cv::imwrite((path / tool_protocol::kPetalImage).string(), image);
        std::ostringstream json;
        // The box is x, y, width, height, set in by 11 pixels on every side: an image 1000 pixels
        // wide gives a box 1000 - 22 = 978 wide.
        json << R"({"images":[{"id":1,"file_name":"image.jpg","width":)" << image.cols << R"(,"height":)" << image.rows
             << R"(}],"annotations":[{"id":1, "image_id":1, "category_id" : 1, "bbox" : [11,11,)" << image.cols - 22
             << ',' << image.rows - 22 << "],\"iscrowd\":0}]}";
        helpers::writeTextAtomically((path / "coco_demo.json").string(), json.str());
        return path.string();
    }();
    return dir;
}

// Times the function alone on an image already in memory, without reading or writing files.
void BM_SegmentClaw(benchmark::State& state) {
    const cv::Mat& image = largeCrop().image;
    for (auto _ : state) benchmark::DoNotOptimize(helpers::segmentClaw(image));
    state.SetLabel(std::to_string(image.cols) + "x" + std::to_string(image.rows));
}

void BM_DetectKeypoints(benchmark::State& state) {
    const cv::Mat& image = largeCrop().image;
    // The same 11 pixel inset as the box in the prepared JSON; keep the two alike, or this
    // benchmark and the program's will work on different regions.
    const helpers::KeypointRequest request{image.cols, image.rows, cv::Rect(11, 11, image.cols - 22, image.rows - 22)};
    std::string error;
    for (auto _ : state) benchmark::DoNotOptimize(helpers::detectKeypoints(image, request, cv::Mat(), error));
    state.SetLabel(std::to_string(image.cols) + "x" + std::to_string(image.rows));
}

// The programs as the measurement tool runs them: reading and writing their files included.
void BM_SegmenterProgram(benchmark::State& state) {
    // Fetched before the loop, so drawing the crop and writing the input files stay out of the
    // timing.
    const std::string dir = preparedFolder();
    std::ostringstream err;
    for (auto _ : state)
        if (helpers::runSegmenter(dir, err) != 0) state.SkipWithError(err.str().c_str());
}

void BM_KeypointProgram(benchmark::State& state) {
    const std::string dir = preparedFolder();
    std::ostringstream err;
    // Runs once, untimed, so the detector finds the folder as the segmenter leaves it even when a
    // filter leaves out the segmenter's own benchmark. The loop then times the detector alone.
    helpers::runSegmenter(dir, err);
    for (auto _ : state)
        if (helpers::runKeypointDetector(dir, err) != 0) state.SkipWithError(err.str().c_str());
}

}  // namespace

BENCHMARK(BM_SegmentClaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectKeypoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SegmenterProgram)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeypointProgram)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
