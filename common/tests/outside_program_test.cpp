/*
 * Lays out throw-away folders with small shell scripts and checks the command text that
 * outsideProgramCommand gives for a program name. The folder of work comes before the program
 * folders, these count in their given order, and a name found nowhere stays bare. One test hands
 * the command to the shell to show that the quoting holds. The last one checks
 * ownExecutableFolders against the running test program.
 */
#include "outside_program.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace corolane {
namespace {

namespace fs = std::filesystem;

struct Scratch {
    fs::path dir;
    Scratch() {
        char tmpl[] = "/tmp/outside_program_test-XXXXXX";
        // mkdtemp writes the unique letters over the X's, so the template must be a writable
        // array.
        dir = ::mkdtemp(tmpl);
    }
    ~Scratch() {
        // With an error_code remove_all reports a failure there instead of throwing out of the
        // destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path script(const fs::path& folder, const std::string& name, const std::string& body) const {
        fs::create_directories(folder);
        // The temporary stream closes at the end of this statement, so the script is complete
        // before it is made executable and run.
        std::ofstream(folder / name) << "#!/bin/sh\n" << body;
        fs::permissions(folder / name, fs::perms::owner_all);
        return folder / name;
    }
};

TEST(OutsideProgram, WorkingFolderFirstThenProgramFoldersInOrderThenSearchPath) {
    Scratch s;
    const fs::path work = s.dir / "work", first = s.dir / "first", second = s.dir / "second";
    fs::create_directories(work);
    // The places are filled from the last to the first, so each new script has to win over those
    // already there.
    s.script(second, "mmpose.exe", "");
    const fs::path dirs[] = {first, second};
    EXPECT_EQ(outsideProgramCommand("mmpose.exe", work, dirs, 2), shellQuoted((second / "mmpose.exe").string()));

    s.script(first, "mmpose.exe", "");
    EXPECT_EQ(outsideProgramCommand("mmpose.exe", work, dirs, 2), shellQuoted((first / "mmpose.exe").string()));

    s.script(work, "mmpose.exe", "");
    EXPECT_EQ(outsideProgramCommand("mmpose.exe", work, dirs, 2), "./mmpose.exe");

    // Found nowhere: the bare name, for the search path; an empty folder is skipped.
    const fs::path none[] = {fs::path(), s.dir / "absent"};
    EXPECT_EQ(outsideProgramCommand("update.bat", work, none, 2), "update.bat");
    // A folder of that name is no program.
    fs::create_directories(work / "update.bat");
    EXPECT_EQ(outsideProgramCommand("update.bat", work, none, 2), "update.bat");
}

TEST(OutsideProgram, ProgramFolderWithBlanksQuotesAndDollarsRunsAsOnePath) {
    Scratch s;
    const fs::path odd = s.dir / "it's a \"lab\" $HOME `x` folder";
    const fs::path marker = s.dir / "ran";
    s.script(odd, "update.bat", "echo yes > '" + marker.string() + "'\n");
    const fs::path dirs[] = {odd};
    const std::string command = outsideProgramCommand("update.bat", s.dir, dirs, 1);
    // system returns a wait status, not the exit code, hence the macros below.
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << command;
    EXPECT_TRUE(fs::exists(marker)) << command;
}

TEST(OutsideProgram, OwnFoldersAreThoseOfThisTestProgram) {
    const OwnFolders f = ownExecutableFolders();
    EXPECT_TRUE(fs::is_regular_file(f.real / fs::path(program_invocation_name).filename())) << f.real;
    EXPECT_FALSE(f.started.empty());
}

}  // namespace
}  // namespace corolane
