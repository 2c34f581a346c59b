#include "file_ops.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "scratch.h"

namespace {

// Makes one file undeletable for as long as it lives, also for root: the immutable flag where
// the file system and our rights allow it, else (not root) a folder without write permission.
class Undeletable {
public:
    explicit Undeletable(const QString& file) : m_file(file.toLocal8Bit()) {
        if (setImmutable(true)) {
            m_how = How::Immutable;
        } else if (geteuid() != 0) {
            m_folder = QFileInfo(file).absolutePath().toLocal8Bit();
            if (chmod(m_folder.constData(), 0555) == 0) m_how = How::ReadOnlyFolder;
        }
    }
    ~Undeletable() {
        if (m_how == How::Immutable) (void)setImmutable(false);
        if (m_how == How::ReadOnlyFolder) (void)chmod(m_folder.constData(), 0755);
    }
    Undeletable(const Undeletable&) = delete;
    Undeletable& operator=(const Undeletable&) = delete;
    bool active() const { return m_how != How::None; }

private:
    enum class How { None, Immutable, ReadOnlyFolder };
    bool setImmutable(bool on) const {
        const int fd = open(m_file.constData(), O_RDONLY | O_NONBLOCK);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        close(fd);
        return ok;
    }
    QByteArray m_file, m_folder;
    How m_how = How::None;
};

}  // namespace

TEST(DelDir, MissingFolderIsSuccess) {
    Scratch s;
    EXPECT_TRUE(DelDir(s.path("RESULTATS")));
}

TEST(DelDir, AFileIsNotAFolderAndStays) {
    Scratch s;
    ASSERT_TRUE(s.write("RESULTATS", "not a folder"));
    EXPECT_TRUE(DelDir(s.path("RESULTATS")));
    EXPECT_EQ(s.read("RESULTATS"), "not a folder");
}

TEST(DelDir, RemovesANestedTree) {
    Scratch s;
    ASSERT_TRUE(s.write("RESULTATS/PETALE0/results.csv", "a"));
    ASSERT_TRUE(s.write("RESULTATS/PETALE1/sous/image.jpg", "b"));
    ASSERT_TRUE(s.write("RESULTATS/resultats_complets.csv", "c"));
    ASSERT_TRUE(s.write("voisin.txt", "d"));
    EXPECT_TRUE(DelDir(s.path("RESULTATS")));
    EXPECT_FALSE(s.exists("RESULTATS"));
    EXPECT_TRUE(s.exists("voisin.txt"));
}

TEST(DelDir, AFileThatCannotBeRemovedGivesFalse) {
    Scratch s;
    ASSERT_TRUE(s.write("RESULTATS/PETALE0/results.csv", "a"));
    const Undeletable held(s.path("RESULTATS/PETALE0/results.csv"));  // released before the scratch goes
    if (!held.active()) GTEST_SKIP() << "no way to make a file undeletable here";
    EXPECT_FALSE(DelDir(s.path("RESULTATS")));
    EXPECT_TRUE(s.exists("RESULTATS/PETALE0/results.csv"));
}

// A link to a folder, at the top or inside: the link goes, the folder it points to stays whole.
TEST(DelDir, RemovesLinksNotWhatTheyPointTo) {
    Scratch s;
    ASSERT_TRUE(s.write("ailleurs/precieux.txt", "keep"));
    ASSERT_TRUE(s.write("RESULTATS/PETALE1/results.csv", "a"));
    ASSERT_TRUE(QFile::link(s.path("ailleurs"), s.path("RESULTATS/lien")));
    ASSERT_TRUE(QFile::link(s.path("ailleurs"), s.path("LIEN")));
    EXPECT_TRUE(DelDir(s.path("LIEN")));
    EXPECT_FALSE(QFileInfo(s.path("LIEN")).isSymLink());
    EXPECT_EQ(s.read("ailleurs/precieux.txt"), "keep");
    EXPECT_TRUE(DelDir(s.path("RESULTATS")));
    EXPECT_FALSE(s.exists("RESULTATS"));
    EXPECT_EQ(s.read("ailleurs/precieux.txt"), "keep");
}

