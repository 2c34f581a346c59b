/*
 * Ties each crop of a batch to its box on the scan and draws the numbered boxes on a reduced copy
 * of it. ecrireCartePetales drives the chain: lireBoitesPetales parses the record beside the
 * crops, dessinerCartePetales paints what it returns, and the picture is saved as a JPEG. Boxes
 * stay in full-scan pixels and are scaled only while drawing, so a point picked on the map must be
 * divided by the reported scale before it goes to boiteSous.
 */
#include "petal_map.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "app_font.h"

namespace {

// The first crop stands for the whole list, which holds only while the crops share one folder.
QString dossierDe(const QStringList& crops) {
    return crops.isEmpty() ? QString() : QFileInfo(crops.first()).absolutePath();
}

}  // namespace

QList<BoitePetale> lireBoitesPetales(const QStringList& crops) {
    QList<BoitePetale> boites;
    if (crops.isEmpty()) return boites;
    QFile record(QDir(dossierDe(crops)).filePath(QLatin1String(kScanCarte) + QLatin1String(kSuffixeBoites)));
    if (!record.open(QIODevice::ReadOnly)) return boites;
    QHash<QString, QPolygonF> parNom;
    const QList<QByteArray> lignes = record.readAll().split('\n');
    // Starts at 1: the first line is passed over whatever it holds.
    for (int i = 1; i < lignes.size(); ++i) {
        const QList<QByteArray> champs = lignes.at(i).trimmed().split(';');
        // A name, then x and y of four corners. The empty piece after a final newline has one
        // field and drops out here.
        if (champs.size() != 9) continue;
        QPolygonF coins;
        bool ok = true;
        for (int k = 0; k < 4 && ok; ++k) {
            bool okx = false, oky = false;
            coins << QPointF(champs.at(1 + 2 * k).toDouble(&okx), champs.at(2 + 2 * k).toDouble(&oky));
            ok = okx && oky && std::isfinite(coins.last().x()) && std::isfinite(coins.last().y());
        }
        // A name that comes twice keeps its last valid line.
        if (ok) parNom.insert(QString::fromUtf8(champs.at(0)), coins);
    }
    // Numbers follow the position in the list, not the boxes found: with three crops and no line
    // for the second, the boxes carry 1 and 3.
    for (int n = 0; n < crops.size(); ++n) {
        const auto it = parNom.constFind(QFileInfo(crops.at(n)).fileName());
        if (it != parNom.cend()) boites << BoitePetale{n + 1, crops.at(n), *it};
    }
    return boites;
}

