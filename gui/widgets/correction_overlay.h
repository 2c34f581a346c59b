#pragma once
// The handles of the correction mode drawn over the petal picture: the apex (red disc), the
// base (blue disc) and the claw line (green, with a handle at each end), and where the tool will
// snap apex and base onto the petal's outline. Positions are kept in image pixels, so the track
// bar's zoom changes only where they are drawn.

#include <QVector>
#include <QWidget>

#include "correction.h"

class CorrectionOverlay : public QWidget {
    Q_OBJECT
public:
    explicit CorrectionOverlay(QWidget* parent = nullptr);

    /// The natural size of the picture underneath; the overlay covers it at any zoom.
    void setTailleImage(QSize taille);
    /// The petal and claw masks of the last measurement: the outline the landmarks snap to, and
    /// what the claw line is placed on while it follows apex and base. Empty masks: no outline.
    void setMasques(const MasqueGris& petale, const MasqueGris& onglet);
    /// A new petal's start positions; forgets what could be undone or redone. The claw line
    /// follows apex and base until it is moved itself.
    void setPoints(const PointsCorrection& points);
    const PointsCorrection& points() const { return m_points; }
    bool peutAnnuler() const { return m_historique.peutAnnuler(); }
    bool peutRetablir() const { return m_historique.peutRetablir(); }
    /// Back one change (a drag, a key), or forward again.
    void annuler();
    void retablir();

    /// The handle the arrow keys move: the one pressed last, the apex at first.
    enum class Poignee { Aucune, Apex, Base, Onglet1, Onglet2, Ligne };
    Poignee choisie() const { return m_choisie; }
    /// Where the tool will put apex and base: their nearest outline points.
    QPoint apexSurContour() const { return pointDuContour(m_points.apex, m_contour); }
    QPoint baseSurContour() const { return pointDuContour(m_points.base, m_contour); }

    /// Where image pixel `p` is drawn (its centre), and the image pixel under a widget position.
    QPointF versEcran(QPoint p) const;
    QPoint versImage(QPointF p) const;

signals:
    /// A change ended (drag, key) or was undone or redone.
    void modifie();
    /// The wheel turned over the picture by `crans` notches (up: positive) with image pixel
    /// `pixelImage` under the cursor at `global` on the screen: zoom around it.
    void zoomDemande(int crans, QPointF pixelImage, QPoint global);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    Poignee poigneeSous(QPointF position) const;
    // `poignee` to `ici`; a moved apex or base takes the following claw line with it.
    void deplacer(Poignee poignee, QPoint ici, QPoint decalageLigne = {});
    void enregistrer();
    void appliquer(const EtatCorrection& etat);

    QSize m_taille;
    MasqueGris m_petale;
    QVector<QPoint> m_contour;
    QVector<QPoint> m_bordOnglet;  // the claw mask's edge, where the following line is placed
    PointsCorrection m_points;  // drawn, the current drag included
    bool m_ligneDeplacee = false;
    HistoriqueCorrection m_historique;
    Poignee m_saisie = Poignee::Aucune;
    Poignee m_choisie = Poignee::Apex;
    PointsCorrection m_auDebut;  // when the current drag began
    QPoint m_departImage;        // image pixel where the current drag began
    int m_restesMolette = 0;     // eighths of a degree short of a notch, from fine wheels
};
