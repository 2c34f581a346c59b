/*
 * Turns the arguments into a CommandLine, then checks its points against the image.
 * parseCommandLine works on the text alone: it reads the arguments in order, stops at the first
 * bad one, and tests the rules between options only after the last. checkPointsInImage needs the
 * image's size, so it can run only once that is known. Both report a problem as a message for the
 * user.
 */
#include "command_line.h"

#include <cctype>
#include <climits>

#include "claw_cut.h"
#include "petales_constants.h"
#include "scan_dpi.h"
#include "text_format.h"

namespace petales {

namespace {

constexpr const char* kApex = "--apex";
constexpr const char* kBase = "--base";
constexpr const char* kClawCut = "--claw-cut";
constexpr const char* kReuse = "--reuse-segmentation";
constexpr const char* kHelp = "--help";
constexpr const char* kDpi = "--dpi";

// An argument as it may appear in a message: short, and nothing the terminal would act on.
std::string shown(const std::string& text) {
    // Text of 50 characters shows as its first 40 and "..." between the quotes.
    constexpr std::size_t kMax = 40;
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < kMax; ++i)
        out += std::isprint(static_cast<unsigned char>(text[i])) ? text[i] : '?';
    if (text.size() > kMax) out += "...";
    return "\"" + out + "\"";
}

// An optional sign, then digits to the end: "+7" gives 7, while "-", " 5" and "5x" give nullopt.
std::optional<int> strictInt(const std::string& field) {
    std::size_t i = field[0] == '+' || field[0] == '-' ? 1 : 0;
    if (i == field.size()) return std::nullopt;
    long long value = 0;
    for (; i < field.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(field[i]))) return std::nullopt;
        value = value * 10 + (field[i] - '0');
        // Tested after each digit, so value never grows past what long long holds. The limit is on
        // the size without the sign, so -2147483647 passes and -2147483648 does not.
        if (value > INT_MAX) return std::nullopt;
    }
    return static_cast<int>(field[0] == '-' ? -value : value);
}

// Exactly `count` integers separated by commas, without blanks.
std::optional<std::vector<int>> integers(const std::string& value, std::size_t count) {
    const std::vector<std::string> fields = splitByString(value, ",");
    if (fields.size() != count) return std::nullopt;
    std::vector<int> numbers;
    for (const std::string& f : fields) {
        if (f.empty()) return std::nullopt;
        const std::optional<int> n = strictInt(f);
        if (!n) return std::nullopt;
        numbers.push_back(*n);
    }
    return numbers;
}

std::string outside(const char* option, cv::Point p, cv::Size size) {
    return std::string("Option ") + option + ": the point " + std::to_string(p.x) + "," + std::to_string(p.y) +
           " lies outside the image of " + std::to_string(size.width) + " by " + std::to_string(size.height) +
           " pixels (columns and rows count from 0)";
}

}  // namespace

Outcome<CommandLine> parseCommandLine(const std::vector<std::string>& arguments) {
    using Result = Outcome<CommandLine>;
    CommandLine c;
    bool haveInput = false, optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // Only a leading "--" makes an option, so "-x" counts as an image path, as does "--x.jpg"
        // after a lone "--".
        if (optionsEnded || arg.rfind("--", 0) != 0) {
            if (!haveInput) c.inputPath = arg;
            haveInput = true;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Splits at the first '=': "--apex=3,4" gives "--apex" and "3,4"; without one, substr
        // takes the whole argument.
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        if (name == kHelp || name == kReuse) {
            if (equals != std::string::npos) return Result::failure("Option " + name + " takes no value");
            bool& given = name == kHelp ? c.help : c.reuseSegmentation;
            if (given) return Result::failure("Option " + name + " is given twice");
            given = true;
            continue;
        }
        if (name != kApex && name != kBase && name != kClawCut && name != kDpi)
            return Result::failure("Unknown option " + shown(name) + " (see petales --help)");
        std::string value;
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            // The next argument is taken whatever it starts with, so "--apex -5,3" reads a
            // negative column, and in "--apex --base" the second word is refused as a value.
            value = arguments[++i];
        } else {
            return Result::failure("Option " + name + " needs a value");
        }
        if (name == kDpi) {
            const std::optional<int> dpi = corolane::parseDpi(value);
            if (!dpi)
                return Result::failure("Option --dpi: expected a whole number of dots per inch from " +
                                       std::to_string(corolane::kMinDpi) + " to " + std::to_string(corolane::kMaxDpi) +
                                       ", not " + shown(value));
            if (c.dpi) return Result::failure("Option --dpi is given twice");
            c.dpi = dpi;
            continue;
        }
        const bool cut = name == kClawCut;
        // Four numbers for the cut, two for a point: the count is certain once this succeeds, and
        // indices 2 and 3 are read only for the cut.
        const std::optional<std::vector<int>> n = integers(value, cut ? 4 : 2);
        if (!n)
            return Result::failure("Option " + name + ": expected " +
                                   (cut ? "four integers X1,Y1,X2,Y2" : "two integers X,Y") + ", not " + shown(value));
        const bool twice = name == kApex   ? c.apex.has_value()
                           : name == kBase ? c.base.has_value()
                                           : c.clawCut.has_value();
        if (twice) return Result::failure("Option " + name + " is given twice");
        if (name == kApex) c.apex = cv::Point((*n)[0], (*n)[1]);
        if (name == kBase) c.base = cv::Point((*n)[0], (*n)[1]);
        if (cut) c.clawCut = ClawCutLine{cv::Point((*n)[0], (*n)[1]), cv::Point((*n)[2], (*n)[3])};
    }
    // Help skips the rules below, so "--help --apex 3,4" succeeds without --base; an argument that
    // is wrong in itself has failed by now, even after --help.
    if (c.help) return Result::success(c);
    if (!haveInput) c.inputPath = kDefaultInput;
    if (c.apex.has_value() != c.base.has_value())
        return Result::failure(std::string("Options --apex and --base go together: ") + (c.apex ? kBase : kApex) +
                               " is missing");
    // Since the pair is checked above, a cut that passes here has --apex as well.
    if (c.clawCut && !c.base)
        return Result::failure("Option --claw-cut needs --base: the base tells which side of the line is the claw");
    return Result::success(c);
}

std::string checkPointsInImage(const CommandLine& c, cv::Size size) {
    // The rectangle leaves out its right and bottom edges: at width 100, column 99 fits and 100
    // does not. Negative coordinates pass the parser and are refused here.
    const cv::Rect image(0, 0, size.width, size.height);
    if (c.apex && !c.apex->inside(image)) return outside(kApex, *c.apex, size);
    if (c.base && !c.base->inside(image)) return outside(kBase, *c.base, size);
    if (c.clawCut) {
        for (const cv::Point p : {c.clawCut->a, c.clawCut->b})
            if (!p.inside(image)) return outside(kClawCut, p, size);
        // Tested before the side: two equal points make sideOfLine 0 for any base, and the message
        // would then blame the base.
        if (c.clawCut->a == c.clawCut->b)
            return std::string("Option ") + kClawCut + ": the two points are the same, they draw no line";
        if (c.base && sideOfLine(c.clawCut->a, c.clawCut->b, *c.base) == 0)
            return std::string("Option ") + kClawCut + ": the base lies on the line, so neither side is the claw's";
    }
    return {};
}

}  // namespace petales
