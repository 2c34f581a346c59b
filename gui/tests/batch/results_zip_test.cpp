#include "results_zip.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>

#include <QFileInfo>
#include <QDateTime>
#include <QMap>
#include <QThread>
#include <QTemporaryDir>

#include "test_support.h"

namespace {
struct Entry {
    QByteArray content;
    zip_uint16_t method = 0;
};

// Every entry of the archive, read back with libzip (which checks each entry's CRC-32), and
// the entry names in archive order in `order`.
QMap<QString, Entry> readBack(const QString& path, QStringList* order = nullptr) {
    QMap<QString, Entry> entries;
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z) return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        Entry e;
        e.method = st.comp_method;
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        e.content.resize(static_cast<int>(st.size));
        // One byte more than the entry holds: the read reaches the end, where libzip checks the CRC.
        QByteArray buffer(static_cast<int>(st.size) + 1, '\0');
        const zip_int64_t n = f ? zip_fread(f, buffer.data(), st.size + 1) : -1;
        e.content = n == static_cast<zip_int64_t>(st.size) ? buffer.left(static_cast<int>(n)) : QByteArray("<unreadable>");
        if (f) zip_fclose(f);
        entries.insert(QString::fromUtf8(st.name), e);
        if (order) *order << QString::fromUtf8(st.name);
    }
    zip_close(z);
    return entries;
}
}  // namespace

TEST(ArchiveZip, RelativeNamesDeflateNoFolderEntriesSameContents) {
    QTemporaryDir tmp;
    const QString res = tmp.path() + "/RESULTATS";
    const QByteArray csv = QByteArray("\xEF\xBB\xBF") + QByteArray("P\xC3\xA9tale;1;\r\n").repeated(200);
    ecrireOctets(res + "/resultats_complets.csv", csv);
    ecrireOctets(res + "/PETALE1/results.csv", "\"1\";;\r\n");
    ecrireOctets(res + "/PETALE1/IMAGE.jpg", QByteArray(5000, '\x7f'));
    ecrireOctets(res + "/PETALE2/deeper/empty.txt", "");
    QDir().mkpath(res + "/PETALE3");  // an empty folder: no entry

    const QString zip = tmp.path() + "/resultats.zip";
    QString erreur;
    ASSERT_TRUE(creerArchiveZip(res, zip, &erreur)) << erreur.toStdString();
    const QMap<QString, Entry> e = readBack(zip);
    EXPECT_EQ(e.keys(), (QStringList{"PETALE1/IMAGE.jpg", "PETALE1/results.csv", "PETALE2/deeper/empty.txt",
                                     "resultats_complets.csv"}));
    for (auto it = e.begin(); it != e.end(); ++it) EXPECT_EQ(it->method, ZIP_CM_DEFLATE) << it.key().toStdString();
    EXPECT_EQ(e["resultats_complets.csv"].content, csv);
    EXPECT_EQ(e["PETALE1/IMAGE.jpg"].content, QByteArray(5000, '\x7f'));
    EXPECT_EQ(e["PETALE2/deeper/empty.txt"].content, QByteArray());
}

// More files than the threads deflate ahead of the writer, of every kind a result folder holds:
// each comes back whole, in name order, whatever thread deflated it.
TEST(ArchiveZip, ManyEntriesComeBackWholeInNameOrder) {
    QTemporaryDir tmp;
    const QString res = tmp.path() + "/RESULTATS";
    QMap<QString, QByteArray> written;
    for (int n = 1; n <= 40; ++n) {
        QByteArray noise(1000 * n, '\0');  // incompressible, as a JPEG
        for (int i = 0; i < noise.size(); ++i) noise[i] = char(((i + n) * 2654435761u) >> 24);
        written.insert(QStringLiteral("PETALE%1/longueur_largeur.jpg").arg(n), noise);
        written.insert(QStringLiteral("PETALE%1/results.csv").arg(n), QByteArray("\"12,5\";;\r\n").repeated(n));
        written.insert(QStringLiteral("PETALE%1/vide.txt").arg(n), QByteArray());
    }
    written.insert("graphiques.png", QByteArray(3'000'000, 'w'));  // far larger than the rest
    for (auto it = written.cbegin(); it != written.cend(); ++it) ecrireOctets(res + "/" + it.key(), it.value());

    const QString zip = tmp.path() + "/resultats.zip";
    QString erreur;
    ASSERT_TRUE(creerArchiveZip(res, zip, &erreur)) << erreur.toStdString();
    QStringList order;
    const QMap<QString, Entry> e = readBack(zip, &order);
    QStringList sorted = written.keys();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(order, sorted);
    for (auto it = written.cbegin(); it != written.cend(); ++it) {
        EXPECT_EQ(e.value(it.key()).content, it.value()) << it.key().toStdString();
        EXPECT_EQ(e.value(it.key()).method, ZIP_CM_DEFLATE) << it.key().toStdString();
    }
    EXPECT_LT(QFileInfo(zip).size(), 1'000'000);  // the large uniform file was deflated, not stored
}

