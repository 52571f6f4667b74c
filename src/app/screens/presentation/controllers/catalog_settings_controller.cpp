/*
 * Carries out the plans for saving or deleting a category. A plan that moves products goes through
 * moveAndStore, which hands the settings write to the move as a callback; a save without a move
 * uses the ordinary settings update. A save that fails returns before the invalidation, while a
 * deletion invalidates either way. Both answer with an Outcome holding the notice to show.
 */
#include "presentation/controllers/catalog_settings_controller.h"

#include <QDebug>

namespace korvala {

CatalogSettingsController::CatalogSettingsController(Services services) : services_(std::move(services)) {}

bool CatalogSettingsController::moveAndStore(const catalog_settings::CategoryMove& move,
                                             const std::optional<Settings>& settings) {
    const std::function<void(const Settings&)> store = services_.storeSettings;
    std::function<void()> alongside;
    // The callback holds its own copies of the writer and the settings, and stays empty when no
    // settings are loaded.
    if (settings) alongside = [store, settings] { store(*settings); };
    try {
        services_.moveProducts(move, alongside);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[CatalogSettings] category change not stored:" << error.what();
        return false;
    }
    // Reached only once the move has returned without throwing, so the reread comes after the
    // record was written.
    if (settings) services_.afterStored();
    return true;
}

QCoro::Task<CatalogSettingsController::Outcome> CatalogSettingsController::save(catalog_settings::EditPlan plan) {
    Outcome failed;
    failed.notice = catalog_settings::kSaveFailed;
    std::optional<Settings> settings = services_.currentSettings();
    if (settings) settings->vatCategories = catalog_settings::encode(plan.list);
    if (plan.move) {
        if (!moveAndStore(*plan.move, settings)) co_return failed;
    } else if (settings) {
        Settings changed = *settings;
        if (!co_await services_.updateSettings(std::move(changed))) co_return failed;
    }
    services_.invalidate();
    const QString name = catalog_settings::nameOf(parseJson(plan.newValue));
    // The category change is already behind us here, so a failing audit is logged and the save
    // still counts as saved.
    try {
        services_.audit(name, plan.isAdding ? QStringLiteral("category_created") : QStringLiteral("category_updated"),
                        plan.newValue, plan.oldValue);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[CatalogSettings] audit entry not written:" << error.what();
    }
    Outcome saved;
    saved.isSaved = true;
    saved.notice = QLatin1Char('"') + name + QStringLiteral("\" kategorisi kaydedildi.");
    co_return saved;
}

QCoro::Task<CatalogSettingsController::Outcome> CatalogSettingsController::remove(catalog_settings::DeletePlan plan) {
    std::optional<Settings> settings = services_.currentSettings();
    if (settings) settings->vatCategories = catalog_settings::encode(plan.list);
    // A deletion always carries a move, since the category's products need a new home.
    const bool isStored = moveAndStore(plan.move, settings);
    services_.invalidate();
    Outcome outcome;
    outcome.isSaved = isStored;
    outcome.notice = isStored ? QLatin1Char('"') + plan.name +
                                    QStringLiteral("\" kategorisi silindi ve ürünler \"Genel\" kategorisine taşındı.")
                              : catalog_settings::kDeleteFailed;
    co_return outcome;
}

}  // namespace korvala
