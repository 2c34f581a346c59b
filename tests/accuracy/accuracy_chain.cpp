/*
 * Draws petals of known geometry, runs the built programs on them in a scratch folder and sets the
 * values they write against the truth. A case goes through measureCase or measureCaseAt, which
 * render a crop and hand it to runChain; a whole scan goes through runScanChain, and matchScan
 * pairs its crops with the petals. Both routes fill the folder with layOut, run the tool with
 * measureIn and read its file with parseResults, and they end in Rows of case, truth and
 * measurement. The check and table functions work on finished Rows. Runs share nothing in memory,
 * but each wipes its folder first, so two runs at once need different folders.
 */
#include "accuracy_chain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <opencv2/imgcodecs.hpp>
#include <random>
#include <opencv2/imgproc.hpp>
#include <sstream>

#include "scan_synth.h"

namespace accuracy {
namespace fs = std::filesystem;
using petal_synth::BladeShape;
using petal_synth::presetSpec;

namespace {

// The notch depth is always set, so a case without one has depth 0 whatever the preset holds; the
// claw length replaces the preset's only when it is above 0.
Case make(const std::string& name, BladeShape shape, double angle, double notchMm = 0, double clawMm = 0,
          unsigned seed = 1) {
    Case c{name, presetSpec(shape), angle};
    c.design.notchDepthMm = notchMm;
    if (clawMm > 0) c.design.clawLengthMm = clawMm;
    c.design.seed = seed;
    return c;
}

// A claw widening from `freeWidthMm` at its end to `topWidthMm` at the blade.
Case tapered(const std::string& name, BladeShape shape, double angle, double clawMm, double freeWidthMm,
             double topWidthMm) {
    Case c = make(name, shape, angle, 0, clawMm);
    c.design.clawWidthMm = freeWidthMm;
    c.design.clawTopWidthMm = topWidthMm;
    return c;
}

// Makes one shell word of any text. Nothing is special between single quotes except the quote
// itself, so each one closes the word, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char ch : s) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return q + "'";
}

// A file that cannot be opened gives an empty text, which parseResults then turns down. Binary
// mode keeps a carriage return at a line's end; parseResults strips it.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream os;
    os << in.rdbuf();
    return os.str();
}

std::string fixed(double v, int decimals) {
    std::ostringstream os;
    os << std::fixed << std::setprecision(decimals) << v;
    return os.str();
}

// Takes a fraction, not a percentage: 0.0123 gives "1.23 %".
std::string pct(double e) { return fixed(100 * e, 2) + " %"; }

// A percentage measure: truth, measured and the difference in points.
std::string points(double truth, double measured, const std::string& range) {
    // Only the plus sign has to be added, a negative difference brings its own minus. Truth 45 and
    // measured 46.3 with an empty range give "45.0 / 46.30 (+1.3)".
    const double d = measured - truth;
    return fixed(truth, 1) + range + " / " + fixed(measured, 2) + " (" + (d >= 0 ? "+" : "") + fixed(d, 1) + ")";
}

