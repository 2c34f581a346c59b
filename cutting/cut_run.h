#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

// The tool's run and its file access: the only place that reads the scan, writes images or runs the script.

namespace sectorin {

/// Runs "update.bat" from the working directory, else from this program's folder, else through the search
/// path, and waits for it. Its status and output are ignored; a missing script only makes the
/// shell complain.
void runUpdateScript();

/// Caps the threads of the cut at the count `setting` (the value of the thread variable) asks for when it is a
/// positive integer; returns how many threads the cut may use.
int applyThreadSetting(const char* setting);

/// "opencv version : 4.6" and an end of line.
void printVersion(std::ostream& out);

/// Reads the scan and writes "gray.bmp", "bw.jpg", the crops in PETALES (created when missing) and
/// "drawing.jpg", all under `workDir` (empty: the working directory); a relative scan path is taken from
/// `workDir` too. The scan check's warning lines go to `err`. Returns the exit status: -1 for an unreadable
/// scan, 1 when an image could not be written (after trying every one), 0 otherwise.
int cutScan(const std::string& scanArg, const std::filesystem::path& workDir, std::ostream& out, std::ostream& err);

}  // namespace sectorin
