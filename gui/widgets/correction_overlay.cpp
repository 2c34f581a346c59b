/*
 * Lets the user correct the apex, base and claw line of a petal on a layer stretched over its
 * picture. Points are kept in image pixels and converted to the widget's size when drawn or hit,
 * so a zoom changes no data. Mouse and arrow keys both go through deplacer, which changes the
 * points live, and then enregistrer, which makes one undo step of the gesture and emits modifie.
 * The picture size must be set first: while it is empty, painting, presses, arrow keys and the
 * wheel do nothing here.
 */
#include "correction_overlay.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {
constexpr double kRayonPx = 6.0;       // drawn size of a handle, whatever the zoom
constexpr double kPriseAPx = 9.0;      // how close a press must come to take a handle
constexpr double kPriseLignePx = 5.0;  // ... or the claw line, which then moves whole
constexpr int kPasFlechePx = 1;
constexpr int kPasFlecheMajPx = 10;
constexpr int kCranMolette = 120;  // eighths of a degree in one notch

// Projects p on the segment and clamps to its ends. For p (5, 3) and a segment from (0, 0) to (10,
// 0), t is 50 / 100 = 0.5, the nearest point (5, 0) and the distance 3.
double distanceAuSegment(QPointF p, QPointF a, QPointF b) {
    const QPointF ab = b - a;
    const double l2 = QPointF::dotProduct(ab, ab);
    // Two equal ends give a zero length; t = 0 avoids the division and measures to that single
    // point.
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
    // Arrow keys and undo need the keyboard focus, which this policy gives by click or Tab.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
}

void CorrectionOverlay::setTailleImage(QSize taille) {
    m_taille = taille;
    update();
}

void CorrectionOverlay::setMasques(const MasqueGris& petale, const MasqueGris& onglet) {
    m_petale = petale;
    // Edge and outline are worked out once here, so that dragging and painting need not go through
    // the masks for them again.
    m_bordOnglet = bordDuMasque(onglet);
    m_contour = contourDuMasque(petale);
    update();
}

// Starts a new correction: the history restarts from these points, the claw line follows base and
// apex again, and the arrow keys act on the apex. No modifie is emitted, as this is not a user's
// change.
void CorrectionOverlay::setPoints(const PointsCorrection& points) {
    m_points = points;
    m_ligneDeplacee = false;
    m_historique.commencer({m_points, m_ligneDeplacee});
    m_saisie = Poignee::Aucune;
    m_choisie = Poignee::Apex;
    update();
}

// Puts back a state that the history already holds, so it must not go through enregistrer, which
// would record it anew.
void CorrectionOverlay::appliquer(const EtatCorrection& etat) {
    m_points = etat.points;
    m_ligneDeplacee = etat.ligneDeplacee;
    update();
    emit modifie();
}

void CorrectionOverlay::annuler() {
    // Refused during a drag, whose points are not in the history yet and would be written over by
    // the next mouse move.
    if (m_saisie == Poignee::Aucune && m_historique.annuler()) appliquer(m_historique.actuel());
}

void CorrectionOverlay::retablir() {
    if (m_saisie == Poignee::Aucune && m_historique.retablir()) appliquer(m_historique.actuel());
}

void CorrectionOverlay::enregistrer() {
    const EtatCorrection etat{m_points, m_ligneDeplacee};
    // A gesture that ends on the state it started from adds no undo step and sends no signal.
    if (etat == m_historique.actuel()) return;
    m_historique.modifier(etat);
    emit modifie();
}

QPointF CorrectionOverlay::versEcran(QPoint p) const {
    if (m_taille.isEmpty()) return {};
    // The half aims at the middle of the pixel. With an image 100 wide shown over 200, pixel 10 is
    // drawn at 21, and versImage(21) gives floor(10.5) = 10 again.
    return {(p.x() + 0.5) * width() / m_taille.width(), (p.y() + 0.5) * height() / m_taille.height()};
}

QPoint CorrectionOverlay::versImage(QPointF p) const {
    if (m_taille.isEmpty() || width() <= 0 || height() <= 0) return {};
    // floor also rounds down left of the widget, where a drag can go: -0.4 becomes -1, while the
    // cast alone would give 0.
    const int x = static_cast<int>(std::floor(p.x() * m_taille.width() / width()));
    const int y = static_cast<int>(std::floor(p.y() * m_taille.height() / height()));
    return dansImage({x, y}, m_taille);
}

