#include "file_ops.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

bool DelDir(const QString& path) {
    const QFileInfo info(path);
    if (!info.isDir()) return true;  // missing, or a file: nothing to delete (follows links)
    // A link to a folder: the link goes, never the files of the folder it points to.
    if (info.isSymLink()) return QFile::remove(path);
    // Links met inside are removed as links, not walked into.
    return QDir(path).removeRecursively();
}

bool supprimerFichier(const QString& path) {
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return true;
    return QFile::remove(path);
}

bool memeFichier(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

bool copierFichier(const QString& from, const QString& to) {
    if (!QFileInfo(from).isFile()) return false;
    if (memeFichier(from, to)) return true;
    // Copy beside the target first, so a failed copy never leaves a half-written target.
    const QString tmp = to + QStringLiteral(".part");
    (void)QFile::remove(tmp);
    if (!QFile::copy(from, tmp)) return false;
    (void)QFile::remove(to);
    if (!QFile::rename(tmp, to)) {
        (void)QFile::remove(tmp);
        return false;
    }
    return true;
}

bool ecrireFichierEntier(const QString& path, const QByteArray& contenu, QString* erreur) {
    auto echec = [erreur](int code) {
        if (erreur) *erreur = QString::fromLocal8Bit(std::strerror(code));
        return false;
    };
    // A name of its own beside the target, so the rename stays on one file system and two
    // writers never share it; O_EXCL and O_NOFOLLOW: never a file or link already there. A link
    // at the target's name is then replaced by the rename, its target left untouched.
    static std::atomic<unsigned> compteur{0};
    const QFileInfo info(path);
    const QByteArray cible = QFile::encodeName(info.absoluteFilePath());
    const QByteArray tmp = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName().left(200) +
                                             QStringLiteral(".tmp-%1-%2").arg(::getpid()).arg(compteur.fetch_add(1)));
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return echec(errno);
    // A full disk may show only at the sync or the close: both are checked as the writes are.
    const char* p = contenu.constData();
    qsizetype reste = contenu.size();
    int code = 0;
    while (reste > 0 && code == 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(reste));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            code = n == 0 ? EIO : errno;
        } else {
            p += n;
            reste -= n;
        }
    }
    if (code == 0 && ::fsync(fd) != 0) code = errno;
    if (::close(fd) != 0 && code == 0) code = errno;
    if (code == 0 && std::rename(tmp.constData(), cible.constData()) != 0) code = errno;
    if (code != 0) {
        (void)::unlink(tmp.constData());
        return echec(code);
    }
    return true;
}

QString dossierDuProgramme(const QString& argv0, const QString& dossierReel) {
    if (!argv0.contains(QLatin1Char('/'))) return dossierReel;
    const QString lance = QFileInfo(QDir::current().absoluteFilePath(argv0)).absolutePath();
    return QFileInfo(lance + QStringLiteral("/petales")).isExecutable() ? QDir::cleanPath(lance) : dossierReel;
}

VerrouDossier::VerrouDossier(const QString& dossier) {
    // Close-on-exec: a child that outlives a killed run must not keep its folders alive.
    m_fd = ::open(QFile::encodeName(dossier).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

VerrouDossier::~VerrouDossier() {
    if (m_fd >= 0) ::close(m_fd);
}

int nettoyerDossiersAbandonnes(const QString& parent, const QString& prefixe, int ageMinimumS) {
    int retires = 0;
    const QDateTime limite = QDateTime::currentDateTime().addSecs(-ageMinimumS);
    const QFileInfoList entrees =
        QDir(parent).entryInfoList({prefixe + QStringLiteral("??????")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& fi : entrees) {
        // Only the folder itself, never through a link; a fresh one may be about to be locked.
        if (fi.isSymLink() || fi.lastModified() > limite) continue;
        const VerrouDossier verrou(fi.absoluteFilePath());
        if (verrou.pris() && QDir(fi.absoluteFilePath()).removeRecursively()) ++retires;
    }
    return retires;
}

namespace {
QString modeleApresNettoyage(const QString& parent, const QString& prefixe) {
    (void)nettoyerDossiersAbandonnes(parent, prefixe);
    return parent + QLatin1Char('/') + prefixe + QStringLiteral("XXXXXX");
}
}  // namespace

DossierTemporaire::DossierTemporaire(const QString& parent, const QString& prefixe)
    : m_dir(modeleApresNettoyage(parent, prefixe)), m_verrou(m_dir.path()) {}
