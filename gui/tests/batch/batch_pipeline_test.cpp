#include "batch_pipeline.h"

#include <gtest/gtest.h>

#include <zip.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <tuple>

#include "batch_pictures_drawn.h"
#include "child_process.h"
#include "fake_runner.h"
#include "provenance.h"
#include "results_table.h"
#include "test_support.h"
#include "tool_protocol.h"

namespace {
// The cutting tool writes `crops` crops of leaflet.jpg in its working folder; the measurement
// measures each of them.
class FakeChain : public ProcessRunner {
public:
    explicit FakeChain(int crops) : m_crops(crops) {}
    QStringList programs;
    QStringList measured;
    QStringList cutFolders;
    bool measureStartFails = false;  // as for a missing measurement tool
    QList<int> unwritten;            // crops the cutting tool cannot write (a full disk): status 1
    QStringList cutWarnings{COROLANE_WARNING_PREFIX "a warning of the cut"};  // its standard error
    std::function<void(const RunRequest&)> onStart;  // before the fake run, outside its lock
    bool parallel() const override { return true; }
    void cancel() override { m_cancelled.store(true); }
    bool cancelled() const override { return m_cancelled.load(); }
    bool runAndWait(const RunRequest& r) override {
        if (onStart) onStart(r);
        if (m_cancelled.load()) return false;
        QMutexLocker lock(&m_mutex);
        programs << QFileInfo(r.program).fileName();
        if (QFileInfo(r.program).fileName() == QLatin1String(kCommandeSectorin)) {
            cutFolders << r.workingDirectory;
            if (lireOctets(r.workingDirectory + "/leaflet.jpg") != "a readable scan") return true;
            RunResult result{true, false, 0, cutWarnings, {}};
            for (int i = 0; i < m_crops; ++i) {
                const QString crop = QStringLiteral("PETALES/leaflet.jpg_%1.jpg").arg(i);
                if (unwritten.contains(i)) {
                    result.errorLines << tool_protocol::kCannotWriteImage + crop;
                    result.exitCode = 1;
                } else {
                    ecrireOctets(r.workingDirectory + "/" + crop, "crop");
                }
            }
            if (r.result) *r.result = result;
            return true;
        }
        if (measureStartFails) return false;
        const QString name = QFileInfo(r.arguments.value(0)).fileName();
        measured << name;
        if (name != "leaflet.jpg_1.jpg") m_measure.resultsCsv[name] = FakeMeasureRunner::csvWithWidth("12,5");
        m_measure.errors[name] = "no claw found\n";
        return m_measure.runAndWait(r);
    }

private:
    std::atomic<bool> m_cancelled{false};
    QMutex m_mutex;
    int m_crops;
    FakeMeasureRunner m_measure;
};

// Scans "<folder>/<name>.jpg", readable by the fake cut or not, each with its results folder in
// "<folder>/out", which exists.
struct Scans {
    Scans(const QString& folder, std::initializer_list<std::pair<const char*, bool>> scans) {
        QDir().mkpath(folder + "/out");
        for (const auto& [name, readable] : scans) {
            paths << folder + "/" + name + ".jpg";
            destinations << folder + "/out/RESULTATS_" + name;
            ecrireOctets(paths.last(), readable ? "a readable scan" : "not a scan");
        }
    }
    QStringList paths, destinations;
};
}  // namespace

