#pragma once
// The main window's picture (Image1): a small picture is held whole, as a pixmap; a scan too big
// for that (an A4 page at 600 or 1200 dpi) is shown from a preview decoded at a reduced scale,
// and the part in view is decoded again at the zoom asked for, on a worker thread, so the
// window's memory stays bounded whatever the scan's size.

#include <QImage>
#include <QLabel>
#include <QRect>
#include <QSize>
#include <QString>
#include <QThreadPool>

/// What reading a picture file's header says, before any pixel is decoded.
struct EnteteImage {
    QSize taille;   // natural size; empty when the file cannot be shown
    QString raison;  // empty when it can be shown, else the French reason (it names the file)
};

/// Reads the header of `path`: the natural size, or why the picture cannot be shown (missing,
/// not an image, more pixels than the tools accept).
EnteteImage lireEnteteImage(const QString& path);

/// The machine's available memory in bytes (MemAvailable); 0 when it cannot be known.
qint64 memoireDisponible();

/// Qt's image allocation limit in MB for a picture of `taille`: enough for the picture decoded
/// whole in 32 bits, at least Qt's default 128 MB, at most half of `memoire` (when known).
int limiteAllocationMo(QSize taille, qint64 memoire);

/// The reduced scale (1, 2, 4 or 8, a JPEG's reduced DCT) of the preview of a picture of
/// `taille`: the largest whose preview still fits in `octetsMax` and shows `vue` (the
/// visible area) at least as sharp as the picture fitted to it.
int reductionApercu(QSize taille, QSize vue, qint64 octetsMax);

class ScanPicture : public QLabel {
    Q_OBJECT
public:
    /// A picture up to this many bytes in 32 bits (about 24 million pixels) is held whole.
    static constexpr qint64 kOctetsImageEntiere = 96LL << 20;

    explicit ScanPicture(QWidget* parent = nullptr);
    ~ScanPicture() override;

    /// Loads `path` for a view of `vue`: whole when small, else as a preview. Empty on success,
    /// else the French reason, and nothing is shown.
    QString charger(const QString& path, QSize vue);
    /// Shows `image`, held whole (a picture drawn by the program rather than read from a file).
    void afficherImage(const QImage& image);
    /// Forgets the picture: nothing is drawn until the next load.
    void vider();

    QSize tailleNaturelle() const { return m_taille; }
    /// True when the picture is drawn from a preview and decoded parts rather than held whole.
    bool parApercu() const { return !m_apercu.isNull(); }
    QSize tailleApercu() const { return m_apercu.size(); }
    /// True when the part in view is drawn at the zoom asked for (always for a picture held whole).
    bool detailAJour() const;
    /// Lowers the size above which a picture is shown from a preview (for tests).
    void setOctetsImageEntiere(qint64 octets) { m_octetsImageEntiere = octets; }

signals:
    /// A part decoded at the zoom asked for has been received and will be drawn.
    void detailRecu();
    /// A left click on the picture, at `point` in the picture's own pixels.
    void clique(QPointF point);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Detail {
        QImage image;     // the pixels of `source`, at the displayed size of `affiche`
        QRect source;     // in the picture's pixels
        QSize affichage;  // the widget's size it was decoded for
        QRect affiche;    // where it lies in the widget at that size
    };
    // The part of the widget in view, widened so that a little scrolling needs no new decode.
    QRect zoneVoulue() const;
    void demanderDetail();
    void recevoirDetail(quint64 generation, Detail detail);

    QString m_chemin;
    QSize m_taille;
    QImage m_apercu;  // null when the picture is held whole as the label's pixmap
    Detail m_detail;
    bool m_enCours = false;
    bool m_detailEchoue = false;  // a part could not be decoded: the preview only, until the next load
    quint64 m_generation = 0;  // counts loads, so a part decoded for an earlier picture is dropped
    qint64 m_octetsImageEntiere = kOctetsImageEntiere;
    QThreadPool m_travail;  // one decode at a time; its end is waited for on destruction
};
