#include "results_zip.h"

#include <zip.h>
#include <zlib.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <ctime>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "deflate_brut.h"
#include "machine_budget.h"

namespace {
QString texteErreur(zip_error_t* e) { return QString::fromLocal8Bit(zip_error_strerror(e)); }

// One file of the archive, deflated beforehand so libzip only copies the stream.
struct Entree {
    QString nom;     // relative to the folder, with "/"
    QString chemin;  // on disk
    enum Etat { Attente, EnCours, Pret } etat = Attente;
    qint64 tailleFichier = -1;  // the file as it was read: a prepared entry is kept only if it is unchanged
    QDateTime modifie;
    QByteArray flux;  // raw Deflate stream; released once libzip has read it
    zip_uint64_t taille = 0;
    zip_uint64_t tailleCompressee = 0;
    zip_uint32_t crc = 0;
    time_t mtime = 0;
    zip_uint16_t mode = 0;  // the file's permission bits, kept in the entry
    int erreurZip = ZIP_ER_OK;
    int erreurSysteme = 0;
};

// The permission bits of a regular file, as a Unix host stores them in an entry.
zip_uint16_t modeUnix(QFileDevice::Permissions p) {
    const struct {
        QFileDevice::Permission qt;
        zip_uint16_t bit;
    } bits[] = {{QFileDevice::ReadOwner, 0400}, {QFileDevice::WriteOwner, 0200}, {QFileDevice::ExeOwner, 0100},
                {QFileDevice::ReadGroup, 040},  {QFileDevice::WriteGroup, 020},  {QFileDevice::ExeGroup, 010},
                {QFileDevice::ReadOther, 04},   {QFileDevice::WriteOther, 02},   {QFileDevice::ExeOther, 01}};
    zip_uint16_t mode = 0100000;  // a regular file
    for (const auto& b : bits)
        if (p & b.qt) mode |= b.bit;
    return mode;
}

// The whole file as one raw Deflate stream (method 8) with its CRC-32; the error on failure.
void deflater(Entree& e) {
    QFile f(e.chemin);
    if (!f.open(QIODevice::ReadOnly)) {
        e.erreurZip = ZIP_ER_OPEN;
        e.erreurSysteme = QFileInfo::exists(e.chemin) ? EACCES : ENOENT;
        return;
    }
    const QFileInfo avant(e.chemin);
    e.tailleFichier = avant.size();
    e.modifie = avant.lastModified();
    const QByteArray donnees = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        e.erreurZip = ZIP_ER_READ;
        e.erreurSysteme = EIO;
        return;
    }
    e.mtime = static_cast<time_t>(e.modifie.toSecsSinceEpoch());
    e.mode = modeUnix(avant.permissions());
    e.taille = static_cast<zip_uint64_t>(donnees.size());
    e.crc = static_cast<zip_uint32_t>(
        crc32_z(crc32_z(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(donnees.constData()), donnees.size()));

    FluxDeflate d = deflaterBrut(donnees.constData(), donnees.size());
    if (!d.ok) {
        e.erreurZip = d.demarre ? ZIP_ER_INTERNAL : ZIP_ER_MEMORY;
        return;
    }
    e.tailleCompressee = static_cast<zip_uint64_t>(d.flux.size());
    e.flux = std::move(d.flux);
}

// Deflates the entries on several threads, in archive order, at most `avance` entries ahead of
// the writer and holding at most `budget` bytes, so a large result folder is never in memory
// whole. libzip still writes the archive alone, in order, so the entries and their bytes do
// not depend on the thread count.
class Compresseur {
public:
    Compresseur(std::vector<Entree>& entrees, int fils, size_t avance, qint64 budget)
        : m_entrees(entrees), m_avance(avance), m_budget(budget) {
        for (int i = 0; i < fils; ++i) m_fils.emplace_back([this] { travailler(); });
    }
    ~Compresseur() {
        {
            std::lock_guard<std::mutex> l(m_verrou);
            m_arret = true;
        }
        m_signal.notify_all();
        for (std::thread& t : m_fils) t.join();
    }

