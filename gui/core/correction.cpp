/*
 * Supplies and checks the three landmarks of a petal's re-measure. Apex and base come from the
 * keypoint text or, failing that, from the shape of the masks; the claw line is then derived from
 * those two points and the claw mask's edge. The same points can be judged against the petal mask
 * and spelled out as tool arguments. Mask reads go through MasqueGris::dedans, which is false
 * outside the image, so loops may step over the border. Only HistoriqueCorrection keeps state
 * between calls, and commencer must set its first state before modifier records changes.
 */
#include "correction.h"

#include <QCoreApplication>
#include <QImage>
#include <QList>
#include <algorithm>
#include <cmath>

#include "landmark_check.h"
#include "tool_reasons.h"

namespace {
QString paire(QPoint p) { return QStringLiteral("%1,%2").arg(p.x()).arg(p.y()); }
}  // namespace

// Each flag and its value are separate list entries: an apex at (120, 40) gives "--apex" then
// "120,40".
QStringList argumentsRemesure(const PointsCorrection& points) {
    const QLine& l = points.onglet;
    return {QStringLiteral("--apex"),
            paire(points.apex),
            QStringLiteral("--base"),
            paire(points.base),
            QStringLiteral("--claw-cut"),
            QStringLiteral("%1,%2,%3,%4").arg(l.x1()).arg(l.y1()).arg(l.x2()).arg(l.y2()),
            QStringLiteral("--reuse-segmentation")};
}

// Trimming the line and its fields accepts CRLF ends and blanks around commas. Empty text leaves
// only the skipped first line, hence nullopt.
std::optional<std::pair<QPoint, QPoint>> lirePointsCles(const QByteArray& texte) {
    std::optional<QPoint> apex, base;
    const QList<QByteArray> lignes = texte.split('\n');
    for (qsizetype i = 1; i < lignes.size(); ++i) {  // the first line is the header
        const QList<QByteArray> champs = lignes.at(i).trimmed().split(',');
        if (champs.size() < 4 || champs.at(0).trimmed() != "1") continue;
        bool okx = false, oky = false;
        const int x = champs.at(2).trimmed().toInt(&okx);
        const int y = champs.at(3).trimmed().toInt(&oky);
        // A coordinate that is not a whole number, such as "12.5", drops the record before its
        // name is taken, so a later valid record of that name still counts.
        if (!okx || !oky) continue;
        const QByteArray nom = champs.at(1).trimmed();
        // The first record of a name counts, as for the measurement tool.
        if (nom == "apex" && !apex) apex = QPoint(x, y);
        if (nom == "base" && !base) base = QPoint(x, y);
    }
    if (!apex || !base) return std::nullopt;
    return std::make_pair(*apex, *base);
}

// The inner max keeps the upper bound at 0 or more for an empty size; std::clamp is undefined when
// its bounds cross. In a 200 x 100 image, (250, -3) becomes (199, 0).
QPoint dansImage(QPoint p, QSize taille) {
    return {std::clamp(p.x(), 0, std::max(0, taille.width() - 1)),
            std::clamp(p.y(), 0, std::max(0, taille.height() - 1))};
}

// Works in (u, v) so that one code path serves both orientations; a square image counts as
// upright. Without masks, a 400 x 1000 image gives u1 = 100 and u2 = 900, so the apex is (200,
// 100) and the base (200, 900).
std::pair<QPoint, QPoint> pointsClesParDefaut(QSize taille, const MasqueGris& petale, const MasqueGris& onglet) {
    // u runs along the long axis, v across it.
    const bool couche = taille.width() > taille.height();
    const int longueur = couche ? taille.width() : taille.height();
    const int travers = couche ? taille.height() : taille.width();
    const auto dedans = [couche](const MasqueGris& m, int u, int v) {
        return couche ? m.dedans(u, v) : m.dedans(v, u);
    };
    const auto pixelsA = [&](const MasqueGris& m, int u) {
        int n = 0;
        for (int v = 0; v < travers; ++v) n += dedans(m, u, v) ? 1 : 0;
        return n;
    };

    // The petal's extent along the axis, [debut, fin).
    int debut = 0, fin = longueur;
    if (!petale.vide()) {
        int premier = -1, dernier = -1;
        for (int u = 0; u < longueur; ++u)
            if (pixelsA(petale, u) > 0) {
                if (premier < 0) premier = u;
                dernier = u;
            }
        // A mask with no inside pixel leaves premier at -1, and the extent stays the whole image.
        if (premier >= 0) debut = premier, fin = dernier + 1;
    }
    // Truncated to whole pixels: an extent of [50, 955) gives 90.5, so marge is 90, u1 is 140 and
    // u2 is 865.
    const int marge = static_cast<int>((fin - debut) * correction::kBoutPct / 100.0);
    const int u1 = debut + marge, u2 = fin - marge;

    // Halfway between the first and last inside pixels, whatever gaps lie between them; the
    // image's middle when that row or column holds none.
    const auto milieu = [&](int u) {
        int premier = -1, dernier = -1;
        for (int v = 0; v < travers; ++v)
            if (dedans(petale, u, v)) {
                if (premier < 0) premier = v;
                dernier = v;
            }
        return premier >= 0 ? (premier + dernier) / 2 : travers / 2;
    };

    // Which end holds the base: the claw's, else the narrower (the claw is narrow); upright
    // petals of old had the base at the bottom.
    bool baseAuDebut = false;
    double sommeU = 0;
    long long nOnglet = 0;
    for (int u = 0; u < longueur && !onglet.vide(); ++u) {
        const int n = pixelsA(onglet, u);
        sommeU += double(u) * n;
        nOnglet += n;
    }
    if (nOnglet > 0) {
        // The claw's mean position against the petal's middle: with [50, 955) the middle is 502.5,
        // so a mean of 120 puts the base at the start.
        baseAuDebut = sommeU / double(nOnglet) < (debut + fin) / 2.0;
    } else if (!petale.vide()) {
        // Compares petal pixels in a strip of 2 * marge at each end, here 50 to 229 and 775 to
        // 954. Equal counts, including the empty strips of an extent under 10 pixels, leave the
        // base at the end.
        long long auDebut = 0, aLaFin = 0;
        for (int u = debut; u < std::min(fin, debut + 2 * marge); ++u) auDebut += pixelsA(petale, u);
        for (int u = std::max(debut, fin - 2 * marge); u < fin; ++u) aLaFin += pixelsA(petale, u);
        baseAuDebut = auDebut < aLaFin;
    }
    const auto point = [&](int u) {
        // With a marge of 0, u2 equals fin, which may be one past the image; the clamp keeps the
        // lookup on a real row or column.
        const int v = milieu(std::clamp(u, 0, std::max(0, longueur - 1)));
        return dansImage(couche ? QPoint(u, v) : QPoint(v, u), taille);
    };
    const QPoint p1 = point(u1), p2 = point(u2);
    return baseAuDebut ? std::make_pair(p2, p1) : std::make_pair(p1, p2);
}

