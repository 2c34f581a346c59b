#pragma once
// The file operations of the GUI's workflows: failures are ignored by the callers on purpose
// (the tools' outputs are judged by what is found afterwards), but reported as values here.

#include <QString>
#include <QTemporaryDir>

/// Deletes the folder and everything in it. True when it did not exist (or is not a folder)
/// or has been deleted; false when something could not be removed. A link to a folder is
/// removed itself; nothing outside the named folder is ever deleted.
bool DelDir(const QString& path);
/// Removes a file; true when it is gone (a missing file is no error).
bool supprimerFichier(const QString& path);
/// Copies `from` onto `to`, replacing `to`; false when `from` is missing or the copy fails.
/// Copying a file onto itself leaves it untouched and gives true.
bool copierFichier(const QString& from, const QString& to);
/// True when both paths name the same existing file (after resolving links and "..").
bool memeFichier(const QString& a, const QString& b);

/// Writes `contenu` as the whole of `path`, or nothing: a new file beside it, every write, the
/// sync and the close checked, then one rename. On failure (a full disk, an unwritable folder)
/// the earlier file is as it was, with nothing left beside it, and `erreur`, when given, gets
/// the reason. A link at `path` is replaced by the file, never written through.
bool ecrireFichierEntier(const QString& path, const QByteArray& contenu, QString* erreur);
/// `lignes` as the French spreadsheet opens them: a UTF-8 byte-order mark, each line ended by CR LF.
QByteArray texteAvecBom(const QStringList& lignes);

/// The program folder (direxe): the folder `argv0` was started from when it names a path and
/// that folder holds the measurement tool `petales` (executable), links not resolved, so a per-user folder
/// of links to the installed programs is the program folder with its own outside programs;
/// else `dossierReel`, the folder of the real executable (started from the search path, or
/// through a lone link such as /usr/bin/corolane-batch).
QString dossierDuProgramme(const QString& argv0, const QString& dossierReel);

/// Marks a folder as in use for as long as the object lives (a lock on the folder that the
/// system drops when the process ends, even when it is killed), so that another run can tell
/// an abandoned temporary folder from one still being filled.
class VerrouDossier {
public:
    VerrouDossier() = default;
    explicit VerrouDossier(const QString& dossier);
    ~VerrouDossier();
    VerrouDossier(const VerrouDossier&) = delete;
    VerrouDossier& operator=(const VerrouDossier&) = delete;
    bool pris() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

/// Removes the folders of `parent` named `prefixe` followed by six characters (the temporary
/// folders of a run) that no living run holds and that have not changed for `ageMinimumS`
/// seconds: what a run killed without warning left behind. The age also spares a folder just
/// made and not yet held, and one of a running older version, which holds none. Gives how
/// many were removed.
int nettoyerDossiersAbandonnes(const QString& parent, const QString& prefixe, int ageMinimumS = 3600);

/// A run's temporary folder "<parent>/<prefixe>XXXXXX", held for as long as the object lives and
/// removed with it. What killed runs left there under that prefix is removed first.
class DossierTemporaire {
public:
    DossierTemporaire(const QString& parent, const QString& prefixe);
    bool isValid() const { return m_dir.isValid(); }
    QString errorString() const { return m_dir.errorString(); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    VerrouDossier m_verrou;  // after m_dir: taken once it exists
};