    /// Entry i deflated, with its stream when `avecFlux`; deflated here when no thread has taken
    /// it yet (or when libzip reads it a second time), so the writer never waits on a window
    /// that cannot move.
    Entree& pret(size_t i, bool avecFlux) {
        Entree& e = m_entrees[i];
        std::unique_lock<std::mutex> l(m_verrou);
        m_signal.wait(l, [&] { return e.etat != Entree::EnCours; });
        const bool relu = avecFlux && e.flux.isEmpty() && e.tailleCompressee > 0;
        if (e.etat == Entree::Attente || relu) {
            e.etat = Entree::EnCours;
            l.unlock();
            deflater(e);
            l.lock();
            e.etat = Entree::Pret;
        }
        return e;
    }

    /// libzip has read entry i: its stream goes, and the threads may go one entry further.
    void lu(size_t i) {
        {
            std::lock_guard<std::mutex> l(m_verrou);
            m_octets -= m_entrees[i].flux.size();
            m_entrees[i].flux = QByteArray();
            m_lus = std::max(m_lus, i + 1);
        }
        m_signal.notify_all();
    }

private:
    void travailler() {
        for (;;) {
            std::unique_lock<std::mutex> l(m_verrou);
            size_t i = 0;
            m_signal.wait(l, [&] {
                if (m_arret) return true;
                while (m_suivant < m_entrees.size() && m_entrees[m_suivant].etat != Entree::Attente) ++m_suivant;
                i = m_suivant;
                return i >= m_entrees.size() || (i < m_lus + m_avance && m_octets < m_budget);
            });
            if (m_arret || i >= m_entrees.size()) return;
            Entree& e = m_entrees[i];
            e.etat = Entree::EnCours;
            l.unlock();
            deflater(e);
            l.lock();
            e.etat = Entree::Pret;
            m_octets += e.flux.size();
            m_signal.notify_all();
        }
    }

    std::vector<Entree>& m_entrees;
    const size_t m_avance;
    const qint64 m_budget;
    qint64 m_octets = 0;  // streams deflated by the threads and not yet read
    std::mutex m_verrou;
    std::condition_variable m_signal;
    size_t m_suivant = 0;  // no entry below it is still waiting
    size_t m_lus = 0;      // entries libzip has read
    bool m_arret = false;
    std::vector<std::thread> m_fils;
};

// The files of `folder` at any depth, by their path relative to it, in name order.
QStringList fichiersRelatifs(const QString& folder) {
    const QDir racine(folder);
    QStringList relatifs;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.fileInfo().isDir()) continue;
        relatifs << racine.relativeFilePath(it.filePath());
    }
    std::sort(relatifs.begin(), relatifs.end());
    return relatifs;
}

std::vector<Entree> entreesDe(const QString& folder, const QStringList& relatifs) {
    const QDir racine(folder);
    std::vector<Entree> entrees(static_cast<size_t>(relatifs.size()));
    for (size_t i = 0; i < entrees.size(); ++i) {
        entrees[i].nom = relatifs.at(static_cast<qsizetype>(i));
        entrees[i].chemin = racine.filePath(entrees[i].nom);
    }
    return entrees;
}

// The streams a preparation holds: the archive of a whole batch is a few hundred megabytes at most.
constexpr qint64 kBudgetPreparation = 256 * 1024 * 1024;
}  // namespace

struct PreparationZip::Etat {
    QString dossier;
    std::vector<Entree> entrees;
    std::unique_ptr<Compresseur> compresseur;
    std::mutex verrou;  // for ajoutees
    std::vector<Entree> ajoutees;
};

