/*
 * Exercises a batch measurement run end to end: crops are listed, a fake runner stands in for the
 * measuring program, and the per-petal folders, the combined CSV, the model and the returned
 * summary are then checked. Most cases build a temporary program folder, fill the fake's maps with
 * results or errors keyed by crop name, set workers and callbacks, call run(), then read the files
 * back as raw bytes or CR LF lines. Other cases check the helpers directly: crop listing and
 * ordering, thread shares, cgroup and meminfo parsing, recalculation from existing folders, and
 * writing to a full disk.
 */
#include "batch_run.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QMutex>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "fake_runner.h"
#include "machine_budget.h"

#include <sched.h>
#include "test_support.h"

namespace {
// Splits on CR LF only, so a bare LF would stay inside a line. A file ending in CR LF yields an
// empty last piece, which is dropped: "a;\r\nb;\r\n" gives 2 lines, not 3.
QStringList fileLines(const QString& path) {
    QByteArray b = lireOctets(path);
    if (b.startsWith("\xEF\xBB\xBF")) b = b.mid(3);
    QStringList lines = QString::fromUtf8(b).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// A program folder with a blank in its name, its PETALES and a working directory beside it.
struct ProgramFolder {
    // Must stay the first member: the paths below are built from it during initialisation, and its
    // destructor removes the whole tree.
    QTemporaryDir tmp;
    QString direxe = tmp.path() + "/prog dir";
    // The same path as direxe, so a results.csv put here lies in the program folder itself.
    QString work = direxe;
    QString petales = direxe + "/PETALES";
    QString resultats = direxe + "/RESULTATS";
    // Creating PETALES creates the program folder too. RESULTATS is left out, so a run starts
    // without it unless a test adds something there.
    ProgramFolder() { QDir().mkpath(petales); }
    // The four bytes are not a decodable picture, which is enough where the fake runner does the
    // measuring.
    void crop(const QString& name) { ecrireOctets(petales + "/" + name, "jpeg"); }
};
}  // namespace

TEST(ListerPetales, JpgInAnyCaseSortedByNameIgnoringCase) {
    ProgramFolder p;
    // notes.txt and x.jpeg must be left out, the hidden file kept; the directory folder.jpg made
    // below has a matching name but is not a file.
    for (const char* n : {"leaflet.jpg_2.jpg", "leaflet.jpg_10.jpg", "leaflet.jpg_0.jpg", "leaflet.jpg_1.jpg", "B.JPG",
                          "a.Jpg", "notes.txt", "x.jpeg", ".hidden.jpg"})
        p.crop(n);
    QDir().mkpath(p.petales + "/folder.jpg");
    QStringList names;
    for (const QString& path : listerPetales(p.petales)) names << QFileInfo(path).fileName();
    // Names compare as text, not as numbers: "_10" comes before "_2" because '1' sorts before '2',
    // and "_1.jpg" before "_10.jpg" because '.' sorts before '0'. This order decides the petal
    // numbers.
    EXPECT_EQ(names, (QStringList{".hidden.jpg", "a.Jpg", "B.JPG", "leaflet.jpg_0.jpg", "leaflet.jpg_1.jpg",
                                  "leaflet.jpg_10.jpg", "leaflet.jpg_2.jpg"}));
    EXPECT_TRUE(listerPetales(p.petales).first().startsWith(p.petales + "/"));
}

// '_' is 0x5F, between 'A' (0x41) and 'a' (0x61). Comparing in upper case puts "aab" first;
// comparing in lower case would put "a_b" first and so change the petal numbers.
TEST(ListerPetales, UnderscoreSortsAfterLettersAsUpperCaseComparisonDoes) {
    ProgramFolder p;
    p.crop("a_b.jpg");
    p.crop("aab.jpg");
    EXPECT_EQ(QFileInfo(listerPetales(p.petales).first()).fileName(), "aab.jpg");
}

TEST(ListerPetales, MissingFolderGivesNothing) { EXPECT_TRUE(listerPetales("/nonexistent/PETALES").isEmpty()); }

TEST(BatchRun, FilesEveryPetalInListingOrderAndWritesCompleteResults) {
    ProgramFolder p;
    for (const char* n : {"leaflet.jpg_0.jpg", "leaflet.jpg_1.jpg", "leaflet.jpg_10.jpg", "leaflet.jpg_2.jpg"})
        p.crop(n);
    // Four crops give the numbers 1 to 4, so nothing in this run would overwrite PETALE9; it has
    // to be removed on purpose.
    ecrireOctets(p.resultats + "/PETALE9/results.csv", "stale");                   // from an earlier, longer run
    // The second crop leaves no results of its own, so a run that picked up this file would give
    // petal 2 a width of 99.
    ecrireOctets(p.work + "/results.csv", FakeMeasureRunner::csvWithWidth("99"));  // left by an earlier measurement

    FakeMeasureRunner runner(p.work);
    // The unaccented "tres etroit" must come out as "très étroit" in the combined file.
    runner.resultsCsv["leaflet.jpg_0.jpg"] = FakeMeasureRunner::csvWithWidth("10", "tres etroit");
    runner.resultsCsv["leaflet.jpg_10.jpg"] = FakeMeasureRunner::csvWithWidth("20");
    // Decimals are written with a comma here, so this width becomes an empty field, yet the petal
    // still gets its line and counts as measured.
    runner.resultsCsv["leaflet.jpg_2.jpg"] = FakeMeasureRunner::csvWithWidth("10.5");  // a point: not a number
    // leaflet.jpg_1.jpg leaves nothing: its measurement failed.

    runner.outputs["leaflet.jpg_1.jpg"] = "Shape : ...\n";
    // This text, without its trailing line ends, becomes the reason given for petal 2; the
    // ordinary output set above does not.
    runner.errors["leaflet.jpg_1.jpg"] = "no claw found\n\n";
    ResultsModel model;
    BatchRun run(model, runner, p.direxe, p.petales, p.resultats);
    QStringList progress;
    // Set before run(), which makes the calls. termines counts finished petals and numero is the
    // petal's place in the listing; the two agree here because one worker takes the crops in
    // order.
    run.onPetalEnded = [&](const PetaleTermine& t) {
        progress << QStringLiteral("%1/%2 %3 #%4").arg(t.termines).arg(t.total).arg(QFileInfo(t.photo).fileName()).arg(t.numero);
    };
    const BilanBatch bilan = run.run();

    ASSERT_TRUE(bilan.ecrit) << bilan.erreur.toStdString();
    EXPECT_EQ(progress.first(), "1/4 leaflet.jpg_0.jpg #1");
    EXPECT_EQ(progress.at(2), "3/4 leaflet.jpg_10.jpg #3");

    // An assertion that stops the test, since at(2) below needs three requests.
    ASSERT_EQ(runner.requests.size(), 4);
    const RunRequest& third = runner.requests.at(2);
    EXPECT_EQ(third.program, p.direxe + "/petales");
    // The path holds a blank and must still be passed as one single argument.
    EXPECT_EQ(third.arguments, QStringList{p.petales + "/leaflet.jpg_10.jpg"});
    EXPECT_EQ(third.title, "Pétale 3 / 4");
    EXPECT_FALSE(third.keepOpenOnFailure);
    EXPECT_FALSE(third.hideWindow);
    // A private working folder, not the program folder, and gone after the run.
    EXPECT_FALSE(third.workingDirectory.isEmpty());
    EXPECT_NE(QDir(third.workingDirectory), QDir(p.direxe));
    EXPECT_FALSE(QFileInfo::exists(third.workingDirectory));
    // Exactly one entry may match, so a duplicate setting fails as well as a missing one, and the
    // value must be a positive number without a leading zero.
    EXPECT_EQ(third.environment.filter(QRegularExpression("^COROLANE_THREADS=[1-9][0-9]*$")).size(), 1);
    EXPECT_EQ(lireOctets(p.work + "/results.csv"), FakeMeasureRunner::csvWithWidth("99"));  // never touched

    // Folders for every petal, the failed one empty, the stale one gone.
    const QDir res(p.resultats);
    EXPECT_EQ(res.entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList{"PETALE1", "PETALE2", "PETALE3", "PETALE4"}));
    EXPECT_TRUE(QDir(p.resultats + "/PETALE2").isEmpty());
    EXPECT_EQ(lireOctets(p.resultats + "/PETALE3/onglet.jpg"), "claw of leaflet.jpg_10.jpg");
    EXPECT_EQ(lireOctets(p.resultats + "/PETALE3/IMAGE.jpg"), "image of leaflet.jpg_10.jpg");
    EXPECT_EQ(lireOctets(p.resultats + "/PETALE3/longueur_largeur.jpg"), "measures of leaflet.jpg_10.jpg");
    EXPECT_EQ(lireOctets(p.resultats + "/PETALE3/results.csv"), runner.resultsCsv["leaflet.jpg_10.jpg"]);

