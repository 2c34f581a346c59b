// corolane-batch with the real tools when something goes wrong around it: a wrong option, a
// full disk, an interruption, the batch killed outright.

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <opencv2/imgcodecs.hpp>

#include "petal_synth.h"
#include "petal_values.h"
#include "test_support.h"

namespace {
// A private program folder (the batch writes beside itself), and scans of small petals.
struct Folders {
    QTemporaryDir tmp;
    QString prog = tmp.path() + "/prog";
    QString start = tmp.path() + "/start";
    bool ready = false;
    Folders() {
        const QString app = qEnvironmentVariable("COROLANE_APP_DIR");
        if (app.isEmpty()) return;
        QDir().mkpath(prog + "/PETALES");
        QDir().mkpath(start);
        for (const QFileInfo& f : QDir(app).entryInfoList(QDir::Files | QDir::Hidden)) {
            if (!QFile::copy(f.filePath(), prog + "/" + f.fileName())) return;
            QFile(prog + "/" + f.fileName()).setPermissions(QFile(f.filePath()).permissions());
        }
        ready = true;
    }
    bool scan(const QString& name, int petals, int seed) {
        const petal_synth::Scan s = petal_synth::variedScan(petals, 5.0, static_cast<std::uint64_t>(seed));
        return cv::imwrite((start + "/" + name).toStdString(), s.image);
    }
    QString batch() const { return prog + "/corolane-batch"; }
};

// Reads the batch's standard error until every one of `marks` has been seen.
bool waitFor(QProcess& p, const QStringList& marks, QByteArray* said) {
    p.setReadChannel(QProcess::StandardError);
    auto all = [&] {
        for (const QString& m : marks)
            if (!said->contains(m.toUtf8())) return false;
        return true;
    };
    while (!all() && p.waitForReadyRead(60000)) *said += p.readAllStandardError();
    return all();
}
}  // namespace

// Statuses: 2 for what is wrong in the command, found before anything runs and with the named
// file unchanged; 3 for results that cannot be written.
TEST(BatchFaults, WrongCommandsGiveTwoAndUnwritableResultsThree) {
    Folders f;
    ASSERT_TRUE(f.ready);
    ASSERT_TRUE(f.scan("s1.jpg", 2, 3) && f.scan("s2.jpg", 2, 4));
    ASSERT_TRUE(ecrireOctets(f.start + "/notes.csv", "espece,site\nRosa canina,Lyon\n"));
    const struct {
        QStringList args;
        int status;
        const char* kept;  // a file that must be as it was
    } cases[] = {
        {{"--table", "s2.jpg", "s1.jpg", "s2.jpg"}, 2, "s2.jpg"},
        {{"--table", "notes.csv", "s1.jpg"}, 2, "notes.csv"},
        {{"-o", "notes.csv", "s1.jpg"}, 2, "notes.csv"},
        {{"-o", "/proc", "s1.jpg"}, 3, "s1.jpg"},  // no folder can be made there, not even by root
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const QByteArray before = lireOctets(f.start + "/" + c.kept);
        QProcess p;
        p.setWorkingDirectory(f.start);
        p.start(f.batch(), c.args);
        ASSERT_TRUE(p.waitForFinished(120000));
        const QByteArray err = p.readAllStandardError();
        EXPECT_EQ(p.exitCode(), c.status) << err.toStdString();
        if (c.status == 2) {
            EXPECT_FALSE(err.contains("Scan 1 /")) << err.toStdString();  // nothing ran
        }
        EXPECT_EQ(lireOctets(f.start + "/" + c.kept), before);
    }
    EXPECT_FALSE(QFileInfo::exists(f.start + "/RESULTATS_s1"));
}

