#pragma once
// The three shape classes and the results file "results.csv".

#include <string>

#include "petales_constants.h"
#include "workspace.h"

namespace petales {

/// "ovale" below 45, "elliptique" from 45 to 55, "obovale" above; empty for a non-number.
std::string outlineClass(double intersectionPercent);
/// "large" from 110, "orbiculaire" in (90, 110), "etroit" in (50, 90), "tres etroit" below
/// 50; empty for exactly 90, exactly 50 and a non-number.
std::string widthClass(double ratioWithoutClaw);
/// "oblong" up to 20, else "pas oblong" (also for a non-number).
std::string oblongClass(double windowCriterion);

/// A measure as written in the file: two decimals with a comma, or "NaN" when not finite.
std::string valueText(double value);

/// Everything the results file shows, in pixels and percent.
struct PetalResults {
    double width = 0;
    double lengthWithClaw = 0;
    double lengthWithoutClaw = 0;
    double clawLength = 0;
    double notchDepth = 0;
    double intersectionPercent = 0;
    double windowCriterion = 0;
    double windowLevel = 0;
};

struct ShapeClasses {
    std::string outline, width, oblong;
};

/// The classes from the unrounded values.
ShapeClasses classify(const PetalResults& r);

/// The whole file text: header line and value line, each cell quoted and followed by ";",
/// one more ";" at each line end, lines ended by CR LF, every "." made a ",". Lengths are
/// converted at `millimetresPerPixel`.
std::string resultsText(const PetalResults& r, const ShapeClasses& classes,
                        double millimetresPerPixel = kMillimetresPerPixel);

/// Writes "results.csv", replacing an earlier one; false when it cannot be written whole.
bool writeResults(const Workspace& ws, const std::string& text);

}  // namespace petales
