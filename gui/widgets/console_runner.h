#pragma once
// Runs a tool with its output shown live in a modal console dialog. The main window stays
// blocked but repaints (a local event loop); closing the dialog ends the tool.

#include <QDialog>

#include "process_runner.h"

class QPlainTextEdit;
class QPushButton;

/// The console dialog: the child's output as it comes, and a "Fermer" button.
class ConsoleDialog : public QDialog {
    Q_OBJECT
public:
    explicit ConsoleDialog(const QString& title, QWidget* parent = nullptr);
    void appendOutput(const QString& text);
    QString text() const;

    QPlainTextEdit* Memo1;
    QPushButton* ButtonFermer;
};

class ConsoleRunner : public ProcessRunner {
public:
    /// `direxe` is where bare program names are looked for first; `parent` owns the dialog.
    explicit ConsoleRunner(QString direxe, QWidget* parent = nullptr);
    void setParentWindow(QWidget* parent) { m_parent = parent; }

    bool runAndWait(const RunRequest& request) override;

private:
    bool runHidden(const RunRequest& request);

    QString m_direxe;
    QWidget* m_parent;
};
