/*
 * Runs scripts through the console runner and checks when its modal dialog appears, what it shows
 * and when it closes. The run blocks its caller while events keep flowing, so whatever must look
 * at the dialog or close it is a timer set up before the run starts. The process helpers then tell
 * whether closing the console really ended the tool and its helper.
 */
#include "console_runner.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <functional>

#include "scratch.h"

namespace {

// Keeping the console open on failure is the default here, so a test with a failing visible tool
// must either close the dialog from a timer or pass false.
RunRequest request(const QString& program, bool keepOpen = true, const QString& title = {}) {
    RunRequest r;
    r.program = program;
    r.keepOpenOnFailure = keepOpen;
    r.title = title;
    return r;
}

// Calls `look` with the console dialog once it is on screen and `ready` says so.
void whenConsoleShows(std::function<bool(ConsoleDialog*)> ready, std::function<void(ConsoleDialog*)> look) {
    // On the heap because this function returns before the dialog exists; the timer frees itself
    // once the dialog has been handled.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, ready, look] {
        auto* d = qobject_cast<ConsoleDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible() || !ready(d)) return;
        // Stopped before `look`, which may close the dialog or run events, so that it is called
        // once. The deletion is deferred because the running lambda belongs to this timer's
        // connection.
        timer->stop();
        timer->deleteLater();
        look(d);
    });
    timer->start(10);
}

// Signal 0 sends nothing and just tests that the process exists. A zombie still exists, so this is
// true only once the process has been reaped.
bool processGone(qint64 pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0; }

// True when `pid` is gone or a zombie within a few seconds: a killed process dies asynchronously.
bool endsSoon(qint64 pid) {
    // 300 tries 10 ms apart, about three seconds in all.
    for (int i = 0; i < 300; ++i) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) return true;
        const QByteArray fields = stat.readAll();
        // The state letter follows the program name, which may itself hold blanks and parentheses,
        // hence the last one. In "123 (sleep) Z 1" it is at index 10 and the state at 12.
        const qsizetype close = fields.lastIndexOf(')');
        if (close < 0 || fields.mid(close + 2, 1) == "Z") return true;
        QThread::msleep(10);
    }
    return false;
}

}  // namespace

TEST(ConsoleRunner, MissingProgramGivesFalseAndShowsNothing) {
    Scratch s;
    ConsoleRunner runner(s.dir());
    bool shown = false;
    QTimer::singleShot(0, [&] { shown = QApplication::activeModalWidget() != nullptr; });
    EXPECT_FALSE(runner.runAndWait(request("no-such-tool-here")));
    // Lets the zero timer fire now if the run never entered an event loop, while `shown`, which it
    // captures by reference, still exists.
    QApplication::processEvents();
    EXPECT_FALSE(shown);
}

