#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

#include "domain/models/settings.h"
#include "presentation/controllers/catalog_settings_model.h"

namespace korvala {

// The catalogue settings page's writes: a save or a deletion moves the category's products and
// stores the VAT list in one transaction of the database in use, so a failed settings write
// leaves the products where they were. Main thread; the services outlive each call.
class CatalogSettingsController {
public:
    struct Services {
        // The settings as loaded; none before they are.
        std::function<std::optional<Settings>()> currentSettings;
        // The notifier's save, for a change that moves no product.
        std::function<QCoro::Task<bool>(Settings)> updateSettings;
        // The products' move; runs `alongside` inside its transaction and throws on failure.
        std::function<void(const catalog_settings::CategoryMove&, const std::function<void()>& alongside)> moveProducts;
        // The settings record written inside the move's transaction.
        std::function<void(const Settings&)> storeSettings;
        // After the move stored the record: the notifier reads it back.
        std::function<void()> afterStored;
        // The product lists, the category names and the stock summary are read again.
        std::function<void()> invalidate;
        // The audit entry; its failure is ignored.
        std::function<void(const QString& entityId, const QString& event, const QString& newValue,
                           const std::optional<QString>& oldValue)>
            audit;
    };

    struct Outcome {
        bool isSaved = false;
        QString notice;
    };

    explicit CatalogSettingsController(Services services);

    QCoro::Task<Outcome> save(catalog_settings::EditPlan plan);
    QCoro::Task<Outcome> remove(catalog_settings::DeletePlan plan);

private:
    // False when the move or the record failed; nothing of it is stored then.
    bool moveAndStore(const catalog_settings::CategoryMove& move, const std::optional<Settings>& settings);

    Services services_;
};

}  // namespace korvala
