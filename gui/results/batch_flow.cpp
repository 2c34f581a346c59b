#include "batch_flow.h"

#include <QDialog>

class TForm2 : public QDialog {
public:
    explicit TForm2(QWidget* parent) : QDialog(parent) { setWindowTitle(QStringLiteral("Résultats")); }
};

TForm2* createResultsWindow(UserDialogs&, QWidget* parent) { return new TForm2(parent); }

bool runBatchFromMainWindow(const BatchContext&, TForm2&) { return false; }
