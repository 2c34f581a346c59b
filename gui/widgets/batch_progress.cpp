/*
 * Shows the progress of a batch in a modal dialog that other threads may feed. The two Later
 * methods post a copy of their data to the dialog's own thread, where the plain methods touch the
 * widgets. The dialog never stops the run itself: it ends with a rejected result, and the code
 * that called exec() acts on it.
 */
#include "batch_progress.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

BatchProgressDialog::BatchProgressDialog(int total, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("BatchConsole"));
    setWindowTitle(QCoreApplication::translate("BatchProgress", "Mesure de tous les pétales"));
    setModal(true);
    resize(760, 460);
    Label1 = new QLabel(QCoreApplication::translate("BatchProgress", "Pétale 0 / %1").arg(total), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // A range of 0 to 0 would turn the bar into an endless busy indicator, so an empty batch gets
    // a maximum of 1.
    ProgressBar1->setRange(0, std::max(1, total));
    ProgressBar1->setValue(0);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Beyond this many lines the oldest are dropped, which bounds the memory a long batch takes.
    Memo1->setMaximumBlockCount(20000);
    ButtonArreter = new QPushButton(QCoreApplication::translate("BatchProgress", "Arrêter"), this);
    ButtonArreter->setObjectName(QStringLiteral("ButtonArreter"));
    connect(ButtonArreter, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonArreter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(ProgressBar1);
    layout->addWidget(Memo1);
    layout->addLayout(buttons);
}

void BatchProgressDialog::appendOutputLater(const QByteArray& bytes) {
    // The bytes are captured by value, as the caller's buffer may be gone when the call is
    // delivered.
    QMetaObject::invokeMethod(
        this, [this, bytes] { appendOutput(QString::fromUtf8(bytes)); }, Qt::QueuedConnection);
}

void BatchProgressDialog::petalEndedLater(const PetaleTermine& t) {
    QMetaObject::invokeMethod(this, [this, t] { petalEnded(t); }, Qt::QueuedConnection);
}

void BatchProgressDialog::appendOutput(const QString& text) {
    if (text.isEmpty()) return;
    // The text goes in at the cursor, which a click by the user may have moved; insertPlainText
    // adds no line break, so partial lines join up.
    Memo1->moveCursor(QTextCursor::End);
    Memo1->insertPlainText(text);
    Memo1->verticalScrollBar()->setValue(Memo1->verticalScrollBar()->maximum());
}

void BatchProgressDialog::petalEnded(const PetaleTermine& t) {
    // The total comes with each report and replaces the count given at construction.
    ProgressBar1->setMaximum(std::max(1, t.total));
    ProgressBar1->setValue(t.termines);
    Label1->setText(ligneProgression(t));
}
