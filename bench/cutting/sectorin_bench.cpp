// Times the Sectorin program as the batch starts it, once per scan before any petal: on a generated scan of
// 16 petals (as petal-synth scan petals=16 seed=11 draws it) and on a real sample scan when present, best and
// median of several runs, beside its start-up alone (a folder without a scan). With --against another build
// of the program, both are run turn about on the same scans and every file they write, their standard output
// and error and their status must be the same.
//
//   sectorin_bench [--repeats N] [--against OTHER_SECTORIN] [--samples FOLDER] [--dir FOLDER] [SCAN...]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <regex>
#include <string>
#include <vector>

#include "petal_synth.h"
#include "tool_protocol.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Runs `program` in `folder` with its output in files there; the wall time in seconds, or -1.
double timedRun(const std::string& program, const fs::path& folder, int& status) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = (folder / "stdout.txt").string(), err = (folder / "stderr.txt").string();
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const fs::path here = fs::current_path();
    fs::current_path(folder);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    int wstatus = 0;
    if (spawned == 0) waitpid(pid, &wstatus, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    fs::current_path(here);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return seconds;
}

std::string fileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file under `folder` but the scan and the script, by relative name. The library's own warnings on
// standard error carry the time since start ("[ WARN:0@0.009] ..."), which is left out.
std::map<std::string, std::string> outputs(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(e.path(), folder).string();
        if (e.is_regular_file() && name != "leaflet.jpg" && name != "update.bat") files[name] = fileText(e.path());
    }
    files["stderr.txt"] =
        std::regex_replace(files["stderr.txt"], std::regex("\\[ WARN:([0-9]+)@[0-9.]+\\]"), "[ WARN:$1]");
    return files;
}

// A working folder as the batch makes it: the scan as leaflet.jpg, the program folder's script, PETALES.
void prepare(const fs::path& folder, const fs::path& scan, const fs::path& script) {
    fs::remove_all(folder);
    fs::create_directories(folder / tool_protocol::kCropFolder);
    if (!scan.empty()) fs::copy_file(scan, folder / "leaflet.jpg");
    if (fs::exists(script)) fs::copy_file(script, folder / "update.bat");
}

struct Timing {
    std::vector<double> seconds;
    double best() const { return *std::min_element(seconds.begin(), seconds.end()); }
    double median() const {
        std::vector<double> s = seconds;
        std::sort(s.begin(), s.end());
        return s[s.size() / 2];
    }
};

}  // namespace

int main(int argc, char** argv) {
    int repeats = 9;
    std::string against;
    fs::path samples = SAMPLES_DIR, dir = fs::temp_directory_path() / "sectorin_bench";
    std::vector<fs::path> scans;
    for (int i = 1; i < argc; ++i) {
        const bool value = i + 1 < argc;
        if (!std::strcmp(argv[i], "--repeats") && value)
            repeats = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--against") && value)
            against = fs::absolute(argv[++i]).string();
        else if (!std::strcmp(argv[i], "--samples") && value)
            samples = argv[++i];
        else if (!std::strcmp(argv[i], "--dir") && value)
            dir = argv[++i];
        else if (argv[i][0] == '-') {
            std::cerr << "usage: sectorin_bench [--repeats N] [--against OTHER_SECTORIN] [--samples FOLDER] "
                         "[--dir FOLDER] [SCAN...]\n";
            return 2;
        } else
            scans.push_back(fs::absolute(argv[i]));
    }
    const std::string program = SECTORIN_EXE;
    const fs::path script = fs::path(program).parent_path() / "update.bat";
    fs::create_directories(dir);
    if (scans.empty()) {
        const fs::path generated = dir / "petals16.jpg";
        if (!cv::imwrite(generated.string(), petal_synth::variedScan(16, 0, 11).image)) {
            std::cerr << "cannot write the generated scan in " << dir << "\n";
            return 1;
        }
        scans.push_back(generated);
        const fs::path real = samples / "real" / "grapevine_300_AHMEUR_BOU_AHMEUR_ID01.jpg";
        if (fs::exists(real))
            scans.push_back(real);
        else
            std::cout << "(no real sample scan in " << samples.string() << ")\n";
    }

    std::vector<std::string> programs{program};
    if (!against.empty()) programs.push_back(against);
    std::printf("best and median of %d runs, wall time in seconds\n", repeats);
    bool same = true;
    std::vector<std::pair<std::string, fs::path>> cases{{"start-up only (no scan)", fs::path()}};
    for (const fs::path& s : scans) cases.emplace_back(s.filename().string(), s);
    for (const auto& [label, scan] : cases) {
        std::vector<Timing> timings(programs.size());
        std::vector<std::map<std::string, std::string>> files(programs.size());
        std::vector<int> statuses(programs.size());
        for (int r = 0; r < repeats; ++r)
            for (std::size_t p = 0; p < programs.size(); ++p) {
                const fs::path folder = dir / ("run" + std::to_string(p));
                prepare(folder, scan, script);
                const double s = timedRun(programs[p], folder, statuses[p]);
                if (s < 0) {
                    std::cerr << "cannot start " << programs[p] << "\n";
                    return 1;
                }
                timings[p].seconds.push_back(s);
                if (r == 0) files[p] = outputs(folder);
            }
        int crops = 0;
        for (const auto& [name, bytes] : files[0]) crops += name.rfind("PETALES/", 0) == 0;
        std::printf("%-44s %2d crops  this %.3f (median %.3f)", label.c_str(), crops, timings[0].best(),
                    timings[0].median());
        if (programs.size() > 1) {
            const bool equal = files[0] == files[1] && statuses[0] == statuses[1];
            same = same && equal;
            std::printf("  other %.3f (median %.3f)  %s", timings[1].best(), timings[1].median(),
                        equal ? "same files and output" : "FILES OR OUTPUT DIFFER");
        }
        std::printf("\n");
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return same ? 0 : 1;
}