CorrectionOverlay::Poignee CorrectionOverlay::poigneeSous(QPointF position) const {
    // Topmost first, as painted last: on a tie the handle the botanist sees wins.
    const struct {
        Poignee poignee;
        QPoint point;
    } poignees[] = {{Poignee::Apex, m_points.apex},
                    {Poignee::Base, m_points.base},
                    {Poignee::Onglet2, m_points.onglet.p2()},
                    {Poignee::Onglet1, m_points.onglet.p1()}};
    Poignee meilleure = Poignee::Aucune;
    double plusPres = kPriseAPx;
    for (const auto& p : poignees) {
        const double d = distance(position, versEcran(p.point));
        // The first handle may lie exactly at the limit; a later one must be strictly closer. With
        // apex and base on one pixel and a press 4 away, the apex sets plusPres to 4 and the base,
        // not below 4, leaves it chosen.
        if (d < plusPres || (meilleure == Poignee::Aucune && d <= plusPres)) {
            plusPres = d;
            meilleure = p.poignee;
        }
    }
    if (meilleure != Poignee::Aucune) return meilleure;
    // Reached only when no handle is in range, so a press near an end of the line takes that end
    // and not the whole line.
    if (distanceAuSegment(position, versEcran(m_points.onglet.p1()), versEcran(m_points.onglet.p2())) <= kPriseLignePx)
        return Poignee::Ligne;
    return Poignee::Aucune;
}

// Moves one handle to ici, or the whole line by decalageLigne. The caller must have stored the
// starting points in m_auDebut, and records the change itself afterwards.
void CorrectionOverlay::deplacer(Poignee poignee, QPoint ici, QPoint decalageLigne) {
    switch (poignee) {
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
        case Poignee::Ligne:
            // The offset counts from the start of the gesture, not from the last move: offsets of
            // 3 then 5 take an end at 100 to 103, then 105. Adding them to m_points would give
            // 108.
            m_points.onglet = QLine(dansImage(m_auDebut.onglet.p1() + decalageLigne, m_taille),
                                    dansImage(m_auDebut.onglet.p2() + decalageLigne, m_taille));
            break;
        case Poignee::Aucune:
            return;
    }
    if (poignee == Poignee::Apex || poignee == Poignee::Base) {
        // The line is recomputed from base and apex until the user moves it or one of its ends;
        // from then on it stays where it was put.
        if (!m_ligneDeplacee)
            m_points.onglet = ligneOngletDepart(m_points.base, m_points.apex, m_bordOnglet, m_petale, m_taille);
    } else {
        m_ligneDeplacee = true;
    }
    update();
}

void CorrectionOverlay::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_taille.isEmpty()) return;
    setFocus(Qt::MouseFocusReason);
    m_saisie = poigneeSous(event->position());
    // A press beside everything keeps the last chosen handle, so the arrow keys still have
    // something to move.
    if (m_saisie != Poignee::Aucune) m_choisie = m_saisie;
    m_auDebut = m_points;
    m_departImage = versImage(event->position());
    update();
}

void CorrectionOverlay::mouseMoveEvent(QMouseEvent* event) {
    // Also true after a press that hit nothing, so dragging over empty picture has no effect.
    if (m_saisie == Poignee::Aucune) return;
    const QPoint ici = versImage(event->position());
    deplacer(m_saisie, ici, ici - m_departImage);
}

void CorrectionOverlay::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_saisie == Poignee::Aucune) return;
    // Applies the release position as a last move. It must come before m_saisie is cleared, or
    // mouseMoveEvent would return at once.
    mouseMoveEvent(event);
    m_saisie = Poignee::Aucune;
    enregistrer();
}

void CorrectionOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Undo)) return annuler();
    if (event->matches(QKeySequence::Redo)) return retablir();
    int dx = 0, dy = 0;
    switch (event->key()) {
        case Qt::Key_Left:
            dx = -1;
            break;
        case Qt::Key_Right:
            dx = 1;
            break;
        case Qt::Key_Up:
            dy = -1;
            break;
        case Qt::Key_Down:
            dy = 1;
            break;
        default:
            // Other keys go to the base class, so that the parent can still receive them.
            QWidget::keyPressEvent(event);
            return;
    }
    // During a drag a key would overwrite m_auDebut, from which the drag counts its offset.
    if (m_saisie != Poignee::Aucune || m_taille.isEmpty()) return;
    // Steps are in image pixels: at half size, one arrow press moves the handle by half a pixel on
    // screen.
    const int pas = event->modifiers() & Qt::ShiftModifier ? kPasFlecheMajPx : kPasFlechePx;
    const QPoint d(dx * pas, dy * pas);
    m_auDebut = m_points;
    // For the whole line this falls through to its second end, which does no harm: deplacer then
    // uses only the offset d.
    const QPoint depuis = m_choisie == Poignee::Apex      ? m_points.apex
                          : m_choisie == Poignee::Base    ? m_points.base
                          : m_choisie == Poignee::Onglet1 ? m_points.onglet.p1()
                                                          : m_points.onglet.p2();
    deplacer(m_choisie, dansImage(depuis + d, m_taille), d);
    enregistrer();
}

void CorrectionOverlay::wheelEvent(QWheelEvent* event) {
    if (m_taille.isEmpty() || width() <= 0 || height() <= 0) return QWidget::wheelEvent(event);
    // Fine wheels and touchpads send parts of a notch, which add up here: three deltas of 50 make
    // 150, that is one notch with 30 left over. Division rounds toward zero, so -130 gives -1 and
    // leaves -10.
    m_restesMolette += event->angleDelta().y();
    const int crans = m_restesMolette / kCranMolette;
    m_restesMolette -= crans * kCranMolette;
    // Accepted even without a full notch, or the parent would scroll on the partial ones.
    event->accept();
    if (crans == 0) return;
    const QPointF p = event->position();
    // Left unrounded, so the receiver knows the exact spot under the pointer and not just its
    // pixel.
    const QPointF pixel(p.x() * m_taille.width() / width(), p.y() * m_taille.height() / height());
    emit zoomDemande(crans, pixel, event->globalPosition().toPoint());
}

void CorrectionOverlay::paintEvent(QPaintEvent*) {
    if (m_taille.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor vert(0, 200, 0);
    const QColor bleu(0, 90, 255);
    const QColor rouge(230, 0, 0);

    // Where the tool will take apex and base: a ring on the outline, joined to its handle.
    const auto accroche = [&](QPoint point, QPoint surContour, const QColor& couleur) {
        // Without an outline there is nothing to snap to, and only the handles are drawn.
        if (m_contour.isEmpty()) return;
        const QPointF c = versEcran(surContour);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(couleur, 1.5, Qt::DashLine));
        p.drawLine(versEcran(point), c);
        // The wider white ring goes first and shows on both sides of the coloured one, which keeps
        // it visible on any background.
        p.setPen(QPen(Qt::white, 3));
        p.drawEllipse(c, kRayonPx - 2, kRayonPx - 2);
        p.setPen(QPen(couleur, 1.5));
        p.drawEllipse(c, kRayonPx - 2, kRayonPx - 2);
    };
    accroche(m_points.base, baseSurContour(), bleu);
    accroche(m_points.apex, apexSurContour(), rouge);

    p.setPen(QPen(vert, 2));
    const QPointF o1 = versEcran(m_points.onglet.p1());
    const QPointF o2 = versEcran(m_points.onglet.p2());
    p.drawLine(o1, o2);
    const auto disque = [&p](QPointF c, const QColor& couleur, double rayon) {
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(couleur);
        p.drawEllipse(c, rayon, rayon);
    };
    // The drawing order is the reverse of the search order in poigneeSous, apex last and so on
    // top; change both together.
    disque(o1, vert, kRayonPx - 1);
    disque(o2, vert, kRayonPx - 1);
    disque(versEcran(m_points.base), bleu, kRayonPx);
    disque(versEcran(m_points.apex), rouge, kRayonPx);

    // The handle the arrow keys move.
    if (m_choisie != Poignee::Aucune && m_choisie != Poignee::Ligne) {
        const QPoint c = m_choisie == Poignee::Apex      ? m_points.apex
                         : m_choisie == Poignee::Base    ? m_points.base
                         : m_choisie == Poignee::Onglet1 ? m_points.onglet.p1()
                                                         : m_points.onglet.p2();
        // The yellow ring is wider than the disc, so it surrounds the handle without hiding its
        // colour; a chosen whole line gets none.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::yellow, 1.5));
        p.drawEllipse(versEcran(c), kRayonPx + 3, kRayonPx + 3);
    }
}