PreparationZip::PreparationZip(const QString& folder) : m_etat(std::make_unique<Etat>()) {
    m_etat->dossier = QDir(folder).absolutePath();
    m_etat->entrees = entreesDe(folder, fichiersRelatifs(folder));
    // Within the batch's thread budget; two threads are left to the pictures drawn meanwhile.
    const int fils = std::clamp(machine_budget::batchThreadBudget() - 2, 1, std::max(1, int(m_etat->entrees.size())));
    if (!m_etat->entrees.empty())
        m_etat->compresseur = std::make_unique<Compresseur>(m_etat->entrees, fils, m_etat->entrees.size(),
                                                            kBudgetPreparation);
}

PreparationZip::~PreparationZip() = default;

void PreparationZip::ajouter(const QString& path) {
    Entree e;
    e.chemin = path;
    e.nom = QDir(m_etat->dossier).relativeFilePath(QFileInfo(path).absoluteFilePath());
    deflater(e);
    e.etat = Entree::Pret;
    std::lock_guard<std::mutex> l(m_etat->verrou);
    m_etat->ajoutees.push_back(std::move(e));
}

void PreparationZip::finirAvantDeplacement(const QString& destination) {
    m_etat->compresseur.reset();  // its threads end after the entry each is on
    m_etat->dossier = QDir(destination).absolutePath();
    std::lock_guard<std::mutex> l(m_etat->verrou);
    for (std::vector<Entree>* liste : {&m_etat->entrees, &m_etat->ajoutees})
        for (Entree& e : *liste) e.chemin = m_etat->dossier + QLatin1Char('/') + e.nom;
}

namespace {
// Moves into `entrees` what `preparation` deflated of the same files, still unchanged on disk.
void reprendre(PreparationZip::Etat& preparation, const QString& folder, std::vector<Entree>& entrees) {
    preparation.compresseur.reset();  // its threads end after the entry each is on
    if (QDir(folder).absolutePath() != preparation.dossier) return;
    QHash<QString, Entree*> prets;
    std::lock_guard<std::mutex> l(preparation.verrou);
    for (std::vector<Entree>* liste : {&preparation.entrees, &preparation.ajoutees})
        for (Entree& e : *liste)
            if (e.etat == Entree::Pret && e.erreurZip == ZIP_ER_OK) prets.insert(e.nom, &e);
    for (Entree& e : entrees) {
        Entree* p = prets.value(e.nom);
        if (!p) continue;
        const QFileInfo maintenant(e.chemin);
        if (maintenant.size() != p->tailleFichier || maintenant.lastModified() != p->modifie) continue;
        e = std::move(*p);
        p->etat = Entree::Attente;
    }
}

// What libzip reads for one entry: the stream already deflated, announced as such, so it is
// copied into the archive rather than compressed a second time.
struct Lecture {
    Compresseur* compresseur;
    size_t index;
    zip_uint64_t position = 0;
    zip_error_t erreur;
    qint64 horodatage = -1;  // the time every entry stores; negative: the file's own
};

zip_int64_t lireEntree(void* etat, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* s = static_cast<Lecture*>(etat);
    switch (cmd) {
    case ZIP_SOURCE_OPEN: {
        const Entree& e = s->compresseur->pret(s->index, true);
        if (e.erreurZip != ZIP_ER_OK) {
            zip_error_set(&s->erreur, e.erreurZip, e.erreurSysteme);
            return -1;
        }
        s->position = 0;
        return 0;
    }
    case ZIP_SOURCE_READ: {
        const Entree& e = s->compresseur->pret(s->index, true);
        const zip_uint64_t n = std::min<zip_uint64_t>(len, e.tailleCompressee - s->position);
        std::copy_n(e.flux.constData() + s->position, n, static_cast<char*>(data));
        s->position += n;
        return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
        s->compresseur->lu(s->index);
        return 0;
    case ZIP_SOURCE_STAT: {
        const Entree& e = s->compresseur->pret(s->index, false);
        if (e.erreurZip != ZIP_ER_OK) {
            zip_error_set(&s->erreur, e.erreurZip, e.erreurSysteme);
            return -1;
        }
        zip_stat_t* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &s->erreur);
        if (!st) return -1;
        zip_stat_init(st);
        st->size = e.taille;
        st->comp_size = e.tailleCompressee;
        st->comp_method = ZIP_CM_DEFLATE;
        st->crc = e.crc;
        st->mtime = s->horodatage >= 0 ? static_cast<time_t>(s->horodatage) : e.mtime;
        st->encryption_method = ZIP_EM_NONE;
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_MTIME |
                    ZIP_STAT_ENCRYPTION_METHOD;
        return sizeof(*st);
    }
    case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
        const Entree& e = s->compresseur->pret(s->index, false);
        zip_file_attributes_t* a = ZIP_SOURCE_GET_ARGS(zip_file_attributes_t, data, len, &s->erreur);
        if (!a) return -1;
        zip_file_attributes_init(a);
        a->valid = ZIP_FILE_ATTRIBUTES_HOST_SYSTEM | ZIP_FILE_ATTRIBUTES_EXTERNAL_FILE_ATTRIBUTES;
        a->host_system = ZIP_OPSYS_UNIX;
        a->external_file_attributes = static_cast<zip_uint32_t>(e.mode) << 16;
        return sizeof(*a);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s->erreur, data, len);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&s->erreur);
        delete s;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
    default:
        zip_error_set(&s->erreur, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}
}  // namespace

