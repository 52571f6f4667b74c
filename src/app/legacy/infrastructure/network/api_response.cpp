/*
 * Turns the bytes of an answer into text by its Content-Type, and that text into JSON on request.
 */
#include "infrastructure/network/api_response.h"

#include <QStringDecoder>

namespace korvala {

namespace {

// Starts at part 1 because part 0 is the media type. For `text/csv; Charset="utf-8"` and the name
// "charset" it gives utf-8 without the quotes; without a match it gives an empty array. The name
// must be passed in lower case, as only the header's side is folded.
QByteArray parameterOf(const QByteArray& contentType, const QByteArray& name) {
    const QList<QByteArray> parts = contentType.split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts[i].trimmed();
        const qsizetype equals = part.indexOf('=');
        if (equals <= 0 || part.left(equals).trimmed().toLower() != name) continue;
        QByteArray value = part.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

}  // namespace

Json ApiResponse::json() const { return parseJson(body); }

QString ApiResponse::decodeBody(const QByteArray& bytes, const QByteArray& contentType) {
    const QByteArray charset = parameterOf(contentType, "charset");
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid()) return decoder.decode(bytes);
    }
    const QByteArray mediaType = contentType.split(';').first().trimmed().toLower();
    if (mediaType == "application/json") return QString::fromUtf8(bytes);
    return QString::fromLatin1(bytes);
}

}  // namespace korvala
