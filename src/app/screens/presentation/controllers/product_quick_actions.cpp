/*
 * Backs two product-list shortcuts: changing one price, and queueing shelf labels for the marked
 * products. The price path turns typed text into kuruş, puts the lira value on a copy of the
 * product and awaits the caller's update function. The label path first needs settings and a
 * non-empty selection, then reads the filtered list batch by batch and awaits the queueing of each
 * batch's marked products. Both coroutines turn a std::exception from that work into an outcome,
 * so the caller reads the result from its fields.
 */
#include "presentation/controllers/product_quick_actions.h"

#include <QDebug>

#include "config/number_formatting.h"
#include "domain/utils/safe_money.h"
#include "presentation/controllers/product_form_notifier.h"

namespace korvala {

namespace quick_price {

QString initialText(const ProductEntity& product) { return product_form::priceText(product.price); }

// Shares the product form's parser, so the card and the form accept the same texts: "12,5" gives
// 1250 kuruş.
std::optional<MoneyCents> parse(const QString& text) {
    const std::optional<std::int64_t> kurus = product_form::parseKurus(text);
    if (!kurus) return std::nullopt;
    return MoneyCents(*kurus);
}

QString savedNotice(const QString& name, MoneyCents price) {
    return name + QStringLiteral(" fiyatı ") + NumberFormatting::kurusToTurkishCurrency(price.value()) +
           QStringLiteral(" olarak güncellendi.");
}

QCoro::Task<Outcome> save(std::function<QCoro::Task<>(ProductEntity)> update, ProductEntity product, MoneyCents price) {
    // The product's price is lira; the kuruş become lira here and nowhere else.
    product.price = SafeMoney::fromCents(price.value());
    // Copied first because the product is moved into the update call, while the notice still needs
    // its name.
    const QString name = product.name;
    Outcome outcome;
    try {
        co_await update(std::move(product));
        // Reached only when the awaited update did not throw; otherwise isSaved keeps its false
        // default.
        outcome.isSaved = true;
        outcome.notice = savedNotice(name, price);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[QuickPrice] update failed:" << error.what();
        outcome.notice = kFailedText;
    }
    co_return outcome;
}

}  // namespace quick_price

namespace {

ShelfLabelOutcome noticeOutcome(ShelfLabelOutcome::Kind kind, const QString& text) {
    ShelfLabelOutcome outcome;
    outcome.kind = kind;
    outcome.notice = text;
    outcome.isError = true;
    return outcome;
}

// None when the notifier holds an error, or still nothing after asking it to load.
std::optional<Settings> settingsOf(const ShelfLabelServices& services, bool& isFailed) {
    AsyncValue<Settings> state = services.settingsState();
    if (state.hasError()) {
        isFailed = true;
        return std::nullopt;
    }
    // The state is read again right after the load request, without waiting, so settings that
    // arrive later still count as none here.
    if (!state.value()) {
        services.loadSettings();
        state = services.settingsState();
    }
    return state.value();
}

}  // namespace

QCoro::Task<ShelfLabelOutcome> queueShelfLabels(ShelfLabelServices services, std::set<QString> selected,
                                                std::function<bool()> isAlive) {
    const ShelfLabelOutcome silent;
    bool isFailed = false;
    const std::optional<Settings> settings = settingsOf(services, isFailed);
    if (isFailed) co_return silent;
    if (!settings) co_return noticeOutcome(ShelfLabelOutcome::Kind::noSettings, QStringLiteral("Yazıcı ayarları henüz hazır değil."));
    if (selected.empty()) {
        co_return noticeOutcome(ShelfLabelOutcome::Kind::noneSelected, QStringLiteral("Etiket basılacak ürünleri seçin."));
    }
    int count = 0;
    int offset = 0;
    try {
        while (true) {
            const std::vector<ProductEntity> batch = services.findAllMatching(offset);
            if (!isAlive()) co_return silent;
            std::vector<ProductEntity> marked;
            for (const ProductEntity& product : batch) {
                if (selected.contains(product.id)) marked.push_back(product);
            }
            if (!marked.empty()) {
                const int size = int(marked.size());
                // A fresh copy per batch, since the call consumes it and later batches need the
                // settings again.
                Settings shop = *settings;
                co_await services.queueLabels(std::move(marked), std::move(shop));
                // Added only after the await, so a batch whose queueing throws is not in the
                // count.
                count += size;
            }
            // A short batch marks the end of the list. With 1200 products the reads start at 0,
            // 500 and 1000, and the last returns 200; with exactly 1000, a third, empty read ends
            // the loop.
            if (int(batch.size()) < kShelfLabelBatch) break;
            // Advances by the products read, not by those marked, because the offset is a position
            // in the filtered list.
            offset += int(batch.size());
        }
    } catch (const std::exception& error) {
        qDebug().noquote() << "[ShelfLabels] stopped after" << count << "labels:" << error.what();
        ShelfLabelOutcome stopped;
        stopped.count = count;
        co_return stopped;
    }
    if (count == 0) {
        co_return noticeOutcome(ShelfLabelOutcome::Kind::noMatch,
                                QStringLiteral("Seçilen ürünler mevcut arama ve filtrelerle eşleşmiyor."));
    }
    ShelfLabelOutcome queued;
    queued.kind = ShelfLabelOutcome::Kind::queued;
    queued.count = count;
    queued.notice = QStringLiteral("%1 etiket yazdırma kuyruğuna alındı.").arg(count);
    queued.closesSelection = true;
    co_return queued;
}

}  // namespace korvala
