#pragma once
// Message boxes and file dialogs behind an interface, so that tests can answer them.

#include <QString>

class QWidget;

struct FileDialogOptions {
    QString filter;         // e.g. "Image JPEG (*.jpg *.jpeg)"
    QString defaultSuffix;  // e.g. "jpg": added to a name typed without an extension
    QString initialDir;     // empty: the dialog's own choice
    QString initialFile;    // e.g. "resultats.zip"
    bool preview = false;   // an open dialog that shows the picture under the cursor
};

class UserDialogs {
public:
    virtual ~UserDialogs() = default;
    /// An OK-only message box centred on the screen; returns when dismissed.
    virtual void showMessage(QWidget* parent, const QString& text) = 0;
    /// The chosen path, or an empty text when the user cancels.
    virtual QString openFile(QWidget* parent, const FileDialogOptions& options) = 0;
    /// The chosen path (no confirmation before replacing a file), or empty when cancelled.
    virtual QString saveFile(QWidget* parent, const FileDialogOptions& options) = 0;
};