TEST(HeadlessBatch, CutsAndMeasuresInPrivateFoldersAndPutsTheResultsInPlace) {
    QTemporaryDir tmp;
    const QString direxe = tmp.path() + "/prog";
    ecrireOctets(direxe + "/PETALES/oldscan.jpg_0.jpg", "a crop the window's workflow left");
    ecrireOctets(tmp.path() + "/elsewhere/my scan.jpg", "a readable scan");
    ecrireOctets(tmp.path() + "/out/RESULTATS_my scan/RESULTATS/PETALE9/results.csv", "earlier");
    FakeChain chain(3);
    BatchPipeline batch(chain, direxe, contactSheetAndPlots());
    batch.setWorkers(2);
    QStringList progress;
    batch.onProgress = [&](const QString& l) { progress << l; };

    const ResultatScan r = batch.measureScan(tmp.path() + "/elsewhere/my scan.jpg", tmp.path() + "/out/RESULTATS_my scan");
    EXPECT_FALSE(r.ok);  // one petal gave no values
    EXPECT_TRUE(r.erreur.isEmpty()) << r.erreur.toStdString();
    chain.measured.sort();
    EXPECT_EQ(chain.measured, (QStringList{"leaflet.jpg_0.jpg", "leaflet.jpg_1.jpg", "leaflet.jpg_2.jpg"}));
    EXPECT_EQ(chain.programs.first(), kCommandeSectorin);
    ASSERT_EQ(chain.cutFolders.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(chain.cutFolders.first()));  // removed at the end
    EXPECT_EQ(r.decoupe.errorLines, QStringList{"Attention : a warning of the cut"});
    // Repeated in the summary, after the warning for a scan whose file states no resolution.
    EXPECT_EQ(r.avertissements,
              (QStringList{"Attention : ce scan ne donne pas sa résolution ; les mesures en mm supposent 1200 ppp",
                           "Attention : a warning of the cut"}));
    EXPECT_EQ(progress.filter(QRegularExpression("^Pétale [123] / 3 : leaflet\\.jpg_[012]\\.jpg \\(")).size(), 3)
        << progress.join("\n").toStdString();

    // The program folder is left alone.
    EXPECT_EQ(QDir(direxe + "/PETALES").entryList(QDir::Files), QStringList{"oldscan.jpg_0.jpg"});
    EXPECT_FALSE(QFileInfo::exists(direxe + "/leaflet.jpg"));

    EXPECT_EQ(r.dossier, tmp.path() + "/out/RESULTATS_my scan");
    EXPECT_FALSE(QFileInfo::exists(r.dossier + "/RESULTATS/PETALE9"));  // the earlier tree is replaced whole
    EXPECT_TRUE(QFileInfo::exists(r.dossier + "/RESULTATS/PETALE3/results.csv"));
    EXPECT_TRUE(QFileInfo::exists(r.dossier + "/RESULTATS/resultats_complets.csv"));
    EXPECT_TRUE(QFileInfo::exists(r.dossier + "/resultats.zip"));
    EXPECT_EQ(QImage(r.dossier + "/RESULTATS/planche.jpg").size(), QSize(3 * 380, 500));  // one cell per petal
    EXPECT_TRUE(QFileInfo::exists(r.dossier + "/RESULTATS/graphiques.png"));
    EXPECT_EQ(QDir(tmp.path() + "/out").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"RESULTATS_my scan"});  // nothing temporary left beside it
    EXPECT_EQ(r.resume.size(), 118);
    EXPECT_EQ(r.resume.at(4), "Maximum : 12,50");
    EXPECT_EQ(r.petales, (QStringList{"leaflet.jpg_0.jpg", "leaflet.jpg_1.jpg", "leaflet.jpg_2.jpg"}));
    ASSERT_EQ(r.bilan.sansValeurs.size(), 1);
    EXPECT_EQ(r.bilan.sansValeurs.first().raison, "no claw found");

    const QList<QStringList> rows = lignesTable("my scan.jpg", r);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0), (QStringList{"my scan.jpg", "1", "leaflet.jpg_0.jpg", "12.5", "21.17", "19.05", "4.23", "0",
                                       "50", "55.56", "48.2", "12.5", "36.67", "elliptique", "étroit", "oblong", "ok",
                                       "RESULTATS_my scan", "",
                                       // The scan states no resolution: 1200 dpi is assumed, and said.
                                       QStringLiteral("Attention : ce scan ne donne pas sa résolution ; les mesures en mm supposent 1200 ppp") + " | Attention : a warning of the cut", "0"}));
    EXPECT_EQ(rows.at(1).mid(0, 4), (QStringList{"my scan.jpg", "2", "leaflet.jpg_1.jpg", ""}));
    EXPECT_EQ(rows.at(1).at(16), "no claw found");
}

// Two runs over the same scans give the same bytes in every file, the archive and provenance.json
// included, when SOURCE_DATE_EPOCH fixes the date; a setting that is no number of seconds is ignored.
TEST(HeadlessBatch, TwoRunsWithAFixedDateGiveTheSameBytes) {
    const QByteArray avant = qgetenv("SOURCE_DATE_EPOCH");
    for (const auto& [setting, expected] : {std::pair{"0", "1970-01-01T00:00:00Z"}, {"1798761600", "2027-01-01T00:00:00Z"},
                                            {"12abc", ""}, {"-5", ""}, {" 7", ""}, {"99999999999999999999", ""}}) {
        qputenv("SOURCE_DATE_EPOCH", setting);
        const QString date = dateProvenance();
        if (*expected) {
            EXPECT_EQ(date, expected) << setting;
        } else {
            EXPECT_LE(std::abs(QDateTime::fromString(date, Qt::ISODate).secsTo(QDateTime::currentDateTimeUtc())), 5) << setting;
        }
    }
    qputenv("SOURCE_DATE_EPOCH", "1798761600");
    QTemporaryDir tmp;
    const Scans s(tmp.path(), {{"a", true}, {"b", true}});
    QList<QMap<QString, QByteArray>> runs;
    for (int run = 0; run < 2; ++run) {
        FakeChain chain(3);
        BatchPipeline batch(chain, tmp.path() + "/prog", contactSheetAndPlots());
        batch.setWorkers(2 + run);
        batch.measureScans(s.paths, s.destinations, {}, [](int, const ResultatScan&) { return true; });
        runs << octetsSous(tmp.path() + "/out");
    }
    if (avant.isNull())
        qunsetenv("SOURCE_DATE_EPOCH");
    else
        qputenv("SOURCE_DATE_EPOCH", avant);
    EXPECT_TRUE(runs.at(0).contains("RESULTATS_a/resultats.zip"));
    EXPECT_TRUE(runs.at(0).value("RESULTATS_b/RESULTATS/provenance.json").contains("2027-01-01T00:00:00Z"));
    EXPECT_EQ(runs.at(0).keys(), runs.at(1).keys());
    for (auto it = runs.at(0).cbegin(); it != runs.at(0).cend(); ++it)
        EXPECT_TRUE(it.value() == runs.at(1).value(it.key())) << it.key().toStdString();
}

