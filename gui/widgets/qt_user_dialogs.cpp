/*
 * Builds each dialog on the stack and runs it modally, so a call returns only once the user has
 * answered. The two file dialogs take their folder, filter and preselected name from the options,
 * and a cancelled one comes back as an empty string. Opening can also add a picture pane that
 * follows the current entry of the file list. No state is kept between calls.
 */
#include "qt_user_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

void QtUserDialogs::showMessage(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok, parent);
    // Centred on the screen rather than on the window, once the box knows its size.
    QTimer::singleShot(0, &box, [&box] {
        // Runs from the event loop inside exec(), while box is still alive; as the timer's context
        // object, box also cancels the call if it is destroyed first.
        const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
        if (!screen) return;
        QRect r = box.frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        box.move(r.topLeft());
    });
    box.exec();
}

namespace {

constexpr int kPreviewPx = 220;

void montrerApercu(QLabel* preview, const QString& path) {
    QImageReader reader(path);
    // Known before decoding, the size lets the reader scale as it reads: 4000 × 2000 in a 200 ×
    // 200 area comes out as 200 × 100.
    const QSize size = reader.size();
    if (size.isValid()) reader.setScaledSize(size.scaled(preview->contentsRect().size(), Qt::KeepAspectRatio));
    const QImage image = reader.read();
    // The null pixmap empties the pane, so a folder or an unreadable file does not leave the
    // previous picture up.
    preview->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
}

// A picture beside the file list, showing the file under the cursor, scaled down.
void addPreview(QFileDialog& dialog, const QString& initialFile) {
    // Only Qt's own dialog has a grid to extend, so this comes before layout() is asked for.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid) return;
    auto* preview = new QLabel(&dialog);
    preview->setObjectName(QStringLiteral("preview"));
    preview->setFixedSize(kPreviewPx, kPreviewPx);
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameShape(QFrame::StyledPanel);
    grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
    dialog.resize(dialog.sizeHint().width() + kPreviewPx, dialog.sizeHint().height());
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview,
                     [preview](const QString& path) { montrerApercu(preview, path); });
    // The file list fills in later; the file chosen in advance is shown at once.
    if (!initialFile.isEmpty()) montrerApercu(preview, QDir(dialog.directory()).absoluteFilePath(initialFile));
}

}  // namespace

QString QtUserDialogs::openFile(QWidget* parent, const FileDialogOptions& options) {
    QFileDialog dialog(parent, QString(), options.initialDir, options.filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (options.preview) addPreview(dialog, options.initialFile);
    if (!options.initialFile.isEmpty()) dialog.selectFile(options.initialFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

QString QtUserDialogs::saveFile(QWidget* parent, const FileDialogOptions& options) {
    QFileDialog dialog(parent, QString(), options.initialDir, options.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Qt adds it to a name typed without an extension: with "zip", "lot" comes back as "lot.zip".
    if (!options.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(options.defaultSuffix);
    if (!options.initialFile.isEmpty()) dialog.selectFile(options.initialFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}
