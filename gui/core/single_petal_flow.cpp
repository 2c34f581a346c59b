#include "single_petal_flow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <cmath>
#include <cstdint>

#include "child_process.h"
#include "file_ops.h"
#include "petales_constants.h"
#include "image_integrity.h"
#include "scan_resolution.h"
#include "tool_reasons.h"

namespace {

// The tools' --dpi for a resolution the user gave; none when the tools read the file's.
QStringList argumentsDpi(int dpi) {
    if (dpi <= 0) return {};
    return {QStringLiteral("--dpi"), QString::number(dpi)};
}

}  // namespace

QString messageCopieImpossible(const QString& from, const QString& to) {
    return QCoreApplication::translate("Corolane", "Impossible de copier « %1 » vers « %2 ».")
        .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to));
}

int tailleZoom(int position, int naturel) {
    const std::int32_t produit = position * naturel;
    const double q = static_cast<double>(produit) / 100.0;
    const double bas = std::floor(q);
    const double reste = q - bas;
    if (reste > 0.5) return static_cast<int>(bas) + 1;
    if (reste < 0.5) return static_cast<int>(bas);
    return static_cast<int>(std::fmod(bas, 2.0) == 0.0 ? bas : bas + 1.0);
}

QString textePetalesDecoupes(int petales) {
    if (petales <= 0) return QCoreApplication::translate("Corolane", "Aucun pétale découpé");
    if (petales == 1) return QCoreApplication::translate("Corolane", "1 pétale découpé");
    return QCoreApplication::translate("Corolane", "%1 pétales découpés").arg(petales);
}

QString texteDecoupeEchouee(int statut, const QString& raison) {
    QString texte = QCoreApplication::translate("Corolane", "La découpe a échoué (statut %1)").arg(statut);
    if (!raison.isEmpty()) texte += QStringLiteral(" : ") + raison;
    return texte;
}

bool estDecoupeDuScan(const QString& fileName) {
    static const QRegularExpression nom(QStringLiteral("^leaflet\\.jpg_[0-9]+\\.jpg$"));
    return nom.match(fileName).hasMatch();
}

QString SinglePetalFlow::reglage(const char* cle) const {
    return m_reglages ? m_reglages->value(QLatin1String(cle)).toString() : QString();
}

void SinglePetalFlow::retenir(const char* cle, const QString& valeur) {
    if (m_reglages) m_reglages->setValue(QLatin1String(cle), valeur);
}

FileDialogOptions SinglePetalFlow::dialogueImage() const {
    FileDialogOptions options;
    options.filter = QCoreApplication::translate("Corolane", form1::kFiltreJpeg);
    options.initialDir = m_dossierOuverture;
    options.preview = true;
    return options;
}

QString SinglePetalFlow::chemin(const char* name) const {
    return m_direxe + QLatin1Char('/') + QString::fromUtf8(name);
}

void SinglePetalFlow::supprimer(const char* name, const QString& garde) const {
    const QString p = chemin(name);
    if (!garde.isEmpty() && memeFichier(p, garde)) return;
    (void)supprimerFichier(p);  // failure ignored on purpose: the tools' outputs are judged later
}

void SinglePetalFlow::copier(const QString& from, const QString& to) {
    if (!copierFichier(from, to)) m_dialogs.showMessage(m_parent, messageCopieImpossible(from, to));
}

void SinglePetalFlow::activer(const QString& exeDir) {
    m_direxe = exeDir;
    supprimer(form1::kLongueurLargeur);
    supprimer(form1::kResultsCsv);
    supprimer(form1::kPetale);
}

QString SinglePetalFlow::ouvrirScan(const std::function<void()>& apresChoix) {
    FileDialogOptions options = dialogueImage();
    // Back to the folder of scans, not into the program folder's working files.
    const QString dossierScans = reglage(form1::kReglageDossierScans);
    if (!dossierScans.isEmpty() && QFileInfo(dossierScans).isDir()) options.initialDir = dossierScans;
    const QString choisi = m_dialogs.openFile(m_parent, options);
    if (choisi.isEmpty()) return {};
    retenir(form1::kReglageDossierScans, QFileInfo(choisi).absolutePath());
    if (apresChoix) apresChoix();
    supprimer(form1::kLongueurLargeur, choisi);
    supprimer(form1::kResultsCsv, choisi);
    supprimer(form1::kPetale, choisi);
    supprimer(form1::kLeaflet, choisi);
    copier(choisi, chemin(form1::kLeaflet));
    // Said after the cut, with the cutting tool's own warnings.
    m_avertissementScan = ScanResolution::warning(ScanResolution::dotsPerInch(choisi));
    m_avertissementFichier = avertissementFichierIncomplet(choisi);
    m_scanOuvert = choisi;
    m_lignesDecoupe.clear();
    return choisi;
}

