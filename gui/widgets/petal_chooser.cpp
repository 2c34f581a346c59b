/*
 * Builds a dialog with one row per petal of a batch: a thumbnail, a caption and the petal's number
 * kept as item data. The button and a double-click on a row both accept the dialog. The caller
 * then reads the number back from the current row.
 */
#include "petal_chooser.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kVignettePx = 96;

QIcon vignette(const QString& path) {
    QImageReader reader(path);
    // The size is asked for before decoding so the reader can scale while it loads: a 300 x 600
    // picture comes out as 48 x 96.
    const QSize taille = reader.size();
    if (taille.isValid()) reader.setScaledSize(taille.scaled(kVignettePx, kVignettePx, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    // The black square is returned even when the picture can't be read, so the row still gets an
    // icon of the usual size.
    QPixmap cadre(kVignettePx, kVignettePx);
    cadre.fill(Qt::black);
    if (!image.isNull()) {
        const QPixmap p = QPixmap::fromImage(image);
        QPainter peintre(&cadre);
        // Centres the picture: one 48 wide starts at x = (96 - 48) / 2 = 24.
        peintre.drawPixmap((kVignettePx - p.width()) / 2, (kVignettePx - p.height()) / 2, p);
    }
    return QIcon(cadre);
}
}  // namespace

PetalChooser::PetalChooser(const QList<PetaleDuLot>& petales, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ChoixPetale"));
    setWindowTitle(QCoreApplication::translate("PetalChooser", "Corriger un pétale"));
    resize(560, 520);
    Liste = new QListWidget(this);
    Liste->setObjectName(QStringLiteral("Liste"));
    Liste->setIconSize(QSize(kVignettePx, kVignettePx));
    Liste->setSpacing(2);
    for (const PetaleDuLot& p : petales) {
        auto* item = new QListWidgetItem(vignette(p.image),
                                         QStringLiteral("PETALE%1\n%2").arg(p.numero).arg(resumePetale(p)), Liste);
        item->setData(Qt::UserRole, p.numero);
        item->setToolTip(p.crop);
    }
    // Gives the button a petal to act on from the start; an empty list has no current row.
    if (Liste->count() > 0) Liste->setCurrentRow(0);

    ButtonCorriger = new QPushButton(QCoreApplication::translate("PetalChooser", "Corriger"), this);
    ButtonCorriger->setObjectName(QStringLiteral("ButtonCorriger"));
    ButtonCorriger->setEnabled(Liste->count() > 0);
    ButtonFermer = new QPushButton(QCoreApplication::translate("PetalChooser", "Fermer"), this);
    ButtonFermer->setObjectName(QStringLiteral("ButtonFermer"));
    connect(ButtonCorriger, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonFermer, &QPushButton::clicked, this, &QDialog::reject);
    connect(Liste, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(ButtonCorriger);
    boutons->addWidget(ButtonFermer);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Liste);
    layout->addLayout(boutons);
}

// Follows the current row however the dialog was closed, so only the dialog's result tells
// accepting from closing.
int PetalChooser::petaleChoisi() const {
    const QListWidgetItem* item = Liste->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : 0;
}
