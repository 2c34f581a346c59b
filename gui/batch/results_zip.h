#pragma once
// The ZIP archive of a result folder.

#include <QString>
#include <memory>

inline constexpr const char* kArchiveZip = "resultats.zip";

class PreparationZip;

/// Writes `zipPath` afresh (an existing file is removed first) with one Deflate entry per file
/// of `folder` at any depth, named by its path relative to `folder` with "/" (for example
/// "PETALE1/results.csv"), in name order; folders get no entry. The entries are deflated on
/// every core; those `preparation` already deflated, of files unchanged since, are taken as
/// they are. Every entry stores the time `horodatage` (seconds since the epoch) when it is not
/// negative, so archives of the same files made at other times are the same to the byte;
/// otherwise each file's own modification time. False, with the reason, when it fails.
bool creerArchiveZip(const QString& folder, const QString& zipPath, QString* erreur,
                     PreparationZip* preparation = nullptr, qint64 horodatage = -1);

/// Starts deflating the files now in `folder` in the background, on all cores but two, so the
/// archive made later (creerArchiveZip with this preparation) has little left to do while the
/// caller draws the batch's pictures. Holds a few hundred megabytes at most; ends with the
/// archive or on destruction.
class PreparationZip {
public:
    explicit PreparationZip(const QString& folder);
    ~PreparationZip();
    PreparationZip(const PreparationZip&) = delete;
    PreparationZip& operator=(const PreparationZip&) = delete;

    /// Deflates `path`, a file of the folder written since (a picture of the batch), in the
    /// calling thread. Safe to call from any thread.
    void ajouter(const QString& path);

    /// The folder is about to be put in place as `destination` (renamed whole): the deflating
    /// stops after the entries under way, and an archive of `destination` takes what was
    /// deflated of files still unchanged. Not concurrently with `ajouter`.
    void finirAvantDeplacement(const QString& destination);

    struct Etat;

private:
    friend bool creerArchiveZip(const QString&, const QString&, QString*, PreparationZip*, qint64);
    std::unique_ptr<Etat> m_etat;
};