// A resolution given for every scan reaches the cutting tool and each petales as --dpi, and is not
// warned about; without one, a scan that states its resolution gives it to each petales.
TEST(HeadlessBatch, TheScansResolutionIsPassedToEveryTool) {
    QTemporaryDir tmp;
    const QString direxe = tmp.path() + "/prog";
    ecrireOctets(tmp.path() + "/scan.jpg", "a readable scan");
    FakeChain chain(2);
    QStringList cut, measured;
    QMutex lock;
    chain.onStart = [&](const RunRequest& r) {
        QMutexLocker l(&lock);
        if (QFileInfo(r.program).fileName() == kCommandeSectorin)
            cut << r.arguments.join(' ');
        else
            measured << r.arguments.mid(1).join(' ');  // after the crop
    };
    BatchPipeline batch(chain, direxe, contactSheetAndPlots());
    batch.setWorkers(2);
    batch.setDotsPerInch(600);
    const ResultatScan r = batch.measureScan(tmp.path() + "/scan.jpg", tmp.path() + "/RESULTATS_scan");
    EXPECT_EQ(cut, QStringList{"--dpi 600"});
    EXPECT_EQ(measured, (QStringList{"--dpi 600", "--dpi 600"}));
    EXPECT_EQ(r.avertissements, QStringList{"Attention : a warning of the cut"});
}

// COROLANE_THREADS is the batch's budget: the cut has it whole, each measurement at least its
// workers' share, more when fewer petals than workers are left, never more than the budget.
TEST(HeadlessBatch, ThreadBudgetIsSharedBetweenTheCutAndTheWorkers) {
    for (const auto& [budget, workers, crops, perPetal] :
         {std::tuple{6, 2, 4, 3}, {7, 2, 4, 3}, {2, 4, 4, 1}, {1, 1, 3, 1}, {6, 4, 2, 3}, {15, 15, 1, 15}}) {
        QTemporaryDir tmp;
        Scans scans(tmp.path(), {{"a", true}});
        FakeChain chain(crops);
        QMutex lock;
        QMap<QString, QSet<QString>> settings;  // program -> its COROLANE_THREADS entries
        chain.onStart = [&](const RunRequest& r) {
            QMutexLocker l(&lock);
            for (const QString& e : r.environment)
                if (e.startsWith("COROLANE_THREADS=")) settings[QFileInfo(r.program).fileName()].insert(e);
        };
        BatchPipeline batch(chain, tmp.path() + "/prog", contactSheetAndPlots());
        batch.setWorkers(workers);
        batch.setThreadBudget(budget);
        (void)batch.measureScan(scans.paths.first(), scans.destinations.first());
        EXPECT_EQ(settings.value(kCommandeSectorin), QSet<QString>{QStringLiteral("COROLANE_THREADS=%1").arg(budget)});
        const QSet<QString> given = settings.value(kCommandePetales);
        ASSERT_FALSE(given.isEmpty());
        for (const QString& e : given) {
            const int threads = e.mid(int(qstrlen("COROLANE_THREADS="))).toInt();
            EXPECT_GE(threads, perPetal) << budget << " " << workers << " " << crops;
            EXPECT_LE(threads, budget) << budget << " " << workers << " " << crops;
        }
    }
}

// Several scans: the next scan is cut while the petals of one are measured, and its petals are
// measured while the one before is finished; each scan's results are those it gives alone.
TEST(HeadlessBatch, ScansOverlapAndEachGivesWhatItGivesAlone) {
    QTemporaryDir tmp;
    const QString direxe = tmp.path() + "/prog";
    const Scans s(tmp.path(), {{"a", true}, {"broken", false}, {"b", true}, {"c", true}});
    const QStringList& scans = s.paths;
    const QStringList& destinations = s.destinations;

    FakeChain chain(3);
    std::mutex m;
    std::condition_variable cv;
    QStringList cuts;                   // working folders of the cuts, in order
    bool petalOfThirdScan = false;      // "b", the third scan, began to be measured
    bool firstWaitedForSecondCut = true, finWaitedForPetal = true;
    chain.onStart = [&](const RunRequest& r) {
        std::unique_lock<std::mutex> lock(m);
        if (QFileInfo(r.program).fileName() == kCommandeSectorin) {
            cuts << r.workingDirectory;
            cv.notify_all();
            return;
        }
        if (r.arguments.value(0).startsWith(cuts.value(0) + "/")) {
            // The first scan's petals are held until the second scan is cut.
            if (!cv.wait_for(lock, std::chrono::seconds(20), [&] { return cuts.size() >= 2; }))
                firstWaitedForSecondCut = false;
        } else if (r.arguments.value(0).startsWith(cuts.value(2) + "/")) {
            petalOfThirdScan = true;
            cv.notify_all();
        }
    };
    BatchPipeline batch(chain, direxe, contactSheetAndPlots());
    batch.setWorkers(2);
    QList<int> begun;
    QList<ResultatScan> results;
    batch.measureScans(
        scans, destinations, [&](int k) { begun << k; },
        [&](int k, const ResultatScan& r) {
            if (k == 1) {
                // The broken scan is done only once the next one's petals have begun.
                std::unique_lock<std::mutex> lock(m);
                if (!cv.wait_for(lock, std::chrono::seconds(20), [&] { return petalOfThirdScan; }))
                    finWaitedForPetal = false;
            }
            results << r;
            return true;
        });
    EXPECT_TRUE(firstWaitedForSecondCut);
    EXPECT_TRUE(finWaitedForPetal);
    EXPECT_EQ(begun, (QList<int>{0, 1, 2, 3}));
    ASSERT_EQ(results.size(), 4);
    EXPECT_TRUE(results.at(1).petales.isEmpty());
    EXPECT_TRUE(results.at(1).erreur.contains("broken.jpg")) << results.at(1).erreur.toStdString();

    QTemporaryDir alone;
    FakeChain chainAlone(3);
    BatchPipeline one(chainAlone, direxe, contactSheetAndPlots());
    one.setWorkers(2);
    for (int k : {0, 2, 3}) {
        const ResultatScan& r = results.at(k);
        const ResultatScan a = one.measureScan(scans.at(k), alone.path() + "/" + QFileInfo(destinations.at(k)).fileName());
        EXPECT_EQ(r.dossier, destinations.at(k));
        EXPECT_EQ(r.lignes, a.lignes);
        EXPECT_EQ(r.resume, a.resume);
        EXPECT_EQ(r.petales, a.petales);
        EXPECT_EQ(r.avertissements, a.avertissements);
        EXPECT_EQ(r.ok, a.ok);
        EXPECT_TRUE(QFileInfo::exists(r.dossier + "/resultats.zip"));
    }
    EXPECT_EQ(QDir(tmp.path() + "/out").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"RESULTATS_a", "RESULTATS_b", "RESULTATS_c"}));
}

