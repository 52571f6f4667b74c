/*
 * Folds Turkish text for search, upper-casing and sorting; the dotted and dotless i are mapped by
 * hand before Qt's case conversion, which does not follow the Turkish rules for them.
 */
#include "config/turkish_normalization.h"

#include <utility>

namespace korvala {

namespace {

// The marked letters after lower-casing, and what each sorts as.
const std::pair<const char16_t*, const char*> sortReplacements[] = {
    {u"ç", "c~"}, {u"ğ", "g~"}, {u"ı", "h~"}, {u"ö", "o~"}, {u"ş", "s~"}, {u"ü", "u~"},
};

}  // namespace

QString TurkishNormalization::normalizeTurkish(const QString& text) {
    QString folded = text;
    folded.replace(u'İ', u'i').replace(u'I', u'i');
    folded.replace(u'Ş', u's').replace(u'Ç', u'c').replace(u'Ğ', u'g').replace(u'Ü', u'u').replace(u'Ö', u'o');
    folded = folded.toLower();
    // Drops the combining dot, so an i written with a separate U+0307 matches a plain one.
    folded.remove(QChar(0x0307));
    folded.replace(u'ı', u'i').replace(u'ş', u's').replace(u'ç', u'c').replace(u'ğ', u'g').replace(u'ü', u'u').replace(u'ö', u'o');
    return folded.trimmed();
}

QString TurkishNormalization::toTurkishUpperCase(const QString& text) {
    QString mapped = text;
    mapped.replace(u'i', u'İ').replace(u'ı', u'I');
    return mapped.toUpper().trimmed();
}

QString turkishSortKey(const QString& text) {
    QString key = text;
    key.replace(u'I', u'ı').replace(u'İ', u'i');
    key = key.toLower();
    // "~" sorts after the ASCII letters: "Çam" becomes "c~am", after "cz" and before "d", and ı
    // becomes "h~", between h and i.
    for (const auto& [letter, replacement] : sortReplacements) {
        key.replace(QString::fromUtf16(letter), QString::fromLatin1(replacement));
    }
    return key;
}

QString sqliteTurkishSortKey(const QString& sqlExpression) {
    return QStringLiteral("turkish_sort_key(%1)").arg(sqlExpression);
}

}  // namespace korvala
