#pragma once
// The window of "Voir les graphiques": the batch's graphiques.png, scaled to the window.

#include <QDialog>
#include <QImage>

class QLabel;

inline constexpr const char* kTitreGraphiques = "Graphiques";

/// Shows the picture whole, aspect kept, at any size of the window.
class FittedPicture : public QWidget {
    Q_OBJECT
public:
    explicit FittedPicture(QWidget* parent = nullptr);
    void setImage(const QImage& image);
    const QImage& image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QImage m_image;
};

class PlotsWindow : public QDialog {
    Q_OBJECT
public:
    explicit PlotsWindow(QWidget* parent = nullptr);

    /// Reads the picture again (the plots of the latest batch); false when it cannot be read.
    bool load(const QString& path);
    FittedPicture* picture() const { return m_picture; }

private:
    FittedPicture* m_picture;
};

/// The message when the plots cannot be shown: names the file.
QString messageGraphiquesIllisibles(const QString& path);