// Takes a copy, so that sorting leaves the caller's order alone. An even count averages the two
// middle values: 1, 2, 4, 9 gives 3. An empty list gives NaN, which the tables print as such.
double median(std::vector<double> v) {
    if (v.empty()) return std::nan("");
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// A wide ovate blade, wider than long, with a pointed tip, on a paler claw that widens toward it.
Case wideOvatePaleClaw() {
    Case c = tapered("wide ovate, pale widening claw", BladeShape::Ovate, 0, 1.6, 1.2, 1.5);
    c.design.bladeLengthMm = 10;
    c.design.widthMm = 11.6;
    c.design.widestAt = 0.32;
    c.design.squareness = 1.4;  // a pointed tip
    c.design.colour = {40, 200, 235};
    c.design.clawColour = {170, 228, 240};
    c.design.veinShade = 0.85;
    return c;
}

// A white ovate blade on a very short claw, its edges softened as a scanner's focus does.
Case shortClawSoftEdges() {
    Case c = tapered("ovate, very short claw, soft edges", BladeShape::Ovate, 0, 0.4, 1.1, 1.2);
    c.design.bladeLengthMm = 17;
    c.design.widthMm = 12;
    c.design.widestAt = 0.38;
    c.design.colour = {238, 240, 242};
    c.design.veinShade = 0.85;
    c.design.blurSigmaPx = 0.7;
    return c;
}

// A claw drawn out as a leaf's petiole, greener than the blade.
Case onThinPetiole() {
    Case c = tapered("elliptic on a long thin petiole", BladeShape::Elliptic, 30, 5.0, 0.35, 0.35);
    c.design.clawColour = {150, 215, 190};
    c.design.veinShade = 0.88;
    return c;
}

// The scanner's bright edge strip along the crop's side by the claw.
Case byAnEdgeStrip() {
    Case c = make("obovate by a bright edge strip", BladeShape::Obovate, 0);
    c.design.stripSide = petal_synth::CropSide::Bottom;
    c.design.veinShade = 0.88;
    return c;
}

}  // namespace

// The accuracy test makes both its test names and its folder names from these names, with every
// character other than a letter or digit turned into "_". They must therefore stay distinct after
// that change. The test at other resolutions picks "elliptic" and "obovate notched" by their exact
// names, so renaming either would silently drop it there.
std::vector<Case> accuracyCases() {
    return {
        make("elliptic", BladeShape::Elliptic, 0),
        make("ovate", BladeShape::Ovate, 0),
        make("obovate", BladeShape::Obovate, 0),
        make("orbicular", BladeShape::Orbicular, 0),
        make("narrow", BladeShape::Narrow, 0),
        make("very narrow", BladeShape::VeryNarrow, 0),
        make("strap", BladeShape::Strap, 0),
        make("obovate notched", BladeShape::Obovate, 0, 1.0),
        make("elliptic notched, sideways", BladeShape::Elliptic, 90, 0.6),
        make("ovate upside down", BladeShape::Ovate, 180),
        make("elliptic short claw", BladeShape::Elliptic, 0, 0, 0.5),
        make("orbicular notched, lying left", BladeShape::Orbicular, 270, 0.7),
        tapered("elliptic tapered claw", BladeShape::Elliptic, 0, 2.5, 0.5, 1.3),
        tapered("obovate tapered claw, sideways", BladeShape::Obovate, 90, 1.8, 0.45, 1.1),
        wideOvatePaleClaw(),
        shortClawSoftEdges(),
        onThinPetiole(),
        byAnEdgeStrip(),
    };
}

// Three shapes, three ratios, four claw lengths and three kinds of claw give 108 cases, with seeds
// 500 to 607.
std::vector<Case> gridCases() {
    std::vector<Case> cases;
    const BladeShape shapes[] = {BladeShape::Ovate, BladeShape::Elliptic, BladeShape::Obovate};
    struct Kind {
        const char* name;
        double topShare;  // claw width at the junction over its width at the free end, 0 straight
    };
    const Kind kinds[] = {{"straight", 0}, {"widening", 1.8}, {"narrowing", 0.6}};
    unsigned seed = 500;
    for (BladeShape shape : shapes)
        for (double ratio : {0.3, 0.7, 1.3})
            for (double clawMm : {0.3, 1.0, 3.0, 8.0})
                for (const Kind& kind : kinds) {
                    std::ostringstream name;
                    name << petal_synth::shapeName(shape) << " w/l " << ratio << ", claw " << clawMm << " mm "
                         << kind.name;
                    // The seed counts on through all the loops, so a value added to or moved
                    // within any list changes the seeds of the cases after it.
                    Case c = make(name.str(), shape, 0, 0, clawMm, seed++);
                    c.design.bladeLengthMm = 12;
                    c.design.widthMm = ratio * 12;
                    // The claw is held to a fifth of the blade's width, so that it stays narrow
                    // against a slim blade: ratio 0.3 gives a blade of 3.6 mm and a claw of 0.72
                    // mm, while 0.7 gives 8.4 mm and the 0.8 mm limit applies.
                    c.design.clawWidthMm = std::min(0.8, 0.2 * c.design.widthMm);
                    // A claw of 0.72 mm widens to 1.296 mm or narrows to 0.432 mm at the blade;
                    // the straight kind leaves 0 here, which stands for no taper.
                    c.design.clawTopWidthMm = kind.topShare * c.design.clawWidthMm;
                    cases.push_back(c);
                }
    return cases;
}

