// The measurement chain with the default helpers on a larger set of generated petals: a
// Markdown table of truth, measure and error, then the median and maximum error per measure.
// With "resolutions": the accuracy test's petals drawn at 300, 600, 1200 and 2400 dpi, measured with
// the dpi given (the method's pixel sizes scaled) and, for comparison, resampled to 1200 dpi first.
// Usage: accuracy_bench [count] [seed]
//        accuracy_bench resolutions
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <unistd.h>

#include "accuracy_chain.h"

namespace {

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
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 28;
    const unsigned seed = argc > 2 ? unsigned(std::strtoul(argv[2], nullptr, 10)) : 2024u;
    std::vector<accuracy::Row> rows;
    const auto start = std::chrono::steady_clock::now();
    for (const accuracy::Case& c : accuracy::variedCases(count, seed)) {
        rows.push_back(accuracy::measureCase(programs, (scratch / "run").string(), c));
        std::cerr << "." << std::flush;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cerr << "\n";
    std::cout << accuracy::markdownTable(rows) << "\n"
              << accuracy::errorSummary(rows) << "\n"
              << count << " petals in " << seconds << " s\n";
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    return 0;
}