// A file that cannot be read (here a link to nothing) fails the archive instead of leaving it short.
TEST(ArchiveZip, UnreadableFileFailsAndLeavesNoArchive) {
    QTemporaryDir tmp;
    const QString res = tmp.path() + "/RESULTATS";
    ecrireOctets(res + "/a.txt", "x");
    ASSERT_TRUE(QDir().mkpath(res + "/PETALE1"));
    ASSERT_TRUE(QFile::link(tmp.path() + "/gone.jpg", res + "/PETALE1/longueur_largeur.jpg"));
    const QString zip = tmp.path() + "/resultats.zip";
    QString erreur;
    EXPECT_FALSE(creerArchiveZip(res, zip, &erreur));
    EXPECT_FALSE(erreur.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(zip));
}

// The batch deflates the petals' files while it draws its pictures, then makes the archive: what
// changed, appeared or went in between is archived as it is at the end.
TEST(ArchiveZip, PreparedEntriesAreTakenOnlyWhileTheirFilesAreUnchanged) {
    QTemporaryDir tmp;
    const QString res = tmp.path() + "/RESULTATS";
    for (int n = 1; n <= 30; ++n)
        ecrireOctets(res + QStringLiteral("/PETALE%1/results.csv").arg(n), QByteArray("\"1\";;\r\n").repeated(n));
    ecrireOctets(res + "/resultats_complets.csv", "first");
    ecrireOctets(res + "/gone.txt", "removed before the archive");
    PreparationZip preparation(res);
    QThread::msleep(200);  // time to deflate these few small files, so the change below comes after
    ecrireOctets(res + "/planche.jpg", QByteArray(70000, 'p'));
    preparation.ajouter(res + "/planche.jpg");
    ecrireOctets(res + "/graphiques.png", "drawn last, not announced");
    ecrireOctets(res + "/resultats_complets.csv", "second, longer");
    QFile f(res + "/resultats_complets.csv");  // a later time, even within the file system's clock step
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    f.close();
    QFile::remove(res + "/gone.txt");

    const QString zip = tmp.path() + "/resultats.zip";
    QString erreur;
    ASSERT_TRUE(creerArchiveZip(res, zip, &erreur, &preparation)) << erreur.toStdString();
    QStringList order;
    const QMap<QString, Entry> e = readBack(zip, &order);
    const QString sansPreparation = tmp.path() + "/sans.zip";
    ASSERT_TRUE(creerArchiveZip(res, sansPreparation, &erreur));
    QStringList orderSans;
    const QMap<QString, Entry> attendu = readBack(sansPreparation, &orderSans);
    EXPECT_EQ(order, orderSans);
    EXPECT_EQ(order.size(), 33);
    for (auto it = attendu.cbegin(); it != attendu.cend(); ++it)
        EXPECT_EQ(e.value(it.key()).content, it->content) << it.key().toStdString();
    EXPECT_EQ(e.value("resultats_complets.csv").content, "second, longer");
    EXPECT_EQ(e.value("planche.jpg").content, QByteArray(70000, 'p'));
}

TEST(ArchiveZip, RebuiltFromScratchEachTime) {
    QTemporaryDir tmp;
    const QString res = tmp.path() + "/RESULTATS";
    const QString zip = tmp.path() + "/resultats.zip";
    ecrireOctets(res + "/a.txt", "first");
    ecrireOctets(res + "/b.txt", "gone later");
    ASSERT_TRUE(creerArchiveZip(res, zip, nullptr));
    QFile::remove(res + "/b.txt");
    ecrireOctets(res + "/a.txt", "second");
    ASSERT_TRUE(creerArchiveZip(res, zip, nullptr));
    const QMap<QString, Entry> e = readBack(zip);
    EXPECT_EQ(e.keys(), QStringList{"a.txt"});
    EXPECT_EQ(e["a.txt"].content, "second");
}