// All random choices come from one generator in a fixed order. A draw added, removed or moved
// changes every case after it, so the same seed would no longer give the same set.
std::vector<Case> variedCases(int count, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    const BladeShape shapes[] = {BladeShape::Ovate,  BladeShape::Elliptic,   BladeShape::Obovate, BladeShape::Orbicular,
                                 BladeShape::Narrow, BladeShape::VeryNarrow, BladeShape::Strap};
    const double angles[] = {0, 90, 180, 270};
    std::vector<Case> cases;
    for (int i = 0; i < count; ++i) {
        // The shapes take turns, so any seven cases in a row cover each family once. The 7 is the
        // length of the list above and has to change with it.
        const BladeShape shape = shapes[i % 7];
        Case c = make(std::string(petal_synth::shapeName(shape)) + " #" + std::to_string(i), shape, angles[rng() % 4]);
        // Blade length and width are scaled separately, each by 0.85 to 1.15, so the proportions
        // vary as well as the size.
        c.design.bladeLengthMm *= 0.85 + 0.3 * u(rng);
        c.design.widthMm *= 0.85 + 0.3 * u(rng);
        c.design.clawLengthMm = 0.6 + 2.0 * u(rng);
        // About a third of the cases get a notch, 0.4 to 1.2 mm deep; the others keep the 0 set by
        // make. The depth is drawn only when there is a notch, so the number of draws differs from
        // case to case.
        if (u(rng) < 0.35) c.design.notchDepthMm = 0.4 + 0.8 * u(rng);
        c.design.seed = 100 + i;
        cases.push_back(c);
    }
    return cases;
}

// The first line is read but not checked, and the second must hold at least 13 cells: ten numbers,
// then three classes. Further cells are ignored. When it returns false, `m` is untouched.
bool parseResults(const std::string& text, Measured& m) {
    std::istringstream in(text);
    std::string header, values;
    if (!std::getline(in, header) || !std::getline(in, values)) return false;
    // A line ended by CR LF leaves the CR on its last cell. If that is the last class, its closing
    // quote would not be recognised and its text would never equal the true class.
    if (!values.empty() && values.back() == '\r') values.pop_back();
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream vs(values);
    while (std::getline(vs, cell, ';')) {
        // At least two characters are required, so that a cell holding a single quote mark is not
        // taken for an opening and a closing one at once.
        if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') cell = cell.substr(1, cell.size() - 2);
        cells.push_back(cell);
    }
    if (cells.size() < 13) return false;
    double num[10];
    for (int i = 0; i < 10; ++i) {
        // Numbers come with a decimal comma, and strtod expects a point in the "C" locale: "12,34"
        // is read as 12.34.
        std::string t = cells[i];
        std::replace(t.begin(), t.end(), ',', '.');
        char* end = nullptr;
        num[i] = std::strtod(t.c_str(), &end);
        // strtod stops at the first character it cannot use. An empty cell or one with anything
        // left over becomes NaN instead of a plausible 0 or a cut-off number, and the rest of the
        // line is still read.
        if (t.empty() || *end) num[i] = std::nan("");
    }
    // The cells are taken by position, so this order has to follow the columns the measurement
    // tool writes.
    m.widthMm = num[0], m.lengthMm = num[1], m.lengthWithoutClawMm = num[2], m.clawMm = num[3], m.notchMm = num[4];
    m.ratioWithClawPct = num[5], m.ratioWithoutClawPct = num[6], m.intersectionPct = num[7], m.windowPct = num[8];
    m.windowLevelPct = num[9];
    m.outlineClass = cells[10], m.widthClass = cells[11], m.oblongClass = cells[12];
    return true;
}

