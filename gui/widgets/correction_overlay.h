#pragma once
// The handles of the correction mode drawn over the petal picture: the apex (red disc), the
// base (blue disc) and the claw line (green, with a handle at each end). Positions are kept in
// image pixels, so the track bar's zoom changes only where they are drawn.

#include <QList>
#include <QWidget>

#include "correction.h"

class CorrectionOverlay : public QWidget {
    Q_OBJECT
public:
    explicit CorrectionOverlay(QWidget* parent = nullptr);

    /// The natural size of the picture underneath; the overlay covers it at any zoom.
    void setTailleImage(QSize taille);
    /// New start positions; forgets what Annuler could undo.
    void setPoints(const PointsCorrection& points);
    const PointsCorrection& points() const { return m_points; }
    /// True when a drag can be undone.
    bool peutAnnuler() const { return !m_avant.isEmpty(); }
    /// Puts the handles back where they were before the last drag.
    void annuler();

    /// Where image pixel `p` is drawn (its centre), and the image pixel under a widget position.
    QPointF versEcran(QPoint p) const;
    QPoint versImage(QPointF p) const;

signals:
    /// A drag ended or was undone.
    void modifie();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Poignee { Aucune, Apex, Base, Onglet1, Onglet2, Ligne };
    Poignee poigneeSous(QPointF position) const;

    QSize m_taille;
    PointsCorrection m_points;
    QList<PointsCorrection> m_avant;  // before each drag, the last one at the end
    Poignee m_saisie = Poignee::Aucune;
    PointsCorrection m_auDebut;  // when the current drag began
    QPoint m_departImage;        // image pixel where the current drag began
};