namespace {
// Cuts scan k into crops of `sizes[k]` (PNG images, so their headers give their sizes) and
// measures each for a time that grows with its size; watches what runs at once.
class PoolChain : public ProcessRunner {
public:
    PoolChain(QList<QList<QSize>> sizes, qint64 largePixels) : m_sizes(std::move(sizes)), m_large(largePixels) {}
    bool parallel() const override { return true; }
    int mostLarge = 0;            // large crops measured at once
    int mostAtOnce = 0;
    bool acrossScans = false;     // a petal began while one of another scan ran
    bool largestAlone = true;     // every crop over the memory given ran alone
    qint64 memory = 0;            // the memory given: crops over it run alone, the others within it
    bool withinMemory = true;     // the running crops' estimates always fitted in `memory`
    std::function<void(const QString& firstCut, const QString& photo)> onMeasure;  // before each measurement
    int mostThreads = 0;          // the threads of the programs running at once, cuts included
    int mostPrograms = 0;         // programs running at once, cuts included
    bool runAndWait(const RunRequest& r) override {
        int threads = 0;
        for (const QString& e : r.environment)
            if (e.startsWith("COROLANE_THREADS=")) threads = e.mid(int(qstrlen("COROLANE_THREADS="))).toInt();
        {
            QMutexLocker l(&m_mutex);
            m_threads += threads;
            ++m_programs;
            mostThreads = std::max(mostThreads, m_threads);
            mostPrograms = std::max(mostPrograms, m_programs);
        }
        const bool ok = run(r);
        QMutexLocker l(&m_mutex);
        m_threads -= threads;
        --m_programs;
        return ok;
    }
    bool run(const RunRequest& r) {
        if (QFileInfo(r.program).fileName() == QLatin1String(kCommandeSectorin)) {
            QThread::msleep(5);
            // Scans are cut several at once: each says which it is.
            const int k = lireOctets(r.workingDirectory + "/leaflet.jpg").split(' ').last().toInt();
            if (k == 0) {
                QMutexLocker l(&m_mutex);
                m_firstCut = r.workingDirectory;
            }
            const QList<QSize> sizes = m_sizes.value(k);
            for (int i = 0; i < sizes.size(); ++i) {
                QImage crop(sizes.at(i), QImage::Format_RGB32);
                crop.fill(QColor(40 + 10 * i, 80, 120));
                crop.save(r.workingDirectory + QStringLiteral("/PETALES/leaflet.jpg_%1.jpg").arg(i), "PNG");
            }
            return true;
        }
        const QString photo = r.arguments.value(0);
        const QSize size = QImage(photo).size();
        const qint64 pixels = qint64(size.width()) * size.height();
        const QString scan = QFileInfo(photo).dir().path();  // each scan's crops have their own cut folder
        {
            QMutexLocker l(&m_mutex);
            for (const QString& other : m_running)
                if (other != scan) acrossScans = true;
            m_running << scan;
            mostAtOnce = std::max(mostAtOnce, int(m_running.size()));
            if (pixels >= m_large) mostLarge = std::max(mostLarge, ++m_largeRunning);
            m_pixels += pixels;
            const bool alone = memory > 0 && pixels * 240 > memory;
            if (alone && m_running.size() > 1) largestAlone = false;
            if (memory > 0 && m_running.size() > 1 && m_pixels * 240 > memory) withinMemory = false;
        }
        if (onMeasure) onMeasure(firstCut(), photo);  // counted as running meanwhile
        QThread::msleep(static_cast<unsigned long>(10 + pixels / 100));
        ecrireOctets(r.workingDirectory + "/results.csv",
                     FakeMeasureRunner::csvWithWidth(QByteArray::number(size.width()) + ",5"));
        ecrireOctets(r.workingDirectory + "/" + tool_protocol::kPetalImage, "image of " + photo.toUtf8().right(20));
        {
            QMutexLocker l(&m_mutex);
            m_running.removeOne(scan);
            if (pixels >= m_large) --m_largeRunning;
            m_pixels -= pixels;
            if (memory > 0 && pixels * 240 > memory && m_running.size() > 0) largestAlone = false;
        }
        return true;
    }

