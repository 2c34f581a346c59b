// Our GrabCut against the library's cv::grabCut on the same calls: labels, both models and the
// random generator's state afterwards must be identical bit for bit, and where ours declines
// the library must end with an error.

#include "grab_cut.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "petal_synth.h"
#include "petales_constants.h"
#include "segmentation.h"

using namespace petales;
namespace fs = std::filesystem;

namespace {

struct Comparison {
    bool declined = false;
    std::string difference;  // empty when the two calls agree
    int reusedCuts = 0;      // cuts the reused-trees max-flow started from the previous one
};

std::string sameMatrices(const cv::Mat& a, const cv::Mat& b, const char* what) {
    if (a.size() != b.size() || a.type() != b.type()) return std::string(what) + " differ in size or type";
    const std::size_t bytes = a.total() * a.elemSize();
    if (bytes != 0 && std::memcmp(a.data, b.data, bytes) != 0) return std::string(what) + " differ";
    return {};
}

// Runs the library and ours with `solver` on copies of `labels` from the same generator state.
Comparison compareWithLibrary(const cv::Mat& image, const cv::Mat& labels, int threads, int iterations,
                              MaxFlowKind solver) {
    const std::uint64_t seed = cv::theRNG().state;
    cv::Mat libraryLabels = labels.clone(), libraryBackground, libraryForeground;
    bool libraryFailed = false;
    try {
        cv::grabCut(image, libraryLabels, cv::Rect(), libraryBackground, libraryForeground, iterations,
                    cv::GC_INIT_WITH_MASK);
    } catch (const cv::Exception&) {
        libraryFailed = true;
    }
    const std::uint64_t libraryState = cv::theRNG().state;

    cv::theRNG().state = seed;
    cv::Mat ourLabels = labels.clone(), ourBackground, ourForeground;
    Comparison c;
    c.declined =
        !grabCutWithMask(image, ourLabels, ourBackground, ourForeground, iterations, threads, solver, &c.reusedCuts);
    if (c.declined) {
        if (!libraryFailed)
            c.difference = "declined a call the library completes";
        else if (cv::theRNG().state != seed)
            c.difference = "declined but moved the generator";
        else
            c.difference = sameMatrices(ourLabels, labels, "declined but changed labels");
        cv::theRNG().state = libraryState;
        return c;
    }
    if (libraryFailed) {
        c.difference = "completed a call the library rejects";
        return c;
    }
    c.difference = sameMatrices(ourLabels, libraryLabels, "labels");
    if (c.difference.empty()) c.difference = sameMatrices(ourBackground, libraryBackground, "background models");
    if (c.difference.empty()) c.difference = sameMatrices(ourForeground, libraryForeground, "foreground models");
    if (c.difference.empty() && cv::theRNG().state != libraryState) c.difference = "generator states differ";
    return c;
}

// Every max-flow against the library; the first difference found, with the solver's name.
Comparison compareWithLibrary(const cv::Mat& image, const cv::Mat& labels, int threads, int iterations = 8) {
    const std::uint64_t seed = cv::theRNG().state;
    Comparison c;
    for (const auto& [solver, name] : {std::pair{MaxFlowKind::Reference, "reference max-flow: "},
                                       std::pair{MaxFlowKind::ReusedTrees, "reused trees: "},
                                       std::pair{MaxFlowKind::Strips, "strips: "},
                                       std::pair{MaxFlowKind::Fastest, "strips where they pay: "}}) {
        cv::theRNG().state = seed;
        c = compareWithLibrary(image, labels, threads, iterations, solver);
        if (!c.difference.empty()) {
            c.difference = name + c.difference;
            break;
        }
    }
    return c;
}

cv::Mat shrunk(const cv::Mat& image, int longestSide) {
    const double scale = static_cast<double>(longestSide) / std::max(image.cols, image.rows);
    if (scale >= 1) return image;
    cv::Mat out;
    cv::resize(image, out, cv::Size(), scale, scale, cv::INTER_AREA);
    return out;
}

// The bright objects of a dark scan, each cut out with a margin as the cutting tool does, at
// most `longestSide` pixels long.
std::vector<cv::Mat> objectCrops(const cv::Mat& scan, int longestSide) {
    cv::Mat grey, bright, labels, stats, centroids;
    cv::cvtColor(scan, grey, cv::COLOR_BGR2GRAY);
    cv::threshold(grey, bright, 50, 255, cv::THRESH_BINARY);
    const int count = cv::connectedComponentsWithStats(bright, labels, stats, centroids, 8);
    std::vector<cv::Mat> crops;
    for (int i = 1; i < count; ++i) {
        if (stats.at<int>(i, cv::CC_STAT_AREA) < static_cast<int>(scan.total() / 200)) continue;
        cv::Rect box(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                     stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
        box = (box - cv::Point(20, 20) + cv::Size(40, 40)) & cv::Rect(0, 0, scan.cols, scan.rows);
        crops.push_back(shrunk(scan(box).clone(), longestSide));
    }
    return crops;
}

// The labels petales gives GrabCut: the dark surround probable foreground, the rest probable background.
cv::Mat petalesLabels(const cv::Mat& image) {
    cv::Mat grey;
    cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
    return grabCutLabels(darkPixels(grey));
}

// Small images of the kinds that make ties: noise, few colours, flat areas, lone pixels.
cv::Mat randomImage(cv::RNG& rng, int kind, cv::Size size) {
    cv::Mat image(size, CV_8UC3);
    switch (kind) {
        case 0:  // noise over the whole range
            rng.fill(image, cv::RNG::UNIFORM, 0, 256);
            break;
        case 1:  // a flat colour
            image.setTo(cv::Scalar(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256)));
            break;
        case 2: {  // two colours in random places
            const cv::Vec3b a(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256));
            const cv::Vec3b b(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256));
            for (int y = 0; y < size.height; ++y)
                for (int x = 0; x < size.width; ++x) image.at<cv::Vec3b>(y, x) = rng.uniform(0, 2) ? a : b;
            break;
        }
        case 3:  // dark, one bright pixel
            image.setTo(cv::Scalar(10, 10, 10));
            image.at<cv::Vec3b>(rng.uniform(0, size.height), rng.uniform(0, size.width)) = cv::Vec3b(250, 250, 250);
            break;
        case 4: {  // a few grey levels, all channels equal
            for (int y = 0; y < size.height; ++y)
                for (int x = 0; x < size.width; ++x) {
                    const uchar g = static_cast<uchar>(rng.uniform(0, 4) * 60);
                    image.at<cv::Vec3b>(y, x) = cv::Vec3b(g, g, g);
                }
            break;
        }
        default: {  // a bright blob on a dark surround, with slight noise
            image.setTo(cv::Scalar(20, 25, 30));
            cv::circle(image, {size.width / 2, size.height / 2}, std::max(1, std::min(size.width, size.height) / 3),
                       cv::Scalar(180, 200, 220), cv::FILLED);
            cv::Mat noise(size, CV_8UC3);
            rng.fill(noise, cv::RNG::UNIFORM, 0, 6);
            image += noise;
            break;
        }
    }
    return image;
}