// Started through a per-user folder of links, that folder is the program folder; through a lone
// link on the search path, the real program's folder is.
TEST(DossierDuProgramme, FolderOfLinksAsStartedElseTheRealOne) {
    Scratch installed, perUser, bin;
    for (const char* f : {"Corolane", "petales"}) {
        QFile program(installed.path(f));
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.setPermissions(program.permissions() | QFileDevice::ExeOwner);
        ASSERT_TRUE(QFile::link(installed.path(f), perUser.path(f)));
    }
    ASSERT_TRUE(QFile::link(installed.path("Corolane"), bin.path("corolane")));
    EXPECT_EQ(dossierDuProgramme(perUser.path("Corolane"), installed.dir()), QDir::cleanPath(perUser.dir()));
    EXPECT_EQ(dossierDuProgramme(bin.path("corolane"), installed.dir()), installed.dir());
    EXPECT_EQ(dossierDuProgramme("Corolane", installed.dir()), installed.dir());
}

namespace {
bool ageBy(const QString& path, int seconds) {
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    return utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}
}  // namespace

// Only an old, unheld folder with the run's name is taken for what a killed run left.
TEST(NettoyerDossiersAbandonnes, RemovesOnlyOldFoldersNoRunHolds) {
    Scratch s;
    enum Kind { Folder, File, Link };
    const struct {
        const char* name;
        Kind kind;
        int ageS;
        bool held, removed;
    } cases[] = {
        {"corolane-petale-aaaaaa", Folder, 7200, false, true},
        {"corolane-petale-bbbbbb", Folder, 7200, true, false},     // a living run holds it
        {"corolane-petale-cccccc", Folder, 600, false, false},     // used minutes ago
        {"corolane-petale-iiiiii", Folder, 0, false, false},       // just made, not held yet
        {"corolane-petale-dd", Folder, 7200, false, false},        // not the run's name
        {"corolane-petale-eeeeee.ancien", Folder, 7200, false, false},
        {"autre-dossier-ffffff", Folder, 7200, false, false},
        {"corolane-petale-gggggg", File, 7200, false, false},
        {"corolane-petale-hhhhhh", Link, 7200, false, false},
    };
    ASSERT_TRUE(s.write("target/keep.txt", "x"));
    ASSERT_TRUE(ageBy(s.path("target"), 3600));
    std::vector<std::unique_ptr<VerrouDossier>> held;
    for (const auto& c : cases) {
        const QString p = s.path(c.name);
        if (c.kind == Folder) { ASSERT_TRUE(s.write(QString(c.name) + "/PETALE1/results.csv", "x")); }
        if (c.kind == File) { ASSERT_TRUE(s.write(c.name, "x")); }
        if (c.kind == Link) { ASSERT_TRUE(QFile::link(s.path("target"), p)); }
        if (c.ageS > 0) { ASSERT_TRUE(ageBy(p, c.ageS)); }
        if (c.held) {
            held.push_back(std::make_unique<VerrouDossier>(p));
            ASSERT_TRUE(held.back()->pris());
        }
    }
    EXPECT_EQ(nettoyerDossiersAbandonnes(s.dir(), "corolane-petale-"), 1);
    for (const auto& c : cases) EXPECT_EQ(QFileInfo::exists(s.path(c.name)), !c.removed) << c.name;
    EXPECT_TRUE(s.exists("target/keep.txt"));
    // Once its run has ended, the held one goes too.
    held.clear();
    EXPECT_EQ(nettoyerDossiersAbandonnes(s.dir(), "corolane-petale-"), 1);
    EXPECT_FALSE(s.exists("corolane-petale-bbbbbb"));
}