namespace {

// A fresh program folder with the measurement tool, the helpers and, when given, the cutting tool.
bool layOut(const Programs& programs, const fs::path& dir, std::string& error) {
    std::error_code ec;
    // Everything in the folder goes, so that a results.csv left by an earlier run cannot be read
    // as this one's; the path must never be a folder worth keeping. If the folder itself cannot be
    // made, the first copy below fails and reports it.
    fs::remove_all(dir, ec);
    fs::create_directories(dir / "PETALES", ec);
    // Whatever the built programs are called, they are copied under these fixed names; measureIn
    // and runScanChain start "petales" and "Sectorin" by them.
    std::vector<std::pair<std::string, const char*>> files = {
        {programs.petales, "petales"}, {programs.segmenter, "lance_semantic2.bat"}, {programs.keypoints, "mmpose.exe"}};
    // The cutting tool and the update script are optional here, but runScanChain needs the former:
    // with an empty path its command finds no Sectorin and the cut fails.
    if (!programs.sectorin.empty()) files.emplace_back(programs.sectorin, "Sectorin");
    if (!programs.updateScript.empty()) files.emplace_back(programs.updateScript, "update.bat");
    for (const auto& [from, name] : files) {
        fs::copy_file(from, dir / name, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            error = "cannot copy " + from + ": " + ec.message();
            return false;
        }
    }
    return true;
}

// Runs the measurement tool in `dir` on `argument` (none: petale.jpg) and reads its results;
// `verbatim` arguments are already quoted.
Measured measureIn(const fs::path& dir, const std::string& argument, bool verbatim = false) {
    Measured m;
    const std::string shown = verbatim ? argument : quoted(argument);
    // The tool runs with `dir` as its working folder, and console.txt lands there too because the
    // redirection takes place after the cd. The test is on `argument`, not on `shown`: a quoted
    // empty text is '' and would pass an empty argument to the tool.
    const std::string command = "cd " + quoted(dir.string()) + " && ./petales" +
                                (argument.empty() ? std::string() : " " + shown) + " > console.txt 2>&1";
    // This is the raw value from std::system; on POSIX it is the encoded wait status, so an exit
    // code of 1 is shown as 256.
    const int status = std::system(command.c_str());
    if (status != 0) {
        m.error =
            "petales ended with status " + std::to_string(status) + "; console in " + (dir / "console.txt").string();
        return m;
    }
    // Read only after a status of 0, so a failed run never picks up the values that the previous
    // crop left in the same folder. `ok` is set last, once the values are in place.
    if (!parseResults(readFile(dir / "results.csv"), m)) {
        m.error = "no readable results.csv in " + dir.string();
        return m;
    }
    m.ok = true;
    return m;
}

}  // namespace

Measured runChain(const Programs& programs, const std::string& folder, const cv::Mat& image,
                  const std::vector<std::string>& arguments, int storedDpi) {
    Measured m;
    const fs::path dir(folder);
    // layOut writes its reason straight into the result, whose `ok` is still false.
    if (!layOut(programs, dir, m.error)) return m;
    const std::string path = (dir / "petale.jpg").string();
    // With a resolution given, the JPEG is written with it in its header; otherwise plain imwrite
    // is used and the tool is told nothing about it this way.
    const bool written = storedDpi > 0 ? scan_synth::writeJpeg(path, image, {scan_synth::DensityUnit::Dpi, storedDpi})
                                       : cv::imwrite(path, image);
    if (!written) {
        m.error = "cannot write petale.jpg";
        return m;
    }
    std::string args;
    // Each argument is quoted by itself and the joined text passed on as verbatim: '--dpi' '600'
    // stays two words, where quoting the whole would make it one.
    for (const std::string& a : arguments) args += (args.empty() ? "" : " ") + quoted(a);
    return measureIn(dir, args, true);
}

