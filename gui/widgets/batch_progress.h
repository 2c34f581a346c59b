#pragma once
// The console of the window's batch: a progress bar over all petals, the time gone and left,
// and the tools' output as it comes. Closing it (or "Arrêter") stops the run.

#include <QDialog>

#include "batch_run.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class BatchProgressDialog : public QDialog {
    Q_OBJECT
public:
    BatchProgressDialog(int total, QWidget* parent = nullptr);

    /// Thread-safe: the text and the progress reach the dialog through its event loop.
    void appendOutputLater(const QByteArray& bytes);
    void petalEndedLater(const PetaleTermine& t);

    void appendOutput(const QString& text);
    void petalEnded(const PetaleTermine& t);

    QLabel* Label1;
    QProgressBar* ProgressBar1;
    QPlainTextEdit* Memo1;
    QPushButton* ButtonArreter;
};