    // Only the failed crop is listed. Petal 4, whose width could not be read, is not, because its
    // other values are usable.
    ASSERT_EQ(bilan.sansValeurs.size(), 1);
    EXPECT_EQ(bilan.sansValeurs.first().numero, 2);
    EXPECT_EQ(bilan.sansValeurs.first().fichier, "leaflet.jpg_1.jpg");
    EXPECT_EQ(bilan.sansValeurs.first().raison, "no claw found");
    EXPECT_TRUE(messageSansValeurs(bilan).contains(QStringLiteral("Pétale 2 : leaflet.jpg_1.jpg : no claw found")));
    EXPECT_EQ(bilan.nombreMesures, 3);
    EXPECT_EQ(lignePetalesMesures(bilan), QStringLiteral("3 / 4 pétales mesurés"));

    // The file: BOM, CR LF after every line, ";" after every field, 3 petal lines + 6.
    const QByteArray bytes = lireOctets(bilan.fichierResultats);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.endsWith(";\r\n"));
    // Equal counts mean that each LF has a CR in front of it.
    EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n'));
    const QStringList lines = fileLines(bilan.fichierResultats);
    // The six fixed lines are the header and five statistics: maximum, minimum, mean, largest
    // deviation from the mean and standard deviation.
    ASSERT_EQ(lines.size(), 3 + 6);
    for (const QString& line : lines) {
        EXPECT_TRUE(line.endsWith(';')) << line.toStdString();
        // 14 fields: the petal number or the statistic's name, then 13 quantities.
        EXPECT_EQ(line.count(';'), 14) << line.toStdString();
    }
    EXPECT_EQ(lines.at(0), ligneEntete(model.mesures));
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("Pétale;Largeur (mm);Longueur (mm);")));
    // Petal lines keep a number as the measurement wrote it ("10"), while the statistics below use
    // two decimals ("10,00").
    EXPECT_EQ(lines.at(1), "1;10;21,17;19,05;4,23;0;50;55,56;48,2;12,5;36,67;elliptique;très étroit;oblong;");
    EXPECT_TRUE(lines.at(2).startsWith(QStringLiteral("3;20;21,17;")));
    // An unreadable value leaves its field empty, so the columns after it do not shift.
    EXPECT_TRUE(lines.at(3).startsWith(QStringLiteral("4;;21,17;")));

    // Width: 10 and 20 are valid, the point is not. Every other value is the same three times.
    EXPECT_EQ(lines.at(4),
              "Maximum;20,00;21,17;19,05;4,23;0,00;50,00;55,56;48,20;12,50;36,67;"
              "Non applicable !;Non applicable !;Non applicable !;");
    EXPECT_TRUE(lines.at(5).startsWith(QStringLiteral("Minimum;10,00;21,17;")));
    EXPECT_TRUE(lines.at(6).startsWith(QStringLiteral("Moyenne;15,00;")));
    // With 10 and 20 the mean is 15 and both widths lie 5 away from it. The petal without a valid
    // width is left out, not taken as 0.
    EXPECT_TRUE(lines.at(7).startsWith(QStringLiteral("Ecart max à la moyenne;5,00;0,00;")));
    // The sum of squares is divided by n: sqrt((25 + 25) / 2) = 5. Dividing by n - 1 would give
    // 7,07.
    EXPECT_TRUE(lines.at(8).startsWith(QStringLiteral("Ecart-type;5,00;0,00;")));

    // petales has an entry for each of the four crops, petales_ only as many as there are petal
    // lines.
    EXPECT_EQ(model.petales.size(), 4);
    EXPECT_EQ(model.petales_.size(), 3);
    EXPECT_EQ(model.maximum.size(), 13);
}

