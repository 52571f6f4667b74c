/*
 * Text and numbers follow Turkish conventions here through one shared QLocale, whatever locale the
 * system runs in. Case mapping settles the dotted and dotless i by hand before the locale's call,
 * while reading a number rewrites the text and leaves the locale out.
 */
#include "platform/turkish_locale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTranslator>
#include <memory>
#include <optional>

namespace korvala {

const QLocale& turkishLocale() {
    static const QLocale locale(QLocale::Turkish, QLocale::Turkey);
    return locale;
}

bool installQtTurkishTranslations() {
    QCoreApplication* const application = QCoreApplication::instance();
    if (!application) return false;
    const QString name = QStringLiteral("qtTurkishTranslations");
    // The object name marks an earlier install among the application's children, so a repeated
    // call adds no second translator.
    if (application->findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly)) return true;
    auto translator = std::make_unique<QTranslator>();
    translator->setObjectName(name);
    if (!translator->load(turkishLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return false;
    }
    // The application owns it from here on.
    translator->setParent(application);
    return QCoreApplication::installTranslator(translator.release());
}

QString turkishUpper(const QString& text) {
    QString mapped = text;
    // Replaced before the call because language-neutral upper-casing turns i into I: "ılık iş"
    // must give "ILIK İŞ".
    mapped.replace(QChar(u'i'), QChar(u'İ'));
    return turkishLocale().toUpper(mapped).replace(QChar(u'ı'), QChar(u'I'));
}

QString turkishLower(const QString& text) {
    QString mapped = text;
    mapped.replace(QChar(u'I'), QChar(u'ı')).replace(QChar(u'İ'), QChar(u'i'));
    return turkishLocale().toLower(mapped);
}

QString formatTurkishNumber(double value, int decimals) {
    // Rounding happens here, so -0.004 with two decimals reaches the sign check without a nonzero
    // digit and ends as "0,00".
    QString text = turkishLocale().toString(value, 'f', decimals);
    // A negative zero would print as "-0,00".
    if (text.startsWith(QLatin1Char('-')) && text.count(QRegularExpression(QStringLiteral("[1-9]"))) == 0) {
        text.remove(0, 1);
    }
    return text;
}

std::optional<double> parseTurkishNumber(const QString& input) {
    QString text = input.trimmed();
    if (text.isEmpty()) return std::nullopt;
    // Dots are dropped only beside a comma: "1.234,50" becomes "1234.50", while "1234.5" keeps its
    // decimal point.
    if (text.contains(QLatin1Char(','))) {
        text.remove(QLatin1Char('.'));
        text.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok) return std::nullopt;
    return value;
}

}  // namespace korvala
