// petal-synth: writes a synthetic petal crop or a multi-petal scan as JPEG, and its truth as CSV.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <string>

#include "petal_synth.h"

namespace {

// Printed to standard error whenever the arguments are refused. The words are kept by hand: a key
// added to the tables or branches in main has to be added here too.
constexpr const char* kUsage =
    "usage: petal-synth crop OUT.jpg TRUTH.csv [shape=elliptic] [key=value ...]\n"
    "       petal-synth scan OUT.jpg TRUTH.csv [seed=5] [petals=5] [length_mm=0]\n"
    "       petal-synth edge-scan OUT.jpg TRUTH.csv [seed=7] [gap_px=12]\n"
    "shapes: ovate elliptic obovate orbicular narrow very-narrow strap\n"
    "keys (crop): length_mm width_mm widest_at squareness notch_mm notch_half_width_mm\n"
    "             claw_length_mm claw_width_mm claw_top_width_mm angle_deg margin_px seed dpi\n"
    "             vein_shade blur_sigma_px colour=B,G,R claw_colour=B,G,R\n"
    "             strip_side=top|right|bottom|left strip_width_px strip_glow_px strip_grey\n";

// Takes the text only if strtod reads it to the end: "12.5" passes, "12mm" stops at the m and
// fails. Empty text needs its own test, since there the end pointer already stands on the closing
// zero. `out` is overwritten even on failure, so a caller must give up on false.
bool parseDouble(const std::string& text, double& out) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0';
}

}  // namespace

