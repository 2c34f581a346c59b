#include "correction_overlay.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
constexpr double kRayonPx = 6.0;       // drawn size of a handle, whatever the zoom
constexpr double kPriseAPx = 9.0;      // how close a press must come to take a handle
constexpr double kPriseLignePx = 5.0;  // ... or the claw line, which then moves whole

double distanceAuSegment(QPointF p, QPointF a, QPointF b) {
    const QPointF ab = b - a;
    const double l2 = QPointF::dotProduct(ab, ab);
    const double t = l2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / l2, 0.0, 1.0) : 0.0;
    const QPointF q = a + t * ab;
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}
double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }
}  // namespace

CorrectionOverlay::CorrectionOverlay(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Poignees"));
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setMouseTracking(false);
    setCursor(Qt::CrossCursor);
}

void CorrectionOverlay::setTailleImage(QSize taille) {
    m_taille = taille;
    update();
}

void CorrectionOverlay::setPoints(const PointsCorrection& points) {
    m_points = points;
    m_avant.clear();
    m_saisie = Poignee::Aucune;
    update();
}

void CorrectionOverlay::annuler() {
    if (m_avant.isEmpty()) return;
    m_points = m_avant.takeLast();
    update();
    emit modifie();
}

QPointF CorrectionOverlay::versEcran(QPoint p) const {
    if (m_taille.isEmpty()) return {};
    return {(p.x() + 0.5) * width() / m_taille.width(), (p.y() + 0.5) * height() / m_taille.height()};
}

QPoint CorrectionOverlay::versImage(QPointF p) const {
    if (m_taille.isEmpty() || width() <= 0 || height() <= 0) return {};
    const int x = static_cast<int>(std::floor(p.x() * m_taille.width() / width()));
    const int y = static_cast<int>(std::floor(p.y() * m_taille.height() / height()));
    return dansImage({x, y}, m_taille);
}

CorrectionOverlay::Poignee CorrectionOverlay::poigneeSous(QPointF position) const {
    const struct {
        Poignee poignee;
        QPoint point;
    } poignees[] = {{Poignee::Apex, m_points.apex},
                    {Poignee::Base, m_points.base},
                    {Poignee::Onglet1, m_points.onglet.p1()},
                    {Poignee::Onglet2, m_points.onglet.p2()}};
    Poignee meilleure = Poignee::Aucune;
    double plusPres = kPriseAPx;
    for (const auto& p : poignees) {
        const double d = distance(position, versEcran(p.point));
        if (d <= plusPres) {
            plusPres = d;
            meilleure = p.poignee;
        }
    }
    if (meilleure != Poignee::Aucune) return meilleure;
    if (distanceAuSegment(position, versEcran(m_points.onglet.p1()), versEcran(m_points.onglet.p2())) <= kPriseLignePx)
        return Poignee::Ligne;
    return Poignee::Aucune;
}

void CorrectionOverlay::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_taille.isEmpty()) return;
    m_saisie = poigneeSous(event->position());
    m_auDebut = m_points;
    m_departImage = versImage(event->position());
}

void CorrectionOverlay::mouseMoveEvent(QMouseEvent* event) {
    if (m_saisie == Poignee::Aucune) return;
    const QPoint ici = versImage(event->position());
    switch (m_saisie) {
        case Poignee::Apex:
            m_points.apex = ici;
            break;
        case Poignee::Base:
            m_points.base = ici;
            break;
        case Poignee::Onglet1:
            m_points.onglet.setP1(ici);
            break;
        case Poignee::Onglet2:
            m_points.onglet.setP2(ici);
            break;
        case Poignee::Ligne: {
            const QPoint d = ici - m_departImage;
            m_points.onglet =
                QLine(dansImage(m_auDebut.onglet.p1() + d, m_taille), dansImage(m_auDebut.onglet.p2() + d, m_taille));
            break;
        }
        case Poignee::Aucune:
            break;
    }
    update();
}

void CorrectionOverlay::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_saisie == Poignee::Aucune) return;
    mouseMoveEvent(event);
    m_saisie = Poignee::Aucune;
    if (m_points == m_auDebut) return;
    m_avant << m_auDebut;
    emit modifie();
}

void CorrectionOverlay::paintEvent(QPaintEvent*) {
    if (m_taille.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor vert(0, 200, 0);
    p.setPen(QPen(vert, 2));
    const QPointF o1 = versEcran(m_points.onglet.p1());
    const QPointF o2 = versEcran(m_points.onglet.p2());
    p.drawLine(o1, o2);
    const auto disque = [&p](QPointF c, const QColor& couleur, double rayon) {
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(couleur);
        p.drawEllipse(c, rayon, rayon);
    };
    disque(o1, vert, kRayonPx - 1);
    disque(o2, vert, kRayonPx - 1);
    disque(versEcran(m_points.base), QColor(0, 90, 255), kRayonPx);
    disque(versEcran(m_points.apex), QColor(230, 0, 0), kRayonPx);
}
