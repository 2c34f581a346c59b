/*
 * Encodes console text as UTF-8 and flushes it right away; usage() puts a blank line between the
 * refusal and the translated usage text.
 */
#include "console_output.h"

#include <QByteArray>
#include <QCoreApplication>

#include "batch_options.h"

void ecrire(std::FILE* f, const QString& texte) {
    const QByteArray b = texte.toUtf8();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), f);
    std::fflush(f);
}

int usage(const QString& message) {
    ecrire(stderr, message + QStringLiteral("\n\n") + QCoreApplication::translate("corolane-batch", kBatchUsage));
    return kStatutUsage;
}
