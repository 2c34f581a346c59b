// corolane-batch with the real tools on a generated scan of three petals of known size.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <zip.h>

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <opencv2/imgcodecs.hpp>

#include "petal_synth.h"
#include "petal_values.h"
#include "results_model.h"
#include "scan_synth.h"
#include "test_support.h"

namespace {
// A private program folder: the program folder's files copied (the batch clears PETALES and
// writes beside itself, so it must not share the build's folder with other tests).
bool copyProgramFolder(const QString& from, const QString& to) {
    QDir().mkpath(to + "/PETALES");
    const QFileInfoList files = QDir(from).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo& f : files) {
        if (!QFile::copy(f.filePath(), to + "/" + f.fileName())) return false;
        QFile(to + "/" + f.fileName()).setPermissions(QFile(f.filePath()).permissions());
    }
    return true;
}

QStringList lines(const QByteArray& bytes) {
    QStringList l = decouperLignes(bytes);
    return l;
}
}  // namespace

// A dark scan that states no resolution: the summary repeats the scan's warnings, the assumed
// resolution first.
TEST(BatchEndToEnd, SummaryRepeatsTheScansWarnings) {
    const QString app = qEnvironmentVariable("COROLANE_APP_DIR");
    ASSERT_FALSE(app.isEmpty());
    QTemporaryDir tmp;
    const QString prog = tmp.path() + "/prog";
    ASSERT_TRUE(copyProgramFolder(app, prog));
    QImage dark(300, 200, QImage::Format_RGB32);
    dark.fill(QColor(20, 20, 20));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(dark.save(&buffer, "JPEG"));
    ASSERT_EQ(jpeg.mid(6, 5), QByteArray("JFIF\0", 5));
    jpeg[13] = 0;  // JFIF density unit 0: an aspect ratio only, no resolution
    ecrireOctets(tmp.path() + "/noir.jpg", jpeg);

    QProcess p;
    p.setWorkingDirectory(tmp.path());
    p.start(prog + "/corolane-batch", {"noir.jpg"});
    ASSERT_TRUE(p.waitForFinished(60000));
    // A scan without any petal is no success, and said as what it is.
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError())
                    .contains("Erreur : Aucun pétale n'a été trouvé dans le scan " +
                              QDir::toNativeSeparators(tmp.path() + "/noir.jpg")));
    const QStringList out = lines(p.readAllStandardOutput());
    EXPECT_EQ(out.filter("Attention : "),
              (QStringList{"Attention : ce scan ne donne pas sa résolution ; les mesures en mm supposent 1200 ppp",
                           "Attention : aucun pétale n'a été trouvé dans le scan"}))
        << out.join('\n').toStdString();
}