// A missing crop folder is not an error: nothing is launched and the file is still written, with
// its header and five statistics lines.
TEST(BatchRun, WithoutPetalesFolderWritesHeaderAndMessages) {
    QTemporaryDir tmp;
    FakeMeasureRunner runner(tmp.path());
    ResultsModel model;
    const BilanBatch bilan = BatchRun(model, runner, tmp.path(), tmp.path() + "/PETALES", tmp.path() + "/RESULTATS").run();
    ASSERT_TRUE(bilan.ecrit);
    EXPECT_TRUE(runner.requests.isEmpty());
    const QStringList lines = fileLines(bilan.fichierResultats);
    ASSERT_EQ(lines.size(), 6);
    QString expected = QStringLiteral("Ecart-type;");
    // The first ten quantities are numeric and report too few values; the last three are shapes,
    // for which a statistic has no meaning whatever the number of petals.
    for (int q = 0; q < 13; ++q) expected += QString::fromUtf8(q < 10 ? kPasAssezDeValeurs : kNonApplicable) + ";";
    EXPECT_EQ(lines.at(5), expected);
}

TEST(BatchRun, HeaderLineWordForWord) {
    QTemporaryDir tmp;
    FakeMeasureRunner runner(tmp.path());
    ResultsModel model;
    // The crop folder is an empty directory, so the header is checked without any petal line.
    const BilanBatch bilan = BatchRun(model, runner, tmp.path(), tmp.path(), tmp.path() + "/RESULTATS").run();
    ASSERT_TRUE(bilan.ecrit);
    // One field per name, each followed by ";", the first one the petal's number.
    const QByteArray expected =
        "Pétale;"
        "Largeur (mm);"
        "Longueur (mm);"
        "Longueur sans onglet (mm);"
        "Longueur de l'onglet (mm);"
        "Echancrure (mm);"
        "Ratio Largeur/Longueur avec onglet (%);"
        "Ratio Largeur/Longueur sans onglet (%);"
        "Distance intersection longueur sans onglet / largeur à la base sans onglet (% de la longueur sans onglet);"
        "fenêtre glissante de 60% de la longueur de la base à l'apex, et on prend le minimum des "
        "100*(largeur maximale-largeur minimale/largeur maximale) dans la fenêtre (%);"
        "Niveau de la fenêtre (% de la longueur sans onglet);"
        "Forme ovale, obovale, elliptique;"
        "Forme large,étroit, orbiculaire;"
        "Forme oblong;";
    const QByteArray line = "\xEF\xBB\xBF" + expected + "\r\n";
    // Comparing the leading bytes covers the byte order mark and the CR LF too. Both sides become
    // std::string so that a failure prints as text.
    EXPECT_EQ(lireOctets(bilan.fichierResultats).left(line.size()).toStdString(), line.toStdString());
}

