#pragma once
// Checks, from the widgets' geometry, that the main window's values box and the line under its
// buttons show their whole texts: no scrolling, nothing cut off, nothing covered.

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTextBlock>

#include "main_window.h"

inline void expectTextsWhole(TForm1& form) {
    QApplication::processEvents();
    // The memo as Qt laid it out: every block, margins included, inside the viewport.
    QPlainTextEdit* memo = form.MemoMesures;
    QTextDocument* doc = memo->document();
    qreal texte = doc->documentMargin();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        texte += doc->documentLayout()->blockBoundingRect(b).height();
    EXPECT_LE(texte, memo->viewport()->height()) << memo->toPlainText().toStdString();
    EXPECT_EQ(memo->verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(memo->verticalScrollBar()->isVisible());

    QLabel* etat = form.LabelEtat;
    EXPECT_GE(etat->height(), etat->heightForWidth(etat->width())) << etat->text().toStdString();

    // Inside the panel, clear of each other and of the track bar.
    QList<QWidget*> zones = {form.GroupBoxMesures, etat, form.TrackBar1};
    for (QPushButton* b : {form.ButtonCorriger, form.ButtonPetalePrecedent, form.ButtonPetaleSuivant,
                           form.ButtonRetourResultats, form.Button2, form.Button6})
        if (b->isVisible()) zones << b;
    for (qsizetype i = 0; i < zones.size(); ++i) {
        EXPECT_TRUE(form.Panel1->rect().contains(zones[i]->geometry())) << zones[i]->objectName().toStdString();
        for (qsizetype j = i + 1; j < zones.size(); ++j)
            EXPECT_FALSE(zones[i]->geometry().intersects(zones[j]->geometry()))
                << zones[i]->objectName().toStdString() << " over " << zones[j]->objectName().toStdString();
    }
    EXPECT_GE(form.ScrollBox1->height(), 200);  // the picture keeps its room
}
