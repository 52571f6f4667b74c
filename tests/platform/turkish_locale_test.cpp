/*
 * Checks the Turkish text helpers with fixed inputs: casing of the dotted and dotless i,
 * formatting and parsing of numbers, and installing Qt's own Turkish texts. The first two tests
 * are plain calls with expected values. The last one changes the translators of the running
 * QCoreApplication, so it takes them out again at its end.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>
#include <memory>

#include "platform/turkish_locale.h"

namespace korvala {
namespace {

TEST(TurkishLocaleTest, CaseMappingKeepsDottedAndDotlessI) {
    struct Case {
        QString input;
        QString upper;
        QString lower;
    };
    const Case cases[] = {
        {"istanbul", "İSTANBUL", "istanbul"},
        {"ırmak", "IRMAK", "ırmak"},
        {"IŞIK", "IŞIK", "ışık"},
        {"İNCİ", "İNCİ", "inci"},
        {"çğöşü", "ÇĞÖŞÜ", "çğöşü"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(turkishUpper(c.input), c.upper);
        EXPECT_EQ(turkishLower(c.input), c.lower);
    }
}

TEST(TurkishLocaleTest, NumbersUseTurkishSeparators) {
    EXPECT_EQ(formatTurkishNumber(1234.5, 2), "1.234,50");
    // Two decimals round this to zero, and a zero result carries no minus sign.
    EXPECT_EQ(formatTurkishNumber(-0.001, 2), "0,00");
    EXPECT_EQ(formatTurkishNumber(-12, 2), "-12,00");
    EXPECT_EQ(parseTurkishNumber("1.234,50"), 1234.5);
    // The dot is read as a decimal point here: 1234.5, not 12345.
    EXPECT_EQ(parseTurkishNumber("1234.5"), 1234.5);
    EXPECT_EQ(parseTurkishNumber(" 12,5 "), 12.5);
    EXPECT_FALSE(parseTurkishNumber("on iki").has_value());
    EXPECT_FALSE(parseTurkishNumber("").has_value());
}

// The standard dialogs' own buttons speak Turkish once Qt's translation is in, installed once.
TEST(TurkishLocaleTest, QtsOwnDialogTextsAreTurkish) {
    // English has to be in place first, or the İptal check below would pass without the install
    // doing anything.
    ASSERT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    ASSERT_TRUE(installQtTurkishTranslations());
    EXPECT_TRUE(installQtTurkishTranslations());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("İptal"));
    EXPECT_EQ(qApp->findChildren<QTranslator*>(QStringLiteral("qtTurkishTranslations"), Qt::FindDirectChildrenOnly).size(), 1);
    // Other suites in this program expect Qt's English.
    for (QTranslator* translator : qApp->findChildren<QTranslator*>(QStringLiteral("qtTurkishTranslations"))) {
        QCoreApplication::removeTranslator(translator);
        // removeTranslator only unregisters; the object still belongs to its parent, and deleting
        // it here also takes it off the parent's list.
        const std::unique_ptr<QTranslator> removed(translator);
    }
}

}  // namespace
}  // namespace korvala
