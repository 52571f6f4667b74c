/*
 * Reduces text to its search form in a fixed order of steps, so that "IŞIK" and "ışık" both become
 * "isik".
 */
#include "domain/utils/turkish_search_fold.h"

namespace korvala {

QString foldTurkishForSearch(const QString& input) {
    struct Fold {
        char16_t from;
        char16_t to;
    };
    static constexpr Fold upper[] = {{u'İ', u'i'}, {u'I', u'i'}, {u'Ş', u's'}, {u'Ç', u'c'},
                                     {u'Ğ', u'g'}, {u'Ü', u'u'}, {u'Ö', u'o'}};
    static constexpr Fold lower[] = {{u'ı', u'i'}, {u'ş', u's'}, {u'ç', u'c'}, {u'ğ', u'g'}, {u'ü', u'u'}, {u'ö', u'o'}};
    QString text = input;
    for (const Fold& fold : upper) text.replace(QChar(fold.from), QChar(fold.to));
    text = text.toLower();
    text.remove(QChar(0x0307));
    for (const Fold& fold : lower) text.replace(QChar(fold.from), QChar(fold.to));
    return text.trimmed();
}

}  // namespace korvala
