/*
 * Converts a Settings record to and from a JSON object, driven by one table that pairs each column
 * key with a pointer to the member it fills. Writing walks the table and turns each member into
 * JSON by its C++ type; reading walks the same table, picks the value for each key and checks it
 * against that type. Sharing the table keeps both directions in step on names. Reading starts from
 * a default record and overwrites what the map supplies, and a value of the wrong kind throws
 * ArgumentError, so no half-read record is returned.
 */
#include "domain/models/settings.h"

#include <cmath>
#include <limits>
#include <variant>

#include "platform/errors.h"

namespace korvala {

namespace {

using Member = std::variant<QString Settings::*, std::optional<QString> Settings::*, int Settings::*,
                            std::optional<int> Settings::*, bool Settings::*, double Settings::*,
                            Timestamp Settings::*, std::optional<Timestamp> Settings::*>;

// Links a column to its member. A Settings member without a row in the table is neither written
// nor read, so it would fall back to its default after a round trip. A member of a type not yet in
// Member also needs a branch in both toJsonValue and readField.
struct Field {
    const char* key;
    // The variant's alternative tells the visitors the member's type, which selects the conversion
    // at compile time.
    Member member;
};

// Column order; toMap writes keys in this order.
const Field fields[] = {
    {"business_name", &Settings::businessName},
    {"business_phone", &Settings::businessPhone},
    {"business_address", &Settings::businessAddress},
    {"business_tax_id", &Settings::businessTaxId},
    {"business_logo", &Settings::businessLogo},
    {"currency", &Settings::currency},
    {"owner_name", &Settings::ownerName},
    {"business_email", &Settings::businessEmail},
    {"business_city", &Settings::businessCity},
    {"business_district", &Settings::businessDistrict},
    {"business_type", &Settings::businessType},
    {"printer_name", &Settings::printerName},
    {"printer_ip", &Settings::printerIp},
    {"printer_port", &Settings::printerPort},
    {"paper_width", &Settings::paperWidth},
    {"print_receipt", &Settings::printReceipt},
    {"print_qr_code", &Settings::printQRCode},
    {"print_product_details", &Settings::printProductDetails},
    {"print_barcode", &Settings::printBarcode},
    {"print_copies", &Settings::printCopies},
    {"print_logo", &Settings::printLogo},
    {"print_customer_balance", &Settings::printCustomerBalance},
    {"receipt_font", &Settings::receiptFont},
    {"receipt_text_size", &Settings::receiptTextSize},
    {"receipt_item_layout", &Settings::receiptItemLayout},
    {"receipt_footer_text", &Settings::receiptFooterText},
    {"receipt_feed_lines", &Settings::receiptFeedLines},
    {"auto_cut_receipt", &Settings::autoCutReceipt},
    {"open_cash_drawer", &Settings::openCashDrawer},
    {"vat_categories", &Settings::vatCategories},
    {"sms_enabled", &Settings::smsEnabled},
    {"sms_provider", &Settings::smsProvider},
    {"sms_template", &Settings::smsTemplate},
    {"qr_enabled", &Settings::qrEnabled},
    {"qr_format", &Settings::qrFormat},
    {"debug_mode", &Settings::debugMode},
    {"created_at", &Settings::createdAt},
    {"updated_at", &Settings::updatedAt},
    {"sound_notification_enabled", &Settings::soundNotificationEnabled},
    {"sms_auto_debt_reminder_enabled", &Settings::smsAutoDebtReminderEnabled},
    {"sms_auto_debt_reminder_days", &Settings::smsAutoDebtReminderDays},
    {"sms_auto_debt_reminder_min_amount", &Settings::smsAutoDebtReminderMinAmount},
    {"auto_debt_reminder_channel", &Settings::autoDebtReminderChannel},
    {"auto_debt_reminder_repeat_days", &Settings::autoDebtReminderRepeatDays},
    {"auto_debt_reminder_last_run", &Settings::autoDebtReminderLastRun},
    {"auto_debt_reminder_start_minute", &Settings::autoDebtReminderStartMinute},
    {"auto_debt_reminder_end_minute", &Settings::autoDebtReminderEndMinute},
    {"label_printer_enabled", &Settings::labelPrinterEnabled},
    {"label_printer_name", &Settings::labelPrinterName},
    {"label_printer_ip", &Settings::labelPrinterIp},
    {"label_printer_port", &Settings::labelPrinterPort},
    {"label_printer_copies", &Settings::labelPrinterCopies},
    {"label_printer_language", &Settings::labelPrinterLanguage},
    {"label_width_mm", &Settings::labelWidthMm},
    {"label_height_mm", &Settings::labelHeightMm},
    {"label_gap_mm", &Settings::labelGapMm},
    {"label_auto_detect_gap", &Settings::labelAutoDetectGap},
    {"label_dpi", &Settings::labelDpi},
    {"admin_pin_code", &Settings::adminPinCode},
    {"sms_sim_subscription_id", &Settings::smsSimSubscriptionId},
    {"sms_sim_slot_index", &Settings::smsSimSlotIndex},
    {"sms_monthly_limit", &Settings::smsMonthlyLimit},
    {"sms_sent_this_month", &Settings::smsSentThisMonth},
    {"sms_limit_reset_month", &Settings::smsLimitResetMonth},
    {"label_show_brand", &Settings::labelShowBrand},
    {"label_show_business_name", &Settings::labelShowBusinessName},
    {"label_show_barcode", &Settings::labelShowBarcode},
    {"label_show_price", &Settings::labelShowPrice},
    {"label_show_vat", &Settings::labelShowVat},
    {"label_font_size", &Settings::labelFontSize},
    {"label_order_show_business_name", &Settings::labelOrderShowBusinessName},
    {"label_order_show_customer_name", &Settings::labelOrderShowCustomerName},
    {"label_order_show_order_no", &Settings::labelOrderShowOrderNo},
    {"label_order_show_date", &Settings::labelOrderShowDate},
    {"label_order_show_total_amount", &Settings::labelOrderShowTotalAmount},
    {"label_order_show_items_count", &Settings::labelOrderShowItemsCount},
    {"label_order_font_size", &Settings::labelOrderFontSize},
    {"active_receipt_printer_id", &Settings::activeReceiptPrinterId},
    {"active_label_printer_id", &Settings::activeLabelPrinterId},
};

// Older rows and cloud profiles name these fields after the company.
const std::pair<const char*, const char*> companyFallbacks[] = {
    {"business_name", "company_name"},
    {"business_phone", "company_phone"},
    {"business_address", "company_address"},
    {"business_tax_id", "company_tax_number"},
};

// Being noreturn, it lets the readers below use the value right after their check, with no else
// branch. The message is shown in Turkish, so callers pass the expected kind in Turkish too.
[[noreturn]] void wrongType(const char* key, const char* expected) {
    throw ArgumentError(QStringLiteral("Ayarlar okunamadı: \"%1\" alanı %2 olmalı.")
                            .arg(QString::fromLatin1(key), QString::fromUtf8(expected)));
}

// Times the record was written at are local, except updated_at, which the store stamps in UTC.
QString timeText(const char* key, const Timestamp& time) {
    // The key decides, not the type: created_at and auto_debt_reminder_last_run go out as local
    // time.
    return QLatin1String(key) == QLatin1String("updated_at") ? time.toUtcIso() : time.toLocalIso();
}

Json toJsonValue(const Settings& settings, const Field& field) {
    // The lambda's return type is spelled out because its branches yield different types, such as
    // text, numbers and null, which must all become Json.
    return std::visit(
        [&](auto member) -> Json {
            // The decayed type drops const and the reference, so it can be compared with the plain
            // member types. Exactly one branch below applies to each type in Member.
            const auto& value = settings.*member;
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, QString>) return toStd(value);
            if constexpr (std::is_same_v<T, std::optional<QString>>) return value ? Json(toStd(*value)) : Json(nullptr);
            if constexpr (std::is_same_v<T, int> || std::is_same_v<T, double>) return value;
            if constexpr (std::is_same_v<T, std::optional<int>>) return value ? Json(*value) : Json(nullptr);
            // Written as a number, which readBool accepts again alongside true and false.
            if constexpr (std::is_same_v<T, bool>) return value ? 1 : 0;
            if constexpr (std::is_same_v<T, Timestamp>) return toStd(timeText(field.key, value));
            if constexpr (std::is_same_v<T, std::optional<Timestamp>>) {
                return value ? Json(toStd(timeText(field.key, *value))) : Json(nullptr);
            }
        },
        field.member);
}

QString readText(const Json& value, const char* key) {
    if (!value.is_string()) wrongType(key, "metin");
    return fromStd(value.get<std::string>());
}

// Refuses text and numbers with a fraction part, so "15" and 15.0 both throw while 15 is read.
int readInt(const Json& value, const char* key) {
    if (!value.is_number_integer()) wrongType(key, "tam sayı");
    const auto number = value.get<std::int64_t>();
    // The value is read as 64 bits first so that the range can be tested before narrowing:
    // 3000000000 throws here instead of turning into a different int.
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
        wrongType(key, "tam sayı");
    }
    return static_cast<int>(number);
}