TEST(BatchEndToEnd, ThreePetalScanGivesTreeFileArchiveAndTrueWidths) {
    const QString app = qEnvironmentVariable("COROLANE_APP_DIR");
    ASSERT_FALSE(app.isEmpty());
    for (const char* helper : {"lance_semantic2.bat", "mmpose.exe"})
        if (!QFileInfo(app + "/" + helper).isExecutable()) FAIL() << helper << " not in the program folder";

    QTemporaryDir tmp;
    const QString prog = tmp.path() + "/prog";
    ASSERT_TRUE(copyProgramFolder(app, prog));
    ecrireOctets(prog + "/PETALES/stale crop.jpg", "from an earlier scan");

    using namespace petal_synth;
    std::vector<PetalSpec> specs = {presetSpec(BladeShape::Elliptic), presetSpec(BladeShape::Obovate),
                                    presetSpec(BladeShape::Narrow)};
    specs[0].widthMm = 7.0;
    specs[1].widthMm = 5.0;
    specs[2].widthMm = 3.0;
    for (auto& s : specs) s.bladeLengthMm = 9.0;
    const Scan scan = renderScan(specs, {0.0, 35.0, -60.0}, 3);
    QDir().mkpath(tmp.path() + "/start");
    ASSERT_TRUE(cv::imwrite((tmp.path() + "/start/trois pétales.jpg").toStdString(), scan.image));

    QProcess p;
    p.setWorkingDirectory(tmp.path() + "/start");
    // A server's session: no display, and a platform asked for that would need one.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "xcb");
    p.setProcessEnvironment(env);
    p.start(prog + "/corolane-batch", {"trois pétales.jpg"});
    ASSERT_TRUE(p.waitForFinished(240000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    ASSERT_EQ(p.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Pétale 3 / 3 : leaflet.jpg_"))) << err.toStdString();
    const QStringList summary = lines(p.readAllStandardOutput());
    // The statistics, the warning for a scan written without a resolution, the count.
    ASSERT_EQ(summary.size(), 118 + 2);
    EXPECT_EQ(summary.filter(QStringLiteral("ne donne pas sa résolution")).size(), 1);
    EXPECT_EQ(summary.last(), QStringLiteral("3 / 3 pétales mesurés"));

    const QString out = tmp.path() + "/start/RESULTATS_trois pétales";  // where it was started
    EXPECT_FALSE(QFileInfo::exists(prog + "/RESULTATS_trois pétales"));
    EXPECT_TRUE(QFileInfo::exists(prog + "/PETALES/stale crop.jpg"));  // the program folder is not used
    const QString res = out + "/RESULTATS";
    EXPECT_EQ(QDir(res).entryList(QDir::Dirs | QDir::NoDotAndDotDot), (QStringList{"PETALE1", "PETALE2", "PETALE3"}));
    for (const char* f : {"results.csv", "IMAGE.jpg", "onglet.jpg", "longueur_largeur.jpg"})
        EXPECT_TRUE(QFileInfo::exists(res + "/PETALE2/" + f)) << f;
    EXPECT_TRUE(QFileInfo(out + "/resultats.zip").size() > 0);
    // The contact sheet (three cells in a row) and the plots, drawn without a display, and in the archive.
    EXPECT_EQ(QImage(res + "/planche.jpg").size(), QSize(3 * 380, 500));
    EXPECT_EQ(QImage(res + "/graphiques.png").width(), 2400);
    QStringList entries;
    if (zip_t* z = zip_open(QFile::encodeName(out + "/resultats.zip").constData(), ZIP_RDONLY, nullptr)) {
        for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) entries << zip_get_name(z, i, 0);
        zip_discard(z);
    }
    EXPECT_TRUE(entries.contains("planche.jpg") && entries.contains("graphiques.png")) << entries.join(' ').toStdString();
    // The map of the numbered petals on the scan, in the archive too.
    EXPECT_FALSE(QImage(res + "/carte_petales.jpg").isNull());
    EXPECT_TRUE(entries.contains("carte_petales.jpg")) << entries.join(' ').toStdString();

    const QByteArray csv = lireOctets(res + "/resultats_complets.csv");
    EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    const QStringList rows = lines(csv);
    ASSERT_EQ(rows.size(), 3 + 6);

    // Each measured width and length belongs to one drawn petal.
    std::vector<bool> matched(3, false);
    double maxWidth = 0;
    for (int i = 1; i <= 3; ++i) {
        const QStringList f = rows.at(i).split(';');
        const auto width = lireNombre(f.value(1));
        const auto length = lireNombre(f.value(2));
        ASSERT_TRUE(width && length) << rows.at(i).toStdString();
        maxWidth = std::max(maxWidth, *width);
        bool found = false;
        for (int k = 0; k < 3; ++k) {
            const PetalTruth& t = scan.petals[k].truth;
            if (!matched[k] && std::fabs(*width - t.widthMm) < 0.05 * t.widthMm &&
                std::fabs(*length - t.lengthWithClawMm) < 0.05 * t.lengthWithClawMm) {
                matched[k] = found = true;
                break;
            }
        }
        EXPECT_TRUE(found) << rows.at(i).toStdString();
    }
    EXPECT_TRUE(rows.at(4).startsWith("Maximum;" + arrondit(maxWidth) + ";")) << rows.at(4).toStdString();
}

// A scan drawn at 600 dpi: tagged so, or untagged and given with --dpi 600, every petal's width and
// length come out within 2 % of the drawn truth, with no warning about the resolution.
TEST(BatchEndToEnd, AScanAt600DpiGivesTrueMillimetresTaggedOrGivenWithTheOption) {
    const QString app = qEnvironmentVariable("COROLANE_APP_DIR");
    ASSERT_FALSE(app.isEmpty());
    QTemporaryDir tmp;
    const QString prog = tmp.path() + "/prog";
    ASSERT_TRUE(copyProgramFolder(app, prog));

    using namespace petal_synth;
    std::vector<PetalSpec> specs = {presetSpec(BladeShape::Elliptic), presetSpec(BladeShape::Obovate),
                                    presetSpec(BladeShape::Narrow)};
    specs[0].widthMm = 7.0;
    specs[1].widthMm = 5.0;
    specs[2].widthMm = 4.0;
    for (auto& s : specs) {
        s.bladeLengthMm = 10.0;
        s.dpi = 600;
    }
    const Scan scan = renderScan(specs, {0.0, 35.0, -60.0}, 7);
    ASSERT_TRUE(scan_synth::writeJpeg((tmp.path() + "/tagged.jpg").toStdString(), scan.image,
                                      {scan_synth::DensityUnit::Dpi, 600}));
    ASSERT_TRUE(scan_synth::writeJpeg((tmp.path() + "/untagged.jpg").toStdString(), scan.image,
                                      {scan_synth::DensityUnit::Aspect, 1}));

    struct Run {
        QStringList arguments;
        const char* results;
    };
    for (const Run& run : {Run{{"--table", "t.csv", "tagged.jpg"}, "RESULTATS_tagged"},
                           Run{{"--dpi", "600", "untagged.jpg"}, "RESULTATS_untagged"}}) {
        SCOPED_TRACE(run.arguments.join(' ').toStdString());
        QProcess p;
        p.setWorkingDirectory(tmp.path());
        p.start(prog + "/corolane-batch", run.arguments);
        ASSERT_TRUE(p.waitForFinished(240000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        const QStringList summary = lines(p.readAllStandardOutput());
        ASSERT_EQ(p.exitCode(), 0) << err.toStdString() << summary.join('\n').toStdString();
        EXPECT_TRUE(summary.filter(QStringLiteral("résolution")).isEmpty()) << summary.join('\n').toStdString();

        const QStringList rows = lines(lireOctets(tmp.path() + "/" + run.results + "/RESULTATS/resultats_complets.csv"));
        ASSERT_EQ(rows.size(), 3 + 6);
        std::vector<bool> matched(3, false);
        for (int i = 1; i <= 3; ++i) {
            const QStringList f = rows.at(i).split(';');
            const auto width = lireNombre(f.value(1));
            const auto length = lireNombre(f.value(2));
            ASSERT_TRUE(width && length) << rows.at(i).toStdString();
            bool found = false;
            for (int k = 0; k < 3; ++k) {
                const PetalTruth& t = scan.petals[k].truth;
                if (!matched[k] && std::fabs(*width - t.widthMm) <= 0.02 * t.widthMm &&
                    std::fabs(*length - t.lengthWithClawMm) <= 0.02 * t.lengthWithClawMm) {
                    matched[k] = found = true;
                    break;
                }
            }
            EXPECT_TRUE(found) << rows.at(i).toStdString();
        }
    }
    EXPECT_TRUE(QFileInfo(tmp.path() + "/t.csv").size() > 0);
}

namespace {
// provenance.json without what differs from run to run: its date and the options given.
QByteArray sansDateNiOptions(const QByteArray& json) {
    QJsonObject o = QJsonDocument::fromJson(json).object();
    o.remove("date");
    o.remove("options");
    return QJsonDocument(o).toJson();
}

// Every file under `dir`, by relative path, with its bytes (ZIP archives included: their entries
// store the scan's time, not the run's).
QMap<QString, QByteArray> tree(const QString& dir) {
    QMap<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QByteArray bytes = lireOctets(path);
        if (path.endsWith("/provenance.json")) bytes = sansDateNiOptions(bytes);
        if (path.endsWith(".zip")) {
            // Every entry by its name and checksum, provenance.json by its name alone (its date).
            bytes.clear();
            zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, nullptr);
            for (zip_int64_t i = 0; z && i < zip_get_num_entries(z, 0); ++i) {
                zip_stat_t st;
                zip_stat_init(&st);
                if (zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
                bytes += QByteArray(st.name) + ' ';
                if (!QByteArray(st.name).endsWith("provenance.json")) bytes += QByteArray::number(st.crc);
                bytes += '\n';
            }
            if (z) zip_discard(z);
        }
        files.insert(QDir(dir).relativeFilePath(path), bytes);
    }
    return files;
}

struct Batch {
    QProcess process;
    Batch(const QString& prog, const QString& start, const QStringList& args, const QString& tmpdir = QString()) {
        process.setWorkingDirectory(start);
        if (!tmpdir.isEmpty()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("TMPDIR", tmpdir);
            process.setProcessEnvironment(env);
        }
        process.start(prog + "/corolane-batch", args);
    }
    bool finish() { return process.waitForFinished(240000); }
    /// Sends `sig` once the first petal has been measured, while others run; false (with what
    /// it said) when no petal ended first.
    bool killAfterFirstPetal(int sig, std::string* said) {
        QByteArray err;
        process.setReadChannel(QProcess::StandardError);
        while (!err.contains("Pétale 1 / ") && process.waitForReadyRead(60000)) err += process.readAllStandardError();
        *said = err.toStdString();
        if (!err.contains("Pétale 1 / ")) return false;
        ::kill(static_cast<pid_t>(process.processId()), sig);
        return true;
    }
};

struct BatchFolders {
    QTemporaryDir tmp;
    QString prog = tmp.path() + "/prog";
    QString start = tmp.path() + "/start";
    bool ready = false;
    BatchFolders(int petals) {
        const QString app = qEnvironmentVariable("COROLANE_APP_DIR");
        if (app.isEmpty() || !copyProgramFolder(app, prog)) return;
        QDir().mkpath(start);
        // Small petals: twelve measurements stay quick.
        const petal_synth::Scan scan = petal_synth::variedScan(petals, 5.0, 7);
        ready = cv::imwrite((start + "/scan.jpg").toStdString(), scan.image);
    }
};
}  // namespace

TEST(BatchEndToEnd, OneWorkerFourWorkersAndTwoBatchesAtOnceGiveTheSameResults) {
    BatchFolders f(12);
    ASSERT_TRUE(f.ready);
    Batch one(f.prog, f.start, {"-j", "1", "-o", "one", "scan.jpg"});
    ASSERT_TRUE(one.finish());
    ASSERT_EQ(one.process.exitCode(), 0) << one.process.readAllStandardError().toStdString();
    const QByteArray summary = one.process.readAllStandardOutput();
    EXPECT_TRUE(summary.endsWith("12 / 12 pétales mesurés\n")) << summary.right(200).toStdString();

    // Two batches at once from the same program folder and the same current directory, seconds
    // later than the first: the archives store the scan's time, so they are the same to the byte.
    QThread::sleep(2);
    Batch four(f.prog, f.start, {"-j4", "-o", "four", "scan.jpg"});
    Batch two(f.prog, f.start, {"-j", "2", "-o", "two", "scan.jpg"});
    Batch noZip(f.prog, f.start, {"--no-zip", "-o", "nozip", "scan.jpg"});
    // Memory for one petal at a time: the large ones run alone, the results stay the same.
    Batch small(f.prog, f.start, {"-j", "4", "--memory", "1K", "-o", "small", "scan.jpg"});
    ASSERT_TRUE(four.finish() && two.finish() && noZip.finish() && small.finish());
    EXPECT_EQ(four.process.exitCode(), 0);
    EXPECT_EQ(two.process.exitCode(), 0);
    EXPECT_EQ(four.process.readAllStandardOutput(), summary);
    EXPECT_EQ(two.process.readAllStandardOutput(), summary);

    const auto reference = tree(f.start + "/one");
    // Four files per petal, resultats_complets.csv, provenance.json, avertissements.txt, planche.jpg,
    // graphiques.png, carte_petales.jpg, resultats.zip.
    EXPECT_EQ(reference.size(), 12 * 4 + 7);
    EXPECT_EQ(tree(f.start + "/four"), reference);
    EXPECT_EQ(tree(f.start + "/two"), reference);
    EXPECT_EQ(tree(f.start + "/small"), reference);
    auto withoutZip = reference;
    ASSERT_EQ(withoutZip.remove("RESULTATS_scan/resultats.zip"), 1);
    EXPECT_EQ(tree(f.start + "/nozip"), withoutZip);
}

// Every file and folder under `dir` with its bytes and its time of change, to the nanosecond.
QMap<QString, QByteArray> untouched(const QString& dir) {
    QMap<QString, QByteArray> entries;
    QDirIterator it(dir, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st = {};
        ::stat(QFile::encodeName(path).constData(), &st);
        QByteArray e = QByteArray::number(qint64(st.st_mtim.tv_sec)) + "." + QByteArray::number(qint64(st.st_mtim.tv_nsec));
        if (QFileInfo(path).isFile()) e += "\n" + lireOctets(path);
        entries.insert(QDir(dir).relativeFilePath(path), e);
    }
    struct stat st = {};
    ::stat(QFile::encodeName(dir).constData(), &st);
    entries.insert(".", QByteArray::number(qint64(st.st_ino)));
    return entries;
}

// --resume keeps a finished folder to the byte and its time, gives the table of the full run,
// and runs again a scan changed since, one without provenance.json and one made with other options.
TEST(BatchEndToEnd, ResumeKeepsFinishedScansAndRunsTheOthersAgain) {
    BatchFolders f(3);
    ASSERT_TRUE(f.ready);
    for (const auto& [name, seed] : {std::pair{"b.jpg", 11}, std::pair{"c.jpg", 13}})
        ASSERT_TRUE(cv::imwrite((f.start + "/" + name).toStdString(), petal_synth::variedScan(2, 5.0, seed).image));
    const QStringList scans{"scan.jpg", "b.jpg", "c.jpg"};
    Batch full(f.prog, f.start, QStringList{"-o", "out", "--table", "full.csv", "--table-fr", "full_fr.csv"} + scans);
    ASSERT_TRUE(full.finish());
    ASSERT_EQ(full.process.exitCode(), 0) << full.process.readAllStandardError().toStdString();
    const QByteArray fullSummary = full.process.readAllStandardOutput();
    QMap<QString, QMap<QString, QByteArray>> before;
    for (const char* d : {"RESULTATS_scan", "RESULTATS_b", "RESULTATS_c"}) before[d] = untouched(f.start + "/out/" + d);

    QThread::sleep(1);
    Batch resumed(f.prog, f.start,
                  QStringList{"--resume", "-j", "2", "-o", "out", "--table", "r.csv", "--table-fr", "r_fr.csv"} + scans);
    ASSERT_TRUE(resumed.finish());
    ASSERT_EQ(resumed.process.exitCode(), 0) << resumed.process.readAllStandardError().toStdString();
    const QByteArray summary = resumed.process.readAllStandardOutput();
    EXPECT_TRUE(summary.contains("Total : 7 / 7 pétales mesurés\n3 scans déjà terminés, repris tels quels\n"))
        << summary.toStdString();
    EXPECT_TRUE(fullSummary.contains("Total : 7 / 7 pétales mesurés\n"));
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(untouched(f.start + "/out/" + it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(lireOctets(f.start + "/r.csv"), lireOctets(f.start + "/full.csv"));
    EXPECT_EQ(lireOctets(f.start + "/r_fr.csv"), lireOctets(f.start + "/full_fr.csv"));
    EXPECT_GT(lireOctets(f.start + "/r.csv").count('\n'), 7);

    // b.jpg is another scan now; c's folder lost its provenance.
    ASSERT_TRUE(cv::imwrite((f.start + "/b.jpg").toStdString(), petal_synth::variedScan(4, 5.0, 17).image));
    ASSERT_TRUE(QFile::remove(f.start + "/out/RESULTATS_c/RESULTATS/provenance.json"));
    Batch again(f.prog, f.start, QStringList{"--resume", "-o", "out", "--table", "r.csv"} + scans);
    ASSERT_TRUE(again.finish());
    ASSERT_EQ(again.process.exitCode(), 0) << again.process.readAllStandardError().toStdString();
    const QByteArray second = again.process.readAllStandardOutput();
    EXPECT_TRUE(second.contains("Total : 9 / 9 pétales mesurés\n1 scan déjà terminé, repris tel quel\n"))
        << second.toStdString();
    EXPECT_EQ(untouched(f.start + "/out/RESULTATS_scan"), before["RESULTATS_scan"]);
    EXPECT_TRUE(QFileInfo::exists(f.start + "/out/RESULTATS_c/RESULTATS/provenance.json"));
    EXPECT_TRUE(QFileInfo::exists(f.start + "/out/RESULTATS_b/RESULTATS/PETALE4"));
    EXPECT_EQ(lireOctets(f.start + "/r.csv").count("\nb.jpg,"), 4);

    // Other options that change results: run again, and said so by no line of a resumed scan.
    Batch otherOptions(f.prog, f.start, {"--resume", "--no-zip", "-o", "out", "scan.jpg"});
    ASSERT_TRUE(otherOptions.finish());
    EXPECT_EQ(otherOptions.process.exitCode(), 0);
    EXPECT_FALSE(otherOptions.process.readAllStandardOutput().contains("déjà terminé"));
    EXPECT_FALSE(QFileInfo::exists(f.start + "/out/RESULTATS_scan/resultats.zip"));
}

TEST(BatchEndToEnd, InterruptedRunKeepsTheEarlierResultsAndLeavesNothingBehind) {
    BatchFolders f(6);
    ASSERT_TRUE(f.ready);
    Batch first(f.prog, f.start, {"-j", "2", "scan.jpg"});
    ASSERT_TRUE(first.finish());
    ASSERT_EQ(first.process.exitCode(), 0);
    const auto earlier = tree(f.start + "/RESULTATS_scan");
    ASSERT_FALSE(earlier.isEmpty());

    for (const int sig : {SIGINT, SIGTERM}) {
        const QString tmpdir = f.tmp.path() + QStringLiteral("/tmp%1").arg(sig);
        QDir().mkpath(tmpdir);
        Batch again(f.prog, f.start, {"-j", "2", "--table", "table.csv", "scan.jpg"}, tmpdir);
        std::string said;
        ASSERT_TRUE(again.killAfterFirstPetal(sig, &said)) << said;
        ASSERT_TRUE(again.finish());
        EXPECT_EQ(again.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(again.process.exitCode(), 128 + sig);
        EXPECT_EQ(tree(f.start + "/RESULTATS_scan"), earlier);
        EXPECT_EQ(QDir(f.start).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{"RESULTATS_scan", "scan.jpg"}));  // no half-made folder, no table
        EXPECT_TRUE(QDir(tmpdir).isEmpty()) << QDir(tmpdir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(" ").toStdString();
    }
}

namespace {
// True once no process has its current directory under `folder` (the killed run's children
// end by themselves).
bool noProcessWorksIn(const QString& folder, int seconds) {
    const QString root = QFileInfo(folder).canonicalFilePath();
    for (int i = 0; i < seconds * 10; ++i) {
        bool found = false;
        for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (QFileInfo("/proc/" + pid + "/cwd").canonicalFilePath().startsWith(root + "/")) found = true;
        if (!found) return true;
        QThread::msleep(100);
    }
    return false;
}

void ageTree(const QString& folder) {
    QDirIterator it(folder, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString p = it.next();
        timespec times[2] = {{::time(nullptr) - 2 * 3600, 0}, {::time(nullptr) - 2 * 3600, 0}};
        (void)::utimensat(AT_FDCWD, QFile::encodeName(p).constData(), times, AT_SYMLINK_NOFOLLOW);
    }
}
}  // namespace

// A run killed without warning cannot clean up; the next run removes what it left, and keeps
// the earlier results.
TEST(BatchEndToEnd, NextRunRemovesWhatAKilledRunLeft) {
    BatchFolders f(4);
    ASSERT_TRUE(f.ready);
    const QString tmpdir = f.tmp.path() + "/tmpkill";
    QDir().mkpath(tmpdir);
    Batch first(f.prog, f.start, {"-j", "2", "scan.jpg"}, tmpdir);
    ASSERT_TRUE(first.finish());
    ASSERT_EQ(first.process.exitCode(), 0);
    const auto earlier = tree(f.start + "/RESULTATS_scan");

    Batch killed(f.prog, f.start, {"-j", "2", "scan.jpg"}, tmpdir);
    std::string said;
    ASSERT_TRUE(killed.killAfterFirstPetal(SIGKILL, &said)) << said;
    ASSERT_TRUE(killed.finish());
    ASSERT_TRUE(noProcessWorksIn(tmpdir, 60));
    const QStringList left = QDir(f.start).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    ASSERT_EQ(left.size(), 3) << left.join(" ").toStdString();  // a half-made results folder is left
    ASSERT_FALSE(QDir(tmpdir).isEmpty());
    // As if it had been killed hours ago.
    ageTree(f.start);
    ageTree(tmpdir);

    Batch next(f.prog, f.start, {"-j", "2", "scan.jpg"}, tmpdir);
    ASSERT_TRUE(next.finish());
    EXPECT_EQ(next.process.exitCode(), 0);
    EXPECT_EQ(QDir(f.start).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"RESULTATS_scan", "scan.jpg"}));
    EXPECT_TRUE(QDir(tmpdir).isEmpty()) << QDir(tmpdir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(" ").toStdString();
    EXPECT_EQ(tree(f.start + "/RESULTATS_scan"), earlier);
}

namespace {
// Every file under `dir` with its bytes, archives included as they are.
QMap<QString, QByteArray> rawTree(const QString& dir) {
    return octetsSous(dir);
}

QByteArray zipEntry(const QString& zipPath, const char* name) {
    QByteArray out = "<no entry>";
    zip_t* z = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, nullptr);
    zip_stat_t st;
    if (z && zip_stat(z, name, 0, &st) == 0) {
        zip_file_t* f = zip_fopen(z, name, 0);
        out = QByteArray(static_cast<int>(st.size), '\0');
        if (!f || zip_fread(f, out.data(), st.size) != static_cast<zip_int64_t>(st.size)) out = "<unreadable>";
        if (f) zip_fclose(f);
    }
    if (z) zip_discard(z);
    return out;
}

// The ends of a crop's petal along its long axis, 4 % in, in the middle of the petal's pixels
// there; the base is the narrower end (the claw).
struct Ends {
    QPoint apex, base;
    bool found = false;
};
Ends petalEnds(const QImage& crop) {
    const QImage g = crop.convertToFormat(QImage::Format_Grayscale8);
    QRect box;
    for (int y = 0; y < g.height(); ++y)
        for (int x = 0; x < g.width(); ++x)
            if (g.pixelColor(x, y).value() > 60) box |= QRect(x, y, 1, 1);
    Ends e;
    if (box.isEmpty()) return e;
    const bool upright = box.height() >= box.width();
    const int length = upright ? box.height() : box.width();
    // Across the axis at `along`: the middle of the petal's pixels and how many there are.
    auto across = [&](int along, int* count) {
        long sum = 0;
        *count = 0;
        for (int t = 0; t < (upright ? g.width() : g.height()); ++t) {
            const int x = upright ? t : along, y = upright ? along : t;
            if (g.pixelColor(x, y).value() > 60) sum += t, ++*count;
        }
        const int mid = *count > 0 ? int(sum / *count) : 0;
        return upright ? QPoint(mid, along) : QPoint(along, mid);
    };
    const int first = (upright ? box.top() : box.left()) + length / 25;
    const int last = (upright ? box.bottom() : box.right()) - length / 25;
    int wFirst = 0, wLast = 0;
    const QPoint a = across(first, &wFirst), b = across(last, &wLast);
    e.base = wFirst < wLast ? a : b;
    e.apex = wFirst < wLast ? b : a;
    e.found = wFirst > 0 && wLast > 0;
    return e;
}
QString xy(QPoint p) { return QStringLiteral("%1,%2").arg(p.x()).arg(p.y()); }
}  // namespace

// --correct on a finished batch: refused points change no byte; accepted ones change only that
// petal's folder among the petals' and rewrite the complete results and the archive.
TEST(BatchEndToEnd, CorrectingOnePetalFromTheCommandLine) {
    BatchFolders f(3);
    ASSERT_TRUE(f.ready);
    Batch batch(f.prog, f.start, {"-j", "3", "scan.jpg"});
    ASSERT_TRUE(batch.finish());
    ASSERT_EQ(batch.process.exitCode(), 0) << batch.process.readAllStandardError().toStdString();
    const QString lot = f.start + "/RESULTATS_scan";
    const QString res = lot + "/RESULTATS";
    const auto before = rawTree(lot);
    const Ends ends = petalEnds(QImage(res + "/PETALE2/IMAGE.jpg"));
    ASSERT_TRUE(ends.found);

    struct Refused {
        QStringList args;
        int status;
    };
    for (const Refused& r : {Refused{{"--correct", "RESULTATS_scan", "2", "--apex", xy(ends.apex), "--base", xy(ends.apex)}, 1},
                             Refused{{"--correct", "RESULTATS_scan", "4", "--apex", xy(ends.apex), "--base", xy(ends.base)}, 2},
                             Refused{{"--correct", "RESULTATS_scan", "2", "--apex", xy(ends.apex)}, 2}}) {
        Batch c(f.prog, f.start, r.args);
        ASSERT_TRUE(c.finish());
        EXPECT_EQ(c.process.exitCode(), r.status) << r.args.join(' ').toStdString() << "\n"
                                                   << c.process.readAllStandardError().toStdString();
        EXPECT_EQ(rawTree(lot), before) << r.args.join(' ').toStdString();
    }

    // The apex moved 30 % of the way towards the base: a shorter petal. The result tree named
    // itself is the same batch, archive included.
    const QPoint apex = ends.base + (ends.apex - ends.base) * 0.7;
    Batch c(f.prog, f.start, {"--correct", "RESULTATS_scan/RESULTATS", "2", "--apex", xy(apex), "--base", xy(ends.base)});
    ASSERT_TRUE(c.finish());
    ASSERT_EQ(c.process.exitCode(), 0) << c.process.readAllStandardError().toStdString();
    const auto after = rawTree(lot);
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (it.key().startsWith("RESULTATS/PETALE") && !it.key().startsWith("RESULTATS/PETALE2/"))
            EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
    EXPECT_NE(after.value("RESULTATS/PETALE2/results.csv"), before.value("RESULTATS/PETALE2/results.csv"));

    const QByteArray correction = after.value("RESULTATS/PETALE2/correction.json");
    EXPECT_TRUE(correction.startsWith("{\"apex\":[" + xy(apex).toUtf8() + "],\"base\":[" + xy(ends.base).toUtf8() +
                                      "],\"date\":\""))
        << correction.toStdString();
    EXPECT_EQ(zipEntry(lot + "/resultats.zip", "PETALE2/correction.json"), correction);
    // provenance.json records the points given, in the folder and in its archive.
    const QJsonObject provenance = QJsonDocument::fromJson(after.value("RESULTATS/provenance.json")).object();
    const QJsonObject deux = provenance.value("petales").toArray().at(1).toObject();
    EXPECT_EQ(deux.value("statut").toString(), "ok");
    EXPECT_EQ(deux.value("correction").toObject().value("apex").toArray(), (QJsonArray{apex.x(), apex.y()}));
    EXPECT_EQ(deux.value("correction").toObject().value("base").toArray(), (QJsonArray{ends.base.x(), ends.base.y()}));
    EXPECT_TRUE(provenance.value("petales").toArray().at(0).toObject().value("correction").toObject().isEmpty());
    EXPECT_EQ(zipEntry(lot + "/resultats.zip", "provenance.json"), after.value("RESULTATS/provenance.json"));
    EXPECT_EQ(zipEntry(lot + "/resultats.zip", "resultats_complets.csv"), after.value("RESULTATS/resultats_complets.csv"));

    const QStringList was = lines(before.value("RESULTATS/resultats_complets.csv"));
    const QStringList now = lines(after.value("RESULTATS/resultats_complets.csv"));
    ASSERT_EQ(now.size(), was.size());
    EXPECT_EQ(now[1], was[1]);
    EXPECT_EQ(now[3], was[3]);
    const auto lengthWas = lireNombre(was[2].split(';').value(2)), lengthNow = lireNombre(now[2].split(';').value(2));
    ASSERT_TRUE(lengthWas && lengthNow) << now[2].toStdString();
    EXPECT_LT(*lengthNow, 0.85 * *lengthWas) << now[2].toStdString() << " / " << was[2].toStdString();
    // Its values are the petal's own results file's.
    EXPECT_TRUE(lines(after.value("RESULTATS/PETALE2/results.csv")).value(1).contains(now[2].split(';').value(2)));
    EXPECT_NE(after.value("RESULTATS/planche.jpg"), before.value("RESULTATS/planche.jpg"));
    EXPECT_EQ(QDir(f.start).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"RESULTATS_scan", "scan.jpg"}));
}
