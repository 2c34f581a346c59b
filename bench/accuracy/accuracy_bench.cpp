// The measurement chain with the default helpers on a larger set of generated petals: a
// Markdown table of truth, measure and error, then the median and maximum error per measure.
// Usage: accuracy_bench [count] [seed]
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "accuracy_chain.h"

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 28;
    const unsigned seed = argc > 2 ? unsigned(std::strtoul(argv[2], nullptr, 10)) : 2024u;
    const accuracy::Programs programs{PETALES_PROGRAM, SEGMENTER_PROGRAM, KEYPOINT_PROGRAM, "", ""};
    const auto scratch = std::filesystem::temp_directory_path() / "corolane_accuracy_bench";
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