// Random labels holding at least one pixel of each kind (background and foreground, sure or
// probable), or the labels petales makes.
cv::Mat randomLabels(cv::RNG& rng, const cv::Mat& image, bool sureLabels) {
    if (rng.uniform(0, 3) == 0) return petalesLabels(image);
    cv::Mat labels(image.size(), CV_8UC1);
    for (int y = 0; y < labels.rows; ++y)
        for (int x = 0; x < labels.cols; ++x)
            labels.at<uchar>(y, x) = static_cast<uchar>(sureLabels ? rng.uniform(0, 4) : rng.uniform(2, 4));
    const int n = static_cast<int>(labels.total());
    if (n >= 2) {
        const int a = rng.uniform(0, n);
        int b = rng.uniform(0, n - 1);
        if (b >= a) ++b;
        labels.at<uchar>(a / labels.cols, a % labels.cols) = cv::GC_PR_BGD;
        labels.at<uchar>(b / labels.cols, b % labels.cols) = cv::GC_PR_FGD;
    }
    return labels;
}

TEST(GrabCutWithMask, SmallRandomImagesMatchTheLibrary) {
    cv::RNG rng(20261231);
    int declined = 0, completed = 0;
    for (int i = 0; i < 300; ++i) {
        const cv::Size size(rng.uniform(1, 33), rng.uniform(1, 33));
        const int kind = i % 6;
        const cv::Mat image = randomImage(rng, kind, size);
        const cv::Mat labels = randomLabels(rng, image, rng.uniform(0, 2) == 0);
        cv::theRNG().state = 0x1234567ULL + static_cast<std::uint64_t>(i);
        const Comparison c = compareWithLibrary(image, labels, 1 + i % 4, 1 + i % 8);
        EXPECT_EQ(c.difference, "") << "case " << i << ", kind " << kind << ", " << size;
        (c.declined ? declined : completed)++;
    }
    // Most calls are complete runs; the declined ones are those the library rejects.
    EXPECT_GT(completed, 250) << declined << " declined";
}

