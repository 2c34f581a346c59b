#pragma once
// A folder built beside its destination under a hidden temporary name and put in place only
// when complete, so an interrupted run never leaves a half-made folder under the real name
// and never loses the earlier one.

#include <QString>

#include "file_ops.h"

class StagedFolder {
public:
    /// Makes "<parent>/.<name>.partiel-XXXXXX" beside `destination`; the parent must exist.
    /// Such folders that a killed run left there are removed first.
    explicit StagedFolder(const QString& destination);

    bool isValid() const { return m_dir.isValid(); }
    QString errorString() const { return m_dir.errorString(); }
    /// The folder to fill.
    QString path() const { return m_dir.path(); }
    QString destination() const { return m_destination; }

    /// Puts the folder in place of the destination: one atomic exchange when an earlier one
    /// exists (which is then removed), one rename otherwise. False, with the reason, when it
    /// cannot be done; the destination is then as it was.
    bool commit(QString* erreur);

    /// Not committed: the folder and everything in it are removed.
    ~StagedFolder() = default;

private:
    QString m_destination;
    DossierTemporaire m_dir;
};
