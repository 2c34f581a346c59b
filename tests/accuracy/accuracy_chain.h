#pragma once
// Runs the real measurement chain (the measurement tool with the default outside programs) on
// generated petals in scratch program folders, and compares what it writes with the truth.

#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "petal_synth.h"

namespace accuracy {

struct Programs {
    std::string petales, segmenter, keypoints;  // paths of the built programs
    std::string sectorin, updateScript;         // for whole scans only
};

struct Measured {
    bool ok = false;
    std::string error;  // why there is no result
    double widthMm = 0, lengthMm = 0, lengthWithoutClawMm = 0, clawMm = 0, notchMm = 0;
    double ratioWithClawPct = 0, ratioWithoutClawPct = 0, intersectionPct = 0, windowPct = 0, windowLevelPct = 0;
    std::string outlineClass, widthClass, oblongClass;
};

struct Case {
    std::string name;
    petal_synth::PetalSpec design;
    double angleDeg = 0;
};

struct Row {
    Case petal;
    petal_synth::PetalTruth truth;
    Measured measured;
};

// The table of petals the accuracy test measures: every shape family, notches, a short claw,
// claws widening toward the blade, crops lying sideways and upside down, and what real scans show:
// veins, a claw of another tint, soft edges, a thin petiole, the scanner's bright edge strip.
std::vector<Case> accuracyCases();
// The grid of the accuracy benchmark: ovate, elliptic and obovate blades of width over length 0.3,
// 0.7 and 1.3, on claws of 0.3 to 8 mm, straight, widening and narrowing toward the blade.
std::vector<Case> gridCases();
// A larger varied set, reproducible from the seed.
std::vector<Case> variedCases(int count, unsigned seed);

// Reads the value line of a results file; false when it is not one.
bool parseResults(const std::string& text, Measured& out);

// Lays out a program folder in `folder`, measures `image` there and reads the results. The
// measurement tool gets `arguments` before the image's name; `storedDpi` > 0 is written into
// the image's JPEG header.
Measured runChain(const Programs& programs, const std::string& folder, const cv::Mat& image,
                  const std::vector<std::string>& arguments = {}, int storedDpi = 0);

// The case drawn at its design's dpi and measured with that dpi given (--dpi), unless it is 1200.
Row measureCase(const Programs& programs, const std::string& folder, const Case& c);

// How the measurement learns a drawing's resolution, for the table of resolutions.
enum class DpiMode {
    Option,      // --dpi N: the method's pixel sizes scaled
    Stored,      // written in the crop's header, no option
    Resampled,   // the crop resampled to 1200 dpi first, measured as a 1200-dpi crop
};
Row measureCaseAt(const Programs& programs, const std::string& folder, Case c, int dpi, DpiMode mode);

// The bounds the accuracy test holds every petal to.
struct Ceiling {
    double widthRel = 0.01, lengthRel = 0.01, withoutClawRel = 0.01, clawRel = 0.03, notchMm = 0.05;
};
// "" when every measure of the row is within the ceiling, else what is not.
std::string beyondCeiling(const Row& r, const Ceiling& c = {});

// Markdown: one line per resolution and mode, the largest error of each measure over `rows` (the
// intersection's beyond the truth's range of equally wide chords) and the petals beyond the ceiling.
std::string resolutionLine(int dpi, const std::string& mode, const std::vector<Row>& rows);
std::string resolutionHeader();

// A whole scan: cut by the cutting tool in a program folder, then every crop measured, in the
// order of the crops' names. Empty with `error` set when the cut fails. `storedDpi` > 0 is written into
// the scan's JPEG header, and reaches the crops through the cut.
std::vector<Measured> runScanChain(const Programs& programs, const std::string& folder, const cv::Mat& scan,
                                   std::string& error, int storedDpi = 0);

// Pairs measured crops with the scan's petals, each crop to the petal whose width and length
// it comes closest to; the rows follow the petals' order, a petal without crop gets a failed row.
std::vector<Row> matchScan(const std::vector<petal_synth::ScanPetal>& petals, const std::vector<Measured>& crops);

double relativeError(double measured, double truth);

// Empty when every measure is within the accuracy test's bound of the truth, else what is not.
std::string offTheCeiling(const Row& r);

// Markdown: one line per petal with truth, measured and error of every measure.
std::string markdownTable(const std::vector<Row>& rows);
// Markdown: median and maximum error per measure.
std::string errorSummary(const std::vector<Row>& rows);

}  // namespace accuracy
