// Times the cutting tool on an A4 sheet scanned at 1200 dpi (9900 x 14000 pixels) with 8 petals, against the
// time it takes only to read that scan and write the same crops and working images, and checks that the
// crops equal those of the literal whole-scan turn.
//
//   cutting_bench [--threads N] [--repeats N] [--dir FOLDER]
//
// N threads defaults to 2, the size of the machine the tool is meant for.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cut.h"
#include "cut_run.h"
#include "tool_protocol.h"

namespace fs = std::filesystem;
using namespace sectorin;

namespace {

double secondsOf(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Dark background with a little noise, 8 bright ellipses of petal size at various angles, with some shading.
cv::Mat drawA4Scan() {
    const cv::Size size(9900, 14000);
    cv::Mat scan(size, CV_8UC3, cv::Scalar(18, 22, 20));
    const struct {
        cv::Point2f c;
        cv::Size2f axes;
        float angle;
    } petals[8] = {{{2500, 2000}, {3000, 1400}, 10},  {{7300, 2100}, {2600, 1500}, 35},
                   {{2400, 5600}, {3200, 1300}, 62},  {{7400, 5700}, {2800, 1600}, 80},
                   {{2500, 9000}, {2400, 1200}, 5},   {{7300, 9200}, {3000, 1500}, 48},
                   {{2600, 12300}, {2800, 1400}, 27}, {{7200, 12200}, {2600, 1300}, 71}};
    for (const auto& p : petals) {
        cv::ellipse(scan, cv::RotatedRect(p.c, p.axes, p.angle), cv::Scalar(170, 200, 190), cv::FILLED);
        cv::ellipse(scan, cv::RotatedRect(p.c, p.axes * 0.5f, p.angle), cv::Scalar(200, 225, 215), cv::FILLED);
    }
    cv::Mat noise(size, CV_8UC3);
    cv::RNG rng(3);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 12);
    scan += noise;
    cv::GaussianBlur(scan, scan, cv::Size(5, 5), 0);
    return scan;
}

// The translated-matrix shortcut: warp only the window with the offset folded into the matrix.
cv::Mat cropByShiftedMatrix(const cv::Mat& scan, const cv::RotatedRect& rect) {
    const CropTurn turn = cropTurn(rect);
    cv::Mat m = cv::getRotationMatrix2D(rect.center, turn.angleDeg, 1.0);
    const cv::Point2f centre = rect.center;
    const int x0 = cvFloor(centre.x - (turn.size.width - 1) * 0.5f) - 2;
    const int y0 = cvFloor(centre.y - (turn.size.height - 1) * 0.5f) - 2;
    m.at<double>(0, 2) -= x0;
    m.at<double>(1, 2) -= y0;
    cv::Mat part;
    cv::warpAffine(scan, part, m, cv::Size(turn.size.width + 5, turn.size.height + 5), cv::INTER_CUBIC,
                   cv::BORDER_CONSTANT, cv::Scalar(0));
    cv::Mat crop;
    cv::getRectSubPix(part, turn.size, cv::Point2f(centre.x - x0, centre.y - y0), crop, part.type());
    return crop;
}

}  // namespace

int main(int argc, char** argv) {
    int threads = 2, repeats = 5;
    fs::path dir = fs::temp_directory_path() / "cutting_bench";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--threads")) threads = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--repeats")) repeats = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--dir")) dir = argv[i + 1];
    }
    cv::setNumThreads(threads);
    fs::create_directories(dir);
    std::cout << "threads " << threads << ", best of " << repeats << ", folder " << dir.string() << "\n";

    {
        const cv::Mat scan = drawA4Scan();
        if (!cv::imwrite((dir / "leaflet.jpg").string(), scan)) {
            std::cerr << "cannot write the scan in " << dir << "\n";
            return 1;
        }
    }

    // What the run must at least do: read the scan and write its outputs, computed beforehand.
    cv::Mat scan, grey, mask;
    PetalPlan plan;
    const double readSec = secondsOf([&] { scan = cv::imread((dir / "leaflet.jpg").string(), cv::IMREAD_COLOR); });
    const double greySec = secondsOf([&] { cv::cvtColor(scan, grey, cv::COLOR_BGR2GRAY); });
    const double maskSec = secondsOf([&] { mask = petalMask(grey); });
    const double planSec = secondsOf([&] { plan = planPetals(mask); });
    std::vector<cv::Mat> crops;
    const double cropsSec = secondsOf([&] { crops = cutCrops(scan, plan.rects); });
    const fs::path io = dir / "io";
    fs::create_directories(io / tool_protocol::kCropFolder);
    const auto readAndWrite = [&] {
        const cv::Mat again = cv::imread((dir / "leaflet.jpg").string(), cv::IMREAD_COLOR);
        cv::imwrite((io / "gray.bmp").string(), grey);
        cv::imwrite((io / "bw.jpg").string(), mask);
        for (std::size_t n = 0; n < crops.size(); ++n)
            cv::imwrite((io / cropName("leaflet.jpg", n)).string(), crops[n]);
        cv::imwrite((io / "drawing.jpg").string(), plan.canvas);
    };

    // Turn about, so that a busy spell of the machine weighs on both figures alike.
    std::ostringstream out, err;
    int status = 0;
    double runSec = 1e300, ioSec = 1e300;
    for (int i = 0; i < repeats; ++i) {
        runSec = std::min(runSec, secondsOf([&] { status = cutScan("leaflet.jpg", dir, out, err); }));
        ioSec = std::min(ioSec, secondsOf(readAndWrite));
        if (status != 0) {
            std::cerr << "run failed with status " << status << ":\n" << err.str();
            return 1;
        }
    }

    double cropSec = 0, wholeSec = 0, maxDiff = 0, shiftedDiff = 0;
    for (const cv::RotatedRect& r : plan.rects) {
        cv::Mat fast, whole;
        cropSec += secondsOf([&] { fast = cutCrop(scan, r); });
        wholeSec += secondsOf([&] { whole = cutCropByWholeTurn(scan, r); });
        maxDiff = std::max(maxDiff, cv::norm(fast, whole, cv::NORM_INF));
        shiftedDiff = std::max(shiftedDiff, cv::norm(cropByShiftedMatrix(scan, r), whole, cv::NORM_INF));
    }

    std::printf("scan %dx%d, %zu petals\n", scan.cols, scan.rows, plan.rects.size());
    std::printf("run (read, cut, write)          %8.3f s\n", runSec);
    std::printf("read + write only               %8.3f s\n", ioSec);
    std::printf("ratio run / (read + write)      %8.3f\n", runSec / ioSec);
    std::printf("  of which: read %.3f s, grey %.3f s, mask %.3f s, outlines and drawing %.3f s\n", readSec, greySec,
                maskSec, planSec);
    std::printf("all crops, side by side         %8.3f s\n", cropsSec);
    std::printf("crops turned by region, one by one %5.3f s\n", cropSec);
    std::printf("crops turned by whole scan      %8.3f s\n", wholeSec);
    std::printf("largest difference region/whole %8.0f grey levels\n", maxDiff);
    std::printf("largest difference shifted/whole %7.0f grey levels (translation folded into the matrix)\n",
                shiftedDiff);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return maxDiff == 0 ? 0 : 1;
}
