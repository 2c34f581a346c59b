// The built program, run in a scratch folder of its own as the GUI runs it: no argument, leaflet.jpg there.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>

#include "cut_constants.h"
#include "drawn_headers.h"
#include "fixtures.h"

namespace sectorin {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

std::string readText(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the program from `dir` with the given argument text; returns its exit status.
int runProgram(const fs::path& dir, const std::string& args = "", const std::string& env = "",
               const fs::path& program = SECTORIN_EXE) {
    const std::string command =
        "cd '" + dir.string() + "' && " + env + " '" + program.string() + "' " + args + " >out.txt 2>err.txt";
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1000;
}

// A copy of the program alone in a folder, without the program folder's default script beside it.
fs::path lonelyCopy(const fs::path& dir) {
    fs::create_directories(dir / "alone");
    fs::copy_file(SECTORIN_EXE, dir / "alone/Sectorin");
    return dir / "alone/Sectorin";
}

const std::string kVersionLine =
    "opencv version : " + std::to_string(CV_VERSION_MAJOR) + "." + std::to_string(CV_VERSION_MINOR) + "\n";

TEST(SectorinProgram, CutsLeafletAndRunsTheScriptFirst) {
    ScratchDir dir;
    ASSERT_TRUE(cv::imwrite((dir.path() / "leaflet.jpg").string(),
                            test::drawScan({560, 300}, {{{140, 150}, {230, 90}, 20}, {{410, 150}, {230, 100}, 70}})));
    // The script notes whether the scan had been cut yet when it ran.
    std::ofstream(dir.path() / "update.bat") << "#!/bin/sh\nif [ -e gray.bmp ]; then echo late; else echo first; fi"
                                                " > ran.txt\necho chatter\n";
    fs::permissions(dir.path() / "update.bat", fs::perms::owner_all);

    EXPECT_EQ(runProgram(dir.path()), 0);
    EXPECT_EQ(readText(dir.path() / "ran.txt"), "first\n");
    // The script's output goes wherever it likes; the program's own line comes after it.
    EXPECT_EQ(readText(dir.path() / "out.txt"), "chatter\n" + kVersionLine);
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "PETALES/leaflet.jpg_0.jpg"));
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "PETALES/leaflet.jpg_1.jpg"));
    EXPECT_FALSE(fs::exists(dir.path() / "PETALES/leaflet.jpg_2.jpg"));
}

// COROLANE_THREADS caps the threads; the files stay the same to the byte. The scan is large enough for the
// drawing to be encoded in bands on all threads, and in one piece on a single one.
TEST(SectorinProgram, ThreadSettingLeavesTheFilesAlone) {
    ScratchDir dir;
    const cv::Mat scan =
        test::drawScan({1800, 1250}, {{{400, 300}, {600, 200}, 20}, {{1300, 800}, {700, 260}, 65}}, true);
    std::vector<std::vector<std::string>> runs;
    for (const std::string env : {"", "COROLANE_THREADS=1", "COROLANE_THREADS=3"}) {
        const fs::path run = dir.path() / ("run" + std::to_string(runs.size()));
        fs::create_directories(run);
        ASSERT_TRUE(cv::imwrite((run / "leaflet.jpg").string(), scan));
        ASSERT_EQ(runProgram(run, "", env), 0) << env;
        std::vector<std::string> files;
        for (const char* f : {"gray.bmp", "bw.jpg", "drawing.jpg", "PETALES/leaflet.jpg_0.jpg",
                              "PETALES/leaflet.jpg_1.jpg", "out.txt", "err.txt"})
            files.push_back(readText(run / f));
        ASSERT_FALSE(files[2].empty());
        runs.push_back(files);
    }
    EXPECT_TRUE(runs[1] == runs[0]);
    EXPECT_TRUE(runs[2] == runs[0]);
}

// Working images and crops that stand as links to files outside: each link is replaced by a file of
// its own, the files it pointed to stay as they were. The drawing is large enough to be banded.
TEST(SectorinProgram, NeverWritesThroughALink) {
    ScratchDir dir, outside;
    ASSERT_TRUE(cv::imwrite((dir.path() / "leaflet.jpg").string(),
                            test::drawScan({1800, 1250}, {{{400, 300}, {600, 200}, 20}})));
    fs::create_directories(dir.path() / "PETALES");
    const std::vector<std::string> names = {"gray.bmp", "bw.jpg", "drawing.jpg", "PETALES/leaflet.jpg_0.jpg"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::ofstream(outside.path() / std::to_string(i)) << "kept";
        fs::create_symlink(outside.path() / std::to_string(i), dir.path() / names[i]);
    }
    ASSERT_EQ(runProgram(dir.path()), 0);
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_FALSE(fs::is_symlink(dir.path() / names[i])) << names[i];
        EXPECT_FALSE(cv::imread((dir.path() / names[i]).string()).empty()) << names[i];
        EXPECT_EQ(readText(outside.path() / std::to_string(i)), "kept");
    }
    std::size_t inCrops = 0;
    for (const auto& e : fs::directory_iterator(dir.path() / "PETALES"))
        inCrops += e.is_regular_file() && e.path().extension() == ".jpg" ? 1 : 0;
    EXPECT_EQ(inCrops, 1u);  // no temporary file left
    for (const auto& e : fs::directory_iterator(dir.path() / "PETALES"))
        EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
}