MasqueGris lireMasqueGris(const QString& path) {
    const QImage image = QImage(path).convertToFormat(QImage::Format_Grayscale8);
    MasqueGris m;
    if (image.isNull()) return m;
    m.largeur = image.width();
    m.hauteur = image.height();
    m.pixels.reserve(qsizetype(m.largeur) * m.hauteur);
    // Copied row by row because QImage may pad its scan lines, while MasqueGris indexes pixels as
    // y * largeur + x.
    for (int y = 0; y < m.hauteur; ++y)
        m.pixels.append(reinterpret_cast<const char*>(image.constScanLine(y)), m.largeur);
    return m;
}

QString problemeCorrection(const PointsCorrection& points, const MasqueGris& petale) {
    const auto pixel = [](QPoint p) { return corolane::PixelPoint{p.x(), p.y()}; };
    const QLine& l = points.onglet;
    // The tool's own refusals of the line, before it measures anything.
    if (l.p1() == l.p2()) return QCoreApplication::translate("raisons", raisons::kLigneDUnPoint);
    if (corolane::sideOfCut(pixel(l.p1()), pixel(l.p2()), pixel(points.base)) == 0)
        return QCoreApplication::translate("raisons", raisons::kBaseSurLaLigne);
    // Stays empty for an unknown petal. Otherwise it points into petale's own bytes, and the width
    // serves again as last value since rows are unpadded.
    corolane::MaskView vue;
    if (!petale.vide())
        vue = {petale.largeur, petale.hauteur, reinterpret_cast<const unsigned char*>(petale.pixels.constData()),
               petale.largeur};
    using corolane::LandmarkProblem;
    switch (corolane::checkLandmarks(vue, pixel(points.apex), pixel(points.base),
                                     corolane::CutLine{pixel(l.p1()), pixel(l.p2())}, corolane::MaskView())) {
        case LandmarkProblem::None:
            return {};
        case LandmarkProblem::ApexBaseTooClose:
            return QCoreApplication::translate("raisons", raisons::kApexBaseTropProches);
        case LandmarkProblem::CutMissesOutline:
            return QCoreApplication::translate("raisons", raisons::kLigneHorsContour);
        case LandmarkProblem::ApexOnClawSide:
            return QCoreApplication::translate("raisons", raisons::kApexCoteOnglet);
        case LandmarkProblem::ClawAtApexEnd:
            return QCoreApplication::translate("raisons", raisons::kOngletCoteApex);
        case LandmarkProblem::ClawSideLarger:
            return QCoreApplication::translate("raisons", raisons::kCoteOngletPlusGrand);
    }
    // Reached only by a value matching no case above, so a new LandmarkProblem needs its own case
    // or it reads as no problem.
    return {};
}

// Both comparisons are strict: with a margin of 10, a mask 400 wide keeps x from 11 to 389, and
// one 21 wide or less keeps nothing.
QVector<QPoint> contourDuMasque(const MasqueGris& petale) {
    QVector<QPoint> contour;
    const int m = correction::kMargeBordPx;
    for (const QPoint& p : bordDuMasque(petale))
        if (p.x() > m && p.x() < petale.largeur - m && p.y() > m && p.y() < petale.hauteur - m) contour << p;
    return contour;
}

