// Literal against fast chord walk on a petal-sized mask: a filled ellipse with axes of 1000 and
// 500 pixels, one chord per axis pixel, perpendicular to the axis, as the width measurement does.
// The argument is the lean of the petal from upright in degrees (the cut petals stand upright, so
// 0 and a few degrees are the usual case; 30 shows a walk where both coordinates move often).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "geometry.h"
#include "literal_chord.h"

namespace {

using ChordFn = Segment (*)(const cv::Mat&, cv::Point, double);

struct Petal {
    cv::Mat mask;
    cv::Point base;
    double chordDegrees;
    double cx, sy;  // walking direction from the base toward the apex
    int axisLength;
};

// An ellipse of axes 1000 x 500 whose long axis leans `tiltDegrees` from upright.
Petal makePetal(double tiltDegrees) {
    Petal petal;
    petal.mask = cv::Mat::zeros(1200, 1200, CV_8UC1);
    const cv::Point centre(600, 600);
    cv::ellipse(petal.mask, centre, cv::Size(250, 500), tiltDegrees, 0, 360, cv::Scalar(255), cv::FILLED);
    const double lean = degreesToRadians(tiltDegrees);
    const cv::Point apex(truncToInt(centre.x - 500 * std::sin(lean)), truncToInt(centre.y - 500 * std::cos(lean)));
    petal.base = cv::Point(truncToInt(centre.x + 500 * std::sin(lean)), truncToInt(centre.y + 500 * std::cos(lean)));
    // The axis and chord direction as the width measurement derives them.
    const Segment axis(petal.base, apex);
    const double theta = axis.getAngle();
    petal.cx = std::abs(std::cos(theta)) * (apex.x < petal.base.x ? -1 : 1);
    petal.sy = std::abs(std::sin(theta)) * (apex.y > petal.base.y ? -1 : 1);
    petal.chordDegrees = radiansToDegrees(theta + 1.570796326795);
    petal.axisLength = truncToInt(axis.getLength());
    return petal;
}

std::vector<Segment> allChords(const Petal& petal, ChordFn chord) {
    std::vector<Segment> chords;
    chords.reserve(static_cast<std::size_t>(petal.axisLength));
    for (int t = 0; t < petal.axisLength; ++t) {
        const cv::Point p(truncToInt(petal.cx * t + petal.base.x), truncToInt(petal.base.y - petal.sy * t));
        chords.push_back(chord(petal.mask, p, petal.chordDegrees));
    }
    return chords;
}

const Petal& petal(int tilt) {
    static std::map<int, Petal> petals;
    auto it = petals.find(tilt);
    if (it == petals.end()) it = petals.emplace(tilt, makePetal(tilt)).first;
    return it->second;
}

void runChords(benchmark::State& state, ChordFn chord) {
    const Petal& p = petal(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(allChords(p, chord));
    state.counters["chords"] = p.axisLength;
}

void BM_LiteralChords(benchmark::State& state) { runChords(state, literalChordThroughPoint); }
void BM_FastChords(benchmark::State& state) { runChords(state, getChordThroughPoint); }

// Keeps the time per iteration of every run, to print the speed-up at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (!run.error_occurred) msPerIteration[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> msPerIteration;
};

}  // namespace

BENCHMARK(BM_LiteralChords)->Arg(0)->Arg(3)->Arg(30)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FastChords)->Arg(0)->Arg(3)->Arg(30)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    // The first fast chord builds the step tables once per process.
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(getChordThroughPoint(petal(0).mask, {600, 600}, 0));
    const double firstMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("first fast chord (builds the step tables): %.1f ms\n", firstMs);

    bool identical = true;
    for (int tilt : {0, 3, 30}) {
        const auto literal = allChords(petal(tilt), literalChordThroughPoint);
        const auto fast = allChords(petal(tilt), getChordThroughPoint);
        std::size_t differing = 0;
        for (std::size_t i = 0; i < literal.size(); ++i)
            differing += literal[i].A != fast[i].A || literal[i].B != fast[i].B;
        std::printf("tilt %d: %zu chords, chord direction %.17g degrees, %zu differ\n", tilt, literal.size(),
                    petal(tilt).chordDegrees, differing);
        identical = identical && differing == 0;
    }
    std::fflush(stdout);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (int tilt : {0, 3, 30}) {
        const std::string suffix = "/" + std::to_string(tilt) + "/iterations:3";
        const auto literal = reporter.msPerIteration.find("BM_LiteralChords" + suffix);
        const auto fast = reporter.msPerIteration.find("BM_FastChords/" + std::to_string(tilt));
        if (literal == reporter.msPerIteration.end() || fast == reporter.msPerIteration.end()) continue;
        std::printf("tilt %d: literal %.3f ms, fast %.3f ms per 1000 chords, fast is %.0f times faster\n", tilt,
                    literal->second, fast->second, literal->second / fast->second);
    }
    std::printf("results identical: %s\n", identical ? "yes" : "NO");
    benchmark::Shutdown();
    return identical ? 0 : 1;
}
