#pragma once
// The real tools for the end-to-end tests: copied from the program folder the build made
// (COROLANE_APP_DIR) into a scratch folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "scratch.h"

/// Copies `needed` into `folder`, makes its PETALES folder and enters it; fails the test when
/// one is not in the program folder. Call it in ASSERT_NO_FATAL_FAILURE.
inline void copyFromProgramFolder(const Scratch& folder, const QStringList& needed) {
    const QString app = qEnvironmentVariable("COROLANE_APP_DIR");
    for (const QString& f : needed)
        if (app.isEmpty() || !QFileInfo::exists(app + "/" + f))
            FAIL() << "not in the program folder: " << f.toStdString();
    for (const QString& f : needed) ASSERT_TRUE(QFile::copy(app + "/" + f, folder.path(f))) << f.toStdString();
    ASSERT_TRUE(QDir(folder.dir()).mkdir("PETALES"));
    folder.enter();
}
