#pragma once
// The command line of `petales`: the image path, and the options of a re-measure from points
// the botanist corrected.

#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <vector>

#include "outcome.h"

namespace petales {

inline constexpr const char* kUsage =
    "Usage: petales [options] [image]   (without an image: \"petale.jpg\")\n"
    "Measures one petal image in the current directory.\n"
    "  --apex X,Y --base X,Y     the apex and the base (pixel column, row); mmpose.exe is not run\n"
    "  --claw-cut X1,Y1,X2,Y2    the line where the blade meets the claw, the claw on the base's\n"
    "                            side; lance_semantic2.bat is not run; needs --base\n"
    "  --reuse-segmentation      take GrabCut's result from the previous run on the same image\n"
    "  --dpi N                   the image's resolution in dots per inch (50 to 9600); without it,\n"
    "                            the one its header stores, else 1200\n"
    "  --help                    this text\n";

struct ClawCutLine {
    cv::Point a, b;
};

struct CommandLine {
    std::string inputPath;  // the first argument that is no option, else "petale.jpg"
    std::optional<cv::Point> apex, base;
    std::optional<ClawCutLine> clawCut;
    bool reuseSegmentation = false;
    std::optional<int> dpi;  // --dpi; nullopt: the image's own, else 1200
    bool help = false;
};

/// The arguments after the program's name. The first argument that is no option is the image,
/// further ones are ignored; "--" ends the options. Fails with a message naming the option
/// for an unknown option, a value that is not the right count of integers, an option given
/// twice, --apex or --base alone, or --claw-cut without --base.
Outcome<CommandLine> parseCommandLine(const std::vector<std::string>& arguments);

/// Empty when the given points fit an image of `imageSize` and the claw cut is a line with the
/// base on one side of it; otherwise the message naming the option.
std::string checkPointsInImage(const CommandLine& commandLine, cv::Size imageSize);

}  // namespace petales
