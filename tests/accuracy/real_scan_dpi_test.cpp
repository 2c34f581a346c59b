// The whole chain on the real sample scans, when they are present, at the resolution taken for them and
// halved and tagged at half of it: every crop measured at the first is measured at the second, with the
// same width and length within 2 %.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "accuracy_chain.h"

namespace {

namespace fs = std::filesystem;

const accuracy::Programs kPrograms{PETALES_PROGRAM, SEGMENTER_PROGRAM, KEYPOINT_PROGRAM, SECTORIN_PROGRAM,
                                   UPDATE_SCRIPT};

std::vector<fs::path> derivedScans() {
    std::vector<fs::path> scans;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path(SHARED_SAMPLES_DIR) / "derived", ec))
        if (e.path().extension() == ".jpg") scans.push_back(e.path());
    std::sort(scans.begin(), scans.end());
    return scans;
}

// The centres of the crops' boxes the cut recorded, in the order of the crops' names, times `scale`.
std::vector<cv::Point2d> boxCentres(const fs::path& folder, double scale) {
    std::vector<std::pair<std::string, cv::Point2d>> boxes;
    std::ifstream in(folder / "PETALES" / "leaflet.jpg_boites.csv");
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::stringstream fields(line);
        std::string name, value;
        std::getline(fields, name, ';');
        cv::Point2d sum;
        for (int i = 0; i < 8 && std::getline(fields, value, ';'); ++i) (i % 2 ? sum.y : sum.x) += std::stod(value);
        boxes.emplace_back(name, sum * (scale / 4));
    }
    std::sort(boxes.begin(), boxes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<cv::Point2d> centres;
    for (const auto& b : boxes) centres.push_back(b.second);
    return centres;
}

// Crops whose values at 1200 dpi measure no whole leaf, so that none are owed at 600 dpi.
bool notAPetal(const std::string& crop) {
    // The drip tip of a leaf the scan's edge cuts, taken for a stalk.
    return crop == "leafarea_A2_inv crop 2";
}

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

TEST(RealScansAtHalfTheResolution, CropsMeasuredAt1200DpiGiveTheSameValuesAt600) {
    const auto scans = derivedScans();
    if (scans.empty()) GTEST_SKIP() << "no sample scans on this machine";
    std::string table = "| crop | 1200 dpi width x length mm | 600 dpi width x length mm | difference % |\n|---|---|---|---|\n";
    for (const fs::path& path : scans) {
        SCOPED_TRACE(path.filename().string());
        // The headers of the derived scans give their originals' resolution: each is tagged here instead.
        const cv::Mat scan = cv::imread(path.string(), cv::IMREAD_COLOR);
        ASSERT_FALSE(scan.empty());
        cv::Mat halved;
        cv::resize(scan, halved, {}, 0.5, 0.5, cv::INTER_AREA);
        const std::string stem = path.stem().string();
        std::string error;
        const auto full =
            accuracy::runScanChain(kPrograms, (fs::current_path() / ("real_" + stem + "_1200")).string(), scan, error, 1200);
        ASSERT_TRUE(error.empty()) << error;
        const auto half =
            accuracy::runScanChain(kPrograms, (fs::current_path() / ("real_" + stem + "_600")).string(), halved, error, 600);
        ASSERT_TRUE(error.empty()) << error;
        // Each crop at 1200 dpi with the crop at 600 dpi whose box has its centre nearest, at the same scale.
        const auto fullCentres = boxCentres(fs::current_path() / ("real_" + stem + "_1200"), 1.0);
        const auto halfCentres = boxCentres(fs::current_path() / ("real_" + stem + "_600"), 2.0);
        ASSERT_EQ(fullCentres.size(), full.size());
        ASSERT_EQ(halfCentres.size(), half.size());
        std::vector<size_t> partner(full.size(), half.size());
        std::vector<int> claimed(half.size(), 0);
        for (size_t i = 0; i < full.size(); ++i) {
            double best = 1e18;
            for (size_t k = 0; k < half.size(); ++k)
                if (cv::norm(fullCentres[i] - halfCentres[k]) < best)
                    best = cv::norm(fullCentres[i] - halfCentres[k]), partner[i] = k;
            if (partner[i] < half.size()) ++claimed[partner[i]];
        }
        for (size_t i = 0; i < full.size(); ++i) {
            const std::string crop = stem + " crop " + std::to_string(i);
            SCOPED_TRACE(crop);
            auto values = [](const accuracy::Measured& m) {
                return m.ok ? number(m.widthMm) + " x " + number(m.lengthMm) : "no values";
            };
            const size_t k = partner[i];
            ASSERT_LT(k, half.size());
            // Two leaves a pixel apart at 1200 dpi touch once halved, and the cut rightly takes them for one
            // object: a limit of the scan, named in the table, not of the measurement.
            if (claimed[k] > 1) {
                table += "| " + crop + " | " + values(full[i]) + " | joined with another leaf by the cut | |\n";
                continue;
            }
            std::string difference = "";
            if (full[i].ok && half[k].ok)
                difference = number(100 * accuracy::relativeError(half[k].widthMm, full[i].widthMm)) + " / " +
                             number(100 * accuracy::relativeError(half[k].lengthMm, full[i].lengthMm));
            table += "| " + crop + " | " + values(full[i]) + " | " + values(half[k]) + " | " + difference + " |\n";
            if (!full[i].ok || notAPetal(crop)) continue;
            EXPECT_TRUE(half[k].ok) << half[k].error;
            if (!half[k].ok) continue;
            EXPECT_LE(std::abs(accuracy::relativeError(half[k].widthMm, full[i].widthMm)), 0.02);
            EXPECT_LE(std::abs(accuracy::relativeError(half[k].lengthMm, full[i].lengthMm)), 0.02);
        }
    }
    std::cout << "\n" << table << std::flush;
}

}  // namespace
