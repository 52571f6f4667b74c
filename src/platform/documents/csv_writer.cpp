/*
 * Builds CSV text in memory row by row and encodes it as UTF-8 when the bytes are asked for.
 */
#include "platform/documents/csv_writer.h"

#include <QStringDecoder>

namespace korvala {

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);

bool startsLikeFormula(const QString& text) {
    if (text.isEmpty()) return false;
    const QChar first = text.front();
    return first == u'=' || first == u'+' || first == u'-' || first == u'@';
}

}  // namespace

QString CsvWriter::field(const CsvField& value) const {
    QString text = value.text;
    // Done before quoting so that the apostrophe lands inside the quotes: the text =A1,B1 becomes
    // "'=A1,B1" with a comma separator. A number such as -5 keeps its sign untouched.
    if (!value.isNumber && startsLikeFormula(text)) text.prepend(u'\'');
    const bool needsQuotes = text.contains(separator_) || text.contains(u'"') || text.contains(u'\n') ||
                             text.contains(u'\r');
    if (!needsQuotes) return text;
    text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

void CsvWriter::addRow(const QList<CsvField>& fields) {
    for (qsizetype index = 0; index < fields.size(); ++index) {
        if (index > 0) text_ += separator_;
        text_ += field(fields.at(index));
    }
    text_ += QStringLiteral("\r\n");
}

QByteArray CsvWriter::bytes() const { return kUtf8Bom + text_.toUtf8(); }

QByteArray CsvWriter::withUtf8Bom(const QByteArray& bytes) {
    if (bytes.startsWith(kUtf8Bom)) return bytes;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding runs when the result is turned into a QString, so this must come before hasError().
    // The stateless flag makes a sequence cut off at the end count as an error.
    const QString decoded = decoder.decode(bytes);
    if (decoder.hasError()) return bytes;
    return kUtf8Bom + bytes;
}

}  // namespace korvala
