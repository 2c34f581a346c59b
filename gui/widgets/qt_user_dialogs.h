#pragma once
// The program's own message boxes and file dialogs.

#include "user_dialogs.h"

class QtUserDialogs : public UserDialogs {
public:
    void showMessage(QWidget* parent, const QString& text) override;
    QString openFile(QWidget* parent, const FileDialogOptions& options) override;
    QString saveFile(QWidget* parent, const FileDialogOptions& options) override;
};