    // Numbers the scans for the cut above.
    static void number(const QStringList& scans) {
        for (int k = 0; k < scans.size(); ++k) ecrireOctets(scans.at(k), "pool scan " + QByteArray::number(k));
    }

private:
    QString firstCut() {
        QMutexLocker l(&m_mutex);
        return m_firstCut;
    }
    QList<QList<QSize>> m_sizes;
    QString m_firstCut;
    int m_threads = 0;
    int m_programs = 0;
    qint64 m_pixels = 0;
    qint64 m_large;
    QMutex m_mutex;
    QStringList m_running;
    int m_largeRunning = 0;
};

QMap<QString, QByteArray> filesUnder(const QString& dir) {
    return octetsSous(dir);
}
}  // namespace

// One pool for the petals of all scans: a scan's petals begin while another's run, the running
// petals' estimates stay within the memory given, a petal larger than it runs alone, and the
// folders are those of one worker to the byte.
TEST(HeadlessBatch, OnePoolOfPetalsWithinTheMemoryGivesTheResultsOfOneWorker) {
    // Two 100 x 100 crops fit in the memory given, not three; the 160 x 160 crop needs more.
    const QList<QList<QSize>> sizes{{{30, 40}, {100, 100}, {20, 20}, {160, 160}, {10, 10}, {100, 100}},
                                    {{30, 40}, {100, 100}, {20, 20}, {60, 60}, {10, 10}, {100, 100}},
                                    {{100, 100}, {100, 100}, {100, 100}, {50, 50}, {10, 10}, {15, 15}}};
    const qint64 large = 100 * 100;
    QTemporaryDir tmp;
    const Scans s(tmp.path() + "/pool", {{"a", true}, {"b", true}, {"c", true}});
    PoolChain::number(s.paths);
    PoolChain pool(sizes, large);
    pool.memory = 240 * large * 5 / 2;
    // The first scan's smallest petal, its last, is held until a petal of another scan begins.
    std::mutex m;
    std::condition_variable cv;
    bool otherBegan = false;
    pool.onMeasure = [&](const QString& firstCut, const QString& photo) {
        std::unique_lock<std::mutex> l(m);
        if (!photo.startsWith(firstCut + "/")) {
            otherBegan = true;
            cv.notify_all();
        } else if (photo.endsWith("_4.jpg")) {
            cv.wait_for(l, std::chrono::seconds(20), [&] { return otherBegan; });
        }
    };
    BatchPipeline batch(pool, tmp.path() + "/prog", contactSheetAndPlots());
    batch.setWorkers(4);
    batch.setMemoryLimit(pool.memory);
    QStringList progress;
    batch.onProgress = [&](const QString& l) { progress << l; };
    int done = 0;
    batch.measureScans(s.paths, s.destinations, {}, [&](int, const ResultatScan& r) {
        EXPECT_TRUE(r.ok) << r.erreur.toStdString();
        ++done;
        return true;
    });
    EXPECT_EQ(done, 3);
    EXPECT_TRUE(pool.acrossScans);
    EXPECT_LE(pool.mostLarge, 2);
    EXPECT_GE(pool.mostAtOnce, 2);
    EXPECT_TRUE(pool.largestAlone);
    EXPECT_TRUE(pool.withinMemory);
    // Each petal line names its scan and its petal, and counts the whole batch's petals.
    EXPECT_EQ(progress.filter(QRegularExpression("^Pétale [0-9]+ / 18 : [abc]\\.jpg PETALE[1-6] \\(scans [0-3] / 3, ")).size(), 18)
        << progress.join("\n").toStdString();
    EXPECT_EQ(progress.filter(QRegularExpression("^Pétale 18 / 18 : ")).size(), 1);

    const Scans one(tmp.path() + "/one", {{"a", true}, {"b", true}, {"c", true}});
    PoolChain::number(one.paths);
    PoolChain alone(sizes, large);
    BatchPipeline single(alone, tmp.path() + "/prog", contactSheetAndPlots());
    single.setWorkers(1);
    single.measureScans(one.paths, one.destinations, {}, [](int, const ResultatScan&) { return true; });
    EXPECT_EQ(alone.mostAtOnce, 1);
    for (const char* name : {"a", "b", "c"}) {
        // The scans are copies written at other moments: the archives, which store the scan's
        // time, are compared by their entries.
        auto pooled = filesUnder(tmp.path() + "/pool/out/RESULTATS_" + name);
        auto reference = filesUnder(tmp.path() + "/one/out/RESULTATS_" + name);
        ASSERT_EQ(pooled.remove("resultats.zip"), 1);
        ASSERT_EQ(reference.remove("resultats.zip"), 1);
        // provenance.json records the run's date and options: its content is checked apart.
        ASSERT_EQ(pooled.remove("RESULTATS/provenance.json"), 1);
        ASSERT_EQ(reference.remove("RESULTATS/provenance.json"), 1);
        EXPECT_EQ(pooled.keys(), reference.keys());
        EXPECT_EQ(pooled, reference) << name;
        // results.csv and image per petal; results, warnings, sheet, plots
        EXPECT_EQ(pooled.size(), 6 * 2 + 4) << QStringList(pooled.keys()).join(" ").toStdString();
    }
}