// The table on a full file system (a small tmpfs in a namespace of the test's own; skipped
// where mounting is not allowed): the earlier table is kept, said so, and the status is 3.
TEST(BatchFaults, FullDiskKeepsTheEarlierTable) {
    Folders f;
    ASSERT_TRUE(f.ready);
    ASSERT_TRUE(f.scan("scan.jpg", 2, 5));
    QProcess first;
    first.setWorkingDirectory(f.start);
    first.start(f.batch(), {"--table", "earlier.csv", "-o", "r", "scan.jpg"});
    ASSERT_TRUE(first.waitForFinished(120000));
    ASSERT_EQ(first.exitCode(), 0);
    const QByteArray earlier = lireOctets(f.start + "/earlier.csv");
    ASSERT_FALSE(earlier.isEmpty());

    const QString disk = f.tmp.path() + "/disk";
    QDir().mkpath(disk);
    const QString script = QStringLiteral(
        "mount -t tmpfs -o size=64k tmpfs \"$1\" || exit 0; echo mounted; cp earlier.csv \"$1/t.csv\"; "
        "head -c 1000000 /dev/zero > \"$1/fill\" 2>/dev/null; "
        "\"$2\" -o r --table \"$1/t.csv\" scan.jpg; echo status=$?; cp \"$1/t.csv\" after.csv");
    QProcess p;
    p.setWorkingDirectory(f.start);
    p.start("unshare", {"-rm", "sh", "-c", script, "sh", disk, f.batch()});
    if (!p.waitForStarted(10000)) GTEST_SKIP() << "no unshare";
    ASSERT_TRUE(p.waitForFinished(120000));
    const QByteArray out = p.readAllStandardOutput();
    const QByteArray err = p.readAllStandardError();
    if (!out.contains("mounted")) GTEST_SKIP() << "mounting a file system is not allowed here: " << err.toStdString();
    EXPECT_TRUE(out.contains("status=3")) << out.toStdString() << err.toStdString();
    EXPECT_TRUE(err.contains("impossible d'écrire le tableau")) << err.toStdString();
    EXPECT_EQ(lireOctets(f.start + "/after.csv"), earlier);
}

// Ctrl-C during the last of three scans: the two finished scans' table is written, and the
// message names the folders that were replaced.
TEST(BatchFaults, InterruptionWritesTheTableOfTheFinishedScans) {
    Folders f;
    ASSERT_TRUE(f.ready);
    ASSERT_TRUE(f.scan("a.jpg", 2, 3) && f.scan("b.jpg", 2, 4) && f.scan("c.jpg", 10, 5));
    QProcess p;
    p.setWorkingDirectory(f.start);
    p.start(f.batch(), {"-j", "1", "--table", "t.csv", "a.jpg", "b.jpg", "c.jpg"});
    QByteArray said;
    ASSERT_TRUE(waitFor(p, {"RESULTATS_b\n", "c.jpg PETALE1 ("}, &said)) << said.toStdString();
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(120000));
    said += p.readAllStandardError();
    EXPECT_EQ(p.exitCode(), 128 + SIGINT);
    const QStringList table = decouperLignes(lireOctets(f.start + "/t.csv"));
    ASSERT_EQ(table.size(), 1 + 4) << table.join('\n').toStdString();
    EXPECT_EQ(table.filter(QRegularExpression("^a\\.jpg,")).size(), 2);
    EXPECT_EQ(table.filter(QRegularExpression("^b\\.jpg,")).size(), 2);
    const QString last = decouperLignes(said).last();
    EXPECT_TRUE(last.startsWith("Interrompu : ") && last.contains(f.start + "/RESULTATS_a") &&
                last.contains(f.start + "/RESULTATS_b") && !last.contains("RESULTATS_c") && last.contains("t.csv"))
        << last.toStdString();
    EXPECT_FALSE(QFileInfo::exists(f.start + "/RESULTATS_c"));
}

// The batch killed outright: its measurement tools end with it. Here each measurement would
// last half a minute (a stand-in for petales that notes its pid, then sleeps).
TEST(BatchFaults, KilledBatchLeavesNoMeasurementRunning) {
    Folders f;
    ASSERT_TRUE(f.ready);
    ASSERT_TRUE(f.scan("scan.jpg", 6, 6));
    const QString pids = f.tmp.path() + "/pids";
    const QString tool = f.prog + "/petales";
    ASSERT_TRUE(QFile::remove(tool));
    ASSERT_TRUE(ecrireOctets(tool, "#!/bin/sh\necho $$ >> '" + pids.toUtf8() + "'\nexec sleep 30\n"));
    ASSERT_TRUE(QFile(tool).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcess p;
    p.setWorkingDirectory(f.start);
    p.start(f.batch(), {"-j", "3", "scan.jpg"});
    QElapsedTimer t;
    t.start();
    while (decouperLignes(lireOctets(pids)).size() < 3 && t.elapsed() < 60000) QThread::msleep(20);
    const QStringList started = decouperLignes(lireOctets(pids));
    ASSERT_EQ(started.size(), 3) << p.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
    ASSERT_TRUE(p.waitForFinished(10000));
    QThread::sleep(3);
    for (const QString& pid : started) {
        // Gone, or ended and not yet reaped.
        const QByteArray stat = lireOctets("/proc/" + pid + "/stat");
        EXPECT_TRUE(stat.isEmpty() || stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z")
            << pid.toStdString() << " " << stat.toStdString();
    }
}