QImage dessinerCartePetales(const QString& scan, const QList<BoitePetale>& boites, int coteMax, double* echelle) {
    QImageReader reader(scan);
    const QSize taille = reader.size();
    if (taille.isEmpty()) return {};
    // Capped at 1, so a small scan is not enlarged. With coteMax 3000, a 6000 by 4000 scan gets f
    // = 0.5 and a 3000 by 2000 map.
    const double f = std::min(1.0, double(coteMax) / std::max(taille.width(), taille.height()));
    const QSize reduite(std::max(1, int(std::lround(taille.width() * f))), std::max(1, int(std::lround(taille.height() * f))));
    // A JPEG is decoded at a reduced scale straight away: an A4 page at 1200 dpi never whole.
    reader.setScaledSize(reduite);
    QImage carte = reader.read();
    if (carte.isNull()) return {};
    // A grey or palette scan could not show the red outlines.
    carte = carte.convertToFormat(QImage::Format_RGB32);
    // Taken from the decoded size rather than from f, because rounding each side can make the two
    // scales differ slightly.
    const double sx = double(carte.width()) / taille.width(), sy = double(carte.height()) / taille.height();
    if (echelle) *echelle = sx;

    QPainter p(&carte);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal trait = std::max(2.0, carte.width() / 500.0);
    for (const BoitePetale& b : boites) {
        QPolygonF coins;
        // The label's size is worked out from corners 0, 1 and 3, so a box needs its four corners;
        // lireBoitesPetales returns no other kind.
        for (const QPointF& c : b.coins) coins << QPointF(c.x() * sx, c.y() * sy);
        p.setPen(QPen(QColor(255, 60, 40), trait));
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(coins);
        // The number as large as the box allows, white outlined in black so it reads on a petal.
        const QRectF r = coins.boundingRect();
        // Inside the box whatever its turn: no wider than the box's short side.
        const qreal court = std::min(QLineF(coins[0], coins[1]).length(), QLineF(coins[0], coins[3]).length());
        const QString texte = QStringLiteral("PETALE%1").arg(b.numero);
        QFont police = policeInterface(10, true);
        police.setPixelSize(std::clamp(int(court / 4), 10, 96));
        const qreal large = QFontMetricsF(police).horizontalAdvance(texte);
        // Text width grows with the pixel size: at 50 pixels, a text 225 wide in a box 200 across
        // comes down to 50 * 180 / 225 = 40.
        if (large > 0.9 * court) police.setPixelSize(std::max(10, int(police.pixelSize() * 0.9 * court / large)));
        // Small petals on a whole page: never smaller than a sixtieth of the map, so the page
        // seen whole can still be read.
        police.setPixelSize(std::max(police.pixelSize(), std::max(carte.width(), carte.height()) / 60));
        const QFontMetricsF m(police);
        // Centred on the box, but kept on the map when the box runs off the scan's edge.
        const qreal w = m.horizontalAdvance(texte);
        // The inner max keeps each upper bound from falling below the lower one when the text is
        // larger than the map, a case std::clamp does not allow.
        const QPointF depart(std::clamp(r.center().x() - w / 2, 2.0, std::max(2.0, carte.width() - w - 2)),
                             std::clamp(r.center().y() + (m.ascent() - m.descent()) / 2, m.ascent() + 2,
                                        std::max(m.ascent() + 2, carte.height() - m.descent() - 2)));
        QPainterPath chemin;
        chemin.addText(depart, police, texte);
        // Stroked before it is filled, so the white covers the inner half of the outline and the
        // strokes of the digits stay full.
        p.strokePath(chemin, QPen(Qt::black, std::max(2.0, police.pixelSize() / 6.0), Qt::SolidLine, Qt::RoundCap,
                                  Qt::RoundJoin));
        p.fillPath(chemin, Qt::white);
    }
    p.end();
    return carte;
}

// Where boxes overlap, the first in the list wins. The pointer aims into `boites` and lasts only
// as long as that list is left unchanged.
const BoitePetale* boiteSous(const QList<BoitePetale>& boites, QPointF pointScan) {
    for (const BoitePetale& b : boites)
        if (b.coins.containsPoint(pointScan, Qt::OddEvenFill)) return &b;
    return nullptr;
}

bool ecrireCartePetales(const QString& resultsDir, const QStringList& crops, QString* erreur) {
    const QList<BoitePetale> boites = lireBoitesPetales(crops);
    if (boites.isEmpty()) return true;
    const QString chemin = QDir(resultsDir).filePath(QLatin1String(kCartePetales));
    // The scan lies one level above the crops: absolutePath of the folder /lot/PETALES is /lot.
    const QString scan = QFileInfo(dossierDe(crops)).absolutePath() + QLatin1Char('/') + QLatin1String(kScanCarte);
    const QImage carte = dessinerCartePetales(scan, boites, 3000);
    if (carte.isNull()) {
        if (erreur)
            *erreur = QCoreApplication::translate("PetalMap", "Impossible de tracer la carte des pétales « %1 » : le scan « %2 » est illisible")
                          .arg(QDir::toNativeSeparators(chemin), QDir::toNativeSeparators(scan));
        return false;
    }
    if (!carte.save(chemin, "JPEG", 90)) {
        if (erreur)
            *erreur = QCoreApplication::translate("PetalMap", "Impossible d'écrire la carte des pétales « %1 »").arg(QDir::toNativeSeparators(chemin));
        return false;
    }
    return true;
}