bool readBool(const Json& value, const char* key) {
    if (value.is_boolean()) return value.get<bool>();
    if (!value.is_number_integer()) wrongType(key, "1 ya da 0");
    // 1 is true and other integers are false, so 0 and 2 both read as false.
    return value.get<std::int64_t>() == 1;
}

double readDouble(const Json& value, const char* key) {
    // Whole numbers pass as well, so a stored 100 fills a double field as 100.0.
    if (!value.is_number()) wrongType(key, "sayı");
    const double number = value.get<double>();
    // Keeps infinity and NaN out of the record, where they would upset later comparisons of
    // amounts.
    if (!std::isfinite(number)) wrongType(key, "sayı");
    return number;
}

// An empty or unreadable optional time is none; only created_at is required to parse.
std::optional<Timestamp> readOptionalTime(const Json& value, const char* key) {
    // Leniency covers the text only: a number or boolean still throws through readText, whereas
    // blank text gives none.
    const QString text = readText(value, key).trimmed();
    if (text.isEmpty()) return std::nullopt;
    return Timestamp::parse(text);
}

// The reverse of toJsonValue. The caller has already dropped missing and null values, so an
// optional text or integer is set here and not cleared.
void readField(Settings& settings, const Field& field, const Json& value) {
    const char* key = field.key;
    std::visit(
        [&](auto member) {
            // A reference into the record being built, so each assignment below changes settings
            // itself.
            auto& target = settings.*member;
            using T = std::decay_t<decltype(target)>;
            if constexpr (std::is_same_v<T, QString>) {
                target = readText(value, key);
            } else if constexpr (std::is_same_v<T, std::optional<QString>>) {
                target = readText(value, key);
            } else if constexpr (std::is_same_v<T, int>) {
                target = readInt(value, key);
            } else if constexpr (std::is_same_v<T, std::optional<int>>) {
                target = readInt(value, key);
            } else if constexpr (std::is_same_v<T, bool>) {
                target = readBool(value, key);
            } else if constexpr (std::is_same_v<T, double>) {
                target = readDouble(value, key);
            } else if constexpr (std::is_same_v<T, Timestamp>) {
                // Stricter than an optional time: a required one has no "none" to fall back to, so
                // text that does not parse throws.
                const auto parsed = Timestamp::parse(readText(value, key));
                if (!parsed) {
                    throw ArgumentError(
                        QStringLiteral("Ayarlar okunamadı: \"%1\" geçerli bir tarih değil.").arg(QString::fromLatin1(key)));
                }
                target = *parsed;
            } else if constexpr (std::is_same_v<T, std::optional<Timestamp>>) {
                target = readOptionalTime(value, key);
            }
        },
        field.member);
}

