#pragma once
// Helpers shared by the results tests: records built from values, a scratch folder.

#include <QDir>
#include <QMap>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <vector>

#include "results_model.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

/// A record whose slot q holds `v` (valid) or nothing (nullopt), other slots invalid.
inline mesure recordAvec(int q, std::optional<double> v) {
    mesure m;
    for (int k = 0; k < kNombreMesures; ++k) m.mesures[k].isstring = k > kDernierSlotNumerique;
    if (v) {
        m.mesures[q].nombre = *v;
        m.mesures[q].correct = true;
    }
    return m;
}

template <class Values>
inline QList<mesure> recordsAvec(int q, const Values& values) {
    QList<mesure> r;
    for (double v : values) r << recordAvec(q, v);
    return r;
}
inline QList<mesure> recordsAvec(int q, std::initializer_list<double> values) {
    return recordsAvec<std::initializer_list<double>>(q, values);
}

inline QByteArray lireOctets(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// Every file under `dir` (hidden ones too) by its relative path, with its bytes, archives as they are.
inline QMap<QString, QByteArray> octetsSous(const QString& dir) {
    QMap<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(dir).relativeFilePath(path), lireOctets(path));
    }
    return files;
}

inline bool ecrireOctets(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
