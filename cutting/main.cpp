// Sectorin: cuts a scan of several petals on a dark background into one upright crop per petal in PETALES.
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "cut_constants.h"
#include "cut_run.h"
#include "thread_setting.h"

int main(int argc, char** argv) {
    try {
        sectorin::applyThreadSetting(std::getenv(corolane::kThreadsVariable));
        sectorin::runUpdateScript();
        sectorin::printVersion(std::cout);
        const std::string scan = argc > 1 ? argv[1] : sectorin::kDefaultScan;
        return sectorin::cutScan(scan, {}, std::cout, std::cerr);
    } catch (const std::exception& e) {
        // Out of memory on a huge scan, for instance: say so rather than abort.
        std::cerr << "Sectorin: " << e.what() << std::endl;
        return sectorin::kStatusFailed;
    }
}