bool creerArchiveZip(const QString& folder, const QString& zipPath, QString* erreur, PreparationZip* preparation,
                     qint64 horodatage) {
    auto echec = [&](const QString& raison) {
        if (erreur) *erreur = raison;
        return false;
    };
    if (QFileInfo::exists(zipPath) && !QFile::remove(zipPath)) return echec(QCoreApplication::translate("ResultsZip", "fichier protégé"));

    const QDir racine(folder);
    if (!racine.exists()) return echec(QCoreApplication::translate("ResultsZip", "dossier introuvable"));
    const QStringList relatifs = fichiersRelatifs(folder);
    std::vector<Entree> entrees = entreesDe(folder, relatifs);
    if (preparation && preparation->m_etat) reprendre(*preparation->m_etat, folder, entrees);

    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        const QString raison = texteErreur(&e);
        zip_error_fini(&e);
        return echec(raison);
    }
    const int fils = std::clamp(machine_budget::batchThreadBudget(), 1, std::max(1, static_cast<int>(entrees.size())));
    Compresseur compresseur(entrees, fils, static_cast<size_t>(2 * fils), std::numeric_limits<qint64>::max());
    for (size_t i = 0; i < entrees.size(); ++i) {
        auto* lecture = new Lecture{&compresseur, i, 0, {}, horodatage};
        zip_error_init(&lecture->erreur);
        zip_source_t* src = zip_source_function(z, lireEntree, lecture);
        if (!src) {
            zip_error_fini(&lecture->erreur);
            delete lecture;
            const QString raison = texteErreur(zip_get_error(z));
            zip_discard(z);
            return echec(raison);
        }
        const zip_int64_t idx =
            zip_file_add(z, entrees[i].nom.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (idx < 0 || zip_set_file_compression(z, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 0) < 0) {
            if (idx < 0) zip_source_free(src);
            const QString raison = texteErreur(zip_get_error(z));
            zip_discard(z);
            return echec(raison);
        }
    }
    if (zip_close(z) < 0) {
        const QString raison = texteErreur(zip_get_error(z));
        zip_discard(z);
        (void)QFile::remove(zipPath);
        return echec(raison);
    }
    if (relatifs.isEmpty() && !QFileInfo::exists(zipPath)) {
        // libzip writes nothing for an archive without entries; an empty archive is still one.
        QFile f(zipPath);
        static const char kVide[22] = {'P', 'K', 5, 6};
        if (!f.open(QIODevice::WriteOnly) || f.write(kVide, sizeof kVide) != sizeof kVide)
            return echec(f.errorString());
    }
    return true;
}
