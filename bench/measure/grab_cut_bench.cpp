// Times the library's cv::grabCut against ours, as petales calls them (labels from the grey
// threshold, 8 iterations, empty models), on one thread and on all, and checks that both give
// the same labels and models.
// Usage: grab_cut_bench [repetitions]   (default 1; each figure is the fastest repetition)
//        grab_cut_bench compare [--runs N] [--threads T] IMAGE...  (real crops, e.g. those the cutting
//        tool makes of the derived sample scans: the library and ours with the reference max-flow
//        once, then N rounds (default 1) of ours with reused trees, with strips and as petales
//        calls it (strips where they pay) in turn, on T
//        threads (default all cores); a bare cv2.grabCut of the same crops is timed by
//        whole_run_bench.py)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "bench_petal.h"
#include "grab_cut.h"
#include "petal_synth.h"
#include "petales_constants.h"
#include "segmentation.h"

using namespace petales;

namespace {

// A generated petal about 56 mm long with veins and scan noise, on a 1300 by 2700 canvas.
cv::Mat generatedPetal() {
    petal_synth::PetalSpec design = petal_synth::presetSpec(petal_synth::BladeShape::Obovate);
    design.bladeLengthMm = 53;
    design.widthMm = 26;
    design.clawLengthMm = 3;
    design.clawWidthMm = 2;
    const cv::Mat crop = petal_synth::renderCrop(design, 0.0, 40).image;
    cv::Mat canvas(2700, 1300, CV_8UC3, cv::Scalar(12, 12, 12));
    const cv::Rect fit(0, 0, std::min(crop.cols, canvas.cols), std::min(crop.rows, canvas.rows));
    crop(fit).copyTo(
        canvas(cv::Rect((canvas.cols - fit.width) / 2, (canvas.rows - fit.height) / 2, fit.width, fit.height)));
    return canvas;
}

cv::Mat labelsOf(const cv::Mat& image) {
    cv::Mat grey;
    cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
    return grabCutLabels(darkPixels(grey));
}

struct Result {
    cv::Mat labels, background, foreground;
};

bool same(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && std::memcmp(a.data, b.data, a.total() * a.elemSize()) == 0;
}
bool same(const Result& a, const Result& b) {
    return same(a.labels, b.labels) && same(a.background, b.background) && same(a.foreground, b.foreground);
}

}  // namespace

