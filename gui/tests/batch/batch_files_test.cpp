// What the batch writes never goes through a link, never replaces a file it did not write,
// and never leaves a half-written file in place of an earlier one.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>

#include "file_ops.h"
#include "results_table.h"
#include "staged_folder.h"
#include "test_support.h"

namespace {
QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}
}  // namespace

// Whatever stands under the results' name, the new folder takes its place; a link goes as a
// link, and what it points to is left as it was.
TEST(StagedFolder, ReplacesWhatStandsUnderItsNameAndNeverWhatALinkPointsTo) {
    enum class Earlier { Nothing, Folder, LinkToFolder, LinkToFile, DanglingLink };
    for (const Earlier earlier :
         {Earlier::Nothing, Earlier::Folder, Earlier::LinkToFolder, Earlier::LinkToFile, Earlier::DanglingLink}) {
        SCOPED_TRACE(static_cast<int>(earlier));
        QTemporaryDir tmp;
        const QString parent = tmp.path() + "/out";
        const QString elsewhere = tmp.path() + "/elsewhere";
        QDir().mkpath(parent);
        ASSERT_TRUE(ecrireOctets(elsewhere + "/keep/precious.csv", "the other results"));
        ASSERT_TRUE(ecrireOctets(elsewhere + "/file.txt", "a file"));
        const QString destination = parent + "/RESULTATS_scan";
        switch (earlier) {
            case Earlier::Nothing:
                break;
            case Earlier::Folder:
                ASSERT_TRUE(ecrireOctets(destination + "/old.csv", "old"));
                break;
            case Earlier::LinkToFolder:
                ASSERT_TRUE(QFile::link(elsewhere + "/keep", destination));
                break;
            case Earlier::LinkToFile:
                ASSERT_TRUE(QFile::link(elsewhere + "/file.txt", destination));
                break;
            case Earlier::DanglingLink:
                ASSERT_TRUE(QFile::link(elsewhere + "/gone", destination));
                break;
        }
        {
            StagedFolder staged(destination);
            ASSERT_TRUE(staged.isValid());
            ASSERT_TRUE(ecrireOctets(staged.path() + "/new.csv", "new"));
            QString erreur;
            ASSERT_TRUE(staged.commit(&erreur)) << erreur.toStdString();
        }
        const QFileInfo info(destination);
        EXPECT_TRUE(info.isDir() && !info.isSymLink());
        EXPECT_EQ(entries(destination), QStringList{"new.csv"});
        EXPECT_EQ(entries(parent), QStringList{"RESULTATS_scan"});  // nothing left aside
        EXPECT_EQ(lireOctets(elsewhere + "/keep/precious.csv"), "the other results");
        EXPECT_EQ(lireOctets(elsewhere + "/file.txt"), "a file");
        EXPECT_EQ(entries(elsewhere), (QStringList{"file.txt", "keep"}));
    }
}

// --table replaces an earlier table, never a scan of the command nor a file of another kind.
TEST(ResultsTable, OnlyAnEarlierTableOrNothingMayBeReplaced) {
    QTemporaryDir tmp;
    const QString d = tmp.path() + "/";
    ASSERT_TRUE(ecrireTable({{"s.jpg", "1", "leaflet.jpg_0.jpg"}}, d + "earlier.csv", nullptr));
    ASSERT_TRUE(ecrireOctets(d + "semicolons.csv", "\xEF\xBB\xBFscan;pétale;fichier;largeur_mm;statut\r\n"));
    ASSERT_TRUE(ecrireOctets(d + "empty.csv", ""));
    ASSERT_TRUE(ecrireOctets(d + "s1.jpg", QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF", 10) + QByteArray(500, 'x')));
    ASSERT_TRUE(ecrireOctets(d + "notes.csv", "espece,site\nRosa canina,Lyon\n"));
    ASSERT_TRUE(ecrireOctets(d + "scan.csv", "scanner,dpi\n"));
    ASSERT_TRUE(QFile::link(d + "s1.jpg", d + "link.csv"));
    QDir().mkpath(d + "folder.csv");
    // A scan of the command named as the table, even before it exists (a typing slip).
    const QStringList scans{d + "s1.jpg", d + "s2.jpg"};

    const struct {
        const char* name;
        bool allowed;
    } cases[] = {{"new.csv", true},   {"earlier.csv", true}, {"semicolons.csv", true}, {"empty.csv", true},
                 {"s1.jpg", false},   {"s2.jpg", false},     {"link.csv", false},      {"notes.csv", false},
                 {"scan.csv", false}, {"folder.csv", false}};
    for (const auto& c : cases) {
        const QString refus = refusTable(d + c.name, scans);
        EXPECT_EQ(refus.isEmpty(), c.allowed) << c.name << ": " << refus.toStdString();
        if (!c.allowed) {
            EXPECT_TRUE(refus.contains(c.name)) << refus.toStdString();
        }
    }
}

// A file that cannot be written whole (here: a file size limit, which fails the writes as a
// full disk does) leaves the earlier file as it was, and nothing beside it.
TEST(FileWriting, AWriteThatFailsKeepsTheEarlierFile) {
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/table.csv";
    ASSERT_TRUE(ecrireFichierEntier(path, "earlier table\n", nullptr));

    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    void (*const handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Held in the write buffer until the flush, and written straight through.
    bool written[2] = {};
    QString erreur[2];
    for (int k : {0, 1}) written[k] = ecrireFichierEntier(path, QByteArray(k == 0 ? 10000 : 1 << 20, 'v'), &erreur[k]);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, handler);

    for (int k : {0, 1}) {
        EXPECT_FALSE(written[k]) << k;
        EXPECT_FALSE(erreur[k].isEmpty()) << k;
    }
    EXPECT_EQ(lireOctets(path), "earlier table\n");
    EXPECT_EQ(entries(tmp.path()), QStringList{"table.csv"});
}

// A link under the file's name is replaced by the file; what it points to stays as it was.
TEST(FileWriting, ALinkIsReplacedNotWrittenThrough) {
    QTemporaryDir tmp;
    ASSERT_TRUE(ecrireOctets(tmp.path() + "/elsewhere/notes.txt", "someone's notes"));
    QDir().mkpath(tmp.path() + "/out");
    const QString path = tmp.path() + "/out/table.csv";
    ASSERT_TRUE(QFile::link(tmp.path() + "/elsewhere/notes.txt", path));
    QString erreur;
    ASSERT_TRUE(ecrireFichierEntier(path, "the table\n", &erreur)) << erreur.toStdString();
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(lireOctets(path), "the table\n");
    EXPECT_EQ(lireOctets(tmp.path() + "/elsewhere/notes.txt"), "someone's notes");
    EXPECT_EQ(entries(tmp.path() + "/out"), QStringList{"table.csv"});
}
