#include "single_petal_flow.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <cstdint>

#include "child_process.h"
#include "file_ops.h"

QString messageImageIllisible(const QString& path) {
    return QStringLiteral(
               "Impossible d'afficher l'image « %1 » : le fichier est absent ou n'est pas une image "
               "JPEG lisible.")
        .arg(QDir::toNativeSeparators(path));
}

QString messageCopieImpossible(const QString& from, const QString& to) {
    return QStringLiteral("Impossible de copier « %1 » vers « %2 ».")
        .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to));
}

QString messageLancementImpossible(const QString& program) {
    return QStringLiteral("Impossible de lancer le programme « %1 ».").arg(QDir::toNativeSeparators(program));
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

FileDialogOptions SinglePetalFlow::dialogueImage() const {
    FileDialogOptions options;
    options.filter = QString::fromUtf8(form1::kFiltreJpeg);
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

bool SinglePetalFlow::lancer(const QString& program) {
    if (LanceAppliAttenteFin(m_runner, program)) return true;
    m_dialogs.showMessage(m_parent, messageLancementImpossible(program));
    return false;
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
    const QString choisi = m_dialogs.openFile(m_parent, dialogueImage());
    if (choisi.isEmpty()) return {};
    if (apresChoix) apresChoix();
    supprimer(form1::kLongueurLargeur, choisi);
    supprimer(form1::kResultsCsv, choisi);
    supprimer(form1::kPetale, choisi);
    supprimer(form1::kLeaflet, choisi);
    copier(choisi, chemin(form1::kLeaflet));
    return choisi;
}

void SinglePetalFlow::decouper() {
    supprimer(form1::kPetale);
    // A cut that fails inside simply leaves nothing new in PETALES; its console says why.
    (void)lancer(QString::fromUtf8(kCommandeSectorin));
}

QString SinglePetalFlow::choisirPetale() {
    m_dossierOuverture = chemin(form1::kDossierPetales);
    const QString choisi = m_dialogs.openFile(m_parent, dialogueImage());
    if (choisi.isEmpty()) return {};
    supprimer(form1::kLongueurLargeur, choisi);
    supprimer(form1::kResultsCsv, choisi);
    copier(choisi, chemin(form1::kPetale));
    return choisi;
}

bool SinglePetalFlow::verifierPetale() {
    if (QFileInfo::exists(chemin(form1::kPetale))) return true;
    m_dialogs.showMessage(m_parent, QString::fromUtf8(form1::kErreurPasDePetale));
    return false;
}

QString SinglePetalFlow::mesurer() {
    if (!lancer(chemin(kCommandePetales))) return {};
    // By bare name, from the working directory the tool wrote into.
    return QString::fromUtf8(form1::kLongueurLargeur);
}

void SinglePetalFlow::telecharger(const char* name, const char* filtre, const char* suffixe) {
    const QString cible =
        m_dialogs.saveFile(m_parent, {QString::fromUtf8(filtre), QString::fromUtf8(suffixe), QString(), QString()});
    if (cible.isEmpty()) return;
    // A missing source writes nothing and says nothing: there is no result to save.
    if (QFileInfo(chemin(name)).isFile()) copier(chemin(name), cible);
}

void SinglePetalFlow::telechargerImageMesures() {
    telecharger(form1::kLongueurLargeur, form1::kFiltreJpeg, form1::kSuffixeJpeg);
}
void SinglePetalFlow::telechargerCsv() { telecharger(form1::kResultsCsv, form1::kFiltreCsv, form1::kSuffixeCsv); }
void SinglePetalFlow::telechargerImageOnglet() {
    telecharger(form1::kImageOnglet, form1::kFiltreJpeg, form1::kSuffixeJpeg);
}
