#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <memory>
#include <optional>

// Also the one readable form of texts in failures, for every file of this suite.
#include "app/counter_entry/counter_entry_fixture.h"
#include "domain/repositories/i_product_repository.h"
#include "domain/repositories/i_settings_repository.h"
#include "domain/repositories/product_entity.h"
#include "platform/timestamp.h"
#include "platform/uuid.h"
#include "presentation/controllers/product_form_notifier.h"
#include "providers/product_form_services.h"
#include "providers/product_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/settings_providers.h"
#include "providers/settings_repository_providers.h"
#include "support/list_container_fixture.h"
#include "support/run_task.h"

namespace korvala::testing {

// Version-4 texts in order: "00000000-0000-4000-8000-000000000001", ...
class FormUuids final : public UuidSource {
public:
    QString next() override { return QStringLiteral("00000000-0000-4000-8000-%1").arg(++count_, 12, 10, QLatin1Char('0')); }

private:
    int count_ = 0;
};

// The product form over a real legacy v66 or core v9 file: the products page's controller, the
// settings notifier over the real settings row, telemetry in the temporary folder.
class ProductFormTest : public ListContainerTest {
protected:
    std::shared_ptr<ProductFormNotifier> form(bool isEdit = false, std::optional<ProductEntity> product = std::nullopt) {
        return std::make_shared<ProductFormNotifier>(productFormServices(container(), &uuids_, &clock_), isEdit,
                                                     std::move(product));
    }

    std::shared_ptr<IProductRepository> products() { return container().read(productRepositoryProvider); }
    std::optional<ProductEntity> stored(const QString& id) { return products()->findById(id); }

    // The settings' VAT list as stored, written through the repository and read back by the
    // notifier, as a shop that had saved it earlier.
    void storeVatCategories(const QString& text) {
        const std::shared_ptr<ISettingsRepository> repository = container().read(settingsRepositoryProvider);
        Settings settings = repository->getSettings();
        settings.vatCategories = text;
        repository->updateSettings(settings);
        container().invalidate(settingsNotifierProvider.notifier);
        container().read(settingsNotifierProvider.notifier);
        QCoreApplication::processEvents();
    }
    QString storedVatCategories() { return container().read(settingsRepositoryProvider)->getSettings().vatCategories; }

    // Telemetry records of `context` as "level" texts, in order.
    QStringList telemetry(const QString& context) {
        QStringList levels;
        for (const QByteArray& line : readFile(file(QStringLiteral("telemetry.jsonl"))).split('\n')) {
            const std::optional<Json> record = tryParseJson(line);
            if (record && jsonString(*record, "event") == QStringLiteral("error:") + context) {
                levels.append(jsonString(*record, "level"));
            }
        }
        return levels;
    }

    static ProductEntity shelfProduct(const QString& id, const QString& name, double price) {
        ProductEntity product;
        product.id = id;
        product.name = name;
        product.price = price;
        product.quantity = 12;
        product.category = QStringLiteral("İçecek");
        product.vat = 10;
        return product;
    }

    FormUuids uuids_;
    ManualClock clock_;
};

}  // namespace korvala::testing
