#pragma once

#include <string>
#include <vector>

// A crop keeps its scan's resolution in its JFIF header, so a crop measured alone still knows it. Kept
// apart from the encoder, which only has to leave its JFIF segment first, as libjpeg does.

namespace sectorin {

/// Sets the JFIF density of an encoded JPEG to `dpi` dots per inch on both axes. False, and the bytes
/// untouched, when they do not start with a JFIF segment or `dpi` does not fit it (1 to 65535).
bool setJfifDensity(std::vector<unsigned char>& jpeg, int dpi);

}  // namespace sectorin