// Far more threads than the machine has are capped at its count; the thread pool failed on them.
TEST(SectorinProgram, AHugeThreadSettingIsCapped) {
    ScratchDir dir;
    ASSERT_TRUE(cv::imwrite((dir.path() / "leaflet.jpg").string(),
                            test::drawScan({1800, 1250}, {{{400, 300}, {600, 200}, 20}})));
    EXPECT_EQ(runProgram(dir.path(), "", "COROLANE_THREADS=100000"), 0) << readText(dir.path() / "err.txt");
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "PETALES/leaflet.jpg_0.jpg"));
}

TEST(SectorinProgram, MissingScriptDoesNotStopTheRun) {
    ScratchDir dir;
    ASSERT_TRUE(
        cv::imwrite((dir.path() / "scan.png").string(), test::drawScan({320, 200}, {{{160, 100}, {230, 100}, 0}})));
    EXPECT_EQ(runProgram(dir.path(), "scan.png ignored-extra", "", lonelyCopy(dir.path())), 0);
    EXPECT_EQ(readText(dir.path() / "out.txt"), kVersionLine);
    EXPECT_NE(readText(dir.path() / "err.txt").find("update.bat"), std::string::npos);  // the shell's complaint
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "PETALES/scan.png_0.jpg"));
}

TEST(SectorinProgram, ScriptNotInTheFolderIsLookedForOnThePath) {
    ScratchDir dir;
    fs::create_directories(dir.path() / "bin");
    std::ofstream(dir.path() / "bin/update.bat") << "#!/bin/sh\necho from-path > ran.txt\n";
    fs::permissions(dir.path() / "bin/update.bat", fs::perms::owner_all);
    EXPECT_EQ(runProgram(dir.path(), "", "PATH=\"$PWD/bin:$PATH\"", lonelyCopy(dir.path())), 255);  // no scan here
    EXPECT_EQ(readText(dir.path() / "ran.txt"), "from-path\n");
}

TEST(SectorinProgram, ScriptBesideTheProgramServesAnyWorkingFolder) {
    ScratchDir dir;
    // The installed programs, and a program folder of links to them with a replacement script.
    const fs::path installed = dir.path() / "lib dir", links = dir.path() / "links", work = dir.path() / "work";
    fs::create_directories(installed);
    fs::create_directories(links);
    fs::create_directories(work);
    fs::copy_file(SECTORIN_EXE, installed / "Sectorin");
    fs::create_symlink(installed / "Sectorin", links / "Sectorin");
    for (const auto& [folder, word] : {std::pair{installed, "installed"}, std::pair{links, "replacement"}}) {
        std::ofstream(folder / "update.bat") << "#!/bin/sh\necho " << word << " > ran.txt\n";
        fs::permissions(folder / "update.bat", fs::perms::owner_all);
    }
    auto run = [&](const fs::path& program) {
        const std::string command = "cd '" + work.string() + "' && '" + program.string() + "' >out.txt 2>err.txt";
        return std::system(command.c_str());
    };
    (void)run(installed / "Sectorin");
    EXPECT_EQ(readText(work / "ran.txt"), "installed\n");
    (void)run(links / "Sectorin");
    EXPECT_EQ(readText(work / "ran.txt"), "replacement\n");
}

// A resolution that is no whole number of dots per inch is refused with status 2 before the script runs.
TEST(SectorinProgram, BadDpiIsRefusedBeforeAnythingRuns) {
    for (const char* args : {"--dpi 0", "--dpi -600", "--dpi six", "--dpi 600 --dpi 600", "--dpi"}) {
        ScratchDir dir;
        std::ofstream(dir.path() / "update.bat") << "#!/bin/sh\necho ran > ran.txt\n";
        fs::permissions(dir.path() / "update.bat", fs::perms::owner_all);
        EXPECT_EQ(runProgram(dir.path(), args), kStatusBadArguments) << args;
        EXPECT_NE(readText(dir.path() / "err.txt").find("Option --dpi"), std::string::npos) << args;
        EXPECT_FALSE(fs::exists(dir.path() / "ran.txt")) << args;
    }
}