BilanDecoupe SinglePetalFlow::decouper() {
    supprimer(form1::kPetale);
    // Crops of an earlier scan would otherwise be measured with this one's; other files stay.
    const QDir petales(chemin(form1::kDossierPetales));
    const auto decoupes = [&petales] {
        QStringList noms;
        for (const QString& nom : petales.entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (estDecoupeDuScan(nom)) noms << nom;
        return noms;
    };
    for (const QString& nom : decoupes()) (void)QFile::remove(petales.filePath(nom));  // judged by the count below
    // Nor may an earlier cut's record of where its crops lay describe this one's.
    (void)QFile::remove(petales.filePath(QLatin1String(form1::kLeaflet) + QLatin1String(tool_protocol::kCropBoxesSuffix)));

    BilanDecoupe bilan;
    RunResult result;
    // A cut that fails inside simply leaves nothing new in PETALES; its console says why.
    bilan.lance =
        LanceAppliAttenteFin(m_runner, QString::fromUtf8(kCommandeSectorin), argumentsDpi(m_dpi), false, &result);
    m_lignesDecoupe = result.errorLines;
    if (!bilan.lance) {
        m_dialogs.showMessage(m_parent, messageLancementImpossible(QString::fromUtf8(kCommandeSectorin)));
        return bilan;
    }
    bilan.petales = decoupes().size();
    // A resolution given by the user is not warned about.
    if (!m_avertissementScan.isEmpty() && m_dpi <= 0) bilan.avertissements << m_avertissementScan;
    if (!m_avertissementFichier.isEmpty()) bilan.avertissements << m_avertissementFichier;
    QString raison;
    for (const QString& ligne : result.errorLines) {
        if (ligne.startsWith(QLatin1String(form1::kPrefixeAvertissement)))
            bilan.avertissements << ligne;
        else if (!ligne.trimmed().isEmpty())
            raison = shownReason(ligne);
    }
    // A cut that ends in error (a crop it could not write, a scan too large) may have left only
    // some of the petals: said, so a partial cut is not taken for the whole scan.
    if (!result.succeeded()) bilan.avertissements << texteDecoupeEchouee(result.exitCode, raison);
    if (!bilan.avertissements.isEmpty()) m_dialogs.showMessage(m_parent, bilan.avertissements.join(QLatin1Char('\n')));
    return bilan;
}

QString SinglePetalFlow::choisirPetale() {
    m_dossierOuverture = chemin(form1::kDossierPetales);
    const QString choisi = m_dialogs.openFile(m_parent, dialogueImage());
    if (choisi.isEmpty()) return {};
    supprimer(form1::kLongueurLargeur, choisi);
    supprimer(form1::kResultsCsv, choisi);
    copier(choisi, chemin(form1::kPetale));
    m_petaleChoisi = choisi;
    return choisi;
}

QString SinglePetalFlow::prendrePetale(const QString& path) {
    supprimer(form1::kLongueurLargeur, path);
    supprimer(form1::kResultsCsv, path);
    if (!copierFichier(path, chemin(form1::kPetale))) {
        m_dialogs.showMessage(m_parent, messageCopieImpossible(path, chemin(form1::kPetale)));
        return {};
    }
    m_petaleChoisi = path;
    return path;
}

QString SinglePetalFlow::nomPetale() const {
    if (m_petaleChoisi.isEmpty()) return QStringLiteral("petale");
    const QString nom = QFileInfo(m_petaleChoisi).fileName();
    const int point = nom.lastIndexOf(QLatin1Char('.'));
    return point > 0 ? nom.left(point) : nom;
}

bool SinglePetalFlow::verifierPetale() {
    if (QFileInfo::exists(chemin(form1::kPetale))) return true;
    m_dialogs.showMessage(m_parent, QCoreApplication::translate("Corolane", form1::kErreurPasDePetale));
    return false;
}

BilanMesure SinglePetalFlow::lancerMesure(const QStringList& arguments) {
    // An earlier petal's results must never pass for this run's.
    supprimer(form1::kLongueurLargeur);
    supprimer(form1::kResultsCsv);
    BilanMesure bilan;
    RunResult result;
    const QString program = chemin(kCommandePetales);
    bilan.lance = LanceAppliAttenteFin(m_runner, program, argumentsDpi(m_dpi) + arguments, false, &result);
    if (!bilan.lance) {
        bilan.raison = messageLancementImpossible(program);
        m_dialogs.showMessage(m_parent, bilan.raison);
        return bilan;
    }
    // In French; the tool's own line stays in its console. An empty claw outline is said on
    // the tool's standard output only.
    bilan.raison = shownReason(result.lastErrorLine());
    if (bilan.raison.isEmpty() && result.started && !result.crashed && result.exitCode == petales::kExitNoClaw)
        bilan.raison = QCoreApplication::translate("raisons", raisons::kAucunOnglet);
    // A runner that cannot tell the status leaves the judgement to the files.
    const bool statutBon = !result.started || result.succeeded();
    bilan.reussi = statutBon && QFileInfo(chemin(form1::kResultsCsv)).isFile();
    // By bare name, from the working directory the tool wrote into.
    if (bilan.reussi) bilan.image = QString::fromUtf8(form1::kLongueurLargeur);
    return bilan;
}

BilanMesure SinglePetalFlow::mesurer() { return lancerMesure({}); }

BilanMesure SinglePetalFlow::remesurer(const PointsCorrection& points) {
    return lancerMesure(argumentsRemesure(points));
}

bool SinglePetalFlow::imagesDeTravail() const {
    return QFileInfo(chemin(correction::kImageEntree)).isFile() && QFileInfo(chemin(form1::kPetale)).isFile();
}

std::optional<std::pair<QPoint, QPoint>> SinglePetalFlow::pointsCles() const {
    QFile f(chemin(correction::kResultTxt));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return lirePointsCles(f.readAll());
}

QString SinglePetalFlow::dossierTelechargement() const {
    // Never PETALES: a download saved there would be measured as a petal of the next batch.
    const QString petales = QFileInfo(chemin(form1::kDossierPetales)).canonicalFilePath();
    for (const QString& d : {m_dernierTelechargement, reglage(form1::kReglageDossierTelechargements)}) {
        const QFileInfo info(d);
        if (!d.isEmpty() && info.isDir() && (petales.isEmpty() || info.canonicalFilePath() != petales)) return d;
    }
    return dossierDocuments();
}

QString dossierDocuments() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void SinglePetalFlow::telecharger(const char* name, const char* filtre, const char* suffixe, const char* suffixeNom) {
    FileDialogOptions options;
    options.filter = QCoreApplication::translate("Corolane", filtre);
    options.defaultSuffix = QString::fromUtf8(suffixe);
    options.initialDir = dossierTelechargement();
    options.initialFile = nomPetale() + QString::fromUtf8(suffixeNom);
    const QString cible = m_dialogs.saveFile(m_parent, options);
    if (cible.isEmpty()) return;
    m_dernierTelechargement = QFileInfo(cible).absolutePath();
    retenir(form1::kReglageDossierTelechargements, m_dernierTelechargement);
    // A missing source writes nothing and says nothing: there is no result to save.
    if (QFileInfo(chemin(name)).isFile()) copier(chemin(name), cible);
}

void SinglePetalFlow::telechargerImageMesures() {
    telecharger(form1::kLongueurLargeur, form1::kFiltreJpeg, form1::kSuffixeJpeg, form1::kSuffixeImageMesures);
}
void SinglePetalFlow::telechargerCsv() {
    telecharger(form1::kResultsCsv, form1::kFiltreCsv, form1::kSuffixeCsv, form1::kSuffixeCsvMesures);
}
void SinglePetalFlow::telechargerImageOnglet() {
    telecharger(form1::kImageOnglet, form1::kFiltreJpeg, form1::kSuffixeJpeg, form1::kSuffixeImageOnglet);
}