// Treats a missing key and a null alike by returning nullptr for both. Otherwise the pointer leads
// into map itself, so it must not outlive it.
const Json* presentValue(const Json& map, const char* key) {
    const auto found = map.find(key);
    if (found == map.end() || found->is_null()) return nullptr;
    return &*found;
}

}  // namespace

Json Settings::toMap() const {
    Json map = Json::object();
    // An unset optional is written as null. Reading skips nulls, which still restores it, because
    // each optional member of Settings defaults to none.
    for (const Field& field : fields) map[field.key] = toJsonValue(*this, field);
    return map;
}

Settings Settings::fromMap(const Json& map, const Clock& clock) {
    // Checked first because the key lookups below assume an object; an array or plain text is
    // refused with its own message.
    if (!map.is_object()) throw ArgumentError(QStringLiteral("Ayarlar okunamadı: kayıt bir nesne değil."));
    Settings settings;
    // Set before the loop, so a stored created_at replaces it and a record without one gets the
    // time of the given clock.
    settings.createdAt = clock.now();
    // Goes over the known fields rather than the map's keys, so unknown keys are ignored.
    for (const Field& field : fields) {
        const Json* value = presentValue(map, field.key);
        if (value == nullptr) {
            // Tried only when the business key gave nothing: with business_name null and
            // company_name "ABC", the name becomes "ABC". An empty business_name counts as present
            // and stays empty. An error in a substitute value names the business key, since
            // readField is given the field's own key.
            for (const auto& [businessKey, companyKey] : companyFallbacks) {
                if (QLatin1String(businessKey) == QLatin1String(field.key)) value = presentValue(map, companyKey);
            }
        }
        // Leaves the default from the Settings declaration in place, for example 9100 for
        // printer_port.
        if (value == nullptr) continue;
        // The core store may keep the VAT list as JSON itself rather than as its text.
        if (value->is_array() && QLatin1String(field.key) == QLatin1String("vat_categories")) {
            // The member holds text, so the array is turned back into JSON text here; passed on to
            // readField it would be refused as not being a string.
            settings.vatCategories = dumpJson(*value);
            continue;
        }
        readField(settings, field, *value);
    }
    return settings;
}

}  // namespace korvala