// Nothing here closes the dialog, so a console that stayed open would block the test instead of
// failing it.
TEST(ConsoleRunner, ClosesByItselfWhenTheToolSucceeds) {
    Scratch s;
    ASSERT_TRUE(s.script("tool", "echo bonjour\n"));
    ConsoleRunner runner(s.dir());
    EXPECT_TRUE(runner.runAndWait(request("tool")));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(ConsoleRunner, StaysOpenWithOutputAndEndLineWhenTheToolFails) {
    Scratch s;
    ASSERT_TRUE(s.script("Sectorin", "echo \"Cannot read the image: leaflet.jpg\"\nexit 255\n"));
    ConsoleRunner runner(s.dir());
    QString seen, title;
    // The script's own output lacks the word "code", so its presence means the end line has been
    // added.
    whenConsoleShows([](ConsoleDialog* d) { return d->text().contains("code"); },
                     [&](ConsoleDialog* d) {
                         seen = d->text();
                         title = d->windowTitle();
                         d->ButtonFermer->click();
                     });
    EXPECT_TRUE(runner.runAndWait(request("Sectorin", true, "Découpe")));
    EXPECT_EQ(title, "Découpe");
    EXPECT_TRUE(seen.startsWith("Cannot read the image: leaflet.jpg\n")) << seen.toStdString();
    EXPECT_TRUE(seen.contains("Sectorin s'est terminé avec le code 255.")) << seen.toStdString();
}

TEST(ConsoleRunner, ClosesOnFailureWhenAskedNotToWait) {
    Scratch s;
    ASSERT_TRUE(s.script("tool", "exit 1\n"));
    ConsoleRunner runner(s.dir());
    EXPECT_TRUE(runner.runAndWait(request("tool", false)));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(ConsoleRunner, ClosingTheConsoleEndsTheToolAndWhatItStarted) {
    Scratch s;
    // "started" is printed after both pid files are written, so closing the console on that word
    // cannot come too early for them. The final wait keeps the tool alive until then.
    ASSERT_TRUE(s.script("tool", "sleep 60 &\necho $! > helper.pid\necho $$ > tool.pid\necho started\nwait\n"));
    s.enter();
    ConsoleRunner runner(s.dir());
    whenConsoleShows([](ConsoleDialog* d) { return d->text().contains("started"); },
                     [](ConsoleDialog* d) { d->close(); });
    EXPECT_TRUE(runner.runAndWait(request("tool")));
    const qint64 tool = s.read("tool.pid").trimmed().toLongLong();
    // Text that is not a number converts to 0, which kill would take as the test's own process
    // group.
    ASSERT_GT(tool, 0);
    EXPECT_TRUE(processGone(tool));
    // The helper, orphaned, may linger as a zombie until it is reaped; it must not run on.
    const qint64 helper = s.read("helper.pid").trimmed().toLongLong();
    ASSERT_GT(helper, 0);
    EXPECT_TRUE(endsSoon(helper));
}

TEST(ConsoleRunner, WindowRepaintsWhileTheToolRuns) {
    Scratch s;
    ASSERT_TRUE(s.script("tool", "sleep 0.3\n"));
    ConsoleRunner runner(s.dir());
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    EXPECT_TRUE(runner.runAndWait(request("tool")));
    // In 0.3 s a 20 ms timer can tick about 15 times; asking for three leaves room for a slow
    // machine.
    EXPECT_GT(ticks, 2);  // events kept flowing during the wait
}

TEST(ConsoleRunner, HiddenRunShowsNoDialog) {
    Scratch s;
    ASSERT_TRUE(s.script("tool", "touch ran; exit 4\n"));
    s.enter();
    ConsoleRunner runner(s.dir());
    RunRequest r = request("tool");
    // Hiding wins over staying open on failure: the request keeps that default and the tool exits
    // with 4, yet no dialog may appear.
    r.hideWindow = true;
    bool shown = false;
    QTimer probe;
    // Or-ed so that a single sighting is remembered even if later ticks see nothing.
    QObject::connect(&probe, &QTimer::timeout, [&] { shown |= QApplication::activeModalWidget() != nullptr; });
    probe.start(5);
    EXPECT_TRUE(runner.runAndWait(r));
    EXPECT_FALSE(shown);
    // Proves the tool really ran, since a run that did nothing would show no dialog either.
    EXPECT_TRUE(s.exists("ran"));
}

// The caller learns the status and the standard error lines, with and without the console; the
// console still shows both channels.
TEST(ConsoleRunner, GivesTheStatusAndTheErrorLines) {
    Scratch s;
    ASSERT_TRUE(s.script("tool", "echo progress\necho 'Attention : bord' >&2\necho 'no claw found' >&2\nexit 1\n"));
    ConsoleRunner runner(s.dir());
    for (const bool hidden : {false, true}) {
        // Not kept open, so the visible turn ends by itself although the tool fails.
        RunRequest r = request("tool", false);
        r.hideWindow = hidden;
        RunResult result;
        r.result = &result;
        EXPECT_TRUE(runner.runAndWait(r));
        EXPECT_TRUE(result.started);
        EXPECT_FALSE(result.succeeded());
        EXPECT_EQ(result.exitCode, 1);
        // "progress" went to standard output and must not be among the error lines.
        EXPECT_EQ(result.errorLines, (QStringList{"Attention : bord", "no claw found"})) << hidden;
        EXPECT_EQ(result.lastErrorLine(), "no claw found");
    }
    QString seen;
    whenConsoleShows([](ConsoleDialog* d) { return d->text().contains("code"); },
                     [&](ConsoleDialog* d) {
                         seen = d->text();
                         d->ButtonFermer->click();
                     });
    EXPECT_TRUE(runner.runAndWait(request("tool")));
    EXPECT_TRUE(seen.contains("progress") && seen.contains("no claw found")) << seen.toStdString();

    RunResult missing;
    // Set to true beforehand so that the false checked below must come from the runner.
    missing.started = true;
    RunRequest r = request("no-such-tool-here");
    r.result = &missing;
    EXPECT_FALSE(runner.runAndWait(r));
    EXPECT_FALSE(missing.started);
}
