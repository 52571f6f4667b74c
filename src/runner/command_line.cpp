#include "runner/command_line.h"

#include <QStringDecoder>

namespace korvala {

QString ToUtf16Strict(const QByteArray& utf8) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(utf8);
    if (decoder.hasError()) return {};
    return text;
}

QStringList ReadCommandLineArguments(int argc, const char* const* argv) {
    QStringList arguments;
    if (!argv) return arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << (argv[i] ? ToUtf16Strict(QByteArray(argv[i])) : QString());
    }
    return arguments;
}

}  // namespace korvala
