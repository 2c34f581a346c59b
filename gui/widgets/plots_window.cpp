/*
 * Shows the plots picture in a resizable, non-modal window. Loading decodes the file, hands the
 * image to the picture widget and sizes the window from it. Painting then scales the stored image
 * again for each new widget size, so resizing never degrades it.
 */
#include "plots_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

// The white background fills the margins left when the widget and the picture differ in shape.
FittedPicture::FittedPicture(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void FittedPicture::setImage(const QImage& image) {
    m_image = image;
    update();
}

void FittedPicture::paintEvent(QPaintEvent*) {
    if (m_image.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // An 800 x 400 image in a 600 x 600 widget is drawn 600 x 300, then centred with 150 pixels
    // above.
    QRect r(QPoint(0, 0), m_image.size().scaled(size(), Qt::KeepAspectRatio));
    r.moveCenter(rect().center());
    painter.drawImage(r, m_image);
}

PlotsWindow::PlotsWindow(QWidget* parent) : QDialog(parent), m_picture(new FittedPicture(this)) {
    setObjectName(QStringLiteral("FormGraphiques"));
    setWindowTitle(QString::fromUtf8(kTitreGraphiques));
    // A window of its own beside the results, which stays usable: resizable, with maximise.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_picture);
    setMinimumSize(400, 260);
}

bool PlotsWindow::load(const QString& path) {
    QImageReader reader(path);
    const QImage image = reader.read();
    // A failed read leaves the previous picture and the window's size as they were.
    if (image.isNull()) return false;
    m_picture->setImage(image);
    // As large as the screen allows, up to the picture's own size.
    QSize taille = image.size();
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        taille = taille.boundedTo(s->availableGeometry().size() * 0.9);
    // With 1920 x 1040 available, a 3000 x 1500 picture is bounded to 1728 x 936, then fitted as
    // 1728 x 864.
    resize(image.size().scaled(taille, Qt::KeepAspectRatio));
    return true;
}

QString messageGraphiquesIllisibles(const QString& path) {
    return QCoreApplication::translate("PlotsWindow", "Impossible d'afficher les graphiques « %1 » : le fichier est absent ou illisible.")
        .arg(QDir::toNativeSeparators(path));
}
