/*
 * Checks replaceFile on a real folder tree: its answer is an empty text on success and a non-empty
 * one on failure. The parameterised test puts something different at the target name each time and
 * then compares both folders of the Scratch with what they should hold. The remaining tests cover
 * failures, where the earlier state has to survive, and a name without a folder. Listing the
 * folder after a call is what shows up leftover partial files.
 */
#include "safe_write.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <sstream>

namespace corolane {
namespace {

namespace fs = std::filesystem;

struct Scratch {
    fs::path dir;
    Scratch() {
        char tmpl[] = "/tmp/safe_write_test-XXXXXX";
        dir = ::mkdtemp(tmpl);
        // The targets of links live in a folder of their own, so a write that follows a link shows
        // there and not in work.
        fs::create_directories(dir / "work");
        fs::create_directories(dir / "elsewhere");
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path work(const std::string& name) const { return dir / "work" / name; }
    fs::path elsewhere(const std::string& name) const { return dir / "elsewhere" / name; }
};

std::string readFile(const fs::path& p) {
    // Binary mode keeps every byte as it is; a file that cannot be opened reads as an empty text.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    // directory_iterator gives the entries in no set order, so they are sorted to compare with a
    // fixed list.
    std::sort(out.begin(), out.end());
    return out;
}

struct LinkCase {
    const char* name;
    std::function<void(const Scratch&)> before;  // what stands at work/results.csv
};

class ReplaceFileAt : public ::testing::TestWithParam<LinkCase> {};

// Whatever stands at the name, a regular file with the new bytes stands there afterwards, nothing else
// is left in the folder, and what a link pointed to is as it was.
TEST_P(ReplaceFileAt, PutsARegularFileThereAndTouchesNothingElse) {
    Scratch s;
    std::ofstream(s.elsewhere("scan.jpg"), std::ios::binary) << "the scan";
    fs::create_directories(s.elsewhere("folder"));
    GetParam().before(s);

    // The length is given because the text holds a NUL: without it the view would end after the 5
    // bytes "a;b\r\n".
    EXPECT_EQ(replaceFile(s.work("results.csv"), std::string_view("a;b\r\n\0z", 7)), "");
    // is_regular_file follows links and would also accept a link to a file, so the link itself is
    // ruled out first.
    EXPECT_FALSE(fs::is_symlink(s.work("results.csv")));
    EXPECT_TRUE(fs::is_regular_file(s.work("results.csv")));
    EXPECT_EQ(readFile(s.work("results.csv")), std::string("a;b\r\n\0z", 7));
    EXPECT_EQ(names(s.dir / "work"), std::vector<std::string>{"results.csv"});
    EXPECT_EQ(readFile(s.elsewhere("scan.jpg")), "the scan");
    // In the DanglingLink case this also shows that none.csv was not created through the link.
    EXPECT_EQ(names(s.dir / "elsewhere"), (std::vector<std::string>{"folder", "scan.jpg"}));
    EXPECT_TRUE(fs::is_empty(s.elsewhere("folder")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceFileAt,
    ::testing::Values(
        LinkCase{"Nothing", [](const Scratch&) {}},
        LinkCase{"EarlierFile",
                 [](const Scratch& s) { std::ofstream(s.work("results.csv")) << "earlier, longer text"; }},
        LinkCase{"LinkToAFile",
                 [](const Scratch& s) { fs::create_symlink(s.elsewhere("scan.jpg"), s.work("results.csv")); }},
        LinkCase{"DanglingLink",
                 [](const Scratch& s) { fs::create_symlink(s.elsewhere("none.csv"), s.work("results.csv")); }},
        LinkCase{"LinkToAFolder",
                 [](const Scratch& s) { fs::create_symlink(s.elsewhere("folder"), s.work("results.csv")); }}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(ReplaceFile, AFolderAtTheNameIsAFailureAndStaysAsItWas) {
    Scratch s;
    // The inner folder gives the target some content, so a removal or an emptying of it would be
    // noticed.
    fs::create_directories(s.work("results.csv/inner"));
    EXPECT_NE(replaceFile(s.work("results.csv"), "text"), "");
    EXPECT_TRUE(fs::is_directory(s.work("results.csv/inner")));
    EXPECT_EQ(names(s.dir / "work"), std::vector<std::string>{"results.csv"});
}

TEST(ReplaceFile, MissingFolderIsAFailure) {
    Scratch s;
    EXPECT_NE(replaceFile(s.work("no/results.csv"), "text"), "");
    // The missing parent folder must not be created on the way to the failure.
    EXPECT_FALSE(fs::exists(s.work("no")));
}

// A disk that fills up during the write, stood in for by a file-size limit: the earlier file is kept
// whole and no partial file is left.
TEST(ReplaceFile, AWriteThatFailsKeepsTheEarlierFile) {
    Scratch s;
    std::ofstream(s.work("results.csv")) << "earlier";
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // By default SIGXFSZ ends the process when a write passes the limit; ignored, it lets the
    // write fail with an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    // Only the soft limit is lowered: a process may raise it again up to the unchanged hard limit,
    // which the restoring call relies on.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // 100000 bytes are well over the 4096 allowed. The answer is kept and checked only after the
    // limit and the handler are back, so that they do not affect the test's own output.
    const std::string why = replaceFile(s.work("results.csv"), std::string(100000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_NE(why, "");
    EXPECT_EQ(readFile(s.work("results.csv")), "earlier");
    EXPECT_EQ(names(s.dir / "work"), std::vector<std::string>{"results.csv"});
}

TEST(ReplaceFile, BareNameIsInTheCurrentFolder) {
    Scratch s;
    const fs::path before = fs::current_path();
    fs::current_path(s.dir / "work");
    const std::string why = replaceFile("bare.txt", "x");
    // The current folder belongs to the whole process, so it is put back before the checks and
    // before the Scratch removes the folder.
    fs::current_path(before);
    EXPECT_EQ(why, "");
    EXPECT_EQ(readFile(s.work("bare.txt")), "x");
}

}  // namespace
}  // namespace corolane