// With one stored time, archives of the same files written at other times are the same to the byte,
// prepared entries included.
TEST(ArchiveZip, OneStoredTimeGivesTheSameBytesWhenTheFilesAreWrittenAgain) {
    QTemporaryDir tmp;
    const QString res = tmp.path() + "/RESULTATS";
    const qint64 scanTime = QDateTime(QDate(2024, 5, 17), QTime(10, 20, 30)).toSecsSinceEpoch();
    auto write = [&](const QDateTime& when) {
        for (const char* name : {"a.txt", "PETALE1/results.csv", "planche.jpg"}) {
            ecrireOctets(res + "/" + name, QByteArray("contents of ") + name);
            QFile f(res + "/" + name);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
        }
    };
    write(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 6)));
    ASSERT_TRUE(creerArchiveZip(res, tmp.path() + "/first.zip", nullptr, nullptr, scanTime));
    write(QDateTime(QDate(2026, 7, 8), QTime(9, 10, 12)));
    {
        PreparationZip preparation(res);
        ASSERT_TRUE(creerArchiveZip(res, tmp.path() + "/second.zip", nullptr, &preparation, scanTime));
    }
    ASSERT_TRUE(creerArchiveZip(res, tmp.path() + "/own.zip", nullptr));
    EXPECT_EQ(lireOctets(tmp.path() + "/first.zip"), lireOctets(tmp.path() + "/second.zip"));
    EXPECT_NE(lireOctets(tmp.path() + "/first.zip"), lireOctets(tmp.path() + "/own.zip"));  // the files' own times

    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(tmp.path() + "/second.zip").constData(), ZIP_RDONLY, &err);
    ASSERT_NE(z, nullptr);
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        ASSERT_EQ(zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st), 0);
        EXPECT_EQ(static_cast<qint64>(st.mtime), scanTime) << st.name;
    }
    zip_close(z);
}

TEST(ArchiveZip, EmptyFolderGivesEmptyArchive) {
    QTemporaryDir tmp;
    QDir().mkpath(tmp.path() + "/RESULTATS");
    ASSERT_TRUE(creerArchiveZip(tmp.path() + "/RESULTATS", tmp.path() + "/r.zip", nullptr));
    EXPECT_TRUE(QFileInfo::exists(tmp.path() + "/r.zip"));
    EXPECT_TRUE(readBack(tmp.path() + "/r.zip").isEmpty());
}

TEST(ArchiveZip, UnwritablePlaceFails) {
    QTemporaryDir tmp;
    QDir().mkpath(tmp.path() + "/RESULTATS");
    ecrireOctets(tmp.path() + "/RESULTATS/a.txt", "x");
    QString erreur;
    EXPECT_FALSE(creerArchiveZip(tmp.path() + "/RESULTATS", tmp.path() + "/missing/dir/r.zip", &erreur));
    EXPECT_FALSE(erreur.isEmpty());
}

// The window's batch deflates its results in the staged folder, which is then put in place under
// another name; the results window's archive, made later from there, is byte for byte the one
// made without the preparation.
TEST(ArchiveZip, PreparationFollowsTheFolderPutInPlace) {
    QTemporaryDir tmp;
    const QString staged = tmp.path() + "/staged";
    for (int n = 1; n <= 12; ++n)
        ecrireOctets(staged + QStringLiteral("/PETALE%1/results.csv").arg(n), QByteArray("\"2,5\";;\r\n").repeated(40 * n));
    PreparationZip preparation(staged);
    ecrireOctets(staged + "/planche.jpg", QByteArray(50000, 'q'));
    preparation.ajouter(staged + "/planche.jpg");
    const QString res = tmp.path() + "/RESULTATS";
    preparation.finirAvantDeplacement(res);
    ASSERT_TRUE(QDir().rename(staged, res));

    QString erreur;
    const QString avec = tmp.path() + "/avec.zip";
    ASSERT_TRUE(creerArchiveZip(res, avec, &erreur, &preparation)) << erreur.toStdString();
    const QString sans = tmp.path() + "/sans.zip";
    ASSERT_TRUE(creerArchiveZip(res, sans, &erreur)) << erreur.toStdString();
    EXPECT_FALSE(lireOctets(avec).isEmpty());
    EXPECT_EQ(lireOctets(avec), lireOctets(sans));
}
