/*
 * Checks how a batch's records are shared out among its petals, and that dessinerBilan returns one
 * warning per picture it cannot write and none when both are written.
 */
#include "batch_pictures.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "test_support.h"

TEST(BatchPictures, RecordsGoToThePetalsWithValuesInOrderAndReasonsStay) {
    ResultsModel model;
    model.petales = QStringList{"/P/a.jpg", "/P/b.jpg", "/P/c.jpg", "/P/d.jpg"};
    // Two records for four crops: they carry no petal number, so their order alone must bring them
    // to petals 1 and 3, the ones not listed in sansValeurs.
    model.petales_ << recordAvec(0, 10.0) << recordAvec(0, 30.0);
    BilanBatch bilan;
    bilan.nombrePetales = 4;
    // Numbers here count from 1, so 2 is index 1 of the result.
    bilan.sansValeurs << PetaleSansValeurs{2, "b.jpg", "Attention : pas de base"} << PetaleSansValeurs{4, "d.jpg", ""};

    const QList<BatchPetal> petals = petalesDuLot(model, bilan);
    ASSERT_EQ(petals.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(petals.at(i).number, i + 1);
        EXPECT_EQ(petals.at(i).crop, model.petales.at(i));
    }
    EXPECT_EQ(valeurMm(petals.at(0), kSlotLargeur), 10.0);
    EXPECT_FALSE(petals.at(1).values);
    EXPECT_EQ(petals.at(1).reason, "Attention : pas de base");
    EXPECT_EQ(valeurMm(petals.at(2), kSlotLargeur), 30.0);
    EXPECT_FALSE(petals.at(3).values);
}

TEST(BatchPictures, WhatCannotBeWrittenIsSaidOneLineEach) {
    ResultsModel model;
    model.petales_ << recordAvec(0, 10.0);
    BilanBatch bilan;
    bilan.nombrePetales = 1;
    const QStringList lines = dessinerBilan("/nonexistent/RESULTATS", model, bilan);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.at(0).startsWith("Attention : ") && lines.at(0).contains("planche.jpg"));
    EXPECT_TRUE(lines.at(1).startsWith("Attention : ") && lines.at(1).contains("graphiques.png"));

    // The same model in a writable folder shows that the warnings above came from the path alone.
    QTemporaryDir tmp;
    EXPECT_TRUE(dessinerBilan(tmp.path(), model, bilan).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(tmp.path() + "/planche.jpg"));
    EXPECT_TRUE(QFileInfo::exists(tmp.path() + "/graphiques.png"));
}
