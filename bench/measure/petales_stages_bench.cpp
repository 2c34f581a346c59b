// Times the measurement stages of one run on a large synthetic petal, beside the library's
// GrabCut call alone on the same image with the same arguments.
// Usage: petales_stages_bench [scratch folder]   (default: a fresh folder under /tmp)

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "axis_width.h"
#include "contours.h"
#include "keypoints.h"
#include "notch_window.h"
#include "petales_constants.h"
#include "results_file.h"
#include "segmentation.h"
#include "workspace.h"

using namespace petales;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double secondsOf(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// 1000 by 1800 scan: an elliptic blade 1500 pixels long and 800 wide, a claw 80 wide below
// it, on a dark surround, with some noise so GrabCut works on a textured picture.
void drawPetal(cv::Mat& colour, cv::Mat& claw) {
    colour = cv::Mat(1800, 1000, CV_8UC3, cv::Scalar(25, 25, 25));
    cv::ellipse(colour, cv::Point(500, 850), cv::Size(400, 750), 0, 0, 360, cv::Scalar(180, 190, 230), cv::FILLED);
    cv::rectangle(colour, cv::Rect(460, 1590, 80, 160), cv::Scalar(170, 200, 210), cv::FILLED);
    cv::Mat noise(colour.size(), CV_8UC3);
    cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(16));
    colour += noise;
    claw = cv::Mat::zeros(colour.size(), CV_8UC1);
    cv::rectangle(claw, cv::Rect(460, 1590, 80, 160), cv::Scalar(255), cv::FILLED);
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "petales_stages_bench";
    fs::create_directories(dir);
    std::ofstream sink(dir / "console.txt");
    const Workspace ws{dir, sink, sink};

    cv::Mat colour, claw;
    drawPetal(colour, claw);
    cv::imwrite((dir / "petal.png").string(), colour);
    cv::imwrite((dir / kClawImageFile).string(), claw);

    // The library's call alone, on the same labels the stage builds.
    const auto grabCutOnce = [&] {
        cv::Mat grey, dark;
        cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
        dark = darkPixels(grey);
        cv::Mat labels(dark.size(), CV_8UC1, cv::Scalar(cv::GC_PR_BGD));
        labels.setTo(cv::GC_PR_FGD, dark == kMaskValue);
        cv::Mat bg, fg;
        return secondsOf([&] {
            cv::grabCut(colour, labels, cv::Rect(0, 0, 0, 0), bg, fg, kGrabCutIterations, cv::GC_INIT_WITH_MASK);
        });
    };

    struct Row {
        const char* stage;
        double seconds;
    };
    // Other work on the machine makes single timings jitter by several percent: every
    // figure is the fastest of a few repetitions.
    constexpr int kRepetitions = 3;
    std::vector<Row> rows, fastestRows;
    double whole = 1e300, grabCutAlone = 1e300;
    cv::Mat input, clawImage;
    Outcome<PetalMasks> masks;
    std::vector<cv::Point> outline, outlineWithoutClaw;
    AxisMeasure axis;
    Notch notch;
    LengthWithoutClaw withoutClaw;
    PetalResults results;
    ShapeClasses classes;
    std::optional<ClawMeasure> clawMeasure;
    double readWrite = 0;

    for (int repetition = 0; repetition < kRepetitions; ++repetition) {
        grabCutAlone = std::min(grabCutAlone, grabCutOnce());
        rows.clear();
        const double wholeOnce = secondsOf([&] {
            rows.push_back({"read input, write IMAGE.jpg, read claw image", secondsOf([&] {
                                input = readImage(dir / "petal.png", cv::IMREAD_COLOR);
                                writeImage(ws, kImageFile, input);
                                clawImage = readImage(dir / kClawImageFile, cv::IMREAD_GRAYSCALE);
                            })});
            rows.push_back({"segmentation (with GrabCut, 6 images)",
                            secondsOf([&] { masks = segmentPetal(ws, input, clawImage); })});
            rows.push_back({"petal outline, request, 2 outline images", secondsOf([&] {
                                outline = getBigContour(masks.value->petalMask, kMinOutlineArea, ws.out);
                                writeKeypointRequest(ws, input.cols, input.rows, outline);
                                writeOutlineImage(ws, kOutlineFile, input, outline);
                                outlineWithoutClaw =
                                    getBigContour(masks.value->petalWithoutClawMask, kMinOutlineArea, ws.out);
                                writeOutlineImage(ws, kOutlineWithoutClawFile, input, outlineWithoutClaw);
                            })});
            rows.push_back({"axis and width (chord walk), apexBase.jpg", secondsOf([&] {
                                axis = measureAxis(ws, input, masks.value->petalMask, outline, cv::Point(500, 90),
                                                   cv::Point(500, 1760));
                            })});
            rows.push_back({"notch, longueur_largeur.jpg", secondsOf([&] {
                                cv::Mat drawing = input.clone();
                                drawSegment(axis.widthSegment, drawing, kSegmentThickness);
                                notch = findNotch(outline, axis.apex.index, axis.base.index);
                                drawNotch(notch, drawing);
                                drawSegment(notch.apexBaseSegment, drawing, kSegmentThickness);
                                writeImage(ws, kLengthWidthFile, drawing);
                            })});
            rows.push_back({"length without claw, 2 images", secondsOf([&] {
                                withoutClaw = measureLengthWithoutClaw(ws, input, outline, outlineWithoutClaw,
                                                                       axis.base.point, axis.apex.point);
                            })});
            rows.push_back({"width profile (chord walk) and window", secondsOf([&] {
                                results.intersectionPercent =
                                    intersectionPercent(withoutClaw.segment, axis.widthSegment,
                                                        withoutClaw.baseWithoutClaw.point, withoutClaw.length);
                                const std::vector<double> profile =
                                    widthProfile(masks.value->petalWithoutClawMask, withoutClaw.baseWithoutClaw.point,
                                                 axis.apex.point, withoutClaw.length);
                                const WindowCriterion w = slidingWindow(profile, withoutClaw.length);
                                results.windowCriterion = w.criterion;
                                results.windowLevel = w.level;
                            })});
            rows.push_back({"claw outline, length, cntOnglet.jpg",
                            secondsOf([&] { clawMeasure = measureClaw(ws, input, masks.value->clawMask); })});
            rows.push_back({"classes and results.csv", secondsOf([&] {
                                results.width = axis.width;
                                results.lengthWithClaw = notch.lengthSegment.getLength();
                                results.lengthWithoutClaw = withoutClaw.length;
                                results.notchDepth = notch.notchDepth;
                                results.clawLength = clawMeasure ? clawMeasure->clawLength : 0;
                                classes = classify(results);
                                writeResults(ws, resultsText(results, classes));
                            })});
        });
        if (fastestRows.empty()) fastestRows = rows;
        for (std::size_t i = 0; i < rows.size(); ++i)
            fastestRows[i].seconds = std::min(fastestRows[i].seconds, rows[i].seconds);
        whole = std::min(whole, wholeOnce);
    }

    // Reading and writing alone: the same two reads and the same images written again.
    readWrite = 1e300;
    for (int repetition = 0; repetition < kRepetitions; ++repetition)
        readWrite = std::min(readWrite, secondsOf([&] {
                                 (void)cv::imread((dir / "petal.png").string(), cv::IMREAD_COLOR);
                                 (void)cv::imread((dir / kClawImageFile).string(), cv::IMREAD_GRAYSCALE);
                                 const PetalMasks& m = *masks.value;
                                 const std::vector<std::pair<const char*, const cv::Mat*>> images = {
                                     {kImageFile, &input},
                                     {kGreyFile, &m.greyImage},
                                     {kBwFile, &m.darkMask},
                                     {kBw2File, &m.darkMask},
                                     {kGrabCutFile, &m.grabCutForeground},
                                     {kBwFile, &m.petalMask},
                                     {kWithoutClawFile, &m.petalWithoutClawMask},
                                     {kOutlineFile, &input},
                                     {kOutlineWithoutClawFile, &input},
                                     {kApexBaseFile, &input},
                                     {kLengthWidthFile, &input},
                                     {kDrawing3File, &input},
                                     {kBaseWithoutClawFile, &input},
                                     {kClawOutlineFile, &input}};
                                 for (const auto& [name, image] : images)
                                     cv::imwrite((dir / (std::string("again_") + name)).string(), *image);
                             }));

    std::printf("petal image %d x %d, axis %.1f px, width %.1f px, length without claw %.1f px, claw %.1f px\n",
                input.cols, input.rows, Segment(axis.base.point, axis.apex.point).getLength(), axis.width,
                withoutClaw.length, results.clawLength);
    for (const Row& r : fastestRows) std::printf("%-48s %8.3f s\n", r.stage, r.seconds);
    std::printf("%-48s %8.3f s\n", "whole run", whole);
    std::printf("%-48s %8.3f s\n", "cv::grabCut alone", grabCutAlone);
    std::printf("%-48s %8.3f s\n", "image reading and writing alone", readWrite);
    const double ratio = whole / (grabCutAlone + readWrite);
    std::printf("ratio whole / (grabCut + reading and writing) = %.3f (goal <= 1.10)\n", ratio);
    return 0;
}
