#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

// The tool's run and its file access: the only place that reads the scan, writes images or runs the script.

namespace sectorin {

/// Runs "update.bat" from the working directory, else from this program's folder, else through the search
/// path, and waits for it. Its status and output are ignored; a missing script only makes the
/// shell complain.
void runUpdateScript();

/// "opencv version : 4.6" and an end of line.
void printVersion(std::ostream& out);

/// The command line: "Sectorin [--dpi N] [scan]".
struct Arguments {
    std::string scan;  // "leaflet.jpg" when none is given
    std::optional<int> dpi;  // nullopt: the one the scan's header stores, if any
    std::string error;       // why the arguments are refused; empty when they are not
};

/// The arguments after the program's name. The first argument that is not --dpi (or its value) is the
/// scan, further ones are ignored. Refused: --dpi without a value, with a value that is no whole number
/// from 50 to 9600, or given twice.
Arguments parseArguments(const std::vector<std::string>& arguments);

/// Reads the scan and writes "gray.bmp", "bw.jpg", the crops in PETALES (created when missing) and
/// "drawing.jpg", all under `workDir` (empty: the working directory); a relative scan path is taken from
/// `workDir` too. The scan check's warning lines go to `err`. Returns the exit status: -1 for an unreadable
/// scan, 1 when an image could not be written (after trying every one), 0 otherwise. The cut's pixel sizes
/// follow the scan's resolution, `dpi` or else the one its header stores (else 1200 dpi); when either is
/// known, every crop stores it in its JFIF header.
int cutScan(const std::string& scanArg, const std::filesystem::path& workDir, std::ostream& out, std::ostream& err,
            std::optional<int> dpi = std::nullopt);

}  // namespace sectorin
