#pragma once
// The main window: open a scan, cut it into petals, choose and measure one petal, zoom, and
// download the results. The steps themselves are SinglePetalFlow's; this class shows them.

#include <QPointer>
#include <QWidget>

#include "single_petal_flow.h"

class ArrowPicture;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;
class QWindow;
class TForm2;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    /// `exeDir` is the program folder (direxe); the runner and dialogs outlive the window.
    TForm1(const QString& exeDir, ProcessRunner& runner, UserDialogs& dialogs, QWidget* parent = nullptr);

    const QString& direxe() const { return m_flow.direxe(); }
    int height_() const { return m_height; }
    int width_() const { return m_width; }
    TForm2* Form2 = nullptr;

    QFrame* Panel1;
    QLabel* Label1;
    QPushButton* Button1;
    ArrowPicture* Image2;
    QPushButton* Button7;
    ArrowPicture* Image5;
    QPushButton* Button6;
    ArrowPicture* Image3;
    QPushButton* Button8;
    ArrowPicture* Image4;
    QPushButton* Button2;
    QSlider* TrackBar1;
    QFrame* Panel2;
    QPushButton* Button3;
    QPushButton* Button4;
    QPushButton* Button5;
    QScrollArea* ScrollBox1;
    QLabel* Image1;

public slots:
    void FormActivate();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();
    void TrackBar1Change();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Loads `path` into Image1 at its natural size and applies the zoom; false, with a message
    // naming the file and Image1 left hidden, when it cannot be loaded.
    bool montrerImage(const QString& path);
    void noteFocusWindow(QWindow* window);

    QString m_exeDir;
    ProcessRunner& m_runner;
    UserDialogs& m_dialogs;
    SinglePetalFlow m_flow;
    int m_height = 0;
    int m_width = 0;
    bool m_shownOnce = false;
    QPointer<QWindow> m_lastOtherWindow;
};
