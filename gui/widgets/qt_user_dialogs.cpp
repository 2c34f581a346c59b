#include "qt_user_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

void QtUserDialogs::showMessage(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok, parent);
    // Centred on the screen rather than on the window, once the box knows its size.
    QTimer::singleShot(0, &box, [&box] {
        const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
        if (!screen) return;
        QRect r = box.frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        box.move(r.topLeft());
    });
    box.exec();
}

QString QtUserDialogs::openFile(QWidget* parent, const FileDialogSpec& spec) {
    QFileDialog dialog(parent, QString(), spec.initialDir, spec.filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!spec.initialFile.isEmpty()) dialog.selectFile(spec.initialFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

QString QtUserDialogs::saveFile(QWidget* parent, const FileDialogSpec& spec) {
    QFileDialog dialog(parent, QString(), spec.initialDir, spec.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!spec.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(spec.defaultSuffix);
    if (!spec.initialFile.isEmpty()) dialog.selectFile(spec.initialFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}
