#pragma once
// PNG files of our own pictures, deflated on every core: the plots of a batch are a large
// image whose encoding with the usual writer is the slowest step at the end of a batch.

#include <QByteArray>
#include <QImage>
#include <QString>

/// `image` as a PNG file: 8-bit RGB (any alpha is dropped: for opaque pictures), every row with
/// the "Up" filter, the rows deflated in fixed bands on all cores, so the bytes do not depend
/// on the number of threads; its resolution kept. Empty for a null image.
QByteArray encoderPng(const QImage& image);

/// Writes encoderPng(`image`) to `path`. False, with the reason, when it cannot.
bool ecrirePng(const QImage& image, const QString& path, QString* erreur);
