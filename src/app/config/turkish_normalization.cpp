/*
 * Folds Turkish text for comparing, upper-casing and sorting. Dotted and dotless i are mapped by
 * hand before Qt's general case rules run, as those would confuse them. The two sort keys, one
 * computed here and one built as SQL, share a replacement table so that both order alike.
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
    // A tilde sorts after the ASCII letters, so "ça" becomes "c~a" and lands after "cz" but before
    // "d".
    for (const auto& [letter, replacement] : sortReplacements) {
        key.replace(QString::fromUtf16(letter), QString::fromLatin1(replacement));
    }
    return key;
}

QString sqliteTurkishSortKey(const QString& sqlExpression) {
    // SQLite's LOWER folds ASCII only, so the Turkish capitals are lowered by hand first.
    static const std::pair<const char16_t*, const char16_t*> capitals[] = {
        {u"Ç", u"ç"}, {u"Ğ", u"ğ"}, {u"I", u"ı"}, {u"İ", u"i"}, {u"Ö", u"ö"}, {u"Ş", u"ş"}, {u"Ü", u"ü"},
    };
    // A NULL sorts as empty text. Each pass below wraps the expression in one more call.
    QString sql = QStringLiteral("COALESCE(%1, '')").arg(sqlExpression);
    for (const auto& [from, to] : capitals) {
        sql = QStringLiteral("REPLACE(%1, '%2', '%3')").arg(sql, QString::fromUtf16(from), QString::fromUtf16(to));
    }
    sql = QStringLiteral("LOWER(%1)").arg(sql);
    for (const auto& [letter, replacement] : sortReplacements) {
        sql = QStringLiteral("REPLACE(%1, '%2', '%3')").arg(sql, QString::fromUtf16(letter), QString::fromLatin1(replacement));
    }
    return sql;
}

}  // namespace korvala