// Stopped after the first scan: the scans whose petals had begun are not put in place, nothing
// half-made is left, and the cut, a few scans ahead at most, goes no further.
// The cuts, the measurements and the scans' ends share one thread budget: on one thread nothing
// runs beside anything; several scans are cut at once only within the budget, and a worker asked
// for beyond it still runs, on one thread.
TEST(HeadlessBatch, TheWholeBatchKeepsWithinOneThreadBudget) {
    const QList<QList<QSize>> sizes{{{30, 40}, {50, 50}, {20, 20}}, {{30, 40}, {10, 10}}, {{60, 60}, {20, 20}, {40, 40}},
                                    {{25, 25}, {35, 35}}, {{45, 45}}, {{30, 30}, {30, 30}}};
    for (const auto& [budget, workers] : {std::pair{1, 1}, {6, 6}, {6, 2}, {2, 4}}) {
        QTemporaryDir tmp;
        const Scans s(tmp.path(), {{"a", true}, {"b", true}, {"c", true}, {"d", true}, {"e", true}, {"f", true}});
        PoolChain::number(s.paths);
        PoolChain pool(sizes, 1 << 30);
        BatchPipeline batch(pool, tmp.path() + "/prog", contactSheetAndPlots());
        batch.setWorkers(workers);
        batch.setThreadBudget(budget);
        int done = 0;
        batch.measureScans(s.paths, s.destinations, {}, [&](int, const ResultatScan& r) {
            EXPECT_TRUE(r.ok) << r.erreur.toStdString();
            ++done;
            return true;
        });
        EXPECT_EQ(done, 6);
        EXPECT_LE(pool.mostThreads, std::max(budget, workers)) << budget << " " << workers;
        EXPECT_LE(pool.mostPrograms, std::max(budget, workers)) << budget << " " << workers;
        if (budget > 1) {
            EXPECT_GE(pool.mostPrograms, 2) << budget << " " << workers;
        }
    }
}

TEST(HeadlessBatch, StoppingAfterOneScanLeavesOnlyItsResults) {
    QTemporaryDir tmp;
    const Scans s(tmp.path(), {{"a", true}, {"b", true}, {"c", true}, {"d", true}, {"e", true}, {"f", true}, {"g", true}});
    const QStringList& scans = s.paths;
    const QStringList& destinations = s.destinations;
    FakeChain chain(4);
    BatchPipeline batch(chain, tmp.path() + "/prog", contactSheetAndPlots());
    batch.setWorkers(2);
    int ended = 0;
    batch.measureScans(scans, destinations, {}, [&](int, const ResultatScan&) {
        ++ended;
        return false;
    });
    EXPECT_EQ(ended, 1);
    EXPECT_LE(chain.cutFolders.size(), 7);  // twice the workers and 2 scans ahead of the one being finished
    EXPECT_EQ(QDir(tmp.path() + "/out").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"RESULTATS_a"});
}

// Without a working folder no petal can be measured: each scan says why, as a fault of the run,
// without being cut, and its earlier results stay.
TEST(HeadlessBatch, WorkingFoldersThatCannotBeMadeFailEveryScanBeforeItsCut) {
    QTemporaryDir tmp;
    const Scans s(tmp.path(), {{"a", true}, {"b", true}});
    ecrireOctets(s.destinations.at(0) + "/RESULTATS/PETALE1/results.csv", "earlier");
    ecrireOctets(tmp.path() + "/a file", "not a folder");
    FakeChain chain(2);
    BatchPipeline batch(chain, tmp.path() + "/prog", contactSheetAndPlots());
    batch.setWorkers(2);
    batch.setTemporaryRoot(tmp.path() + "/a file/temporary");
    QList<ResultatScan> results;
    batch.measureScans(s.paths, s.destinations, {}, [&](int, const ResultatScan& r) {
        results << r;
        return true;
    });
    ASSERT_EQ(results.size(), 2);
    for (const ResultatScan& r : results) {
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.bilan.echec.startsWith("Impossible de créer un dossier de travail dans ")) << r.bilan.echec.toStdString();
        EXPECT_EQ(r.erreur, r.bilan.echec);
        EXPECT_TRUE(r.dossier.isEmpty());
    }
    EXPECT_TRUE(chain.cutFolders.isEmpty());
    EXPECT_EQ(lireOctets(s.destinations.at(0) + "/RESULTATS/PETALE1/results.csv"), "earlier");
}

TEST(HeadlessBatch, BadScansGiveMessagesNamingThemAndKeepEarlierResults) {
    QTemporaryDir tmp;
    const QString direxe = tmp.path();
    ecrireOctets(direxe + "/garbage.jpg", "not an image");
    ecrireOctets(direxe + "/RESULTATS_garbage/resultats.zip", "earlier");
    FakeChain chain(2);
    BatchPipeline batch(chain, direxe, contactSheetAndPlots());

    const ResultatScan missing = batch.measureScan(direxe + "/missing.jpg", direxe + "/RESULTATS_missing");
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.erreur.contains("missing.jpg"));
    EXPECT_TRUE(chain.programs.isEmpty());

    const ResultatScan unreadable = batch.measureScan(direxe + "/garbage.jpg", direxe + "/RESULTATS_garbage");
    EXPECT_FALSE(unreadable.ok);
    EXPECT_TRUE(unreadable.erreur.contains("garbage.jpg"));
    EXPECT_TRUE(chain.measured.isEmpty());
    EXPECT_EQ(lireOctets(direxe + "/RESULTATS_garbage/resultats.zip"), "earlier");
    const QList<QStringList> rows = lignesTable("garbage.jpg", unreadable);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().at(1), "");
    EXPECT_EQ(rows.first().at(16), unreadable.erreur);

    // A scan inside the folder its results replace would be removed with the earlier results.
    ecrireOctets(direxe + "/RESULTATS_inside/inside.jpg", "a readable scan");
    const ResultatScan inside = batch.measureScan(direxe + "/RESULTATS_inside/inside.jpg", direxe + "/RESULTATS_inside");
    EXPECT_FALSE(inside.ok);
    EXPECT_TRUE(QFileInfo::exists(direxe + "/RESULTATS_inside/inside.jpg"));
}

