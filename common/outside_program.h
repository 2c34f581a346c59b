#pragma once
// Finding and running the outside programs ("lance_semantic2.bat", "mmpose.exe", "update.bat"):
// one rule for both tools, so a working folder of its own needs no copies of them.

#include <filesystem>
#include <string>

namespace corolane {

/// The command line handed to the command interpreter for the outside program `name`:
/// "./NAME" when NAME is a file of `workDir`, else the quoted path of NAME in the first of
/// `programDirs` that holds it, else the bare NAME for the search path (a missing program then
/// makes the shell say so).
std::string outsideProgramCommand(const std::string& name, const std::filesystem::path& workDir,
                                  const std::filesystem::path* programDirs, std::size_t programDirCount);

/// The folders of this process's own executable: the one it was started from (links not
/// resolved, so a program folder of links is honoured) and the one of the real file.
/// Either may be empty when it cannot be told.
struct OwnFolders {
    std::filesystem::path started;
    std::filesystem::path real;
};
OwnFolders ownExecutableFolders();

/// Runs the outside program `name` through the command interpreter and waits for it, looked for
/// in the working directory, then beside our own executable, then on the search path. The
/// status is ignored on purpose: the callers judge the program by the files it leaves.
void runOutsideProgram(const std::string& name);

/// `text` as one word for the POSIX shell: in single quotes, an inner quote written '\''.
std::string shellQuoted(const std::string& text);

}  // namespace corolane
