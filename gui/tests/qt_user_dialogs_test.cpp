/*
 * Drives the dialogs of QtUserDialogs with nobody at the keyboard. Opening a dialog blocks its
 * caller, so each test first arms whenModal and then makes the call. The polling timer fires
 * inside the dialog's own event loop, copies what the test needs into captured locals and closes
 * the dialog. The call then returns and the checks run on those copies.
 */
#include "qt_user_dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <functional>

#include "scratch.h"

namespace {

// Once a modal widget of type T is on screen, hands it to `act`.
template <class T>
void whenModal(std::function<void(T*)> act) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
        // Leaves the timer running, so the search is repeated 10 ms later until a visible modal
        // widget of type T turns up.
        if (!w || !w->isVisible()) return;
        // Stopped before `act`, which may run events itself: a further tick would act on the same
        // dialog twice.
        timer->stop();
        // The timer has no parent and is executing its own slot here, so it is freed later by the
        // event loop.
        timer->deleteLater();
        act(w);
    });
    timer->start(10);
}

}  // namespace

TEST(QtUserDialogs, SaveAddsTheDefaultSuffixAndReplacesWithoutAsking) {
    Scratch s;
    ASSERT_TRUE(s.write("mesures.csv", "old"));
    QtUserDialogs dialogs;
    QString filter;
    whenModal<QFileDialog>([&](QFileDialog* d) {
        filter = d->nameFilters().join(";");
        d->findChild<QLineEdit*>("fileNameEdit")->setText("mesures");
        // QFileDialog::accept() is protected; calling it by name through the meta-object gets past
        // that.
        QMetaObject::invokeMethod(d, "accept");
    });
    const QString chosen = dialogs.saveFile(nullptr, {"Fichier CSV (*.csv)", "csv", s.dir(), QString()});
    EXPECT_EQ(QFileInfo(chosen).absoluteFilePath(), QFileInfo(s.path("mesures.csv")).absoluteFilePath());
    EXPECT_EQ(filter, "Fichier CSV (*.csv)");
}

TEST(QtUserDialogs, CancelledOpenGivesAnEmptyText) {
    Scratch s;
    QtUserDialogs dialogs;
    QString dir;
    whenModal<QFileDialog>([&](QFileDialog* d) {
        dir = d->directory().absolutePath();
        d->reject();
    });
    EXPECT_TRUE(dialogs.openFile(nullptr, {"Image JPEG (*.jpg *.jpeg)", QString(), s.dir(), QString()}).isEmpty());
    EXPECT_EQ(dir, QDir(s.dir()).absolutePath());
}

TEST(QtUserDialogs, MessageHasOnlyAnOkButton) {
    QtUserDialogs dialogs;
    QString text;
    int buttons = 0;
    whenModal<QMessageBox>([&](QMessageBox* b) {
        text = b->text();
        buttons = static_cast<int>(b->buttons().size());
        b->button(QMessageBox::Ok)->click();
    });
    dialogs.showMessage(nullptr, "Erreur ! Veuillez choisir un pétale !");
    EXPECT_EQ(text, "Erreur ! Veuillez choisir un pétale !");
    EXPECT_EQ(buttons, 1);
}

TEST(QtUserDialogs, OpenPictureDialogPreviewsThePictureUnderTheCursor) {
    Scratch s;
    QImage picture(300, 150, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(s.path("petale 1.jpg"), "JPEG"));
    QtUserDialogs dialogs;
    QSize shown;
    whenModal<QFileDialog>([&](QFileDialog* d) {
        d->selectFile(s.path("petale 1.jpg"));
        // Read before accepting, while the dialog exists. Without a label named "preview", `shown`
        // stays at its invalid default and the ASSERT below fails.
        if (auto* preview = d->findChild<QLabel*>("preview")) shown = preview->pixmap().size();
        QMetaObject::invokeMethod(d, "accept");
    });
    FileDialogOptions options{"Image JPEG (*.jpg *.jpeg)", QString(), s.dir(), QString()};
    options.preview = true;
    EXPECT_EQ(QFileInfo(dialogs.openFile(nullptr, options)).fileName(), "petale 1.jpg");
    ASSERT_TRUE(shown.isValid());
    EXPECT_LE(shown.width(), 220);
    // The 300 x 150 source is twice as wide as high, and the preview must keep that ratio.
    EXPECT_EQ(shown.width(), 2 * shown.height());
}
