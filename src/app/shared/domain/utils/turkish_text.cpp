/*
 * Changes the case of Turkish text, folds it to ASCII and tidies category names, and reads the
 * stored VAT category list from JSON. The case functions hand over to the platform's Turkish
 * locale, and category names are built on them so that i and ı keep their own capitals.
 */
#include "domain/utils/turkish_text.h"

#include "platform/turkish_locale.h"

#include <QRegularExpression>
#include <QStringList>

namespace korvala {

QString turkishToLower(const QString& text) { return turkishLower(text); }

QString turkishToUpper(const QString& text) { return turkishUpper(text); }

QString foldTurkishToAscii(const QString& text) {
    QString folded;
    folded.reserve(text.size());
    // Walks UTF-16 units; both halves of a surrogate pair fall to the default case, so characters
    // outside the table stay whole.
    for (const QChar character : text) {
        switch (character.unicode()) {
        case u'ç': folded += u'c'; break;
        case u'Ç': folded += u'C'; break;
        case u'ğ': folded += u'g'; break;
        case u'Ğ': folded += u'G'; break;
        case u'ı': folded += u'i'; break;
        case u'İ': folded += u'I'; break;
        case u'ö': folded += u'o'; break;
        case u'Ö': folded += u'O'; break;
        case u'ş': folded += u's'; break;
        case u'Ş': folded += u'S'; break;
        case u'ü': folded += u'u'; break;
        case u'Ü': folded += u'U'; break;
        // The one replacement that lengthens the text, so the result can outgrow the reserved
        // size.
        case u'₺': folded += QStringLiteral("TL"); break;
        default: folded += character;
        }
    }
    return folded;
}

QString safeText(const QString& text, bool supportsUnicode) { return supportsUnicode ? text : foldTurkishToAscii(text); }

QString canonicalTurkishCategoryName(const QString& text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Empty parts are skipped, so each word has a first character to read below, and a blank name
    // gives an empty text.
    const QStringList words = text.trimmed().split(blanks, Qt::SkipEmptyParts);
    QStringList result;
    result.reserve(words.size());
    for (const QString& word : words) {
        // One code point, so a surrogate pair stays whole.
        const qsizetype firstLength = word.at(0).isHighSurrogate() && word.size() > 1 ? 2 : 1;
        result.append(turkishToUpper(word.left(firstLength)) + turkishToLower(word.mid(firstLength)));
    }
    return result.join(QChar(u' '));
}

std::vector<Json> decodeVatCategoryList(const std::optional<QString>& text) {
    if (!text || text->trimmed().isEmpty()) return {};
    const std::optional<Json> decoded = tryParseJson(text->toUtf8());
    if (!decoded || !decoded->is_array()) return {};
    std::vector<Json> categories;
    for (const Json& element : *decoded) {
        // Elements of another type are dropped without losing the rest: an array of an object and
        // a number gives one entry.
        if (element.is_object()) categories.push_back(element);
    }
    return categories;
}

}  // namespace korvala
