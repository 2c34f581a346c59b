/*
 * Packs a folder tree into a ZIP file with libzip. The files are first listed and sorted, then
 * registered as entries, and the data is read and compressed only when the archive is closed. Each
 * failure after opening therefore discards the archive handle before the reason is returned
 * through `erreur`.
 */
#include "results_zip.h"

#include <zip.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {
// The QString owns its text, so it stays valid after the zip_error_t is released.
QString texteErreur(zip_error_t* e) { return QString::fromLocal8Bit(zip_error_strerror(e)); }
}  // namespace

bool creerArchiveZip(const QString& folder, const QString& zipPath, QString* erreur) {
    auto echec = [&](const QString& raison) {
        if (erreur) *erreur = raison;
        return false;
    };
    if (QFileInfo::exists(zipPath) && !QFile::remove(zipPath)) return echec(QStringLiteral("fichier protégé"));

    const QDir racine(folder);
    if (!racine.exists()) return echec(QStringLiteral("dossier introuvable"));
    QStringList relatifs;
    // Hidden and system files are asked for explicitly, since the iterator would otherwise leave
    // them out.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.fileInfo().isDir()) continue;
        relatifs << racine.relativeFilePath(it.filePath());
    }
    // Directory listing order varies between file systems; sorting makes the entry order
    // repeatable.
    std::sort(relatifs.begin(), relatifs.end());

    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        const QString raison = texteErreur(&e);
        zip_error_fini(&e);
        return echec(raison);
    }
    for (const QString& rel : relatifs) {
        const QByteArray source = QFile::encodeName(racine.filePath(rel));
        zip_source_t* src = zip_source_file(z, source.constData(), 0, -1);
        if (!src) {
            const QString raison = texteErreur(zip_get_error(z));
            zip_discard(z);
            return echec(raison);
        }
        const zip_int64_t idx = zip_file_add(z, rel.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (idx < 0 || zip_set_file_compression(z, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 0) < 0) {
            // A successful zip_file_add hands `src` to the archive; after a failed one it is still
            // ours to free.
            if (idx < 0) zip_source_free(src);
            const QString raison = texteErreur(zip_get_error(z));
            zip_discard(z);
            return echec(raison);
        }
    }
    // A failed close leaves `z` allocated, so its error can be read before zip_discard frees it.
    if (zip_close(z) < 0) {
        const QString raison = texteErreur(zip_get_error(z));
        zip_discard(z);
        (void)QFile::remove(zipPath);
        return echec(raison);
    }
    if (relatifs.isEmpty() && !QFileInfo::exists(zipPath)) {
        // libzip writes nothing for an archive without entries; an empty archive is still one.
        QFile f(zipPath);
        // Four bytes are given and the language sets the other eighteen to zero.
        static const char kVide[22] = {'P', 'K', 5, 6};
        if (!f.open(QIODevice::WriteOnly) || f.write(kVide, sizeof kVide) != sizeof kVide)
            return echec(f.errorString());
    }
    return true;
}
