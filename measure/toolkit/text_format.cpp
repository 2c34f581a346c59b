/*
 * Formats numbers as text, with a point or a comma as the decimal mark, and splits and transposes
 * delimited text. Floating-point values go through one locale-independent helper, and the comma is
 * put in afterwards by plain replacement. The transposer applies the string splitter twice, first
 * for rows and then for cells.
 */
#include "text_format.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

namespace {

// The default stream format (%g, precision 6) in the "C" conventions, whatever the global locale.
std::string defaultFormat(double x) {
    std::ostringstream os;
    os.imbue(std::locale::classic());
    os << x;
    return os.str();
}

}  // namespace

// Halves round away from zero, but on the computed product p * x: 1.005 at two decimals becomes
// 100.49999999999999, rounds to 100 and gives "1".
std::string doubleToStringRounded(double x, int decimals) {
    const double p = std::pow(10.0, decimals);
    const double v = std::round(p * x) / p;
    return replaceDotsByCommas(defaultFormat(v));
}

std::string doubleToString(double x) { return defaultFormat(x); }

std::string intToString(int n) { return std::to_string(n); }

// Comparing single bytes is enough for UTF-8, because no byte of a multi-byte character equals
// '.'.
std::string replaceDotsByCommas(std::string text) {
    for (char& ch : text) {
        if (ch == '.') ch = ',';
    }
    return text;
}

std::vector<std::string> splitByChar(const std::string& text, char c) {
    std::vector<std::string> pieces;
    std::istringstream in(text);
    std::string piece;
    while (std::getline(in, piece, c)) pieces.push_back(piece);
    return pieces;
}

std::vector<std::string> splitByString(const std::string& text, const std::string& delimiter) {
    // An empty delimiter would never advance; the whole text is then one piece.
    if (delimiter.empty()) return {text};
    std::vector<std::string> pieces;
    std::size_t pos = 0;
    for (std::size_t found = text.find(delimiter, pos); found != std::string::npos; found = text.find(delimiter, pos)) {
        pieces.push_back(text.substr(pos, found - pos));
        pos = found + delimiter.size();
    }
    pieces.push_back(text.substr(pos));
    return pieces;
}

// Input row r becomes output column r. Each cell, padding included, is followed by a semicolon, so
// every output line ends with one.
std::string transposeTable(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::size_t columns = 1;
    for (const std::string& row : splitByString(text, "\n")) {
        rows.push_back(splitByString(row, ";"));
        columns = std::max(columns, rows.back().size());
    }
    std::string result;
    for (std::size_t l = 0; l < columns; ++l) {
        for (const auto& cells : rows) {
            if (l < cells.size()) result += cells[l];
            result += ';';
        }
        result += '\n';
    }
    return result;
}
