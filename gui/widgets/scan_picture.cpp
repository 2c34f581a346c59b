/*
 * Shows a picture in a label whose size sets the zoom. charger() checks the header, then decodes
 * either the whole picture into the label's pixmap or a reduced preview into m_apercu. Over a
 * preview, paintEvent() lays the last decoded part and queues demanderDetail() when that part no
 * longer covers the view; the pool's thread decodes a new one and recevoirDetail() takes it in on
 * the GUI thread. m_generation ties a decode to its load, and m_enCours holds back a second
 * request while one is running.
 */
#include "scan_picture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <algorithm>
#include <cmath>

#include "cut_constants.h"

namespace {

QString impossible(const QString& path, const QString& raison) {
    return QCoreApplication::translate("ScanPicture", "Impossible d'afficher l'image « %1 » : %2").arg(QDir::toNativeSeparators(path), raison);
}

// The cast comes first so the product is computed in 64 bits: 30000 × 20000 × 4 is 2.4 billion,
// beyond an int.
qint64 octets32(QSize taille) { return qint64(taille.width()) * taille.height() * 4; }

// Division rounded up: a width of 1001 reduced by 8 gives 1008 / 8 = 126, not 125.
QSize reduite(QSize taille, int reduction) {
    // libjpeg's reduced output rounds up.
    return QSize((taille.width() + reduction - 1) / reduction, (taille.height() + reduction - 1) / reduction);
}

}  // namespace

EnteteImage lireEnteteImage(const QString& path) {
    EnteteImage entete;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        entete.raison = impossible(path, QCoreApplication::translate("ScanPicture", "le fichier est absent."));
        return entete;
    }
    QImageReader reader(path);
    const QSize taille = reader.canRead() ? reader.size() : QSize();
    if (taille.isEmpty()) {
        entete.raison = impossible(path, QCoreApplication::translate("ScanPicture", "le fichier n'est pas une image JPEG lisible."));
        return entete;
    }
    // Tested on the header's numbers, before any memory is taken for pixels; a picture of exactly
    // the limit passes.
    if (qint64(taille.width()) * taille.height() > sectorin::kMaxScanPixels) {
        entete.raison = impossible(
            path, QCoreApplication::translate("ScanPicture", "l'image fait %1 × %2 pixels, plus que les %3 millions de pixels que l'outil de "
                                 "découpe accepte.")
                      .arg(taille.width())
                      .arg(taille.height())
                      .arg(sectorin::kMaxScanPixels / 1000000));
        return entete;
    }
    // Each refusal returns before this line, so a result has either a size or a reason, never
    // both.
    entete.taille = taille;
    return entete;
}

qint64 memoireDisponible() {
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly | QIODevice::Text)) return 0;
    // A /proc file has no size: read to its end rather than test atEnd().
    for (const QByteArray& ligne : meminfo.readAll().split('\n')) {
        if (!ligne.startsWith("MemAvailable:")) continue;
        // simplified() folds the padding between the label and the number, so field 1 is the
        // count, in units of 1024 bytes.
        const QList<QByteArray> champs = ligne.simplified().split(' ');
        bool ok = false;
        const qint64 ko = champs.size() >= 2 ? champs.at(1).toLongLong(&ok) : 0;
        return ok ? ko * 1024 : 0;
    }
    return 0;
}

int limiteAllocationMo(QSize taille, qint64 memoire) {
    // A 10000 × 14000 scan needs 534 + 16 = 550 MB. With 800 MB available, half of it brings the
    // limit down to 400; with 200 MB available, the floor of 128 wins over the half, 100.
    const qint64 besoinMo = octets32(taille) / (1 << 20) + 16;
    qint64 limite = std::max<qint64>(besoinMo, 128);
    if (memoire > 0) limite = std::min(limite, std::max<qint64>(memoire / 2 / (1 << 20), 128));
    return int(std::min<qint64>(limite, 1 << 30));
}