TEST(BatchRun, SingleLineResultsGiveNoLineButAreFiled) {
    ProgramFolder p;
    p.crop("a.jpg");
    FakeMeasureRunner runner(p.work);
    runner.resultsCsv["a.jpg"] = "\"Largeur (mm) : \";;\r\n";
    ResultsModel model;
    const BilanBatch bilan = BatchRun(model, runner, p.direxe, p.petales, p.resultats).run();
    // Six lines are the header and the statistics alone, so this petal adds no line, although its
    // results file is copied byte for byte.
    EXPECT_EQ(fileLines(bilan.fichierResultats).size(), 6);
    EXPECT_EQ(lireOctets(p.resultats + "/PETALE1/results.csv"), runner.resultsCsv["a.jpg"]);
    EXPECT_EQ(bilan.sansValeurs.size(), 1);
}

TEST(BatchRun, ToolThatCannotStartGivesPetalsWithoutValues) {
    ProgramFolder p;
    p.crop("a.jpg");
    p.crop("b.jpg");
    FakeMeasureRunner runner(p.work);
    // A failure to launch must not stop the batch: both petals are listed without values, their
    // folders exist and the combined file is written.
    runner.startFails = true;
    ResultsModel model;
    const BilanBatch bilan = BatchRun(model, runner, p.direxe, p.petales, p.resultats).run();
    EXPECT_TRUE(bilan.ecrit);
    EXPECT_EQ(bilan.sansValeurs.size(), 2);
    EXPECT_TRUE(QDir(p.resultats + "/PETALE2").exists());
}

