#pragma once
// The points a botanist corrects before measuring a petal again: the apex, the base and the
// line where the blade meets the claw, all in pixels of the petal image the tool measured.

#include <QByteArray>
#include <QLine>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>
#include "tool_protocol.h"

/// Fixed names of the correction.
namespace correction {
inline constexpr const char* kResultTxt = tool_protocol::kKeypointAnswer;  // the keypoint answer
inline constexpr const char* kImageEntree = tool_protocol::kPetalImage;    // the tool's copy of its input
inline constexpr const char* kMasqueOnglet = tool_protocol::kClawImage;    // claw white on black
inline constexpr char kMasquePetale[] = "bw.jpg";               // petal white on black
inline constexpr double kOngletParDefautPct = 15.0;             // no claw found: line at 15 % from the base
inline constexpr int kMargeLignePx = 25;                        // the line reaches past the petal's edges
inline constexpr int kAuDelaOngletPx = 5;                       // where the blade's width is taken
inline constexpr int kMargeBordPx = 10;                         // the tool's outline keeps off the border
inline constexpr double kBoutPct = 10.0;                        // default points: this far in from each end
}  // namespace correction

struct PointsCorrection {
    QPoint apex;
    QPoint base;
    QLine onglet;  // the claw line, two points across the petal
    bool operator==(const PointsCorrection& o) const { return apex == o.apex && base == o.base && onglet == o.onglet; }
    bool operator!=(const PointsCorrection& o) const { return !(*this == o); }
};

/// A grey mask (one byte a pixel, row by row); a pixel brighter than 127 is inside.
struct MasqueGris {
    int largeur = 0;
    int hauteur = 0;
    QByteArray pixels;
    bool vide() const { return largeur <= 0 || hauteur <= 0 || pixels.size() < qsizetype(largeur) * hauteur; }
    bool dedans(int x, int y) const {
        if (vide() || x < 0 || y < 0 || x >= largeur || y >= hauteur) return false;
        return static_cast<unsigned char>(pixels.at(qsizetype(y) * largeur + x)) > 127;
    }
};

/// The measurement tool's arguments for a re-measure from these points:
/// --apex X,Y --base X,Y --claw-cut X1,Y1,X2,Y2 --reuse-segmentation.
QStringList argumentsRemesure(const PointsCorrection& points);

/// Apex and base of the keypoint answer ("1,apex,x,y" and "1,base,x,y" after a header line);
/// nullopt when the file cannot be read or either record is missing.
std::optional<std::pair<QPoint, QPoint>> lirePointsCles(const QByteArray& texte);

/// The claw line where a measurement would start correcting: across the petal, perpendicular to
/// the base-apex axis, at the claw's end farthest from the base (the claw mask's pixels), or at
/// 15 % of the length from the base when the mask holds no claw. It reaches the petal's edges
/// (the petal mask) and a margin beyond, and stays inside an image of `taille`.
QLine ligneOngletDepart(QPoint base, QPoint apex, const MasqueGris& onglet, const MasqueGris& petale, QSize taille);
/// The same from the claw mask's edge (bordDuMasque), for a line that follows every move.
QLine ligneOngletDepart(QPoint base, QPoint apex, const QVector<QPoint>& bordOnglet, const MasqueGris& petale,
                        QSize taille);

/// The inside pixels of `masque` with an outside 4-neighbour (the image's border counts as
/// outside), row by row.
QVector<QPoint> bordDuMasque(const MasqueGris& masque);

/// Start points when no keypoint answer is there, as (apex, base). Crops lie along their
/// minimum-area rectangle, upright or sideways, so the points lie on the image's long axis, 10 %
/// of the petal's extent in from each end, in the middle of the petal's pixels there. The base
/// is the end nearer the claw mask's pixels, else the end where the petal is narrower; without
/// a petal mask the extent is the image's.
std::pair<QPoint, QPoint> pointsClesParDefaut(QSize taille, const MasqueGris& petale = {},
                                              const MasqueGris& onglet = {});

/// The grey mask of a working image; empty when it cannot be read.
MasqueGris lireMasqueGris(const QString& path);

/// What is wrong with these points for a re-measure, said in French, by the measurement tool's
/// own checks on the petal mask it made (`petale`, empty when unknown: only the distance and the
/// line itself are judged then); empty when the tool can measure them.
QString problemeCorrection(const PointsCorrection& points, const MasqueGris& petale);

/// The edge of the petal as the tool takes its outline: the inside pixels with an outside
/// 4-neighbour, more than 10 pixels from every border, row by row.
QVector<QPoint> contourDuMasque(const MasqueGris& petale);

/// The point of `contour` nearest to `p` (the first of equally near ones), as the tool snaps a
/// landmark; `p` itself when the contour is empty.
QPoint pointDuContour(QPoint p, const QVector<QPoint>& contour);

/// The points of one petal's correction, with undo and redo, kept across its re-measures.
struct EtatCorrection {
    PointsCorrection points;
    bool ligneDeplacee = false;  // the claw line was moved itself: it no longer follows apex and base
    bool operator==(const EtatCorrection& o) const { return points == o.points && ligneDeplacee == o.ligneDeplacee; }
    bool operator!=(const EtatCorrection& o) const { return !(*this == o); }
};

class HistoriqueCorrection {
public:
    /// A new petal: `etat`, nothing to undo or redo.
    void commencer(const EtatCorrection& etat);
    const EtatCorrection& actuel() const { return m_actuel; }
    /// A change: what was current can be undone; what was undone cannot be redone any more. An
    /// unchanged state records nothing.
    void modifier(const EtatCorrection& etat);
    bool peutAnnuler() const { return !m_avant.isEmpty(); }
    bool peutRetablir() const { return !m_apres.isEmpty(); }
    /// False when there is nothing to undo (or redo).
    bool annuler();
    bool retablir();

private:
    EtatCorrection m_actuel;
    QList<EtatCorrection> m_avant;  // the last one at the end
    QList<EtatCorrection> m_apres;  // the next one to redo at the end
};

/// `p` moved inside an image of `taille`.
QPoint dansImage(QPoint p, QSize taille);