TEST(GrabCutWithMask, DeclinesWhatTheLibraryRejects) {
    cv::Mat image(8, 8, CV_8UC3, cv::Scalar(10, 20, 30));
    image(cv::Rect(0, 0, 4, 8)).setTo(cv::Scalar(200, 210, 220));
    cv::Mat onlyBackground(8, 8, CV_8UC1, cv::Scalar(cv::GC_PR_BGD));
    cv::Mat badValue = petalesLabels(image);
    badValue.at<uchar>(3, 3) = 7;
    cv::Mat labels = petalesLabels(image), model(1, 65, CV_64FC1, cv::Scalar(0)), none;
    for (const cv::Mat& l : {onlyBackground, badValue, cv::Mat(8, 7, CV_8UC1, cv::Scalar(2))}) {
        cv::Mat copy = l.clone(), b, f;
        EXPECT_FALSE(grabCutWithMask(image, copy, b, f, 8, 2));
        EXPECT_EQ(sameMatrices(copy, l, "labels"), "");
        EXPECT_TRUE(b.empty() && f.empty());
    }
    cv::Mat grey(8, 8, CV_8UC1, cv::Scalar(5));
    EXPECT_FALSE(grabCutWithMask(grey, labels, none, none, 8, 2));
    EXPECT_FALSE(grabCutWithMask(image, labels, model, none, 8, 2));  // models given: the library's call
}

TEST(GrabCutWithMask, GeneratedPetalsMatchTheLibrary) {
    using petal_synth::BladeShape;
    int run = 0, reused = 0;
    for (BladeShape shape : {BladeShape::Ovate, BladeShape::Elliptic, BladeShape::Obovate, BladeShape::Orbicular,
                             BladeShape::Narrow, BladeShape::VeryNarrow, BladeShape::Strap}) {
        for (std::uint64_t seed : {1u, 7u}) {
            petal_synth::PetalSpec design = petal_synth::presetSpec(shape);
            design.seed = seed;
            const double angle = seed == 1 ? 0.0 : 35.0;
            const cv::Mat image = shrunk(petal_synth::renderCrop(design, angle, 20).image, seed == 1 ? 120 : 200);
            cv::theRNG().state = 0xFFFFFFFFULL;  // a fresh thread's state, as in petales
            const Comparison c = compareWithLibrary(image, petalesLabels(image), 1 + run++ % 8);
            EXPECT_EQ(c.difference, "") << petal_synth::shapeName(shape) << " seed " << seed << ", " << image.size();
            EXPECT_FALSE(c.declined);
            reused += c.reusedCuts;
        }
    }
    // Small petals drawn at the scanner's own resolution, with its noise and soft edges intact.
    for (const double lengthMm : {2.5, 4.5}) {
        for (std::uint64_t seed : {3u, 11u}) {
            petal_synth::PetalSpec design = petal_synth::presetSpec(seed == 3 ? BladeShape::Ovate : BladeShape::Strap);
            design.bladeLengthMm = lengthMm;
            design.widthMm = lengthMm / 2;
            design.clawLengthMm = lengthMm / 6;
            design.clawWidthMm = lengthMm / 15;
            design.notchDepthMm = seed == 11 ? lengthMm / 10 : 0.0;
            design.seed = seed;
            const cv::Mat image = petal_synth::renderCrop(design, seed == 3 ? 0.0 : 80.0, 12).image;
            cv::theRNG().state = 0xFFFFFFFFULL;
            const Comparison c = compareWithLibrary(image, petalesLabels(image), 1 + run++ % 8);
            EXPECT_EQ(c.difference, "") << lengthMm << " mm, seed " << seed << ", " << image.size();
            EXPECT_FALSE(c.declined);
        }
    }
    const cv::Mat scan = shrunk(petal_synth::sampleScan(3).image, 260);
    cv::theRNG().state = 0xFFFFFFFFULL;
    const Comparison c = compareWithLibrary(scan, petalesLabels(scan), 6);
    EXPECT_EQ(c.difference, "") << "sample scan";
    // The comparison covers cuts carried on from earlier ones, not only cuts redone afresh.
    EXPECT_GT(reused, 0);
}