int reductionApercu(QSize taille, QSize vue, qint64 octetsMax) {
    int reduction = 1;
    // An 8000 × 12000 scan in a 1600 × 2400 view: 4 leaves 2000 × 3000, enough, but 8 leaves 1000
    // × 1500, so 4 is kept. The memory bound then goes before sharpness, doubling until the
    // preview fits or 8 is reached.
    for (const int r : {2, 4, 8}) {
        const QSize apercu = reduite(taille, r);
        // Sharp enough: the preview still has as many pixels as the picture fitted to the view.
        const QSize ajustee = taille.scaled(vue.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio);
        if (apercu.width() < ajustee.width() || apercu.height() < ajustee.height()) break;
        reduction = r;
    }
    while (reduction < 8 && octets32(reduite(taille, reduction)) > octetsMax) reduction *= 2;
    return reduction;
}

ScanPicture::ScanPicture(QWidget* parent) : QLabel(parent) { m_travail.setMaxThreadCount(1); }

ScanPicture::~ScanPicture() {
    ++m_generation;
    // A running job uses this object as the target of its queued call, so it must end before the
    // object goes.
    m_travail.waitForDone();
}

QString ScanPicture::charger(const QString& path, QSize vue) {
    // Done before any check, so a load that fails leaves nothing of the earlier picture.
    vider();
    const EnteteImage entete = lireEnteteImage(path);
    if (!entete.raison.isEmpty()) return entete.raison;
    const QSize taille = entete.taille;
    // Static in Qt: the limit holds for the whole process, the worker's readers included.
    QImageReader::setAllocationLimit(limiteAllocationMo(taille, memoireDisponible()));
    QImageReader reader(path);
    // By default 6000 × 4000, 96,000,000 bytes, is held whole (the bound is 100,663,296); 5000 ×
    // 7000, 140,000,000 bytes, goes through a preview.
    const bool entiere = octets32(taille) <= m_octetsImageEntiere;
    if (!entiere) reader.setScaledSize(reduite(taille, reductionApercu(taille, vue, m_octetsImageEntiere)));
    const QImage image = reader.read();
    if (image.isNull())
        return impossible(path, QCoreApplication::translate("ScanPicture", "son contenu ne peut pas être décodé (fichier tronqué ou endommagé, ou "
                                               "mémoire insuffisante)."));
    m_chemin = path;
    m_taille = taille;
    if (entiere)
        setPixmap(QPixmap::fromImage(image));
    else
        m_apercu = image;
    update();
    return {};
}

void ScanPicture::afficherImage(const QImage& image) {
    // m_apercu stays null after this, so detailAJour() holds and no part is ever requested for a
    // picture without a file.
    vider();
    m_taille = image.size();
    setPixmap(QPixmap::fromImage(image));
}

void ScanPicture::mousePressEvent(QMouseEvent* event) {
    QLabel::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || width() <= 0 || height() <= 0 || m_taille.isEmpty()) return;
    const QPointF p = event->position();
    // Takes the picture as filling the whole label: 4000 pixels shown across 1000, a click at x =
    // 250 gives 1000.
    emit clique(QPointF(p.x() * m_taille.width() / width(), p.y() * m_taille.height() / height()));
}

void ScanPicture::vider() {
    // m_enCours is not reset here: a job may still be running, and its return clears the flag.
    ++m_generation;
    clear();
    m_chemin.clear();
    m_taille = QSize();
    m_apercu = QImage();
    m_detail = Detail();
    m_detailEchoue = false;
}

QRect ScanPicture::zoneVoulue() const {
    QRect vu = visibleRegion().boundingRect();
    if (vu.isEmpty()) {
        // Not drawn yet: the area of the scroll box it will show.
        QWidget* p = parentWidget();
        while (p && !qobject_cast<QScrollArea*>(p)) p = p->parentWidget();
        vu = p ? QRect(QPoint(0, 0), static_cast<QScrollArea*>(p)->viewport()->size()) : rect();
    }
    // A quarter more on each side: an 800 × 600 view asks for 1200 × 900, less whatever falls
    // outside the widget.
    const int mx = vu.width() / 4, my = vu.height() / 4;
    return vu.adjusted(-mx, -my, mx, my).intersected(rect());
}