std::vector<Measured> runScanChain(const Programs& programs, const std::string& folder, const cv::Mat& scan,
                                   std::string& error, int storedDpi) {
    const fs::path dir(folder);
    if (!layOut(programs, dir, error)) return {};
    const std::string path = (dir / "leaflet.jpg").string();
    if (!(storedDpi > 0 ? scan_synth::writeJpeg(path, scan, {scan_synth::DensityUnit::Dpi, storedDpi})
                        : cv::imwrite(path, scan))) {
        error = "cannot write leaflet.jpg";
        return {};
    }
    const std::string command = "cd " + quoted(dir.string()) + " && ./Sectorin > cut_console.txt 2>&1";
    if (std::system(command.c_str()) != 0) {
        error = "Sectorin failed; console in " + (dir / "cut_console.txt").string();
        return {};
    }
    // The names are kept relative to `dir`, because measureIn changes into it before it starts the
    // tool.
    std::vector<std::string> crops;
    // The JPEG files, as the batch takes them: the cut's record of its boxes lies beside them.
    for (const auto& e : fs::directory_iterator(dir / "PETALES"))
        if (e.path().extension() == ".jpg") crops.push_back("PETALES/" + e.path().filename().string());
    // A directory is listed in no defined order; sorting makes the result the same on every run.
    std::sort(crops.begin(), crops.end());
    std::vector<Measured> out;
    // The crops are measured one after another, since each run writes the same results.csv and it
    // must be read before the next begins. A crop that fails stays in the list with its error, so
    // the list's size is the number of crops cut.
    for (const std::string& c : crops) out.push_back(measureIn(dir, c));
    return out;
}

std::vector<Row> matchScan(const std::vector<petal_synth::ScanPetal>& petals, const std::vector<Measured>& crops) {
    std::vector<Row> rows;
    // Pairing is greedy: the petals choose in their own order and a crop once taken is gone, so an
    // earlier petal can take the crop that a later one fits better. Crops without a result are
    // never candidates.
    std::vector<bool> used(crops.size(), false);
    for (size_t i = 0; i < petals.size(); ++i) {
        Row r;
        r.petal.name = "scan petal " + std::to_string(i) + " at " + fixed(petals[i].angleDeg, 0) + " degrees";
        r.truth = petals[i].truth;
        // This stands only while no crop is found; a match replaces the whole measurement, error
        // included.
        r.measured.error = "no crop matches this petal";
        double best = 1e18;
        // One past the last index means that nothing was picked. A crop whose width or length is
        // NaN ends up there too, because its distance is never below `best`.
        size_t pick = crops.size();
        for (size_t k = 0; k < crops.size(); ++k) {
            if (used[k] || !crops[k].ok) continue;
            // The distance adds the two relative errors, so width and length weigh the same
            // whatever their size. For a petal of 10 by 20 mm, a crop of 10.1 by 19.8 is at 0.01 +
            // 0.01 = 0.02 and one of 8 by 20 at 0.2.
            const double d = std::abs(relativeError(crops[k].widthMm, r.truth.widthChordMm)) +
                             std::abs(relativeError(crops[k].lengthMm, r.truth.lengthWithClawMm));
            if (d < best) best = d, pick = k;
        }
        if (pick < crops.size()) used[pick] = true, r.measured = crops[pick];
        rows.push_back(r);
    }
    return rows;
}

Row measureCase(const Programs& programs, const std::string& folder, const Case& c) {
    const petal_synth::PetalCrop crop = petal_synth::renderCrop(c.design, c.angleDeg, 30);
    std::vector<std::string> arguments;
    // At 1200 dpi no option is passed, so these cases also test the tool's own default.
    if (c.design.dpi != 1200) arguments = {"--dpi", std::to_string(int(c.design.dpi))};
    return {c, crop.truth, runChain(programs, folder, crop.image, arguments)};
}