// Each mode fills `image` and `petals`, and the writing below is shared. Exit status is 2 for
// refused arguments or an exception while drawing, 1 when an output can't be written, 0 once both
// files are in place.
int main(int argc, char** argv) {
    using namespace petal_synth;
    if (argc < 4) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string mode = argv[1], imagePath = argv[2], truthPath = argv[3];
    std::map<std::string, std::string> kv;
    for (int i = 4; i < argc; ++i) {
        const std::string a = argv[i];
        // Split at the first '=', so a value may hold more of them. An empty key, as in "=5", gets
        // through here but is refused later as unknown.
        const auto eq = a.find('=');
        if (eq == std::string::npos) {
            std::cerr << "petal-synth: expected key=value, got \"" << a << "\"\n" << kUsage;
            return 2;
        }
        // A repeated key keeps its last value.
        kv[a.substr(0, eq)] = a.substr(eq + 1);
    }
    std::vector<ScanPetal> petals;
    cv::Mat image;
    try {
        if (mode == "crop") {
            BladeShape shape = BladeShape::Elliptic;
            bool known = true;
            if (kv.count("shape")) {
                // Stays false unless a shape's name matches exactly; without a shape key the
                // elliptic default stands.
                known = false;
                for (BladeShape s :
                     {BladeShape::Ovate, BladeShape::Elliptic, BladeShape::Obovate, BladeShape::Orbicular,
                      BladeShape::Narrow, BladeShape::VeryNarrow, BladeShape::Strap})
                    if (kv["shape"] == shapeName(s)) shape = s, known = true;
                // Keys handled apart are erased once read, because the numeric loop further down
                // refuses whatever it doesn't know.
                kv.erase("shape");
            }
            if (!known) {
                std::cerr << "petal-synth: unknown shape\n" << kUsage;
                return 2;
            }
            // The preset comes before the other keys are applied, so they override it wherever
            // shape= stands on the command line.
            PetalSpec design = presetSpec(shape);
            double angle = 0, margin = 30, seed = 1;
            for (const auto& [key, field] : {std::pair<const char*, cv::Vec3b*>{"colour", &design.colour},
                                             std::pair<const char*, cv::Vec3b*>{"claw_colour", &design.clawColour}}) {
                if (!kv.count(key)) continue;
                int b = 0, g = 0, r = 0;
                char tail = 0;
                // The extra %c catches trailing text: "10,20,30" converts 3 items, "10,20,30x"
                // converts 4 and "10,20" only 2, so just the first passes. The range is checked
                // before the narrowing to uchar, which would turn 256 into 0.
                if (std::sscanf(kv[key].c_str(), "%d,%d,%d%c", &b, &g, &r, &tail) != 3 || b < 0 || g < 0 || r < 0 ||
                    b > 255 || g > 255 || r > 255) {
                    std::cerr << "petal-synth: bad parameter " << key << "=" << kv[key] << "\n" << kUsage;
                    return 2;
                }
                *field = cv::Vec3b(uchar(b), uchar(g), uchar(r));
                kv.erase(key);
            }
            if (kv.count("strip_side")) {
                const std::map<std::string, CropSide> sides = {{"top", CropSide::Top},
                                                               {"right", CropSide::Right},
                                                               {"bottom", CropSide::Bottom},
                                                               {"left", CropSide::Left}};
                // There is no word for an absent strip; leaving the key out does that.
                const auto side = sides.find(kv["strip_side"]);
                if (side == sides.end()) {
                    std::cerr << "petal-synth: bad parameter strip_side=" << kv["strip_side"] << "\n" << kUsage;
                    return 2;
                }
                design.stripSide = side->second;
                kv.erase("strip_side");
            }
            // The pointers lead straight into `design` and the locals, so the loop below sets them
            // in place and must finish before renderCrop. Margin and seed are doubles only to
            // share this table.
            const std::map<std::string, double*> fields = {{"length_mm", &design.bladeLengthMm},
                                                           {"width_mm", &design.widthMm},
                                                           {"widest_at", &design.widestAt},
                                                           {"squareness", &design.squareness},
                                                           {"notch_mm", &design.notchDepthMm},
                                                           {"notch_half_width_mm", &design.notchHalfWidthMm},
                                                           {"claw_length_mm", &design.clawLengthMm},
                                                           {"claw_width_mm", &design.clawWidthMm},
                                                           {"claw_top_width_mm", &design.clawTopWidthMm},
                                                           {"vein_shade", &design.veinShade},
                                                           {"blur_sigma_px", &design.blurSigmaPx},
                                                           {"strip_width_px", &design.stripWidthPx},
                                                           {"strip_glow_px", &design.stripGlowPx},
                                                           {"strip_grey", &design.stripGrey},
                                                           {"angle_deg", &angle},
                                                           {"margin_px", &margin},
                                                           {"seed", &seed},
                                                           {"dpi", &design.dpi}};
            for (const auto& [key, value] : kv) {
                const auto it = fields.find(key);
                // The order of the two tests matters: `it->second` may be read only once the key
                // is found.
                if (it == fields.end() || !parseDouble(value, *it->second)) {
                    std::cerr << "petal-synth: bad parameter " << key << "=" << value << "\n" << kUsage;
                    return 2;
                }
            }
            // Written as a negated range so that "nan", which strtod accepts, is refused as well.
            // At these limits a 12 mm blade is about 24 or 4535 pixels long, against 567 at 1200
            // dpi.
            if (!(design.dpi >= 50 && design.dpi <= 9600)) {
                std::cerr << "petal-synth: dpi must lie between 50 and 9600\n" << kUsage;
                return 2;
            }
            // Fractions are dropped here and for the margin: seed=2.7 draws with seed 2.
            design.seed = std::uint64_t(seed);
            const PetalCrop crop = renderCrop(design, angle, int(margin));
            image = crop.image;
            ScanPetal p;
            p.truth = crop.truth;
            // The middle of the crop, which may be a half: 401 columns give 200.5.
            p.centrePx = {crop.image.cols / 2.0, crop.image.rows / 2.0};
            p.angleDeg = angle;
            petals.push_back(p);
        } else if (mode == "scan" || mode == "edge-scan") {
            const bool sample = mode == "scan";
            // Zero for count or length means not given. With length_mm=6 alone, variedScan gets 5
            // petals of 6 mm; with petals=12 alone it gets length 0, which leaves the designs' own
            // sizes.
            double seed = sample ? 5 : 7, gap = 12, count = 0, length = 0;
            for (const auto& [key, value] : kv) {
                // A key of the other mode yields null and is refused, such as gap_px with scan.
                // Only gap_px may be negative.
                double* field = key == "seed"                  ? &seed
                                : !sample && key == "gap_px"   ? &gap
                                : sample && key == "petals"    ? &count
                                : sample && key == "length_mm" ? &length
                                                               : nullptr;
                if (!field || !parseDouble(value, *field) || (*field < 0 && field != &gap)) {
                    std::cerr << "petal-synth: bad parameter " << key << "=" << value << "\n" << kUsage;
                    return 2;
                }
            }
            // Without petals= or length_mm=, the program folder's sample scan.
            Scan scan = !sample ? edgeScan(std::uint64_t(seed), gap)
                        : count == 0 && length == 0
                            ? sampleScan(std::uint64_t(seed))
                            : variedScan(count == 0 ? 5 : int(count), length, std::uint64_t(seed));
            image = scan.image;
            petals = scan.petals;
        } else {
            std::cerr << kUsage;
            return 2;
        }
    } catch (const std::exception& e) {
        // OpenCV's errors derive from std::exception, so a failed drawing ends here before any
        // file is touched.
        std::cerr << "petal-synth: " << e.what() << "\n";
        return 2;
    }
    // Written under temporary names first, so a failed run never leaves half a file.
    const std::string tmpImage = imagePath + ".part.jpg", tmpTruth = truthPath + ".part";
    // imwrite picks its format by the extension, so the temporary name must end in .jpg; the
    // result is a JPEG whatever OUT is called.
    if (!cv::imwrite(tmpImage, image)) {
        std::cerr << "petal-synth: cannot write " << imagePath << "\n";
        std::remove(tmpImage.c_str());
        return 1;
    }
    {
        // The block closes the stream before the rename, which Windows refuses on an open file.
        // Binary mode keeps line ends the same on every platform.
        std::ofstream out(tmpTruth, std::ios::binary);
        out << truthCsv(petals);
        if (!out.good()) {
            std::cerr << "petal-synth: cannot write " << truthPath << "\n";
            std::remove(tmpImage.c_str());
            std::remove(tmpTruth.c_str());
            return 1;
        }
    }
    // The image is renamed first; if that fails, the truth file isn't renamed.
    if (std::rename(tmpImage.c_str(), imagePath.c_str()) != 0 ||
        std::rename(tmpTruth.c_str(), truthPath.c_str()) != 0) {
        std::cerr << "petal-synth: cannot write " << imagePath << " or " << truthPath << "\n";
        return 1;
    }
    return 0;
}