QPoint pointDuContour(QPoint p, const QVector<QPoint>& contour) {
    QPoint meilleur = p;
    // Negative means no point seen yet. Squared distances rank like real ones, and the strict
    // comparison below keeps the first of equals.
    long long plusPres = -1;
    for (const QPoint& q : contour) {
        const long long dx = q.x() - p.x(), dy = q.y() - p.y();
        const long long d = dx * dx + dy * dy;
        if (plusPres < 0 || d < plusPres) plusPres = d, meilleur = q;
    }
    return meilleur;
}

void HistoriqueCorrection::commencer(const EtatCorrection& etat) {
    m_actuel = etat;
    m_avant.clear();
    m_apres.clear();
}

void HistoriqueCorrection::modifier(const EtatCorrection& etat) {
    // Must come before the lists are touched, or a move that changes nothing would wipe the redo
    // list.
    if (etat == m_actuel) return;
    m_avant << m_actuel;
    m_apres.clear();
    m_actuel = etat;
}

// The current state moves to the other list, so nothing is lost: after A, B, C, two undos leave A
// current and m_apres as C, B; a redo then takes B.
bool HistoriqueCorrection::annuler() {
    if (m_avant.isEmpty()) return false;
    m_apres << m_actuel;
    m_actuel = m_avant.takeLast();
    return true;
}

bool HistoriqueCorrection::retablir() {
    if (m_apres.isEmpty()) return false;
    m_avant << m_actuel;
    m_actuel = m_apres.takeLast();
    return true;
}

QVector<QPoint> bordDuMasque(const MasqueGris& masque) {
    QVector<QPoint> bord;
    for (int y = 0; y < masque.hauteur; ++y)
        for (int x = 0; x < masque.largeur; ++x)
            if (masque.dedans(x, y) && (!masque.dedans(x - 1, y) || !masque.dedans(x + 1, y) ||
                                        !masque.dedans(x, y - 1) || !masque.dedans(x, y + 1)))
                bord << QPoint(x, y);
    return bord;
}

QLine ligneOngletDepart(QPoint base, QPoint apex, const MasqueGris& onglet, const MasqueGris& petale, QSize taille) {
    return ligneOngletDepart(base, apex, bordDuMasque(onglet), petale, taille);
}

// Example: base (100, 900), apex (100, 100), no claw, image 200 wide. The line sits 120 pixels up,
// at y = 780. If the petal spans x 40 to 180 at y = 775, the reaches are 60 + 25 and 80 + 25,
// giving x 15 and 205, the latter clamped to 199.
QLine ligneOngletDepart(QPoint base, QPoint apex, const QVector<QPoint>& bordOnglet, const MasqueGris& petale,
                        QSize taille) {
    const double dx = apex.x() - base.x();
    const double dy = apex.y() - base.y();
    const double longueur = std::hypot(dx, dy);
    // Apex and base on one pixel: no axis, a level line through the base.
    const double ux = longueur > 0 ? dx / longueur : 0.0;
    const double uy = longueur > 0 ? dy / longueur : 1.0;

    // The claw's end farthest from the base along the axis, within the petal's length: a
    // distance along a line is largest on the claw's edge, so the edge alone is enough.
    double t = -1.0;
    for (const QPoint& p : bordOnglet) t = std::max(t, (p.x() - base.x()) * ux + (p.y() - base.y()) * uy);
    // Covers both an empty edge, where t is still -1, and a claw with no pixel on the apex side of
    // the base.
    if (t <= 0.0) t = longueur * correction::kOngletParDefautPct / 100.0;
    t = std::min(t, longueur);
    const double cx = base.x() + t * ux;
    const double cy = base.y() + t * uy;

    // Across the axis as far as the blade goes on each side, a few pixels beyond the claw's
    // end (the claw itself is narrow), then a margin.
    const double nx = -uy;
    const double ny = ux;
    const double ex = cx + correction::kAuDelaOngletPx * ux;
    const double ey = cy + correction::kAuDelaOngletPx * uy;
    const int limite = std::max(taille.width(), taille.height());
    // Counts steps from (ex, ey) to the last inside pixel before the first outside one; limite
    // bounds the walk. Without a petal mask it gives a quarter of the base-apex length, with no
    // margin.
    const auto bord = [&](double sens) {
        int d = 0;
        if (petale.vide()) return static_cast<int>(std::lround(longueur * 0.25));
        while (d < limite) {
            const int x = static_cast<int>(std::lround(ex + sens * (d + 1) * nx));
            const int y = static_cast<int>(std::lround(ey + sens * (d + 1) * ny));
            if (!petale.dedans(x, y)) break;
            ++d;
        }
        return d + correction::kMargeLignePx;
    };
    const int d1 = bord(-1.0);
    const int d2 = bord(1.0);
    const QPoint p1(static_cast<int>(std::lround(cx - d1 * nx)), static_cast<int>(std::lround(cy - d1 * ny)));
    const QPoint p2(static_cast<int>(std::lround(cx + d2 * nx)), static_cast<int>(std::lround(cy + d2 * ny)));
    return {dansImage(p1, taille), dansImage(p2, taille)};
}
