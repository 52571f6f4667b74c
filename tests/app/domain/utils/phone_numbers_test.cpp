/*
 * Checks the three directions a phone number takes: stored text to display form, stored text to
 * country and national part, and typed input to the stored form with a plus sign.
 */
#include <gtest/gtest.h>

#include "domain/utils/phone_numbers.h"

namespace korvala {
namespace {

TEST(PhoneNumbersTest, DisplayForms) {
    // Turkish numbers are grouped 4-3-2-2 only with ten national digits; "+901234567" has seven
    // and just gets its leading zero. Other countries keep the dial code and one ungrouped block.
    // Text with no usable number comes back trimmed, and a bare "+49" is left as it is.
    const struct {
        std::optional<QString> stored;
        const char* display;
    } cases[] = {
        {std::nullopt, ""},
        {QStringLiteral("   "), ""},
        {QStringLiteral("+905321234567"), "0532 123 45 67"},
        {QStringLiteral(" +90 (532) 123-45-67 "), "0532 123 45 67"},
        {QStringLiteral("05321234567"), "0532 123 45 67"},
        {QStringLiteral("905321234567"), "0532 123 45 67"},
        {QStringLiteral("+901234567"), "01234567"},
        {QStringLiteral("+4930123456"), "+49 30123456"},
        {QStringLiteral("+49"), "+49"},
        {QStringLiteral("004930123456"), "+49 30123456"},
        {QStringLiteral("+12025550123"), "+1 2025550123"},
        {QStringLiteral("+90"), "+90"},
        {QStringLiteral("+902125551234"), "0212 555 12 34"},
        {QStringLiteral("abc"), "abc"},
        {QStringLiteral(" - ( ) "), "- ( )"},
        {QStringLiteral("0000"), "0000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("<absent>")).toStdString());
        EXPECT_EQ(formatPhoneForDisplay(c.stored), QString::fromUtf8(c.display));
    }
}

TEST(PhoneNumbersTest, SplitsByFirstListedDialCode) {
    // Countries can share a dial code, so their order in the list decides: +1 gives US and +7
    // gives RU. Without a known code the country is TR, and a leading 0 is dropped only from
    // eleven digits: "05321234567" loses it, "0532123456" does not.
    const struct {
        const char* stored;
        const char* iso;
        const char* national;
    } cases[] = {
        {"+12025550123", "US", "2025550123"},    // never Canada
        {"+77011234567", "RU", "7011234567"},    // never Kazakhstan
        {"00994501234567", "AZ", "501234567"},
        {"00888123", "TR", "00888123"},          // an unlisted code stays whole
        {"+888123", "TR", "888123"},
        {"905321234567", "TR", "5321234567"},    // twelve digits lose the 90
        {"90532123456", "TR", "90532123456"},    // eleven stay whole
        {"05321234567", "TR", "5321234567"},
        {"0532123456", "TR", "0532123456"},
        {"+994501234567", "AZ", "501234567"},
        {"+79161234567", "RU", "9161234567"},
        {"0044 20 7946 0958", "GB", "2079460958"},
        {"00881234", "TR", "00881234"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const CountryParseResult parsed = parsePhoneNumber(QString::fromLatin1(c.stored));
        EXPECT_EQ(parsed.country.isoCode, QString::fromLatin1(c.iso));
        EXPECT_EQ(parsed.nationalPart, QString::fromLatin1(c.national));
    }
    // An absent number still yields a country, the same TR that unlisted codes get.
    EXPECT_EQ(parsePhoneNumber(std::nullopt).country.isoCode, u"TR");
}

TEST(PhoneNumbersTest, StoredFormDropsLeadingZerosAndSeparators) {
    // These checks depend on list positions: the first entry must have dial code 90 and the second
    // 49.
    const CountryCode& turkey = phoneCountries().front();
    EXPECT_EQ(formatFullPhoneNumber(turkey, QStringLiteral(" 0532 123-45-67 ")), u"+905321234567");
    EXPECT_EQ(formatFullPhoneNumber(phoneCountries()[1], QStringLiteral("00301234")), u"+49301234");
    // When no digit is left after the leading zeros, the result is empty and not a bare "+90".
    EXPECT_EQ(formatFullPhoneNumber(turkey, QStringLiteral("000")), u"");
    EXPECT_EQ(formatFullPhoneNumber(turkey, QStringLiteral("abc")), u"");
    EXPECT_EQ(formatFullPhoneNumber(phoneCountries()[1], QStringLiteral(" 0151-2345 678 ")), u"+491512345678");
    EXPECT_EQ(formatFullPhoneNumber(turkey, QStringLiteral("00")), u"");
    // Adding or removing a country means changing this count too.
    EXPECT_EQ(phoneCountries().size(), 29u);
}

}  // namespace
}  // namespace korvala