Row measureCaseAt(const Programs& programs, const std::string& folder, Case c, int dpi, DpiMode mode) {
    // `c` is a copy, so the caller's case keeps its dpi while the returned row carries the one
    // drawn at.
    c.design.dpi = dpi;
    // The same background margin in millimetres at every resolution.
    const int margin = std::max(8, int(std::lround(30.0 * dpi / 1200)));
    // The margin is 15 pixels at 600 dpi and 60 at 2400; from 300 dpi down it stays at the minimum
    // of 8.
    const petal_synth::PetalCrop crop = petal_synth::renderCrop(c.design, c.angleDeg, margin);
    switch (mode) {
        case DpiMode::Option:
            return {c, crop.truth, runChain(programs, folder, crop.image, {"--dpi", std::to_string(dpi)})};
        case DpiMode::Stored:
            return {c, crop.truth, runChain(programs, folder, crop.image, {}, dpi)};
        case DpiMode::Resampled:
            break;
    }
    cv::Mat resampled;
    // 600 dpi gives a factor of 2 and cubic interpolation, 2400 gives 0.5 and area averaging,
    // which keeps fine detail from aliasing when shrinking. The empty size makes resize work out
    // the new one from the factors.
    const double f = 1200.0 / dpi;
    cv::resize(crop.image, resampled, cv::Size(), f, f, f > 1 ? cv::INTER_CUBIC : cv::INTER_AREA);
    // Neither an option nor a stored resolution goes along, so the tool takes the image as 1200
    // dpi. The truth is in millimetres and holds for the resampled image as well.
    return {c, crop.truth, runChain(programs, folder, resampled)};
}

std::string beyondCeiling(const Row& r, const Ceiling& c) {
    if (!r.measured.ok) return "no result";
    const auto& t = r.truth;
    const auto& m = r.measured;
    std::string out;
    // The values are read back with two decimals, hence the 0.005 on top: a width of 12 mm may be
    // off by 0.12 + 0.005. The condition is written as "not within", so that a NaN from an
    // unreadable cell counts as beyond the ceiling.
    auto check = [&](const char* name, double measured, double truth, double rel) {
        if (!(std::abs(measured - truth) <= rel * truth + 0.005)) out += std::string(out.empty() ? "" : ", ") + name;
    };
    check("width", m.widthMm, t.widthChordMm, c.widthRel);
    check("length", m.lengthMm, t.lengthWithClawMm, c.lengthRel);
    check("length without claw", m.lengthWithoutClawMm, t.lengthWithoutClawMm, c.withoutClawRel);
    check("claw", m.clawMm, t.clawLengthMm, c.clawRel);
    // The notch has an absolute bound, because its true depth is 0 on many petals and a relative
    // one would then allow nothing.
    if (!(std::abs(m.notchMm - t.notchDepthMm) <= c.notchMm + 0.005)) out += std::string(out.empty() ? "" : ", ") + "notch";
    return out;
}

// The eleven columns must keep the order in which resolutionLine writes its cells.
std::string resolutionHeader() {
    return "| dpi | how | measured | width | length | without claw | claw | notch mm | intersection pts beyond its range "
           "| window level pts "
           "| beyond the ceiling |\n|---|---|---|---|---|---|---|---|---|---|---|\n";
}

