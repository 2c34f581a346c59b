#include "staged_folder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
QString prefixe(const QString& destination) {
    return QStringLiteral(".") + QFileInfo(destination).fileName() + QStringLiteral(".partiel-");
}

QString raison(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// The earlier results once aside: a link (to a folder, a file or nothing) goes as a link, so
// what it points to is never touched; a folder goes with all it holds.
void retirerAncien(const QString& path) {
    if (QFileInfo(path).isSymLink()) {
        (void)QFile::remove(path);
        return;
    }
    if (!QDir(path).removeRecursively()) (void)QFile::remove(path);
}
}  // namespace

StagedFolder::StagedFolder(const QString& destination)
    : m_destination(QFileInfo(destination).absoluteFilePath()),
      m_dir(QFileInfo(destination).absolutePath(), prefixe(destination)) {
    // A temporary folder is private to its owner; the results are an ordinary folder.
    const mode_t masque = ::umask(0);
    (void)::umask(masque);
    if (m_dir.isValid()) (void)::chmod(QFile::encodeName(m_dir.path()).constData(), 0777 & ~masque);
}

bool StagedFolder::commit(QString* erreur) {
    auto echec = [&](int code) {
        if (erreur) *erreur = raison(code);
        return false;
    };
    if (!m_dir.isValid()) {
        if (erreur) *erreur = m_dir.errorString();
        return false;
    }
    const QByteArray from = QFile::encodeName(m_dir.path());
    const QByteArray to = QFile::encodeName(m_destination);
    if (!QFileInfo::exists(m_destination) && !QFileInfo(m_destination).isSymLink()) {
        if (std::rename(from.constData(), to.constData()) != 0) return echec(errno);
        return true;
    }
    // The earlier results and the new ones trade places in one step; the earlier ones then sit
    // under the temporary name, which the temporary folder removes. A link traded so is removed
    // here, before the temporary folder would empty the folder it points to.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) {
        if (QFileInfo(m_dir.path()).isSymLink()) (void)QFile::remove(m_dir.path());
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) return echec(errno);

    // A file system without the exchange: the earlier results go aside first, then come back if
    // the new ones cannot take their place.
    const QByteArray aside = QFile::encodeName(m_dir.path() + QStringLiteral(".ancien"));
    if (std::rename(to.constData(), aside.constData()) != 0) return echec(errno);
    if (std::rename(from.constData(), to.constData()) != 0) {
        const int code = errno;
        (void)std::rename(aside.constData(), to.constData());
        return echec(code);
    }
    retirerAncien(QFile::decodeName(aside));
    return true;
}