TEST(HeadlessBatch, ScanNamedLikeAWorkingFileIsNeverWrittenOver) {
    QTemporaryDir tmp;
    const QString direxe = tmp.path();
    for (const char* name : {"IMAGE.jpg", "longueur_largeur.jpg", "leaflet.jpg", "results.csv.jpg"}) {
        ecrireOctets(direxe + "/" + name, "a readable scan");
        FakeChain chain(2);
        BatchPipeline batch(chain, direxe, contactSheetAndPlots());
        const ResultatScan r = batch.measureScan(direxe + "/" + name, direxe + "/RESULTATS_" + QFileInfo(name).completeBaseName());
        EXPECT_TRUE(r.erreur.isEmpty()) << name << ": " << r.erreur.toStdString();
        EXPECT_EQ(lireOctets(direxe + "/" + name), "a readable scan") << name;
    }
}

// Crops the cutting tool could not write were missing from a batch said to succeed.
TEST(HeadlessBatch, CropsTheCutCouldNotWriteFailTheScanAndAreNamed) {
    QTemporaryDir tmp;
    const QString direxe = tmp.path();
    ecrireOctets(direxe + "/scan.jpg", "a readable scan");
    ecrireOctets(direxe + "/RESULTATS_scan/resultats.zip", "earlier");
    FakeChain chain(5);
    chain.unwritten = {2, 4};
    BatchPipeline batch(chain, direxe, contactSheetAndPlots());
    const ResultatScan r = batch.measureScan(direxe + "/scan.jpg", direxe + "/RESULTATS_scan");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.erreur, QStringLiteral("La découpe du scan %1 a échoué (statut 1) : pétales non écrits : "
                                       "PETALES/leaflet.jpg_2.jpg, PETALES/leaflet.jpg_4.jpg")
                            .arg(QDir::toNativeSeparators(direxe + "/scan.jpg")));
    EXPECT_EQ(r.etapeEchouee, ResultatScan::Etape::Ecriture);  // a fault of the run, not of the scan
    EXPECT_TRUE(chain.measured.isEmpty());
    EXPECT_EQ(lireOctets(direxe + "/RESULTATS_scan/resultats.zip"), "earlier");
}

TEST(HeadlessBatch, MeasurementToolThatCannotStartIsSaid) {
    QTemporaryDir tmp;
    const QString direxe = tmp.path();
    ecrireOctets(direxe + "/scan.jpg", "a readable scan");
    FakeChain chain(2);
    chain.measureStartFails = true;
    BatchPipeline batch(chain, direxe, contactSheetAndPlots());
    QStringList progress;
    batch.onProgress = [&](const QString& l) { progress << l; };
    const ResultatScan r = batch.measureScan(direxe + "/scan.jpg", direxe + "/RESULTATS_scan");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(progress.filter(direxe + "/petales").size(), 1) << progress.join("\n").toStdString();
}

TEST(ResultsTable, FieldsWithCommasOrQuotesAreQuoted) {
    EXPECT_EQ(ligneCsv({"a", "b,c", "say \"hi\"", ""}), "a,\"b,c\",\"say \"\"hi\"\"\",");
    EXPECT_EQ(colonnesTable().size(), 3 + 13 + 1 + 4);
    EXPECT_EQ(colonnesTable().mid(16), (QStringList{"statut", "dossier", "dpi", "avertissements", "corrige"}));
}