std::string resolutionLine(int dpi, const std::string& mode, const std::vector<Row>& rows) {
    // All maxima start at 0. For the intersection this means that a value inside the true range
    // counts as no error: with a range of 44 to 48, 46 gives 0 and 49.5 gives 1.5.
    double w = 0, l = 0, lw = 0, c = 0, n = 0, ip = 0, wl = 0;
    int ok = 0;
    std::string beyond;
    for (const Row& r : rows) {
        // Asked before failed rows are skipped, so a petal without result is named in the last
        // column although it adds nothing to the maxima. A NaN width or length is likewise seen
        // only there, since std::max keeps the old value against it.
        const std::string why = beyondCeiling(r);
        if (!why.empty()) beyond += (beyond.empty() ? "" : "; ") + r.petal.name + ": " + why;
        if (!r.measured.ok) continue;
        ++ok;
        const auto& t = r.truth;
        const auto& m = r.measured;
        w = std::max(w, std::abs(relativeError(m.widthMm, t.widthChordMm)));
        l = std::max(l, std::abs(relativeError(m.lengthMm, t.lengthWithClawMm)));
        lw = std::max(lw, std::abs(relativeError(m.lengthWithoutClawMm, t.lengthWithoutClawMm)));
        c = std::max(c, std::abs(relativeError(m.clawMm, t.clawLengthMm)));
        n = std::max(n, std::abs(m.notchMm - t.notchDepthMm));
        // Where the widest chord lies is only known to the range of chords within a pixel of the widest.
        ip = std::max({ip, t.intersectionLoPct - m.intersectionPct, m.intersectionPct - t.intersectionHiPct});
        wl = std::max(wl, std::abs(m.windowLevelPct - t.windowLevelPct));
    }
    std::ostringstream os;
    os << "| " << dpi << " | " << mode << " | " << ok << " / " << rows.size() << " | " << pct(w) << " | " << pct(l)
       << " | " << pct(lw) << " | " << pct(c) << " | " << fixed(n, 3) << " | " << fixed(ip, 1) << " | " << fixed(wl, 1)
       << " | " << (beyond.empty() ? "none" : beyond) << " |\n";
    return os.str();
}

// Signed, negative when measured too small. The truth must not be 0, which is why notch depths are
// compared by plain difference.
double relativeError(double measured, double truth) { return (measured - truth) / truth; }

std::string offTheCeiling(const Row& r) {
    if (!r.measured.ok) return "no values: " + r.measured.error;
    const auto& t = r.truth;
    const auto& m = r.measured;
    std::string off;
    auto check = [&](const char* name, double measured, double truth, double rel) {
        if (std::abs(measured - truth) > rel * truth + 0.005)
            off += std::string(off.empty() ? "" : ", ") + name + " " + pct(relativeError(measured, truth));
    };
    // These bounds repeat the defaults of Ceiling but are not taken from it, so a change there
    // does not reach them. Unlike beyondCeiling, the text also gives the size of each error.
    check("width", m.widthMm, t.widthChordMm, 0.01);
    check("length", m.lengthMm, t.lengthWithClawMm, 0.01);
    check("length without claw", m.lengthWithoutClawMm, t.lengthWithoutClawMm, 0.01);
    check("claw", m.clawMm, t.clawLengthMm, 0.03);
    if (std::abs(m.notchMm - t.notchDepthMm) > 0.055) off += std::string(off.empty() ? "" : ", ") + "notch";
    return off;
}

std::string markdownTable(const std::vector<Row>& rows) {
    std::ostringstream os;
    os << "| petal | width mm (chord) | width mm (edge to edge) | length mm | without claw mm (tool's definition) | "
          "without claw mm (junction) "
          "| claw mm | notch mm | intersection % [range] | window % | classes true | classes measured |\n"
       << "|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    // Truth 12 and measured 11.94 give "12.000 / 11.94 (-0.50 %)".
    auto cell = [](double truth, double measured) {
        return fixed(truth, 3) + " / " + fixed(measured, 2) + " (" + pct(relativeError(measured, truth)) + ")";
    };
    for (const Row& r : rows) {
        const auto& t = r.truth;
        const auto& m = r.measured;
        os << "| " << r.petal.name << " | ";
        if (!m.ok) {
            // The error takes the second cell and the empty ones fill the row up to the header's
            // twelve columns; a new column needs one more here.
            os << "failed: " << m.error << " | | | | | | | | | | |\n";
            continue;
        }
        // The one measured width is set against two truths, the chord and the edge to edge width,
        // and the length without claw likewise against the tool's definition and the junction.
        os << cell(t.widthChordMm, m.widthMm) << " | " << cell(t.widthMm, m.widthMm) << " | "
           << cell(t.lengthWithClawMm, m.lengthMm) << " | " << cell(t.lengthWithoutClawMm, m.lengthWithoutClawMm)
           << " | " << cell(t.lengthWithoutClawGeometricMm, m.lengthWithoutClawMm) << " | "
           << cell(t.clawLengthMm, m.clawMm) << " | " << fixed(t.notchDepthMm, 3) << " / " << fixed(m.notchMm, 2)
           << " (" << (m.notchMm - t.notchDepthMm >= 0 ? "+" : "") << fixed(m.notchMm - t.notchDepthMm, 3) << ") | "
           << points(t.intersectionPct, m.intersectionPct,
                     " [" + fixed(t.intersectionLoPct, 1) + ", " + fixed(t.intersectionHiPct, 1) + "]")
           << " | " << points(t.windowPct, m.windowPct, "") << " | " << t.outlineClass << ", " << t.widthClass << ", "
           << t.oblongClass << " | " << m.outlineClass << ", " << m.widthClass << ", " << m.oblongClass << " |\n";
    }
    return os.str();
}