bool ScanPicture::detailAJour() const {
    if (m_apercu.isNull() || width() <= 0 || height() <= 0) return true;
    // Not finer than the preview: the preview is all there is to see.
    if (width() <= m_apercu.width() && height() <= m_apercu.height()) return true;
    const QRect vu = visibleRegion().boundingRect();
    // Tested against the bare view, not the widened zone, so scrolling within the margin passes; a
    // zoom changes size() and makes the part out of date.
    return m_detail.affichage == size() && m_detail.affiche.contains(vu.isEmpty() ? zoneVoulue() : vu);
}

void ScanPicture::demanderDetail() {
    if (m_enCours || m_detailEchoue || detailAJour()) return;
    const QRect zone = zoneVoulue();
    if (zone.isEmpty()) return;
    const double sx = double(width()) / m_taille.width(), sy = double(height()) / m_taille.height();
    Detail d;
    d.affichage = size();
    // Rounded outward to whole picture pixels, QRect's right and bottom being inclusive: at sx =
    // 0.3, columns 100 to 199 need source columns 333 to 666.
    d.source = QRect(QPoint(int(std::floor(zone.left() / sx)), int(std::floor(zone.top() / sy))),
                     QPoint(int(std::ceil((zone.right() + 1) / sx)) - 1, int(std::ceil((zone.bottom() + 1) / sy)) - 1))
                   .intersected(QRect(QPoint(0, 0), m_taille));
    if (d.source.isEmpty()) return;
    const QRectF affiche(d.source.left() * sx, d.source.top() * sy, d.source.width() * sx, d.source.height() * sy);
    d.affiche = affiche.toAlignedRect().intersected(rect());
    m_enCours = true;
    // Copied for the job, since the GUI thread may change the members while the worker decodes.
    const quint64 generation = m_generation;
    const QString chemin = m_chemin;
    QPointer<ScanPicture> moi(this);
    m_travail.start([moi, generation, chemin, d]() mutable {
        QImageReader reader(chemin);
        // The clip is in picture pixels and the scaled size applies to the clipped part, not to
        // the whole picture.
        reader.setClipRect(d.source);
        reader.setScaledSize(d.affiche.size());
        d.image = reader.read();
        QMetaObject::invokeMethod(
            moi.data(), [moi, generation, d] {
                if (moi) moi->recevoirDetail(generation, d);
            },
            Qt::QueuedConnection);
    });
}

void ScanPicture::recevoirDetail(quint64 generation, Detail detail) {
    // Cleared before the generation test: a job for an earlier picture has ended too, and the flag
    // left set would block later requests.
    m_enCours = false;
    if (generation != m_generation) return;
    if (detail.image.isNull()) {
        // A file that decodes only in part (truncated): the preview is all it shows, and no
        // decode is tried again for every paint.
        m_detailEchoue = true;
        return;
    }
    m_detail = std::move(detail);
    update();
    emit detailRecu();
    // Zoomed or scrolled meanwhile: the part now in view.
    if (m_detail.affichage != size() || !detailAJour()) demanderDetail();
}

void ScanPicture::paintEvent(QPaintEvent* event) {
    if (m_apercu.isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    if (width() <= 0 || height() <= 0) return;
    QPainter p(this);
    const QRect zone = event->rect().intersected(rect());
    // Preview pixels per widget pixel, the opposite direction to sx in demanderDetail(): a
    // 1000-pixel preview across 4000 gives 0.25.
    const double sx = double(m_apercu.width()) / width(), sy = double(m_apercu.height()) / height();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Only the part of the preview under the exposed area is scaled, never the whole of it.
    p.drawImage(QRectF(zone), m_apercu, QRectF(zone.x() * sx, zone.y() * sy, zone.width() * sx, zone.height() * sy));
    // After a zoom the old part no longer lies in the right place, so the preview shows alone
    // until a new one arrives.
    if (m_detail.affichage == size() && m_detail.affiche.intersects(zone)) p.drawImage(m_detail.affiche, m_detail.image);
    if (!detailAJour() && !m_enCours)
        QMetaObject::invokeMethod(this, &ScanPicture::demanderDetail, Qt::QueuedConnection);
}
