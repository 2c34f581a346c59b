// Sectorin: cuts a scan of several petals on a dark background into one upright crop per petal in PETALES.
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cut_constants.h"
#include "cut_run.h"
#include "library_threads.h"
#include "thread_setting.h"

int main(int argc, char** argv) {
    // Refused before the script runs or any file is touched.
    const sectorin::Arguments args = sectorin::parseArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!args.error.empty()) {
        std::cerr << args.error << std::endl;
        return sectorin::kStatusBadArguments;
    }
    try {
        corolane::followThreadSetting(std::getenv(corolane::kThreadsVariable));
        sectorin::runUpdateScript();
        sectorin::printVersion(std::cout);
        return sectorin::cutScan(args.scan, {}, std::cout, std::cerr, args.dpi);
    } catch (const std::exception& e) {
        // Out of memory on a huge scan, for instance: say so rather than abort.
        std::cerr << "Sectorin: " << e.what() << std::endl;
        return sectorin::kStatusFailed;
    }
}