std::string errorSummary(const std::vector<Row>& rows) {
    struct Measure {
        const char* name;
        // A plain function pointer is enough, because none of the lambdas below captures anything.
        double (*error)(const Row&);
        bool relative;
    };
    // Notch depth and the two percentages are compared by difference, not relatively: the notch
    // can be 0, and an error in points is what counts for a percentage.
    const Measure measures[] = {
        {"width (chord)", [](const Row& r) { return relativeError(r.measured.widthMm, r.truth.widthChordMm); }, true},
        {"width (edge to edge)", [](const Row& r) { return relativeError(r.measured.widthMm, r.truth.widthMm); }, true},
        {"length with claw", [](const Row& r) { return relativeError(r.measured.lengthMm, r.truth.lengthWithClawMm); },
         true},
        {"length without claw (tool's definition)",
         [](const Row& r) { return relativeError(r.measured.lengthWithoutClawMm, r.truth.lengthWithoutClawMm); }, true},
        {"length without claw (junction)",
         [](const Row& r) {
             return relativeError(r.measured.lengthWithoutClawMm, r.truth.lengthWithoutClawGeometricMm);
         },
         true},
        {"claw length", [](const Row& r) { return relativeError(r.measured.clawMm, r.truth.clawLengthMm); }, true},
        {"notch depth (mm)", [](const Row& r) { return r.measured.notchMm - r.truth.notchDepthMm; }, false},
        {"intersection (points)", [](const Row& r) { return r.measured.intersectionPct - r.truth.intersectionPct; },
         false},
        {"window criterion (points)", [](const Row& r) { return r.measured.windowPct - r.truth.windowPct; }, false},
    };
    std::ostringstream os;
    os << "| measure | median error | maximum error |\n|---|---|---|\n";
    for (const Measure& me : measures) {
        std::vector<double> errs;
        for (const Row& r : rows)
            if (r.measured.ok) errs.push_back(std::abs(me.error(r)));
        // Both figures are over magnitudes, so errors of opposite sign do not cancel out. With no
        // petal measured both are NaN, as max_element may not be dereferenced on an empty list.
        const double med = median(errs), mx = errs.empty() ? std::nan("") : *std::max_element(errs.begin(), errs.end());
        // The unit is found by looking for "mm" in the measure's name, so renaming an absolute
        // measure can change what is printed after its values.
        const std::string unit = me.relative ? "" : std::string(me.name).find("mm") != std::string::npos ? " mm" : "";
        os << "| " << me.name << " | " << (me.relative ? pct(med) : fixed(med, 3) + unit) << " | "
           << (me.relative ? pct(mx) : fixed(mx, 3) + unit) << " |\n";
    }
    int failed = 0;
    for (const Row& r : rows) failed += !r.measured.ok;
    os << "\n" << rows.size() - failed << " of " << rows.size() << " petals measured.\n";
    return os.str();
}

}  // namespace accuracy
