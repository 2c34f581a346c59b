#pragma once
// The working directory of one run and the streams its lines go to; every working file
// is read, written, removed and every outside program started through the functions here.

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <opencv2/core.hpp>
#include <optional>
#include <stdexcept>
#include <string>

namespace petales {

struct Workspace {
    std::filesystem::path dir;      // empty: the current directory, names stay bare
    std::ostream& out = std::cout;  // progress lines
    std::ostream& err = std::cerr;  // messages

    std::filesystem::path file(const std::string& name) const { return dir / name; }
};

/// A working image the image library could not write. The run stops there: the outside
/// programs and the GUI would otherwise take an earlier run's file for this one's.
struct ImageNotWritten : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// Writes `image` under `name` with the default encoder settings and returns true; throws
/// ImageNotWritten (tool_protocol::kCannotWriteImage and the path) when it cannot be written.
/// `jfifDpi` > 0 is written as the JPEG's JFIF density.
bool writeImage(const Workspace& ws, const std::string& name, const cv::Mat& image, int jfifDpi = 0);
/// The same without the throw: false when it cannot be written. Every working file, image or text,
/// replaces the earlier one whole (a new file and one rename), never writing through a link.
bool storeImage(const Workspace& ws, const std::string& name, const cv::Mat& image, int jfifDpi = 0);
bool storeText(const Workspace& ws, const std::string& name, const std::string& text);
/// The image read with `flags`; empty when the file is missing or undecodable, and, without
/// decoding it, when its header cannot be read or gives more than `maxPixels` pixels.
cv::Mat readImage(const std::filesystem::path& path, int flags, std::int64_t maxPixels);
/// Removes a working file left by an earlier run; a file that is not there is fine.
void removeWorkingFile(const Workspace& ws, const std::string& name);
/// Runs an outside program by name through the command interpreter and waits for it, looked
/// for in the working directory, then beside this program, then on the search path. The
/// status is ignored on purpose: the run judges the program by the files it leaves.
void runOutsideProgram(const std::string& name);

}  // namespace petales
