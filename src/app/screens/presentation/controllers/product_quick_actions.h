#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "domain/models/money_cents.h"
#include "domain/models/settings.h"
#include "platform/state/async_value.h"

namespace korvala {

struct ProductEntity;

// The price change from a product card, without widgets.
namespace quick_price {

inline const QString kTitle = QStringLiteral("Hızlı Fiyat Düzenle");
inline const QString kInvalidText = QStringLiteral("Geçerli bir fiyat girin.");
inline const QString kFailedText = QStringLiteral("Fiyat güncellenemedi. Lütfen girdiğiniz tutarı kontrol edin.");
// What the permission refusal names.
inline const QString kGuardLabel = QStringLiteral("Fiyat Güncelleme");

// The field's first text: two decimals and a dot (12.50).
QString initialText(const ProductEntity& product);
// The typed price in whole kuruş, "," or "." as the decimal mark, halves of a kuruş away from
// zero; none for letters, a sign, or a thousands mark ("1.234,50").
std::optional<MoneyCents> parse(const QString& text);
QString savedNotice(const QString& name, MoneyCents price);

struct Outcome {
    bool isSaved = false;
    QString notice;
};
// Stores the product with only its price changed; a refusal becomes the failure notice.
QCoro::Task<Outcome> save(std::function<QCoro::Task<>(ProductEntity)> update, ProductEntity product, MoneyCents price);

}  // namespace quick_price

// What the shelf-label queueing reaches; the provider builds it.
struct ShelfLabelServices {
    // The settings notifier's state as it is now.
    std::function<AsyncValue<Settings>()> settingsState;
    // Asks the notifier to read the settings; it does not throw.
    std::function<void()> loadSettings;
    // Up to 500 products of the products page's search and filters from `offset`, in its order.
    std::function<std::vector<ProductEntity>(int offset)> findAllMatching;
    // One label job per product on the label printer's route.
    std::function<QCoro::Task<>(std::vector<ProductEntity>, Settings)> queueLabels;
};

struct ShelfLabelOutcome {
    enum class Kind { stopped, noSettings, noneSelected, queued, noMatch };
    Kind kind = Kind::stopped;
    int count = 0;
    // None: the run ends without a word.
    std::optional<QString> notice;
    bool isError = false;
    bool closesSelection = false;
};

inline constexpr int kShelfLabelBatch = 500;

// The marked products that the current list holds, in its order, 500 at a time; marks the list
// no longer shows are skipped. A failing read or queueing ends the run without a word, the
// jobs queued before it left queued. `isAlive` false after a step: the page is gone.
QCoro::Task<ShelfLabelOutcome> queueShelfLabels(ShelfLabelServices services, std::set<QString> selected,
                                                std::function<bool()> isAlive);

}  // namespace korvala
