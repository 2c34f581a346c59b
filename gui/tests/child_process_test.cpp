/*
 * Checks how a program name becomes a path, and how a child process is run and its output handed
 * on. Shell scripts written in scratch folders play the tools, and entering a scratch makes it the
 * current directory, on which both the lookup and the children depend. The output goes to a stream
 * or a callback, and files written by some scripts tell what the child itself saw.
 */
#include "child_process.h"

#include <gtest/gtest.h>

#include <QStandardPaths>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "scratch.h"

namespace {

RunRequest request(const QString& program, const QStringList& args = {}) {
    RunRequest r;
    r.program = program;
    r.arguments = args;
    return r;
}

}  // namespace

TEST(ResolveProgram, BareNameLooksInDirexeThenCurrentDirThenPath) {
    Scratch exe, cwd;
    ASSERT_TRUE(exe.script("tool", "exit 0\n"));
    ASSERT_TRUE(cwd.script("tool", "exit 0\n"));
    ASSERT_TRUE(cwd.script("onlyhere", "exit 0\n"));
    // Present in the program folder but without the right to run, so the lookup must treat it as
    // missing.
    ASSERT_TRUE(exe.write("notexec", "x"));
    cwd.enter();
    EXPECT_EQ(resolveProgram("tool", exe.dir()), exe.path("tool"));
    EXPECT_EQ(resolveProgram("onlyhere", exe.dir()), cwd.path("onlyhere"));
    EXPECT_EQ(resolveProgram("sh", exe.dir()), QStandardPaths::findExecutable("sh"));
    EXPECT_TRUE(resolveProgram("notexec", exe.dir()).isEmpty());
    EXPECT_TRUE(resolveProgram("no-such-tool-here", exe.dir()).isEmpty());
    EXPECT_TRUE(resolveProgram("", exe.dir()).isEmpty());
}

// A name with a slash skips the search: "./tool" stays unresolved while the script exists only in
// the program folder, and resolves once the current directory has one.
TEST(ResolveProgram, PathIsUsedAsItIsNeverSearched) {
    Scratch exe, cwd;
    ASSERT_TRUE(exe.script("tool", "exit 0\n"));
    cwd.enter();
    EXPECT_EQ(resolveProgram(exe.path("tool"), QString()), exe.path("tool"));
    EXPECT_TRUE(resolveProgram("./tool", exe.dir()).isEmpty());
    ASSERT_TRUE(cwd.script("tool", "exit 0\n"));
    EXPECT_EQ(resolveProgram("./tool", exe.dir()), cwd.path("tool"));
}

TEST(QProcessRunner, MissingProgramIsNotStartedAndSaysNothing) {
    Scratch s;
    std::ostringstream out;
    QProcessRunner runner(s.dir(), out);
    EXPECT_FALSE(runner.runAndWait(request("no-such-tool-here")));
    EXPECT_FALSE(runner.runAndWait(request(s.path("missing"))));
    EXPECT_TRUE(out.str().empty());
}

// A true return means the program ran, not that it succeeded: exit code 3 still gives true.
TEST(QProcessRunner, ForwardsOutputAndErrorAndGivesTrueWhateverTheStatus) {
    Scratch s;
    ASSERT_TRUE(s.script("tool", "echo out; echo err >&2; exit 3\n"));
    std::ostringstream out;
    QProcessRunner runner(s.dir(), out);
    EXPECT_TRUE(runner.runAndWait(request("tool")));
    EXPECT_EQ(out.str(), "out\nerr\n");
}

TEST(QProcessRunner, ChildrenRunAtOnceReachTheSinkInWholeLines) {
    Scratch s;
    // Each line is written in two pieces with a pause between; the last one has no line end.
    ASSERT_TRUE(s.script("tool", "for i in 1 2 3; do printf \"$1-\"; sleep 0.05; echo \"$i\"; done\n"
                                 "printf \"$1-end\" >&2\n"));
    std::vector<std::string> calls;
    // The callback takes no lock, so the test counts on the runner calling it for one child at a
    // time.
    QProcessRunner runner(s.dir(), [&calls](const QByteArray& b) { calls.push_back(b.toStdString()); });
    std::vector<std::thread> threads;
    for (const char* name : {"a", "b", "c"})
        threads.emplace_back([&runner, &s, name] { EXPECT_TRUE(runner.runAndWait(request(s.path("tool"), {name}))); });
    for (std::thread& t : threads) t.join();
    // The order between children is not fixed, so lines are compared as a multiset, which still
    // catches a lost or doubled line.
    std::multiset<std::string> lines;
    for (const std::string& call : calls) {
        std::istringstream in(call);
        for (std::string line; std::getline(in, line);) lines.insert(line);
        // A call may lack its line end only for a child's last words, such as "a-end"; a call
        // ending in "a-" would mean a line was cut in two.
        if (call.back() != '\n') {
            EXPECT_EQ(call.substr(call.size() - 4), "-end") << call;
        }
    }
    std::multiset<std::string> expected;
    for (const char* name : {"a", "b", "c"})
        for (const char* end : {"1", "2", "3", "end"}) expected.insert(std::string(name) + "-" + end);
    EXPECT_EQ(lines, expected);
}

TEST(QProcessRunner, ArgumentWithBlanksAndQuotesStaysOneArgument) {
    Scratch s;
    // Writes the argument count, then the arguments, each followed by a bar: one intact argument
    // gives "1|path|", while a split at the blanks would raise the count.
    ASSERT_TRUE(s.script("tool", "printf '%s|' \"$#\" \"$@\" > args.txt\n"));
    s.enter();
    const QString odd = s.path("dossier avec \"guillemets\" et 'apostrophes'/p\u00e9tale 1.jpg");
    QProcessRunner runner(s.dir(), [](const QByteArray&) {});
    EXPECT_TRUE(runner.runAndWait(request(s.path("tool"), {odd})));
    EXPECT_EQ(QString::fromUtf8(s.read("args.txt")), "1|" + odd + "|");
}

TEST(QProcessRunner, ChildStartsInTheCurrentDirectoryWithTheEnvironment) {
    Scratch exe, cwd;
    ASSERT_TRUE(exe.script("tool", "pwd > where.txt; echo \"$COROLANE_TEST_MARK\" >> where.txt\n"));
    cwd.enter();
    qputenv("COROLANE_TEST_MARK", "herite");
    QProcessRunner runner(exe.dir(), [](const QByteArray&) {});
    EXPECT_TRUE(runner.runAndWait(request("tool")));
    // Removed before the check so that the variable does not leak into later tests.
    qunsetenv("COROLANE_TEST_MARK");
    // The scratch path is made canonical because the temporary folder may be reached through a
    // symbolic link.
    EXPECT_EQ(cwd.read("where.txt"), QFileInfo(cwd.dir()).canonicalFilePath().toUtf8() + "\nherite\n");
}

TEST(QProcessRunner, ReturnsWhenTheChildEndsEvenIfAGrandchildStillRuns) {
    Scratch s;
    // The grandchild keeps the output pipe open and writes its mark only later.
    ASSERT_TRUE(s.script("tool", "(sleep 3; echo late > grandchild.txt) &\necho child\n"));
    s.enter();
    std::string seen;
    QProcessRunner runner(s.dir(), [&seen](const QByteArray& b) { seen += b.toStdString(); });
    EXPECT_TRUE(runner.runAndWait(request("tool")));
    EXPECT_EQ(seen, "child\n");
    // The mark would appear after three seconds, so its absence shows the runner waited for the
    // child's exit and not for the pipe to close.
    EXPECT_FALSE(s.exists("grandchild.txt"));
}