// The library's call and ours on each image file at full size, as petales makes them: the
// library and our reference max-flow once, then `runs` rounds of ours with reused trees and
// with strips, in turn so that a change of the machine's load falls on both alike. False when
// one result differs from the library's.
bool compareFiles(const std::vector<std::string>& files, int runs, int threads) {
    bool allSame = true;
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    for (const std::string& file : files) {
        const cv::Mat image = cv::imread(file, cv::IMREAD_COLOR);
        if (image.empty()) {
            std::printf("%s: cannot be read\n", file.c_str());
            continue;
        }
        const cv::Mat labels = labelsOf(image);
        const int dark = cv::countNonZero(labels == cv::GC_PR_FGD);
        if (dark == 0 || dark == static_cast<int>(labels.total())) {
            std::printf("%s: one label kind only, skipped\n", file.c_str());
            continue;
        }
        Result library{labels.clone(), {}, {}};
        cv::theRNG().state = 0xFFFFFFFFULL;
        const double librarySeconds = secondsOf([&] {
            cv::grabCut(image, library.labels, cv::Rect(), library.background, library.foreground, kGrabCutIterations,
                        cv::GC_INIT_WITH_MASK);
        });
        bool done = true, identical = true;
        int reused = 0;
        const auto ours = [&](MaxFlowKind solver) {
            Result r{labels.clone(), {}, {}};
            cv::theRNG().state = 0xFFFFFFFFULL;
            const double seconds = secondsOf([&] {
                done = grabCutWithMask(image, r.labels, r.background, r.foreground, kGrabCutIterations, threads,
                                       solver, &reused) &&
                       done;
            });
            identical = identical && same(library, r);
            return seconds;
        };
        const double referenceSeconds = ours(MaxFlowKind::Reference);
        std::vector<double> reusedSeconds, stripSeconds, fastestSeconds, stripRatios, fastestRatios;
        int stripsReused = 0;
        for (int r = 0; r < runs; ++r) {
            reusedSeconds.push_back(ours(MaxFlowKind::ReusedTrees));
            stripSeconds.push_back(ours(MaxFlowKind::Strips));
            stripsReused = reused;
            fastestSeconds.push_back(ours(MaxFlowKind::Fastest));
            stripRatios.push_back(stripSeconds.back() / reusedSeconds.back());
            fastestRatios.push_back(fastestSeconds.back() / reusedSeconds.back());
        }
        identical = done && identical;
        allSame = allSame && identical;
        std::printf("%s: %d x %d, %d threads, library %.3fs, reference max-flow %.3fs, reused trees median %.3fs "
                    "(best %.3fs), strips median %.3fs (best %.3fs, %d of %d cuts carried on), default (strips where "
                    "they pay) median %.3fs (best %.3fs); median ratio to reused trees: strips %.2f, default %.2f; %s\n",
                    file.c_str(), image.cols, image.rows, threads, librarySeconds, referenceSeconds,
                    median(reusedSeconds), *std::min_element(reusedSeconds.begin(), reusedSeconds.end()),
                    median(stripSeconds), *std::min_element(stripSeconds.begin(), stripSeconds.end()), stripsReused,
                    kGrabCutIterations, median(fastestSeconds),
                    *std::min_element(fastestSeconds.begin(), fastestSeconds.end()), median(stripRatios),
                    median(fastestRatios),
                    !done       ? "DECLINED"
                    : identical ? "identical"
                                : "DIFFERENT");
    }
    return allSame;
}

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "compare") {
        int runs = 1, threads = cv::getNumberOfCPUs();
        std::vector<std::string> files;
        for (int i = 2; i < argc; ++i) {
            const std::string arg = argv[i];
            if ((arg == "--runs" || arg == "--threads") && i + 1 < argc)
                (arg == "--runs" ? runs : threads) = std::max(1, std::atoi(argv[++i]));
            else
                files.push_back(arg);
        }
        return compareFiles(files, runs, threads) ? 0 : 1;
    }
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    const int cores = cv::getNumberOfCPUs();
    struct Case {
        const char* name;
        cv::Mat image;
    };
    const std::vector<Case> cases = {{"drawn petal", drawnPetal()}, {"generated petal", generatedPetal()}};

    std::printf("%-16s %-11s %7s %9s %9s %7s %s\n", "image", "size", "threads", "library", "ours", "ratio",
                "identical");
    bool allSame = true;
    for (const Case& c : cases) {
        const cv::Mat labels = labelsOf(c.image);
        for (int threads : {1, cores}) {
            double library = 1e300, ours = 1e300;
            Result libraryResult, ourResult;
            for (int r = 0; r < repetitions; ++r) {
                libraryResult = {labels.clone(), {}, {}};
                cv::theRNG().state = 0xFFFFFFFFULL;
                const int before = cv::getNumThreads();
                cv::setNumThreads(threads);
                library = std::min(library, secondsOf([&] {
                                       cv::grabCut(c.image, libraryResult.labels, cv::Rect(), libraryResult.background,
                                                   libraryResult.foreground, kGrabCutIterations, cv::GC_INIT_WITH_MASK);
                                   }));
                cv::setNumThreads(before);

                ourResult = {labels.clone(), {}, {}};
                cv::theRNG().state = 0xFFFFFFFFULL;
                bool done = false;
                ours = std::min(ours, secondsOf([&] {
                                    done = grabCutWithMask(c.image, ourResult.labels, ourResult.background,
                                                           ourResult.foreground, kGrabCutIterations, threads);
                                }));
                if (!done) std::printf("ours declined the %s\n", c.name);
            }
            const bool identical = same(libraryResult, ourResult);
            allSame = allSame && identical;
            const std::string size = std::to_string(c.image.cols) + " x " + std::to_string(c.image.rows);
            std::printf("%-16s %-11s %7d %8.3fs %8.3fs %7.3f %s\n", c.name, size.c_str(), threads, library, ours,
                        ours / library, identical ? "yes" : "NO");
        }
    }
    std::printf("goals: ours on all threads <= 0.5 x the library's, on one thread <= 0.9 x\n");
    return allSame ? 0 : 1;
}