// Each crop's warnings go with its row, its scan's with every row; the provenance file, the
// warnings file and the archive say the same, and a correction shows in the table and in the
// provenance once written.
TEST(HeadlessBatch, EachCropKeepsItsOwnWarningsAndTheScansInTheTableAndTheProvenance) {
    QTemporaryDir tmp;
    const QString direxe = tmp.path() + "/prog";
    ecrireOctets(tmp.path() + "/s.jpg", "a readable scan");
    ecrireOctets(direxe + "/mmpose.exe", "the keypoint detector");
    FakeChain chain(11);  // leaflet.jpg_1.jpg and leaflet.jpg_10.jpg: one name starts the other
    const QString deuxLobes = "Attention : le pétale leaflet.jpg_1.jpg a deux lobes";
    const QString fond = "Attention : le fond n'est pas assez sombre";
    // The scan's bytes state no resolution: 1200 dpi is assumed, a warning of the scan.
    const QString inconnue = "Attention : ce scan ne donne pas sa résolution ; les mesures en mm supposent 1200 ppp";
    const QString bord = "Attention : le pétale leaflet.jpg_10.jpg touche le bord du scan ; il est peut-être coupé";
    chain.cutWarnings = {deuxLobes, fond, "a debugging line", bord};
    BatchPipeline batch(chain, direxe, contactSheetAndPlots());
    batch.setOptions(QJsonObject{{"travaux", 3}});
    const ResultatScan r = batch.measureScan(tmp.path() + "/s.jpg", tmp.path() + "/RESULTATS_s");
    ASSERT_FALSE(r.dossier.isEmpty()) << r.erreur.toStdString();
    const QString resultats = r.dossier + "/RESULTATS";
    ASSERT_EQ(r.petales.mid(0, 3), (QStringList{"leaflet.jpg_0.jpg", "leaflet.jpg_1.jpg", "leaflet.jpg_10.jpg"}));

    // PETALE3 (leaflet.jpg_10.jpg) corrected afterwards.
    ecrireOctets(resultats + "/PETALE3/correction.json",
                 R"({"apex":[10,20],"base":[30,40],"claw_cut":[1,2,3,4],"date":"2026-12-31T10:00:00Z"})");
    const QList<QStringList> rows = lignesTable("s.jpg", r);
    ASSERT_EQ(rows.size(), 11);
    EXPECT_EQ(rows.at(0).mid(16), (QStringList{"ok", "RESULTATS_s", "", inconnue + " | " + fond, "0"}));
    EXPECT_EQ(rows.at(1).mid(16), (QStringList{"no claw found", "RESULTATS_s", "", deuxLobes + " | " + inconnue + " | " + fond, "0"}));
    EXPECT_EQ(rows.at(2).mid(16), (QStringList{"ok", "RESULTATS_s", "", bord + " | " + inconnue + " | " + fond, "1"}));

    // The French table: decimal commas, ";" between fields, a field holding ";" quoted.
    const QByteArray fr = contenuTableFr(rows);
    ASSERT_TRUE(fr.startsWith("\xEF\xBB\xBF"));
    const QStringList lignesFr = QString::fromUtf8(fr.mid(3)).split("\r\n");
    EXPECT_TRUE(lignesFr.at(0).startsWith("scan;petale;fichier;largeur_mm;")) << lignesFr.at(0).toStdString();
    EXPECT_TRUE(lignesFr.at(1).startsWith("s.jpg;1;leaflet.jpg_0.jpg;12,5;21,17;")) << lignesFr.at(1).toStdString();
    EXPECT_TRUE(lignesFr.at(3).endsWith(";\"" + bord + " | " + inconnue + " | " + fond + "\";1")) << lignesFr.at(3).toStdString();

    // provenance.json, read as any JSON reader would.
    QFile f(resultats + "/provenance.json");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject p = QJsonDocument::fromJson(f.readAll()).object();
    EXPECT_FALSE(p.value("version").toString().isEmpty());
    EXPECT_TRUE(QDateTime::fromString(p.value("date").toString(), Qt::ISODate).isValid());
    EXPECT_EQ(p.value("options").toObject().value("travaux").toInt(), 3);
    const QJsonObject scan = p.value("scan").toObject();
    EXPECT_EQ(scan.value("fichier").toString(), "s.jpg");
    EXPECT_EQ(scan.value("sha256").toString(),
              QCryptographicHash::hash("a readable scan", QCryptographicHash::Sha256).toHex());
    EXPECT_TRUE(scan.value("dpi").isNull());
    const QJsonArray programmes = p.value("programmes_exterieurs").toArray();
    ASSERT_EQ(programmes.size(), 1);
    EXPECT_EQ(programmes.at(0).toObject().value("fichier").toString(), "mmpose.exe");
    EXPECT_EQ(programmes.at(0).toObject().value("sha256").toString(),
              QCryptographicHash::hash("the keypoint detector", QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(p.value("avertissements").toArray(), (QJsonArray{inconnue, fond}));
    const QJsonArray petales = p.value("petales").toArray();
    ASSERT_EQ(petales.size(), 11);
    const QJsonObject deux = petales.at(1).toObject();
    EXPECT_EQ(deux.value("fichier").toString(), "leaflet.jpg_1.jpg");
    EXPECT_EQ(deux.value("statut").toString(), "no claw found");
    EXPECT_EQ(deux.value("avertissements").toArray(), (QJsonArray{deuxLobes, inconnue, fond}));
    EXPECT_FALSE(deux.contains("correction"));
    EXPECT_EQ(petales.at(0).toObject().value("statut").toString(), "ok");

    // Rewritten through the same function after a correction: the points come in.
    std::optional<Provenance> relue = lireProvenance(resultats);
    ASSERT_TRUE(relue);
    QString erreur;
    ASSERT_TRUE(writeProvenance(resultats, *relue, &erreur)) << erreur.toStdString();
    const std::optional<Provenance> corrigee = lireProvenance(resultats);
    ASSERT_TRUE(corrigee);
    EXPECT_EQ(corrigee->petales.at(2).correction.value("apex").toArray(), (QJsonArray{10, 20}));
    EXPECT_EQ(corrigee->petales.at(2).correction.value("claw_cut").toArray(), (QJsonArray{1, 2, 3, 4}));
    EXPECT_FALSE(corrigee->petales.at(2).correction.contains("date"));
    EXPECT_TRUE(corrigee->petales.at(1).correction.isEmpty());
    EXPECT_EQ(corrigee->sha256, relue->sha256);

    const QString texte = QString::fromUtf8(lireOctets(resultats + "/avertissements.txt").mid(3));
    EXPECT_EQ(texte.split("\r\n"), (QStringList{inconnue, fond, "PETALE2 (leaflet.jpg_1.jpg) : " + deuxLobes,
                                                 "PETALE3 (leaflet.jpg_10.jpg) : " + bord, ""}));
    zip_t* z = zip_open(QFile::encodeName(r.dossier + "/resultats.zip").constData(), ZIP_RDONLY, nullptr);
    ASSERT_TRUE(z);
    EXPECT_GE(zip_name_locate(z, "provenance.json", 0), 0);
    EXPECT_GE(zip_name_locate(z, "avertissements.txt", 0), 0);
    zip_discard(z);
}
