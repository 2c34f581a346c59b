#pragma once
// "Corriger un pétale": the batch's petals, each with a thumbnail of its picture and its width
// and lengths (or "sans valeurs"); the one chosen is corrected in the main window.

#include <QDialog>

#include "batch_correction.h"

class QListWidget;
class QPushButton;

class PetalChooser : public QDialog {
    Q_OBJECT
public:
    PetalChooser(const QList<PetaleDuLot>& petales, QWidget* parent = nullptr);
    /// The number n of the petal chosen; 0 when none.
    int petaleChoisi() const;

    QListWidget* Liste;
    QPushButton* ButtonCorriger;
    QPushButton* ButtonFermer;
};
