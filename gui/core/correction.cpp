#include "correction.h"

#include <QList>
#include <algorithm>
#include <cmath>

namespace {
QString paire(QPoint p) { return QStringLiteral("%1,%2").arg(p.x()).arg(p.y()); }
}  // namespace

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

std::optional<std::pair<QPoint, QPoint>> lirePointsCles(const QByteArray& texte) {
    std::optional<QPoint> apex, base;
    const QList<QByteArray> lignes = texte.split('\n');
    for (qsizetype i = 1; i < lignes.size(); ++i) {  // the first line is the header
        const QList<QByteArray> champs = lignes.at(i).trimmed().split(',');
        if (champs.size() < 4 || champs.at(0).trimmed() != "1") continue;
        bool okx = false, oky = false;
        const int x = champs.at(2).trimmed().toInt(&okx);
        const int y = champs.at(3).trimmed().toInt(&oky);
        if (!okx || !oky) continue;
        const QByteArray nom = champs.at(1).trimmed();
        // The first record of a name counts, as for the measurement tool.
        if (nom == "apex" && !apex) apex = QPoint(x, y);
        if (nom == "base" && !base) base = QPoint(x, y);
    }
    if (!apex || !base) return std::nullopt;
    return std::make_pair(*apex, *base);
}

QPoint dansImage(QPoint p, QSize taille) {
    return {std::clamp(p.x(), 0, std::max(0, taille.width() - 1)),
            std::clamp(p.y(), 0, std::max(0, taille.height() - 1))};
}

std::pair<QPoint, QPoint> pointsClesParDefaut(QSize taille) {
    const int x = taille.width() / 2;
    return {dansImage({x, taille.height() / 10}, taille), dansImage({x, taille.height() * 9 / 10}, taille)};
}

QLine ligneOngletDepart(QPoint base, QPoint apex, const MasqueGris& onglet, const MasqueGris& petale, QSize taille) {
    const double dx = apex.x() - base.x();
    const double dy = apex.y() - base.y();
    const double longueur = std::hypot(dx, dy);
    // Apex and base on one pixel: no axis, a level line through the base.
    const double ux = longueur > 0 ? dx / longueur : 0.0;
    const double uy = longueur > 0 ? dy / longueur : 1.0;

    // The claw's end farthest from the base along the axis, within the petal's length.
    double t = -1.0;
    if (!onglet.vide())
        for (int y = 0; y < onglet.hauteur; ++y)
            for (int x = 0; x < onglet.largeur; ++x)
                if (onglet.dedans(x, y)) t = std::max(t, (x - base.x()) * ux + (y - base.y()) * uy);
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
