// The measurement chain with the default helpers on generated petals: a Markdown table of truth,
// measure and error, the median and maximum error per measure, and for each petal whether it is
// at the accuracy ceiling or, if not, what limit it meets and why.
// With "resolutions": the accuracy test's petals drawn at 300, 600, 1200 and 2400 dpi, measured with
// the dpi given (the method's pixel sizes scaled) and, for comparison, resampled to 1200 dpi first.
// Usage: accuracy_bench              the grid of shapes, width over length and claws, and the accuracy cases
//        accuracy_bench COUNT [SEED] a varied set of COUNT petals
//        accuracy_bench resolutions
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <unistd.h>

#include "accuracy_chain.h"

namespace {

// Cases of the grid that miss the ceiling for a reason of the method or of the drawing, not of
// a fault; each with that reason.
const std::map<std::string, std::string>& knownLimits() {
    const std::string steepShortClaw =
        "limit: a 0.3 mm claw widening by 80 % grows 2 px a row, as steeply as a blade's base; a claw must keep "
        "a steady or gently changing width to be told from the blade";
    const std::string cuneate =
        "limit: the obovate blade's wedge-shaped base stays about as narrow as the claw beyond the junction, "
        "so the junction shows only a few pixels' change";
    const std::string flatApex =
        "limit: the apex of a broad, flat obovate blade is found a few pixels off its middle, and the lobe-tip "
        "line of the notch construction then lies 5 px or more beyond it: a notch is read";
    static const std::map<std::string, std::string> limits = {
        {"ovate w/l 0.3, claw 0.3 mm widening", steepShortClaw},
        {"ovate w/l 0.7, claw 0.3 mm widening", steepShortClaw},
        {"ovate w/l 1.3, claw 0.3 mm widening", steepShortClaw},
        {"elliptic w/l 0.3, claw 0.3 mm widening", steepShortClaw},
        {"elliptic w/l 0.7, claw 0.3 mm widening", steepShortClaw},
        {"elliptic w/l 1.3, claw 0.3 mm widening", steepShortClaw},
        {"obovate w/l 0.3, claw 0.3 mm widening", steepShortClaw},
        {"obovate w/l 0.7, claw 0.3 mm widening", steepShortClaw},
        {"obovate w/l 1.3, claw 0.3 mm widening", steepShortClaw},
        {"obovate w/l 0.3, claw 0.3 mm straight", cuneate + "; one pixel is 7 % of a 14 px claw"},
        {"obovate w/l 0.3, claw 0.3 mm narrowing", cuneate},
        {"obovate w/l 0.3, claw 1 mm widening", cuneate + ": the claw runs on into the blade"},
        {"obovate w/l 0.3, claw 1 mm narrowing", cuneate},
        {"obovate w/l 0.7, claw 0.3 mm narrowing", cuneate + "; one pixel is 7 % of a 14 px claw"},
        {"obovate w/l 1.3, claw 0.3 mm straight",
         cuneate + ": the rows of the base beyond a 14 px claw make its width unsteady"},
        {"obovate w/l 1.3, claw 0.3 mm narrowing", flatApex},
        {"obovate w/l 1.3, claw 1 mm widening", flatApex},
        {"obovate w/l 1.3, claw 3 mm straight", flatApex},
    };
    return limits;
}

void resolutions(const accuracy::Programs& programs, const std::filesystem::path& scratch) {
    std::cout << accuracy::resolutionHeader();
    for (int dpi : {300, 600, 1200, 2400}) {
        const std::pair<accuracy::DpiMode, const char*> modes[] = {{accuracy::DpiMode::Option, "--dpi, sizes scaled"},
                                                                   {accuracy::DpiMode::Resampled, "resampled to 1200"}};
        for (const auto& [mode, name] : modes) {
            if (dpi == 1200 && mode == accuracy::DpiMode::Resampled) continue;
            const auto start = std::chrono::steady_clock::now();
            std::vector<accuracy::Row> rows;
            for (const accuracy::Case& c : accuracy::accuracyCases()) {
                rows.push_back(accuracy::measureCaseAt(programs, (scratch / "run").string(), c, dpi, mode));
                std::cerr << "." << std::flush;
            }
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::cout << accuracy::resolutionLine(dpi, std::string(name) + " (" + std::to_string(int(seconds)) + " s)",
                                                  rows)
                      << std::flush;
        }
    }
    std::cerr << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    const accuracy::Programs programs{PETALES_PROGRAM, SEGMENTER_PROGRAM, KEYPOINT_PROGRAM, "", ""};
    // One scratch folder per run: several runs may share the machine.
    const auto scratch =
        std::filesystem::temp_directory_path() / ("corolane_accuracy_bench_" + std::to_string(::getpid()));
    if (argc > 1 && std::string(argv[1]) == "resolutions") {
        resolutions(programs, scratch);
        std::error_code ec;
        std::filesystem::remove_all(scratch, ec);
        return 0;
    }
    const bool grid = argc < 2;
    const int count = grid ? 0 : std::max(1, std::atoi(argv[1]));
    const unsigned seed = argc > 2 ? unsigned(std::strtoul(argv[2], nullptr, 10)) : 2024u;
    std::vector<accuracy::Case> cases = grid ? accuracy::gridCases() : accuracy::variedCases(count, seed);
    if (grid)
        for (const accuracy::Case& c : accuracy::accuracyCases()) cases.push_back(c);
    std::vector<accuracy::Row> rows;
    const auto start = std::chrono::steady_clock::now();
    for (const accuracy::Case& c : cases) {
        rows.push_back(accuracy::measureCase(programs, (scratch / "run").string(), c));
        std::cerr << "." << std::flush;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cerr << "\n";
    std::cout << accuracy::markdownTable(rows) << "\n" << accuracy::errorSummary(rows) << "\n";
    std::cout << "| petal | at the ceiling | limit |\n|---|---|---|\n";
    int atCeiling = 0;
    for (const accuracy::Row& r : rows) {
        const std::string off = accuracy::offTheCeiling(r);
        const auto limit = knownLimits().find(r.petal.name);
        atCeiling += off.empty();
        std::cout << "| " << r.petal.name << " | " << (off.empty() ? "yes" : "no: " + off) << " | "
                  << (off.empty()                    ? ""
                      : limit != knownLimits().end() ? limit->second
                                                     : "not explained")
                  << " |\n";
    }
    std::cout << "\n"
              << atCeiling << " of " << rows.size() << " petals at the ceiling; " << rows.size() << " petals in "
              << seconds << " s\n";
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    return 0;
}
