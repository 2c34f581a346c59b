#include "outside_program.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <system_error>

namespace corolane {

namespace fs = std::filesystem;

namespace {

bool isFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

}  // namespace

std::string shellQuoted(const std::string& text) {
    std::string q = "'";
    for (char c : text) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

std::string outsideProgramCommand(const std::string& name, const fs::path& workDir, const fs::path* programDirs,
                                  std::size_t programDirCount) {
    // The command interpreter of the original platform looked in the working directory first.
    if (isFile(workDir.empty() ? fs::path(name) : workDir / name)) return "./" + name;
    for (std::size_t i = 0; i < programDirCount; ++i) {
        if (programDirs[i].empty()) continue;
        const fs::path candidate = programDirs[i] / name;
        if (isFile(candidate)) return shellQuoted(candidate.string());
    }
    return name;
}

OwnFolders ownExecutableFolders() {
    OwnFolders f;
    std::error_code ec;
#ifdef __GLIBC__
    // argv[0] as the process was started: a program folder of links to the installed programs
    // must still find the replacement helpers put beside those links.
    const std::string started = program_invocation_name ? program_invocation_name : "";
    if (started.find('/') != std::string::npos) {
        const fs::path p = fs::absolute(fs::path(started), ec);
        if (!ec) f.started = p.parent_path();
    }
#endif
    const fs::path real = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) f.real = real.parent_path();
    return f;
}

void runOutsideProgram(const std::string& name) {
    // The program shares our console: our lines must be out before its own.
    std::fflush(nullptr);
    std::cout.flush();
    const OwnFolders own = ownExecutableFolders();
    const fs::path dirs[] = {own.started, own.real};
    const std::string command = outsideProgramCommand(name, {}, dirs, 2);
    (void)std::system(command.c_str());  // status ignored on purpose
}

}  // namespace corolane
