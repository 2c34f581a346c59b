#pragma once
// The points a botanist corrects before measuring a petal again: the apex, the base and the
// line where the blade meets the claw, all in pixels of the petal image the tool measured.

#include <QByteArray>
#include <QLine>
#include <QPoint>
#include <QSize>
#include <QStringList>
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

/// Start points when no keypoint answer is there: the apex at the top middle, the base at the
/// bottom middle of the image (the crops stand upright).
std::pair<QPoint, QPoint> pointsClesParDefaut(QSize taille);

/// `p` moved inside an image of `taille`.
QPoint dansImage(QPoint p, QSize taille);
