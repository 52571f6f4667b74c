/*
 * Reads decode only the JSON row, while each save rewrites it together with the plain keys, so
 * those keys are copies that getSettings never consults. A first read turns into a write:
 * getSettings builds the default record, stores it through updateSettings and returns it.
 */
#include "core_next/infrastructure/repositories/core_next_settings_repository.h"

#include <QDebug>

#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/database/core_next_tx_context.h"
#include "platform/errors.h"

namespace korvala {

std::shared_ptr<CoreNextSettingsRepository> CoreNextSettingsRepository::fromCoreAppDatabase(const CoreAppDatabase& database) {
    return std::make_shared<CoreNextSettingsRepository>(CoreNextRepositoryContext::fromCoreAppDatabase(database));
}

// Touches no database. Only createdAt varies between calls; the tax id and printer address stay as
// Settings initialises them.
Settings CoreNextSettingsRepository::defaultSettings() const {
    Settings settings;
    settings.businessName = QStringLiteral("Korvala OS");
    settings.businessPhone = QStringLiteral("+90-555-xxx-xxxx");
    settings.businessAddress = QStringLiteral("Istanbul, Turkiye");
    settings.currency = QStringLiteral("₺");
    settings.printerPort = 9100;
    settings.paperWidth = 80;
    settings.printReceipt = true;
    settings.printQRCode = false;
    settings.printProductDetails = true;
    settings.printBarcode = false;
    settings.printCopies = 1;
    settings.vatCategories = QStringLiteral("[]");
    settings.smsEnabled = false;
    settings.qrEnabled = false;
    settings.qrFormat = QStringLiteral("type|id|timestamp|customerId|amount|hash");
    settings.debugMode = false;
    settings.createdAt = context_.now();
    return settings;
}

Settings CoreNextSettingsRepository::getSettings() {
    const auto row = context_.db().queryOne(QStringLiteral("SELECT value FROM app_settings WHERE key = 'business_settings' LIMIT 1"));
    // Only a missing row counts as a first read. If storing the defaults fails, that error leaves
    // through this read.
    if (!row) {
        const Settings settings = defaultSettings();
        updateSettings(settings);
        return settings;
    }
    try {
        const QString text = row->textOr(QStringLiteral("value"), QStringLiteral("{}"));
        const Json decoded = parseJson(text);
        // Valid JSON such as `[]` parses without error, so the shape is tested before fromMap sees
        // it.
        if (!decoded.is_object()) throw ArgumentError(QStringLiteral("business_settings_not_object"));
        return Settings::fromMap(decoded, *context_.clock);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[CoreNextSettingsRepo] getSettings decode error:" << error.what();
        // Rethrown rather than answered with defaults, which a later save would write over the
        // stored record.
        throw;
    }
}

void CoreNextSettingsRepository::updateSettings(const Settings& settings) {
    CoreNextTxContext::runInTransaction(context_.db(), [&](SqliteConnection& tx) {
        const std::int64_t ms = context_.nowMs();
        const auto put = [&](const char* key, const QString& value) {
            // REPLACE relies on `key` being unique; without that, each save would add rows.
            tx.execute(QStringLiteral("INSERT OR REPLACE INTO app_settings (key, value, updated_at) VALUES (?, ?, ?)"),
                       {QString::fromLatin1(key), value, ms});
        };
        put("business_settings", QString::fromStdString(settings.toMap().dump()));
        put("business_name", settings.businessName);
        put("business_phone", settings.businessPhone);
        put("business_address", settings.businessAddress);
        // An absent value still writes its row, so clearing the tax id replaces the old one
        // instead of leaving it behind.
        put("business_tax_id", settings.businessTaxId.value_or(QString()));
        put("printer_ip", settings.printerIp.value_or(QString()));
        put("printer_port", QString::number(settings.printerPort));
        put("paper_width", QString::number(settings.paperWidth));
    });
}

}  // namespace korvala
