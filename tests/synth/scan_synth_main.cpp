// scan-synth: writes one of the hard scans of the cut's checks as JPEG, with the resolution asked for.
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>

#include "scan_synth.h"

namespace {

// Turns the command line into a ScanLayout and a Resolution, draws the one and writes it with the
// other. main lays the options over their defaults, converts the numbers through parseInt and only
// then picks the layout by mode. Nothing is drawn or written until the arguments have passed. Bad
// arguments exit with 2, a failed write with 1.
constexpr const char* kUsage =
    "usage: scan-synth touching|turned|black-edge OUT.jpg [unit=dpi|dpcm|aspect|none] [density=1200]\n"
    "                  [turn_deg=30] [gap_px=6]\n"
    "touching: six leaflets on pure black, two touching side by side\n"
    "turned: five petals, two end to end, and a bright strip, the scan turned by turn_deg\n"
    "black-edge: six petals on pure black, four of them lying along an edge gap_px from it\n";

// Takes a whole decimal number from 0 to 65535, the most a two-byte JFIF density holds; `out`
// stays untouched on failure. Empty text needs its own test, since strtol then stops at the
// terminator just as after a full number; "12px" stops at the p and fails.
bool parseInt(const std::string& text, int& out) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || !end || *end != '\0' || v < 0 || v > 65535) return false;
    out = int(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace scan_synth;
    if (argc < 3) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string mode = argv[1], path = argv[2];
    // The defaults double as the list of known options: a key absent here is refused below, and a
    // repeated one keeps its last value.
    std::map<std::string, std::string> kv = {{"unit", "dpi"}, {"density", "1200"}, {"turn_deg", "30"}, {"gap_px", "6"}};
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        const auto eq = a.find('=');
        if (eq == std::string::npos || !kv.count(a.substr(0, eq))) {
            std::cerr << "scan-synth: unknown option \"" << a << "\"\n" << kUsage;
            return 2;
        }
        kv[a.substr(0, eq)] = a.substr(eq + 1);
    }
    const std::map<std::string, DensityUnit> units = {
        {"dpi", DensityUnit::Dpi}, {"dpcm", DensityUnit::Dpcm}, {"aspect", DensityUnit::Aspect}, {"none", DensityUnit::None}};
    Resolution resolution;
    int turnDeg = 0, gapPx = 0;
    // The three numbers must parse even where the mode or unit ignores them: gap_px=x stops a
    // touching scan too.
    if (!units.count(kv["unit"]) || !parseInt(kv["density"], resolution.density) || !parseInt(kv["turn_deg"], turnDeg) ||
        !parseInt(kv["gap_px"], gapPx)) {
        std::cerr << "scan-synth: bad value\n" << kUsage;
        return 2;
    }
    resolution.unit = units.at(kv["unit"]);
    ScanLayout layout;
    if (mode == "touching")
        layout = touchingLeafletsLayout();
    else if (mode == "turned")
        layout = turnedStripLayout(turnDeg);
    else if (mode == "black-edge")
        layout = blackEdgeLayout(gapPx);
    else {
        std::cerr << "scan-synth: unknown scan \"" << mode << "\"\n" << kUsage;
        return 2;
    }
    if (!writeJpeg(path, drawScan(layout).image, resolution)) {
        std::cerr << "scan-synth: cannot write " << path << "\n";
        return 1;
    }
    return 0;
}