TEST(SectorinProgram, UnreadableScanEndsWithMinusOne) {
    ScratchDir dir;
    EXPECT_EQ(runProgram(dir.path(), "'no such.jpg'"), 255);
    EXPECT_EQ(readText(dir.path() / "out.txt"), kVersionLine + "Cannot read the image: no such.jpg\n");
    EXPECT_FALSE(fs::exists(dir.path() / "gray.bmp"));
}

// Only the frame header of a JPEG of 20000 by 20000 pixels: refused from it, never decoded.
TEST(SectorinProgram, ScanBeyondTheSizeLimitEndsWithTwo) {
    ScratchDir dir;
    std::ofstream(dir.path() / "leaflet.jpg", std::ios::binary)
        << std::string("\xFF\xD8\xFF\xC0\x00\x11\x08\x4E\x20\x4E\x20\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 21);
    EXPECT_EQ(runProgram(dir.path()), kStatusScanTooLarge);
    EXPECT_EQ(readText(dir.path() / "err.txt"), std::string(kScanTooLarge) +
                                                    "leaflet.jpg: 20000 x 20000 pixels, more than " +
                                                    std::to_string(kMaxScanPixels) + "\n");
    EXPECT_FALSE(fs::exists(dir.path() / "gray.bmp"));
}

// How a caller tells a scan without petals from the other ends: status 0 (the cut itself went well), the
// version line alone on standard output, this one warning on standard error, and no crop.
TEST(SectorinProgram, ScanWithoutPetalsSaysSo) {
    ScratchDir dir;
    cv::Mat scan(300, 400, CV_8UC3, cv::Scalar(20, 20, 20));
    cv::circle(scan, {200, 150}, 20, cv::Scalar(200, 200, 200), cv::FILLED);  // a speck, 126 pixels round
    ASSERT_TRUE(cv::imwrite((dir.path() / "leaflet.jpg").string(), scan));
    fs::create_directories(dir.path() / "PETALES");
    EXPECT_EQ(runProgram(dir.path()), 0);
    EXPECT_EQ(readText(dir.path() / "out.txt"), kVersionLine);
    EXPECT_EQ(readText(dir.path() / "err.txt"), std::string(kWarningPrefix) + kNoPetalWarning + "\n");
    EXPECT_TRUE(fs::is_empty(dir.path() / "PETALES"));
}

// Headers alone of scans of 18000 by 18000 pixels in every format the library reads, wherever the size
// lies: each refused from its header, never decoded (the decoder would fail and say it cannot read it).
TEST(SectorinProgram, EveryFormatBeyondTheSizeLimitEndsWithTwo) {
    using namespace corolane::drawn;
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {{"paddedJpeg", paddedJpeg(18000, 18000)}, {"tiff", tiff(true, {{256, 4, 18000}, {257, 4, 18000}})},
                 {"bigTiff", bigTiff(18000, 18000)},       {"webp", webpExtended(18000, 18000)},
                 {"bmp", bmp(40, 18000, -18000)},          {"png", png(18000, 18000)}};
    for (const auto& c : cases) {
        ScratchDir dir;
        std::ofstream(dir.path() / "leaflet.jpg", std::ios::binary) << c.bytes;
        EXPECT_EQ(runProgram(dir.path()), kStatusScanTooLarge) << c.name;
        EXPECT_EQ(readText(dir.path() / "err.txt"), std::string(kScanTooLarge) +
                                                        "leaflet.jpg: 18000 x 18000 pixels, more than " +
                                                        std::to_string(kMaxScanPixels) + "\n")
            << c.name;
        EXPECT_FALSE(fs::exists(dir.path() / "gray.bmp")) << c.name;
    }
}

// A Sun raster scan the library would decode: its size is not read, so it is not decoded blind.
TEST(SectorinProgram, FormatWithoutAKnownHeaderIsNotRead) {
    ScratchDir dir;
    ASSERT_TRUE(
        cv::imwrite((dir.path() / "scan.ras").string(), test::drawScan({320, 200}, {{{160, 100}, {230, 100}, 0}})));
    EXPECT_EQ(runProgram(dir.path(), "scan.ras"), 255);
    EXPECT_EQ(readText(dir.path() / "out.txt"), kVersionLine + "Cannot read the image: scan.ras\n");
    EXPECT_FALSE(fs::exists(dir.path() / "gray.bmp"));
}

TEST(SectorinProgram, UnwritablePetalesEndsWithOne) {
    ScratchDir dir;
    ASSERT_TRUE(
        cv::imwrite((dir.path() / "leaflet.jpg").string(), test::drawScan({320, 200}, {{{160, 100}, {230, 100}, 0}})));
    std::ofstream(dir.path() / "PETALES") << "a file, not a folder";
    EXPECT_EQ(runProgram(dir.path()), 1);
    EXPECT_NE(readText(dir.path() / "err.txt").find("Cannot write the image: PETALES/leaflet.jpg_0.jpg"),
              std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "drawing.jpg"));
}

}  // namespace
}  // namespace sectorin
