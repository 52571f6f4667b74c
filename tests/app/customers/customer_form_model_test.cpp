/*
 * Checks the customer form's model without any widget: how a stored phone is split for editing,
 * when the form counts as changed, what each field accepts, and how the typed texts become a
 * record. A model starts from an edit flag and an optional record, takes input through setText()
 * and setCountry(), and is asked for errors with validate() or for the result with buildRecord().
 * Most tests run a table of cases, each with a trace that names the failing one.
 */
#include <gtest/gtest.h>

#include "domain/utils/phone_numbers.h"
#include "presentation/pages/customer_form_model.h"

namespace korvala::testing {
namespace {

// Throws for an unknown code, so a mistyped country fails the test at once and no wrong country is
// used in its place.
const CountryCode& countryOf(const QString& isoCode) {
    for (const CountryCode& country : phoneCountries()) {
        if (country.isoCode == isoCode) return country;
    }
    throw std::runtime_error("no such country");
}

// Address and tax office stay unset on purpose of the tests below: an empty address equals the
// opened state, and a tax office in a built record can only come from the typed text.
CustomerEntity stored(const QString& phone) {
    CustomerEntity customer;
    customer.id = QStringLiteral("c1");
    customer.name = QStringLiteral("AYŞE KAYA");
    customer.phone = phone;
    customer.email = QStringLiteral("ayse@example.test");
    customer.balance = -120.5;
    customer.creditLimit = 5000.0;
    customer.taxNumber = QStringLiteral("1234567890");
    customer.createdAt = Timestamp::fromLocal(2024, 5, 6, 7, 8, 9);
    return customer;
}

TEST(CustomerFormModelTest, AStoredPhoneOpensSplitIntoItsCountryAndNationalDigits) {
    struct Case {
        QString phone;
        QString isoCode;
        QString national;
    };
    // A number without "+" is taken as Turkish and loses its leading 0, so 05321112233 gives TR
    // and 5321112233. A text too short for a number, 12345, is kept as it is, and an empty one
    // still gets TR as its country.
    for (const Case& c : {Case{"+905321112233", "TR", "5321112233"}, Case{"+4915112345678", "DE", "15112345678"},
                          Case{"+79161234567", "RU", "9161234567"}, Case{"05321112233", "TR", "5321112233"},
                          Case{"12345", "TR", "12345"}, Case{"", "TR", ""}}) {
        SCOPED_TRACE(c.phone.toStdString());
        const CustomerFormModel model(true, stored(c.phone));
        EXPECT_EQ(model.country().isoCode, c.isoCode);
        EXPECT_EQ(model.initialDialCode(), model.country().dialCode);
        EXPECT_EQ(model.text(CustomerFormField::phone), c.national);
        // Splitting the phone changes how it is shown, which must not count as an edit by the
        // user.
        EXPECT_FALSE(model.isDirty());
    }
    const CustomerFormModel german(true, stored(QStringLiteral("+4915112345678")));
    EXPECT_EQ(german.phoneHint(), QStringLiteral("151 12345678"));
    const CustomerFormModel empty(false, std::nullopt);
    EXPECT_EQ(empty.phoneHint(), QStringLiteral("5xx xxx xx xx"));
    EXPECT_EQ(empty.title(), QStringLiteral("Yeni Müşteri"));
}

TEST(CustomerFormModelTest, DirtyFollowsTheTextsAndTheDialCodeNotTheCountry) {
    CustomerFormModel model(true, stored(QStringLiteral("+12025550123")));
    const QString opened = model.country().isoCode;
    // "+1" belongs to both countries, so either may be picked on opening; the test then switches
    // to the other one.
    ASSERT_TRUE(opened == QLatin1String("US") || opened == QLatin1String("CA"));
    model.setCountry(countryOf(opened == QLatin1String("US") ? QStringLiteral("CA") : QStringLiteral("US")));
    EXPECT_FALSE(model.isDirty());  // the same "+1"
    model.setCountry(countryOf(QStringLiteral("TR")));
    EXPECT_TRUE(model.isDirty());
    model.setCountry(countryOf(opened));
    EXPECT_FALSE(model.isDirty());

    model.setText(CustomerFormField::address, QStringLiteral("Çarşı"));
    EXPECT_TRUE(model.isDirty());
    // An address that was never stored and one that was emptied again compare as equal.
    model.setText(CustomerFormField::address, QString());
    EXPECT_FALSE(model.isDirty());
    model.setText(CustomerFormField::name, QStringLiteral("AYŞE KAYA "));  // no trimming in the comparison
    EXPECT_TRUE(model.isDirty());
    // The name still differs here, so only the saving flag makes the form count as unchanged.
    model.setSaving(true);
    EXPECT_FALSE(model.isDirty());
}

TEST(CustomerFormModelTest, FieldsKeepOnlyWhatTheyAccept) {
    CustomerFormModel model(false, std::nullopt);
    // setText() returns the text it kept. Letters are dropped, digits, spaces and hyphens stay,
    // and the rest is cut at 16 characters, which here ends the number after "44".
    EXPECT_EQ(model.setText(CustomerFormField::phone, QStringLiteral("0532 111-22a33 44 55 66 77")),
              QStringLiteral("0532 111-2233 44"));
    // Only digits count, 13 of them here, and the first 11 are kept, the length of the longer of
    // the two accepted numbers.
    EXPECT_EQ(model.setText(CustomerFormField::taxNumber, QStringLiteral("12.345.678.901-23")),
              QStringLiteral("12345678901"));
    EXPECT_EQ(model.setText(CustomerFormField::name, QStringLiteral("ali \"baba\" 😀")), QStringLiteral("ali \"baba\" 😀"));
}

TEST(CustomerFormModelTest, TheRecordIsBuiltFromTheTypedTexts) {
    const Timestamp now = Timestamp::fromLocal(2026, 1, 2, 3, 4, 5);
    struct Case {
        QString name;
        QString phone;
        QString storedName;
        QString storedPhone;
    };
    // Names are trimmed and put in capitals by Turkish rules, so "ı" becomes "I" and "i" becomes
    // "İ". A usable phone loses its spaces and leading 0 and gains the dial code; "- -" and "000"
    // hold no national number, so they are stored trimmed and without "+90".
    for (const Case& c : {Case{"ılgaz işçi", "0532 111 22 33", "ILGAZ İŞÇİ", "+905321112233"},
                          Case{"  şule  ", "", "ŞULE", ""}, Case{"x", " - - ", "X", "- -"}, Case{"x", "000", "X", "000"}}) {
        SCOPED_TRACE(c.phone.toStdString());
        CustomerFormModel model(false, std::nullopt);
        model.setText(CustomerFormField::name, c.name);
        model.setText(CustomerFormField::phone, c.phone);
        model.setText(CustomerFormField::taxOffice, QStringLiteral("  "));
        const CustomerEntity record = model.buildRecord(QStringLiteral("new-id"), now);
        EXPECT_EQ(record.name, c.storedName);
        EXPECT_EQ(record.phone, c.storedPhone);
        EXPECT_EQ(record.id, QStringLiteral("new-id"));
        EXPECT_EQ(record.createdAt, now);
        EXPECT_DOUBLE_EQ(record.balance, 0.0);
        // Optional fields left blank or filled with spaces become nullopt and not empty strings.
        EXPECT_EQ(record.taxNumber, std::nullopt);
        EXPECT_EQ(record.taxOffice, std::nullopt);
        EXPECT_EQ(record.address, std::nullopt);
    }

    // An edit keeps what the form does not show.
    CustomerFormModel edit(true, stored(QStringLiteral("+4915112345678")));
    edit.setText(CustomerFormField::taxNumber, QString());
    edit.setText(CustomerFormField::taxOffice, QStringLiteral(" Fatsa "));
    edit.setText(CustomerFormField::address, QStringLiteral(" Cumhuriyet Mah.\n5. Sokak "));
    // The id and the time passed in serve new customers only; an edit keeps its own. Outer spaces
    // go, but the line break inside the address stays.
    const CustomerEntity record = edit.buildRecord(QStringLiteral("ignored"), now);
    EXPECT_EQ(record.id, QStringLiteral("c1"));
    EXPECT_EQ(record.phone, QStringLiteral("+4915112345678"));
    EXPECT_EQ(record.email, QStringLiteral("ayse@example.test"));
    EXPECT_DOUBLE_EQ(record.balance, -120.5);
    EXPECT_EQ(record.creditLimit, 5000.0);
    EXPECT_EQ(record.createdAt, Timestamp::fromLocal(2024, 5, 6, 7, 8, 9));
    EXPECT_EQ(record.taxNumber, std::nullopt);
    EXPECT_EQ(record.taxOffice, QStringLiteral("Fatsa"));
    EXPECT_EQ(record.address, QStringLiteral("Cumhuriyet Mah.\n5. Sokak"));

    // The edit route opened without its record has no id to update.
    EXPECT_EQ(CustomerFormModel(true, std::nullopt).buildRecord(QStringLiteral("fresh"), now).id, QString());
}

TEST(CustomerFormModelTest, ValidatorsRunOnSaveOnly) {
    struct Case {
        QString name;
        QString tax;
        std::map<CustomerFormField, QString> errors;
    };
    const QString length = QStringLiteral("TC Kimlik No 11, Vergi No 10 haneli olmalıdır");
    // The 11-digit number carries check digits. For 10000000146 the odd places up to the ninth add
    // up to 2, times 7 is 14, so the tenth digit is 4; the first ten digits add up to 6, the last
    // digit. Ending in 7 it has the right length but fails the check. An empty tax number is
    // allowed, while a name of spaces counts as missing.
    for (const Case& c : {Case{"A", "", {}}, Case{"A", "1234567890", {}}, Case{"A", "10000000146", {}},
                          Case{"A", "10000000147", {{CustomerFormField::taxNumber, "Geçersiz TC Kimlik Numarası"}}},
                          Case{"A", "12345", {{CustomerFormField::taxNumber, length}}},
                          Case{"   ", "", {{CustomerFormField::name, "Ad zorunludur"}}}}) {
        SCOPED_TRACE((c.name + QLatin1Char('|') + c.tax).toStdString());
        CustomerFormModel model(false, std::nullopt);
        model.setText(CustomerFormField::name, c.name);
        model.setText(CustomerFormField::taxNumber, c.tax);
        EXPECT_EQ(model.validate(), c.errors);
    }
}

}  // namespace
}  // namespace korvala::testing
