// Times the library's cv::grabCut against ours, as petales calls them (labels from the grey
// threshold, 8 iterations, empty models), on one thread and on all, and checks that both give
// the same labels and models.
// Usage: grab_cut_bench [repetitions]   (default 1; each figure is the fastest repetition)
//        grab_cut_bench compare IMAGE...  (real crops, e.g. those the cutting tool makes of the derived
//        sample scans: the library, ours with the reference max-flow and ours with reused trees,
//        all cores; a bare cv2.grabCut of the same crops is timed by whole_run_bench.py)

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

// Both calls on each image file at full size, as petales makes them; false when one differs.
bool compareFiles(int count, char** files) {
    bool allSame = true;
    for (int i = 0; i < count; ++i) {
        const cv::Mat image = cv::imread(files[i], cv::IMREAD_COLOR);
        if (image.empty()) {
            std::printf("%s: cannot be read\n", files[i]);
            continue;
        }
        const cv::Mat labels = labelsOf(image);
        const int dark = cv::countNonZero(labels == cv::GC_PR_FGD);
        if (dark == 0 || dark == static_cast<int>(labels.total())) {
            std::printf("%s: one label kind only, skipped\n", files[i]);
            continue;
        }
        Result library{labels.clone(), {}, {}}, reference{labels.clone(), {}, {}}, ours{labels.clone(), {}, {}};
        cv::theRNG().state = 0xFFFFFFFFULL;
        const double librarySeconds = secondsOf([&] {
            cv::grabCut(image, library.labels, cv::Rect(), library.background, library.foreground, kGrabCutIterations,
                        cv::GC_INIT_WITH_MASK);
        });
        bool done = true;
        cv::theRNG().state = 0xFFFFFFFFULL;
        const double referenceSeconds = secondsOf([&] {
            done = grabCutWithMask(image, reference.labels, reference.background, reference.foreground,
                                   kGrabCutIterations, cv::getNumberOfCPUs(), MaxFlowKind::Reference) &&
                   done;
        });
        cv::theRNG().state = 0xFFFFFFFFULL;
        int reused = 0;
        const double ourSeconds = secondsOf([&] {
            done = grabCutWithMask(image, ours.labels, ours.background, ours.foreground, kGrabCutIterations,
                                   cv::getNumberOfCPUs(), MaxFlowKind::ReusedTrees, &reused) &&
                   done;
        });
        const bool identical = done && same(library, ours) && same(library, reference);
        allSame = allSame && identical;
        std::printf("%s: %d x %d, library %.3fs, reference max-flow %.3fs, reused trees %.3fs (%d of %d cuts), %s\n",
                    files[i], image.cols, image.rows, librarySeconds, referenceSeconds, ourSeconds, reused,
                    kGrabCutIterations,
                    !done       ? "DECLINED"
                    : identical ? "identical"
                                : "DIFFERENT");
    }
    return allSame;
}

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "compare") return compareFiles(argc - 2, argv + 2) ? 0 : 1;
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