TEST(BatchRun, UnwritableResultsFileIsReportedWithItsName) {
    QTemporaryDir tmp;
    // A regular file in the path makes creating RESULTATS below it fail whatever the user's
    // rights, root included.
    ecrireOctets(tmp.path() + "/blocker", "a file where the folder should go");
    FakeMeasureRunner runner(tmp.path());
    ResultsModel model;
    const BilanBatch bilan = BatchRun(model, runner, tmp.path(), tmp.path() + "/PETALES", tmp.path() + "/blocker/RESULTATS").run();
    EXPECT_FALSE(bilan.ecrit);
    const QString message = messageEcritureImpossible(bilan);
    EXPECT_TRUE(message.contains(QStringLiteral("resultats_complets.csv"))) << message.toStdString();
}

namespace {
// Every file under `dir`, by relative path, with its bytes.
QMap<QString, QByteArray> tree(const QString& dir) {
    QMap<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(dir).relativeFilePath(path), lireOctets(path));
    }
    return files;
}
}  // namespace

TEST(BatchRun, SeveralWorkersFileTheSameTreeAsOneEachInItsOwnFolder) {
    ProgramFolder p;
    FakeMeasureRunner runner;
    runner.parallelRuns = true;
    runner.delayMs = 15;
    for (int i = 0; i < 12; ++i) {
        const QString name = QStringLiteral("leaflet.jpg_%1.jpg").arg(i);
        p.crop(name);
        // Widths run from 10 to 43 in steps of 3, each different, so results filed under the wrong
        // petal would show up. Crop 5 gets none, to cover a failure among parallel runs.
        if (i != 5) runner.resultsCsv[name] = FakeMeasureRunner::csvWithWidth(QByteArray::number(10 + i * 3).constData());
    }
    runner.errors["leaflet.jpg_5.jpg"] = "no claw found\n";

    ResultsModel one, four;
    // setWorkers is not called here, and the peak of 1 checked below shows that a run is
    // sequential by default.
    BatchRun run1(one, runner, p.direxe, p.petales, p.tmp.path() + "/one");
    const BilanBatch b1 = run1.run();
    EXPECT_EQ(runner.mostAtOnce.load(), 1);
    // The runner is shared by both runs, so its peak and its requests are cleared; otherwise the
    // folder count below would include the first run's.
    runner.mostAtOnce = 0;
    runner.requests.clear();
    BatchRun run4(four, runner, p.direxe, p.petales, p.tmp.path() + "/four");
    run4.setWorkers(4);
    QList<int> ended;
    // No lock is taken here, unlike in onPetalFiled, so these calls must not overlap. termines
    // must rise from 1 to 12 whichever petal finishes first.
    run4.onPetalEnded = [&](const PetaleTermine& t) { ended << t.termines; };
    // Called from the workers at once, each time with the petal's files already in place.
    QMutex verrou;
    QList<int> filed;
    // Sized beforehand so that each call can store at index n - 1 in whatever order the petals
    // arrive.
    QStringList crops(12);
    run4.onPetalFiled = [&](int n, const QString& photo) {
        const bool there = QFileInfo::exists(p.tmp.path() + QStringLiteral("/four/PETALE%1/results.csv").arg(n));
        // The file is looked up before locking, at the moment of the call; the lock only guards
        // the two shared lists.
        QMutexLocker lock(&verrou);
        if (there || n == 8) filed << n;  // the 8th crop (leaflet.jpg_5) leaves no results
        crops[n - 1] = photo;
    };
    const BilanBatch b4 = run4.run();
    // Workers finish in no fixed order, so the numbers are sorted before comparing.
    std::sort(filed.begin(), filed.end());
    EXPECT_EQ(filed, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(crops, listerPetales(p.petales));  // each petal with its own crop

    // At least 2 and not exactly 4, since how many runs overlap depends on scheduling.
    EXPECT_GE(runner.mostAtOnce.load(), 2);
    EXPECT_EQ(ended, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    QSet<QString> folders;
    for (const RunRequest& r : runner.requests) {
        folders.insert(r.workingDirectory);
        EXPECT_TRUE(r.environment.contains(QStringLiteral("COROLANE_THREADS=%1").arg(threadsParMesure(machine_budget::availableThreads(), 4))));
    }
    // Twelve measurements in four distinct folders: each worker keeps its own and uses it again.
    EXPECT_EQ(folders.size(), 4);
    EXPECT_EQ(tree(p.tmp.path() + "/one"), tree(p.tmp.path() + "/four"));
    // 45 files: eleven measured petals with four files each (onglet.jpg, IMAGE.jpg,
    // longueur_largeur.jpg, results.csv) and the combined CSV. Petal 8 adds none.
    EXPECT_EQ(tree(p.tmp.path() + "/four").size(), 11 * 4 + 1);
    EXPECT_EQ(one.rc, four.rc);
    ASSERT_EQ(b4.sansValeurs.size(), 1);
    EXPECT_EQ(b4.sansValeurs.first().numero, 8);  // _0 _1 _10 _11 _2 _3 _4 _5
    EXPECT_EQ(b4.sansValeurs.first().raison, "no claw found");
    EXPECT_EQ(four.raisons, (QHash<int, QString>{{8, "no claw found"}}));  // kept for a correction
    EXPECT_EQ(b1.sansValeurs.first().raison, "no claw found");
}

// For thread counts, 0 means that no limit could be read; for memory, -1 means this, because 0
// there is a real answer.
TEST(MachineBudget, CgroupAndMeminfoTextsGiveTheLimits) {
    EXPECT_EQ(machine_budget::threadsFromCpuMax("max 100000\n"), 0);
    // The quota is divided by the period, both in microseconds: 200000 / 100000 = 2. The next case
    // gives 1.5 and is rounded up to 2.
    EXPECT_EQ(machine_budget::threadsFromCpuMax("200000 100000\n"), 2);
    EXPECT_EQ(machine_budget::threadsFromCpuMax("150000 100000"), 2);  // a part of a core counts as one, as nproc
    EXPECT_EQ(machine_budget::threadsFromCpuMax("50000 100000"), 1);
    EXPECT_EQ(machine_budget::threadsFromCpuMax(""), 0);
    EXPECT_EQ(machine_budget::threadsFromCpuMax("garbage"), 0);
    EXPECT_EQ(machine_budget::threadsFromCfsQuota("-1\n", "100000\n"), 0);
    EXPECT_EQ(machine_budget::threadsFromCfsQuota("400000\n", "100000\n"), 4);
    // A period of zero must give "no limit" and not a division by zero.
    EXPECT_EQ(machine_budget::threadsFromCfsQuota("400000", "0"), 0);

    // The value is in kB and the result in bytes. 8000000 * 1024 is 8192000000, beyond 32 bits,
    // hence the qint64 in the expected value.
    EXPECT_EQ(machine_budget::availableFromMeminfo("MemTotal:       16000000 kB\nMemFree:  10 kB\n"
                                                   "MemAvailable:    8000000 kB\n"),
              qint64(8000000) * 1024);
    EXPECT_EQ(machine_budget::availableFromMeminfo("MemTotal: 1 kB\n"), -1);
    EXPECT_EQ(machine_budget::cgroupRoom("max\n", "12345\n"), -1);
    EXPECT_EQ(machine_budget::cgroupRoom("9223372036854771712\n", "1"), -1);  // cgroup v1 without a limit
    EXPECT_EQ(machine_budget::cgroupRoom("1000000\n", "250000\n"), 750000);
    // 1000 - 5000 is held at 0; a negative result could be mistaken for the -1 that means no
    // limit.
    EXPECT_EQ(machine_budget::cgroupRoom("1000\n", "5000\n"), 0);  // over its limit: no room

    const int threads = machine_budget::availableThreads();
    EXPECT_GE(threads, 1);
    cpu_set_t mask;
    CPU_ZERO(&mask);
    ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
    // The affinity mask is an upper bound only, as a CPU quota may lower the count further.
    EXPECT_LE(threads, CPU_COUNT(&mask));
}

TEST(BatchRun, ThreadsPerMeasurementShareTheCores) {
    // Integer division: 15 / 4 gives 3, so four workers use 12 threads together and never more
    // than the cores there are.
    EXPECT_EQ(threadsParMesure(15, 4), 3);
    EXPECT_EQ(threadsParMesure(15, 1), 15);
    // 2 / 4 would be 0, so the share is raised to 1; the next case shows that zero workers are
    // accepted too.
    EXPECT_EQ(threadsParMesure(2, 4), 1);
    EXPECT_EQ(threadsParMesure(1, 0), 1);
}

TEST(BatchRun, SeveralWorkersTakeTheLargestCropsFirst) {
    QTemporaryDir tmp;
    // Areas decide the order: b and e have 18000 pixels, f 10000, a and d 1200. The result holds
    // petal numbers counted from 1, so b comes out as 2; a and d are equal as well and keep their
    // listing order.
    const struct {
        const char* name;
        int width, height;  // 0: not an image
    } crops[] = {{"a.jpg", 40, 30}, {"b.jpg", 90, 200}, {"c.jpg", 0, 0}, {"d.jpg", 60, 20}, {"e.jpg", 200, 90},
                 {"f.jpg", 100, 100}};
    QStringList photos;
    for (const auto& c : crops) {
        const QString path = tmp.path() + "/" + c.name;
        if (c.width > 0) {
            QImage image(c.width, c.height, QImage::Format_RGB32);
            image.fill(Qt::black);
            ASSERT_TRUE(image.save(path, "JPEG"));
        } else {
            // Bytes that do not decode as an image, so no size can be read from them.
            ecrireOctets(path, "jpeg");
        }
        photos << path;
    }
    // b and e are the same size and keep their listing order; the unreadable c comes last.
    EXPECT_EQ(ordreDeMesure(photos), (std::vector<int>{2, 5, 6, 1, 4, 3}));
    EXPECT_TRUE(ordreDeMesure({}).empty());
}

TEST(BatchRun, CancelledRunWritesNoResultsFile) {
    ProgramFolder p;
    FakeMeasureRunner runner;
    runner.parallelRuns = true;
    for (int i = 0; i < 6; ++i) {
        p.crop(QStringLiteral("c%1.jpg").arg(i));
        runner.resultsCsv[QStringLiteral("c%1.jpg").arg(i)] = FakeMeasureRunner::csvWithWidth("10");
    }
    ResultsModel model;
    BatchRun run(model, runner, p.direxe, p.petales, p.resultats);
    run.setWorkers(2);
    // Cancels from inside the callback, while run() is still going, as soon as the first petal
    // ends.
    run.onPetalEnded = [&](const PetaleTermine&) { run.cancel(); };
    const BilanBatch bilan = run.run();
    EXPECT_TRUE(bilan.interrompu);
    EXPECT_FALSE(bilan.ecrit);
    // Only an upper bound, because the other worker may have started more crops before the
    // cancellation was seen.
    EXPECT_LT(runner.requests.size(), 6);
    EXPECT_FALSE(QFileInfo::exists(p.resultats + "/resultats_complets.csv"));
}

TEST(RecalculerResultats, ReadsThePetalFoldersAgainAfterOneIsCorrected) {
    ProgramFolder p;
    FakeMeasureRunner runner;
    p.crop("a.jpg");
    p.crop("b.jpg");
    runner.resultsCsv["a.jpg"] = FakeMeasureRunner::csvWithWidth("10");
    ResultsModel model;
    const BilanBatch first = BatchRun(model, runner, p.direxe, p.petales, p.resultats).run();
    EXPECT_EQ(first.nombreMesures, 1);

    // Puts values by hand into the folder of the petal that had none.
    ecrireOctets(p.resultats + "/PETALE2/results.csv", FakeMeasureRunner::csvWithWidth("20"));
    // A fresh model, so both petals counted below can only come from the folders on disk.
    ResultsModel again;
    const BilanBatch bilan = recalculerResultats(again, p.resultats);
    EXPECT_EQ(bilan.nombrePetales, 2);
    EXPECT_EQ(bilan.nombreMesures, 2);
    EXPECT_TRUE(bilan.ecrit);
    const QStringList lines = fileLines(p.resultats + "/resultats_complets.csv");
    ASSERT_EQ(lines.size(), 2 + 6);
    EXPECT_TRUE(lines.at(2).startsWith("2;20;"));
    EXPECT_TRUE(lines.at(3).startsWith("Maximum;20,00;"));
}

namespace {
// A tmpfs of 64 KiB mounted on a scratch folder, then filled up: the next write that needs a
// page meets a full disk. Mounting needs root (or the right capability); without it the tests
// that need it skip.
class FullDisk {
public:
    FullDisk() {
        // On failure errno is saved at once, before another call can change it, and both flags
        // stay false, so nothing is unmounted later.
        if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, "size=64k,mode=0700") != 0) {
            m_why = std::strerror(errno);
            return;
        }
        m_mounted = true;
        QFile filler(m_dir.path() + "/filler");
        // Unbuffered, so that each write reaches the file system and a full disk shows as a short
        // or failed write in the loop. If opening fails, m_full stays false and the default text
        // in m_why is the reason given.
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return;
        const QByteArray page(4096, 'x');
        while (filler.write(page) == page.size()) {
        }
        m_full = true;
    }
    ~FullDisk() {
        // Runs before m_dir is destroyed, so the mount is gone when the scratch folder is removed.
        // MNT_DETACH lets this succeed even if a file on it is still open.
        if (m_mounted) ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    // A copy would unmount the same folder a second time.
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    // True only once the disk has been filled; a successful mount alone is not enough.
    bool ready() const { return m_full; }
    std::string why() const { return m_why; }
    QString path(const QString& name) const { return m_dir.path() + "/" + name; }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    bool m_full = false;
    std::string m_why = "the scratch tmpfs could not be filled";
};

}  // namespace

// QSaveFile::commit of Qt 6.4 does not see a failed buffered write: on a full disk the file was
// committed empty and said to be written.
TEST(CompleteResultsFile, FullDiskIsReportedAndNoFileIsLeft) {
    FullDisk disk;
    if (!disk.ready()) GTEST_SKIP() << "no small tmpfs to fill: " << disk.why();
    QStringList lignes;
    // Twenty lines make about 1 KiB, small enough to sit in a write buffer, so the error may
    // appear only when the buffer is flushed.
    for (int i = 0; i < 20; ++i) lignes << QStringLiteral("%1;10,58;13,99;12;2,12;0;46,75;ovale;etroit;oblong;").arg(i);
    QString erreur;
    EXPECT_FALSE(ecrireResultatsComplets(lignes, disk.path("resultats_complets.csv"), &erreur));
    EXPECT_FALSE(erreur.isEmpty());
    // Not even an empty file may remain, as it could be taken for a finished result.
    EXPECT_FALSE(QFileInfo::exists(disk.path("resultats_complets.csv")));
}

TEST(CompleteResultsFile, WrittenWithMarkAndCrLfLines) {
    QTemporaryDir tmp;
    QString erreur;
    ASSERT_TRUE(ecrireResultatsComplets({"a;", "b;"}, tmp.path() + "/r.csv", &erreur)) << erreur.toStdString();
    // The literal is split after the mark because a hex escape takes every hex digit that follows:
    // "\xBFa" would be read as one escape.
    EXPECT_EQ(lireOctets(tmp.path() + "/r.csv"), QByteArray("\xEF\xBB\xBF" "a;\r\nb;\r\n"));
}
