/*
 * Checks how Settings is stored as a flat map of snake_case keys and read back, with its defaults,
 * its older key names and its refusals. fullyFilled() feeds the round-trip and copy tests, where
 * equality of whole records is the main check. An empty map and a map of nulls must both give the
 * defaults, with the creation time taken from the clock passed in. Values of the wrong kind raise
 * an ArgumentError that names the key, while a few equivalent forms are accepted. copyWith() runs
 * an edit function on a copy.
 */
#include <gtest/gtest.h>

#include "domain/models/settings.h"
#include "platform/errors.h"

namespace korvala {
namespace {

// Every field away from its default, so a field lost in either direction shows.
Settings fullyFilled() {
    // A field added to Settings needs a line here too, with a value other than its default. Left
    // at its default, it would compare equal even if toMap() or fromMap() forgot it.
    Settings s;
    s.businessName = "Fındık Evi";
    s.businessPhone = "0462 000 00 00";
    s.businessAddress = "Merkez Mah. 1";
    s.businessTaxId = "1234567890";
    s.businessLogo = "data:image/png;base64,AAAA";
    s.currency = "TL";
    s.ownerName = "Mehmet";
    s.businessEmail = "shop@example.com";
    s.businessCity = "Giresun";
    s.businessDistrict = "Bulancak";
    s.businessType = "hazelnut";
    s.printerName = "EPSON";
    s.printerIp = "192.0.2.10";
    // Just off the default: 9101 against 9100. Likewise paperWidth is 58 against 80, and labelDpi
    // below is 300 against 203.
    s.printerPort = 9101;
    s.paperWidth = 58;
    s.printReceipt = false;
    s.printQRCode = false;
    s.printProductDetails = false;
    s.printBarcode = false;
    s.printCopies = 2;
    s.printLogo = false;
    s.printCustomerBalance = false;
    s.receiptFont = "b";
    s.receiptTextSize = "large";
    s.receiptItemLayout = "compact";
    s.receiptFooterText = "Yine bekleriz";
    s.receiptFeedLines = 4;
    s.autoCutReceipt = false;
    s.openCashDrawer = false;
    // Held as JSON text inside a string, not as a nested list. The quotes have to survive being
    // escaped when the whole map becomes text.
    s.vatCategories = R"([{"name":"Gıda","rate":1}])";
    s.smsEnabled = true;
    s.smsProvider = "netgsm";
    s.smsTemplate = "Sayın {customer}";
    s.qrEnabled = false;
    s.qrFormat = "id|amount";
    s.debugMode = true;
    // One local and one UTC time, so the map form must keep the kind as well as the moment. The
    // 10000 microseconds are 10 ms, which also tests the leading zero of a fraction such as .010.
    s.createdAt = Timestamp::fromLocal(2024, 5, 6, 7, 8, 9, 10000);
    s.updatedAt = Timestamp::fromUtc(2025, 1, 2, 3, 4, 5);
    s.soundNotificationEnabled = true;
    s.smsAutoDebtReminderEnabled = true;
    s.smsAutoDebtReminderDays = 30;
    // 250.75 is exact in binary, so plain equality is fair after the trip through text.
    s.smsAutoDebtReminderMinAmount = 250.75;
    s.autoDebtReminderChannel = "sms";
    s.autoDebtReminderRepeatDays = 3;
    s.autoDebtReminderLastRun = Timestamp::fromLocal(2025, 3, 1, 12);
    s.autoDebtReminderStartMinute = 540;
    s.autoDebtReminderEndMinute = 1080;
    s.labelPrinterEnabled = true;
    s.labelPrinterName = "TSC";
    s.labelPrinterIp = "192.0.2.11";
    s.labelPrinterPort = 9102;
    s.labelPrinterCopies = 3;
    s.labelPrinterLanguage = "zpl";
    s.labelWidthMm = 40;
    s.labelHeightMm = 25;
    s.labelGapMm = 3;
    s.labelAutoDetectGap = true;
    s.labelDpi = 300;
    s.adminPinCode = "pbkdf2-sha256$600000$c2FsdA==$a2V5";
    s.smsSimSubscriptionId = 7;
    s.smsSimSlotIndex = 1;
    s.smsMonthlyLimit = 500;
    s.smsSentThisMonth = 12;
    s.smsLimitResetMonth = 3;
    s.labelShowBrand = false;
    s.labelShowBusinessName = false;
    s.labelShowBarcode = false;
    s.labelShowPrice = false;
    s.labelShowVat = false;
    s.labelFontSize = "Büyük";
    s.labelOrderShowBusinessName = false;
    s.labelOrderShowCustomerName = false;
    s.labelOrderShowOrderNo = false;
    s.labelOrderShowDate = false;
    s.labelOrderShowTotalAmount = false;
    s.labelOrderShowItemsCount = false;
    s.labelOrderFontSize = "Küçük";
    s.activeReceiptPrinterId = "receipt-2";
    s.activeLabelPrinterId = "label-2";
    return s;
}

TEST(SettingsTest, FullyFilledRecordSurvivesTheMapForm) {
    const Settings original = fullyFilled();
    const Json map = original.toMap();
    // Keys keep the order in which they are written. Sorted by name, "auto_debt_reminder_last_run"
    // would come before this one.
    EXPECT_EQ(map.begin().key(), "business_name");
    // Switches are stored as the integers 0 and 1, not as JSON booleans.
    EXPECT_EQ(map["print_receipt"], 0);
    EXPECT_EQ(map["sms_enabled"], 1);
    EXPECT_FALSE(map.contains("sms_api_key"));
    // Through JSON text too, as the core store keeps it.
    EXPECT_EQ(Settings::fromMap(Json::parse(dumpJsonBytes(map).toStdString())), original);
    // Default settings must give as many keys as filled ones: an unset optional field still gets
    // its key instead of being left out.
    EXPECT_EQ(Settings::fromMap(Settings().toMap()).toMap().size(), map.size());
}

TEST(SettingsTest, AnEmptyMapGivesEveryDefault) {
    // With a fixed clock the creation time is known in advance. fromMap() uses the clock's time
    // when "created_at" is missing or null.
    const ManualClock clock(Timestamp::fromUtc(2025, 6, 1, 8));
    Settings expected;
    expected.createdAt = clock.now();
    const Settings read = Settings::fromMap(Json::object(), clock);
    // This ties the defaults in fromMap() to those of a default-constructed Settings; changing one
    // without the other fails here. The literal values below then pin the defaults themselves.
    EXPECT_EQ(read, expected);
    EXPECT_EQ(read.businessName, "Korvala OS");
    EXPECT_EQ(read.printerPort, 9100);
    EXPECT_EQ(read.paperWidth, 80);
    EXPECT_EQ(read.receiptFooterText, "Bizi tercih ettiğiniz için teşekkür ederiz!");
    EXPECT_EQ(read.autoDebtReminderChannel, "both");
    EXPECT_EQ(read.labelDpi, 203);
    EXPECT_EQ(read.smsAutoDebtReminderMinAmount, 100.0);
    EXPECT_FALSE(read.autoDebtReminderLastRun.has_value());

    // Nulls count as missing.
    Json nulls = Json::object();
    // Taking the keys from toMap() covers new fields without a list to maintain. It relies on
    // unset fields having a key there, which the size check in the round-trip test guards.
    const Json defaults = read.toMap();
    for (auto it = defaults.begin(); it != defaults.end(); ++it) nulls[it.key()] = nullptr;
    EXPECT_EQ(Settings::fromMap(nulls, clock), expected);
}

TEST(SettingsTest, CompanyKeysStandInForMissingBusinessKeys) {
    const Json map = {{"company_name", "Eski Ad"}, {"company_phone", "555"}, {"company_address", "Adres"},
                      {"company_tax_number", "99"}, {"business_phone", "444"}};
    // The fallback works key by key: the phone has both forms and takes "444", while the name has
    // just the company key and takes "Eski Ad".
    const Settings read = Settings::fromMap(map);
    EXPECT_EQ(read.businessName, "Eski Ad");
    EXPECT_EQ(read.businessPhone, "444");  // the business key wins
    EXPECT_EQ(read.businessAddress, "Adres");
    EXPECT_EQ(read.businessTaxId, "99");
}

TEST(SettingsTest, WrongTypesAreRefusedNamingTheKey) {
    struct Case {
        const char* key;
        Json value;
    };
    // Numbers in text are not converted, and whole-number fields refuse fractions such as 91.5. A
    // switch takes the integer 1 but not 1.0. The paper width 1e12 is a whole number but does not
    // fit a 32-bit int, so it must be refused rather than cut down.
    const Case cases[] = {
        {"business_name", 5},           {"printer_port", "9100"},  {"printer_port", 91.5},
        {"print_receipt", "1"},         {"print_receipt", 1.0},    {"sms_auto_debt_reminder_min_amount", "100"},
        {"created_at", "dün"},          {"created_at", 123},       {"sms_monthly_limit", "x"},
        {"business_tax_id", Json::array()}, {"paper_width", 1e12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value.dump());
        try {
            (void)Settings::fromMap(Json{{c.key, c.value}});
            ADD_FAILURE() << "accepted";
        } catch (const ArgumentError& error) {
            // The message must hold both the fixed prefix and the key, so the reader can tell
            // which entry is wrong.
            EXPECT_TRUE(error.message().startsWith("Ayarlar okunamadı"));
            EXPECT_TRUE(error.message().contains(QString::fromLatin1(c.key)));
        }
    }
    EXPECT_THROW(Settings::fromMap(Json::array()), ArgumentError);
}

TEST(SettingsTest, LenientReadsOfEquivalentForms) {
    const Settings read = Settings::fromMap(
        Json{{"print_receipt", false}, {"vat_categories", Json::array({{{"name", "Genel"}, {"rate", 20}}})},
             {"auto_debt_reminder_last_run", ""}, {"business_logo", ""}});
    // A JSON boolean is accepted for a switch, although toMap() writes 0 or 1.
    EXPECT_FALSE(read.printReceipt);
    // A real JSON array is turned into compact text with its key order kept, the same form the
    // field normally holds.
    EXPECT_EQ(read.vatCategories, R"([{"name":"Genel","rate":20}])");
    // Empty text means different things per field: for the last run it is no value, while the logo
    // keeps the empty string and hasBusinessLogo() treats it as none.
    EXPECT_FALSE(read.autoDebtReminderLastRun.has_value());
    EXPECT_EQ(read.businessLogo, "");
    EXPECT_FALSE(read.hasBusinessLogo());
}

TEST(SettingsTest, CopyWithChangesOnlyWhatTheEditTouches) {
    const Settings original = fullyFilled();
    const Settings changed = original.copyWith([](Settings& s) {
        // Clearing an optional field works because the edit sets it directly; an empty value is
        // not mistaken for "leave as it is".
        s.businessEmail.reset();
        s.businessTaxId.reset();
        s.autoDebtReminderLastRun.reset();
        s.printCopies = 5;
    });
    EXPECT_FALSE(changed.businessEmail.has_value());
    EXPECT_FALSE(changed.businessTaxId.has_value());
    EXPECT_FALSE(changed.autoDebtReminderLastRun.has_value());
    EXPECT_EQ(changed.printCopies, 5);
    // Putting the four edited fields back must give the original again. This proves that no other
    // field changed without comparing them one by one.
    Settings restored = changed;
    restored.businessEmail = original.businessEmail;
    restored.businessTaxId = original.businessTaxId;
    restored.autoDebtReminderLastRun = original.autoDebtReminderLastRun;
    restored.printCopies = original.printCopies;
    EXPECT_EQ(restored, original);
    EXPECT_NE(changed, original);
}

}  // namespace
}  // namespace korvala
