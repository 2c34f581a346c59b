#pragma once
// Number and text formatting for the results file and the keypoint request. All number
// texts use the "C" conventions (point, no grouping) before any replacement.

#include <string>
#include <vector>

/// round(10^d * x) / 10^d in the default double format (%g, 6 digits), "." replaced by ",".
std::string doubleToStringRounded(double x, int decimals);
/// The default double format (%g, 6 significant digits), decimal point kept.
std::string doubleToString(double x);
std::string intToString(int n);
std::string replaceDotsByCommas(std::string text);
/// Pieces as successive getline calls with delimiter c give them: none for an empty text,
/// no empty last piece after a final c.
std::vector<std::string> splitByChar(const std::string& text, char c);
/// k occurrences of the (non-empty) delimiter give k + 1 pieces, empty ones included.
std::vector<std::string> splitByString(const std::string& text, const std::string& delimiter);
/// Rows (line feeds) and cells (";") exchanged; every output cell followed by ";", every
/// output row by a line feed; missing cells are empty.
std::string transposeTable(const std::string& text);
