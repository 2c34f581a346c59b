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
#include <filesystem>
#include <string>
#include <string_view>

#include "safe_write.h"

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

QByteArray texteAvecBom(const QStringList& lignes) {
    QByteArray contenu("\xEF\xBB\xBF");
    for (const QString& l : lignes) contenu += l.toUtf8() + "\r\n";
    return contenu;
}

bool ecrireFichierEntier(const QString& path, const QByteArray& contenu, QString* erreur) {
    // The one writer the tools use too: a new file beside the target, checked writes and sync, one
    // rename; a link at the target's name is replaced, never written through.
    const std::string raison = corolane::replaceFile(
        std::filesystem::path(QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString()),
        std::string_view(contenu.constData(), static_cast<std::size_t>(contenu.size())));
    if (raison.empty()) return true;
    if (erreur) *erreur = QString::fromLocal8Bit(raison.c_str());
    return false;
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