// Strips one a thread, from one strip (the serial search) to strips of a single row, and on
// images where ties leave vertices outside both trees (the cut then redone by the reference).
TEST(GrabCutWithMask, StripsMatchTheLibraryOnAnyThreadCount) {
    petal_synth::PetalSpec design = petal_synth::presetSpec(petal_synth::BladeShape::Obovate);
    design.seed = 5;
    const cv::Mat petal = shrunk(petal_synth::renderCrop(design, 20.0, 20).image, 150);
    cv::RNG rng(7);
    const cv::Mat noise = randomImage(rng, 0, {40, 31}), greyLevels = randomImage(rng, 4, {25, 36});
    for (int threads : {1, 2, 3, 8, 16, 40, 100}) {
        for (const cv::Mat& image : {petal, noise, greyLevels}) {
            for (int iterations : {1, 8}) {
                cv::theRNG().state = 0xFFFFFFFFULL;
                const Comparison c =
                    compareWithLibrary(image, petalesLabels(image), threads, iterations, MaxFlowKind::Strips);
                EXPECT_EQ(c.difference, "") << threads << " threads, " << image.size() << ", " << iterations
                                            << " iterations";
                EXPECT_FALSE(c.declined);
            }
        }
    }
}

TEST(GrabCutWithMask, SampleScanCropsMatchTheLibrary) {
    const fs::path samples = fs::path(SHARED_SAMPLES_DIR);
    if (!fs::is_directory(samples)) GTEST_SKIP() << "no sample scans on this machine";
    int compared = 0;
    for (const char* folder : {"derived", "real"}) {
        if (!fs::is_directory(samples / folder)) continue;
        for (const fs::directory_entry& entry : fs::directory_iterator(samples / folder)) {
            const cv::Mat scan = cv::imread(entry.path().string(), cv::IMREAD_COLOR);
            if (scan.empty()) continue;
            // The whole scan small, and a crop around its middle a little larger.
            const cv::Rect middle(scan.cols / 4, scan.rows / 4, scan.cols / 2, scan.rows / 2);
            for (const cv::Mat& image : {shrunk(scan, 160), shrunk(scan(middle).clone(), 200)}) {
                cv::theRNG().state = 0xFFFFFFFFULL;
                const Comparison c = compareWithLibrary(image, petalesLabels(image), 4);
                EXPECT_EQ(c.difference, "") << entry.path().filename() << ", " << image.size();
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 0);
}

// The objects of the dark scans made from real ones, cut out as petals are: real textures,
// noise and outlines, where the reused trees must find the library's cut in every iteration.
TEST(GrabCutWithMask, RealObjectCropsMatchTheLibrary) {
    const fs::path derived = fs::path(SHARED_SAMPLES_DIR) / "derived";
    if (!fs::is_directory(derived)) GTEST_SKIP() << "no derived sample scans on this machine";
    int compared = 0, reused = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(derived)) {
        const cv::Mat scan = cv::imread(entry.path().string(), cv::IMREAD_COLOR);
        if (scan.empty()) continue;
        for (const cv::Mat& crop : objectCrops(scan, 280)) {
            cv::theRNG().state = 0xFFFFFFFFULL;
            const Comparison c = compareWithLibrary(crop, petalesLabels(crop), 4);
            EXPECT_EQ(c.difference, "") << entry.path().filename() << ", crop " << compared << ", " << crop.size();
            reused += c.reusedCuts;
            ++compared;
        }
    }
    EXPECT_GT(compared, 0);
    EXPECT_GT(reused, 0);
}

}  // namespace
