// Peak memory of petales and Sectorin on images they must refuse from the header alone, each a whole
// file a decoder would decode: a 30000 by 30000 grey PNG (under 1 MB) as the input and as the kept
// "grabcut_copy.png" under --reuse-segmentation, an 8000 by 8000 JPEG behind 1.1 MiB of comments or
// with a stray byte after its JFIF segment, the same image as a TIFF and a WebP named .jpg; for
// Sectorin the PNG and the two JPEGs with their frame header saying 18000 by 18000. Each run must stay
// under 150 MB (decoded they take 0.25 to 1.4 GB).
//
//   refusal_memory_bench [--dir FOLDER]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>
#include "tool_protocol.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr long kLimitKb = 150 * 1024;

std::string be32(unsigned v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

std::string pngChunk(const std::string& type, const std::string& data) {
    const std::string body = type + data;
    const auto crc = static_cast<unsigned>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
    return be32(unsigned(data.size())) + body + be32(crc);
}

// A black grey PNG of `side` by `side`, deflated row by row: it never exists decoded here.
std::string blackPng(unsigned side) {
    z_stream z{};
    deflateInit(&z, 9);
    const std::vector<unsigned char> row(side + 1, 0);
    std::string idat;
    std::vector<unsigned char> out(1 << 16);
    for (unsigned y = 0; y <= side; ++y) {
        z.next_in = const_cast<unsigned char*>(row.data());
        z.avail_in = y < side ? uInt(row.size()) : 0;
        const int flush = y < side ? Z_NO_FLUSH : Z_FINISH;
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            deflate(&z, flush);
            idat.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    const std::string ihdr = be32(side) + be32(side) + std::string("\x08\x00\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", idat) + pngChunk("IEND", "");
}

std::string encoded(const cv::Mat& image, const char* ext) {
    std::vector<uchar> bytes;
    cv::imencode(ext, image, bytes);
    return std::string(bytes.begin(), bytes.end());
}

// Where the JPEG's segments start after its JFIF segment.
std::size_t afterApp0(const std::string& jpeg) {
    if (jpeg.compare(2, 2, "\xFF\xE0") != 0) return 2;
    return 4 + (static_cast<unsigned char>(jpeg[4]) << 8 | static_cast<unsigned char>(jpeg[5]));
}

std::string withFrameSize(std::string jpeg, unsigned side) {
    const std::size_t sof = jpeg.find("\xFF\xC0");
    // Rows, then columns, each big-endian, after the marker, the length and the precision.
    for (const std::size_t at : {sof + 5, sof + 7}) {
        jpeg[at] = char(side >> 8);
        jpeg[at + 1] = char(side & 0xFF);
    }
    return jpeg;
}

void write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// Runs `argv` in `folder`; its peak resident memory in KB, and its status.
long peakKb(const fs::path& folder, std::vector<std::string> argv, int& status) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    const fs::path here = fs::current_path();
    fs::current_path(folder);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    fs::current_path(here);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int wstatus = 0;
    struct rusage usage {};
    wait4(pid, &wstatus, 0, &usage);
    status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path dir = fs::temp_directory_path() / "refusal_memory_bench";
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--dir") == 0) dir = argv[++i];
    fs::remove_all(dir);
    fs::create_directories(dir);

    struct Run {
        const char* name;
        std::string program;
        std::vector<std::string> arguments;
    };
    const std::vector<Run> runs = {
        {"petales, 30000 x 30000 PNG", PETALES_PROGRAM, {"in.png"}},
        {"petales, 8000 x 8000 JPEG after 1.1 MiB of comments", PETALES_PROGRAM, {"in.jpg"}},
        {"petales, 8000 x 8000 JPEG with a stray byte", PETALES_PROGRAM, {"in.jpg"}},
        {"petales, 8000 x 8000 TIFF named .jpg", PETALES_PROGRAM, {"in.jpg"}},
        {"petales, 8000 x 8000 WebP named .jpg", PETALES_PROGRAM, {"in.jpg"}},
        {"petales --reuse-segmentation, 30000 x 30000 grabcut_copy.png", PETALES_PROGRAM, {"--reuse-segmentation"}},
        {"Sectorin, 30000 x 30000 PNG", SECTORIN_PROGRAM, {}},
        {"Sectorin, 18000 x 18000 JPEG after 1.1 MiB of comments", SECTORIN_PROGRAM, {}},
        {"Sectorin, 18000 x 18000 JPEG with a stray byte", SECTORIN_PROGRAM, {}},
    };

    // The files are drawn in a child process: a child started later counts the memory its parent held
    // when it was started, and drawing them takes some 600 MB.
    std::cout << "drawing the files..." << std::endl;
    if (const pid_t drawer = fork(); drawer == 0) {
        const std::string png = blackPng(30000);
        const cv::Mat grey(8000, 8000, CV_8UC3, cv::Scalar::all(150));
        const std::string jpeg = encoded(grey, ".jpg");
        std::string comments;
        for (int k = 0; k < 18; ++k) comments += "\xFF\xFE\xFF\xFF" + std::string(65533, 'c');
        const std::size_t cut = afterApp0(jpeg);
        const std::string padded = jpeg.substr(0, cut) + comments + jpeg.substr(cut);
        const std::string stray = jpeg.substr(0, cut) + "x" + jpeg.substr(cut);
        // A small petal to measure beside the huge kept copy, with a fingerprint file so the copy is read.
        cv::Mat petal(360, 300, CV_8UC3, cv::Scalar(20, 20, 20));
        cv::rectangle(petal, cv::Rect(100, 50, 100, 200), cv::Scalar(200, 200, 200), cv::FILLED);
        cv::rectangle(petal, cv::Rect(120, 250, 60, 40), cv::Scalar(200, 200, 200), cv::FILLED);
        const std::vector<std::vector<std::pair<std::string, std::string>>> files = {
            {{"in.png", png}},
            {{"in.jpg", padded}},
            {{"in.jpg", stray}},
            {{"in.jpg", encoded(grey, ".tiff")}},
            {{"in.jpg", encoded(grey, ".webp")}},
            {{"petale.jpg", encoded(petal, ".png")}, {"grabcut_copy.png", png}, {"grabcut_copy.txt", "earlier\n"}},
            {{"leaflet.jpg", png}},
            {{"leaflet.jpg", withFrameSize(padded, 18000)}},
            {{"leaflet.jpg", withFrameSize(stray, 18000)}},
        };
        for (std::size_t k = 0; k < files.size(); ++k) {
            fs::create_directories(dir / std::to_string(k) / tool_protocol::kCropFolder);
            for (const auto& [name, bytes] : files[k]) write(dir / std::to_string(k) / name, bytes);
        }
        _exit(0);
    } else {
        int drawn = -1;
        if (drawer < 0 || waitpid(drawer, &drawn, 0) != drawer || drawn != 0) return 2;
    }

    bool allUnder = true;
    int n = 0;
    for (const Run& r : runs) {
        const fs::path folder = dir / std::to_string(n++);
        std::vector<std::string> args = {r.program};
        args.insert(args.end(), r.arguments.begin(), r.arguments.end());
        int status = -1;
        const long kb = peakKb(folder, args, status);
        const bool under = kb >= 0 && kb < kLimitKb;
        allUnder = allUnder && under;
        std::printf("%-64s %7.1f MB  status %d  %s\n", r.name, kb / 1024.0, status, under ? "ok" : "OVER 150 MB");
    }
    fs::remove_all(dir);
    return allUnder ? 0 : 1;
}
