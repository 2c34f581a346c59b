/*
 * Each test fills a folder in its own temporary directory, packs it with creerArchiveZip and
 * reopens the result through libzip. Names, compression methods and bytes are therefore checked on
 * the archive itself, not taken from the return value. The last test covers a destination that
 * cannot be created.
 */
#include "results_zip.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <QMap>
#include <QTemporaryDir>

#include "test_support.h"

namespace {
struct Entry {
    QByteArray content;
    zip_uint16_t method = 0;
};

// Every entry of the archive, read back with libzip.
QMap<QString, Entry> readBack(const QString& path) {
    // Stays empty when the archive cannot be opened, which looks the same as an archive without
    // entries.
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
        // zip_fread writes into this buffer, so it must have its full uncompressed size first; an
        // empty entry skips the read.
        e.content.resize(static_cast<int>(st.size));
        if (st.size > 0) zip_fread(f, e.content.data(), st.size);
        zip_fclose(f);
        entries.insert(QString::fromUtf8(st.name), e);
    }
    zip_close(z);
    return entries;
}
}  // namespace

TEST(ArchiveZip, RelativeNamesDeflateNoFolderEntriesSameContents) {
    QTemporaryDir tmp;
    const QString res = tmp.path() + "/RESULTATS";
    // A byte order mark, a two-byte character and CRLF ends must all survive: 3 + 200 * 12 = 2403
    // bytes.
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
    // QMap sorts its keys, so the order in the archive does not matter. Comparing the whole list
    // also rules out entries for folders, PETALE3 included.
    EXPECT_EQ(e.keys(), (QStringList{"PETALE1/IMAGE.jpg", "PETALE1/results.csv", "PETALE2/deeper/empty.txt",
                                     "resultats_complets.csv"}));
    for (auto it = e.begin(); it != e.end(); ++it) EXPECT_EQ(it->method, ZIP_CM_DEFLATE) << it.key().toStdString();
    EXPECT_EQ(e["resultats_complets.csv"].content, csv);
    EXPECT_EQ(e["PETALE1/IMAGE.jpg"].content, QByteArray(5000, '\x7f'));
    EXPECT_EQ(e["PETALE2/deeper/empty.txt"].content, QByteArray());
}

TEST(ArchiveZip, RebuiltFromScratchEachTime) {
    QTemporaryDir tmp;
    const QString res = tmp.path() + "/RESULTATS";
    const QString zip = tmp.path() + "/resultats.zip";
    ecrireOctets(res + "/a.txt", "first");
    ecrireOctets(res + "/b.txt", "gone later");
    ASSERT_TRUE(creerArchiveZip(res, zip, nullptr));
    // Were the second call to update the old archive in place, b.txt would still be listed.
    QFile::remove(res + "/b.txt");
    ecrireOctets(res + "/a.txt", "second");
    ASSERT_TRUE(creerArchiveZip(res, zip, nullptr));
    const QMap<QString, Entry> e = readBack(zip);
    EXPECT_EQ(e.keys(), QStringList{"a.txt"});
    EXPECT_EQ(e["a.txt"].content, "second");
}

TEST(ArchiveZip, EmptyFolderGivesEmptyArchive) {
    QTemporaryDir tmp;
    QDir().mkpath(tmp.path() + "/RESULTATS");
    ASSERT_TRUE(creerArchiveZip(tmp.path() + "/RESULTATS", tmp.path() + "/r.zip", nullptr));
    // Checked apart because readBack gives an empty map for a missing file too.
    EXPECT_TRUE(QFileInfo::exists(tmp.path() + "/r.zip"));
    EXPECT_TRUE(readBack(tmp.path() + "/r.zip").isEmpty());
}

TEST(ArchiveZip, UnwritablePlaceFails) {
    QTemporaryDir tmp;
    QDir().mkpath(tmp.path() + "/RESULTATS");
    ecrireOctets(tmp.path() + "/RESULTATS/a.txt", "x");
    QString erreur;
    // The parent folders do not exist, so the archive cannot be created there, whatever rights the
    // test runs with.
    EXPECT_FALSE(creerArchiveZip(tmp.path() + "/RESULTATS", tmp.path() + "/missing/dir/r.zip", &erreur));
    EXPECT_FALSE(erreur.isEmpty());
}
