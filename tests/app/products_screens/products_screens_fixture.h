#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <ostream>

#include "domain/repositories/i_product_repository.h"
#include "domain/repositories/i_settings_repository.h"
#include "presentation/controllers/products_controller.h"
#include "providers/product_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/settings_providers.h"
#include "providers/settings_repository_providers.h"
#include "support/list_container_fixture.h"
#include "support/list_container_products.h"
#include "support/run_task.h"

namespace korvala::testing {

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

// The products screens over a real legacy v66 or core v9 file.
class ProductsScreensTest : public ListContainerTest {
protected:
    std::shared_ptr<IProductRepository> products() { return container().read(productRepositoryProvider); }
    std::optional<ProductEntity> stored(const QString& id) { return products()->findById(id); }

    ProductEntity inCategory(const QString& id, const QString& category, std::optional<int> vat = 20) {
        ProductEntity entity = product(id, QStringLiteral("Ürün ") + id);
        entity.category = category;
        entity.vat = vat;
        return entity;
    }

    // "P0001" … in name order, 10 lira each.
    void seedNumbered(int count, const QString& category = QStringLiteral("Genel")) {
        const std::shared_ptr<IProductRepository> repository = products();
        inOneTransaction([&] {
            for (int i = 1; i <= count; ++i) {
                ProductEntity entity = product(QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0')),
                                               QStringLiteral("Ürün %1").arg(i, 5, 10, QLatin1Char('0')));
                entity.category = category;
                repository->create(entity);
            }
        });
    }

    // The settings record as a shop that saved it earlier, read back by the notifier.
    void storeVatCategories(const QString& text) {
        const std::shared_ptr<ISettingsRepository> repository = container().read(settingsRepositoryProvider);
        Settings settings = repository->getSettings();
        settings.vatCategories = text;
        repository->updateSettings(settings);
        container().invalidate(settingsNotifierProvider.notifier);
        container().read(settingsNotifierProvider.notifier)->loadSettings();
        QCoreApplication::processEvents();
    }
    QString storedVatCategories() { return container().read(settingsRepositoryProvider)->getSettings().vatCategories; }

    // The file the repositories write: the core file on the core engine, else the legacy one.
    SqliteConnection& activeDb() { return isCore() ? *core_->targetDb() : db(); }
    // A table that refuses every change of its rows from now on, as a full or broken disk would.
    void refuseWrites(const QString& table) {
        for (const char* when : {"UPDATE", "INSERT"}) {
            activeDb().execute(QStringLiteral("CREATE TRIGGER refuse_%1_%2 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                                   .arg(table, QString::fromLatin1(when)));
        }
    }

    std::shared_ptr<ProductsController> pageList() {
        const std::shared_ptr<ProductsController> list = container().read(productsControllerProvider.notifier);
        runTask(list->whenBuilt());
        QCoreApplication::processEvents();
        return list;
    }
};

}  // namespace korvala::testing
