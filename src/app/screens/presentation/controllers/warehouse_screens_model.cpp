/*
 * Does the widget-free work of the warehouse screens: stored warehouses, escrows and movements
 * become texts and figures, and typed texts become values or refusals. Nearly all of it is plain
 * functions of their arguments; only the movement search keeps something between calls. Stored
 * weights and yields mostly pass through finiteOr0, so a single NaN does not spread through a sum.
 * The error functions need to run before the readers and the builders, because those fall back
 * silently where the error functions refuse.
 */
#include "presentation/controllers/warehouse_screens_model.h"

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "config/number_formatting.h"
#include "config/turkish_normalization.h"
#include "domain/services/hazelnut_settlement.h"
#include "domain/utils/turkish_number_parser.h"

namespace korvala::warehouse_screens {

namespace {

// NaN and the infinities become 0. A NaN would otherwise turn a whole total into NaN and make
// every comparison with it false.
double finiteOr0(double value) { return std::isfinite(value) ? value : 0.0; }

QString kgOnly(double kg) { return NumberFormatting::toTurkishQuantity(finiteOr0(kg)); }

bool warehouseIsBlank(const QString& text) { return text.trimmed().isEmpty(); }

// Gives none for text that does not parse and for a non-finite result. Zero and negative numbers
// pass, since quantities and capacities draw that line differently.
std::optional<double> readNumber(const QString& text) {
    const std::optional<double> value = parseTurkishDouble(text.trimmed());
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

// The order decides the message: blank first, then unreadable or not above 0, then more than the
// stock. Exactly the stock is allowed, so a warehouse can be emptied. A non-finite stock counts as
// 0 and refuses every quantity. `overStock` must hold a %1 for the stock figure.
std::optional<QString> outQuantityError(const QString& text, double stockKg, const QString& blank,
                                        const QString& overStock) {
    if (warehouseIsBlank(text)) return blank;
    const std::optional<double> kg = readQuantity(text);
    if (!kg) return QStringLiteral("Geçerli bir miktar giriniz.");
    if (*kg > finiteOr0(stockKg)) return overStock.arg(kgOnly(stockKg));
    return std::nullopt;
}

}  // namespace

QString kgText(double kg) { return kgOnly(kg) + QStringLiteral(" kg"); }

QString yieldText(double rendiment) { return NumberFormatting::toTurkishFixed(finiteOr0(rendiment), 1) + QStringLiteral(" R"); }

QString capacityText(double capacityKg) { return capacityKg > 0.0 ? kgText(capacityKg) : QStringLiteral("Sınırsız"); }

// Shown in the device's local time zone, which fromMSecsSinceEpoch uses by default.
QString timeText(Timestamp at) {
    return QDateTime::fromMSecsSinceEpoch(at.epochMilliseconds()).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

WarehouseTotals totalsOf(const std::vector<WarehouseEntity>& warehouses) {
    WarehouseTotals totals;
    double weighted = 0.0;
    for (const WarehouseEntity& warehouse : warehouses) {
        const double stock = finiteOr0(warehouse.currentStockKg);
        totals.totalStockKg += stock;
        // Each yield counts by the weight behind it: 1000 kg at 50 and 3000 kg at 54 give (50000 +
        // 162000) / 4000 = 53, not the plain mean of 52. An empty warehouse adds to the count but
        // not to the average.
        weighted += stock * finiteOr0(warehouse.averageRendiment);
    }
    totals.generalAverage = totals.totalStockKg > 0.0 ? weighted / totals.totalStockKg : 50.0;
    totals.count = static_cast<int>(warehouses.size());
    return totals;
}

std::optional<double> fillRatio(double stockKg, double capacityKg) {
    // Written as a negated comparison so that a NaN capacity also counts as unlimited.
    if (!(capacityKg > 0.0) || !std::isfinite(capacityKg)) return std::nullopt;
    // An overfull warehouse stays at 1: 1200 kg in a capacity of 1000 gives 1.0, not 1.2.
    return std::clamp(finiteOr0(stockKg) / capacityKg, 0.0, 1.0);
}

// The limits belong to the lower level: exactly 0.9 is still amber and exactly 0.7 still green.
// The higher limit has to be tested first, or red would never be reached.
FillLevel fillLevelOf(double ratio) {
    if (ratio > 0.9) return FillLevel::red;
    if (ratio > 0.7) return FillLevel::amber;
    return FillLevel::green;
}

QColor fillColour(FillLevel level) {
    switch (level) {
        case FillLevel::red: return {0xDC, 0x26, 0x26};
        case FillLevel::amber: return {0xE8, 0xBD, 0x3F};
        // Green leaves the switch for the return below, which also covers a value outside the
        // enum.
        case FillLevel::green: break;
    }
    return {0x11, 0x87, 0x5D};
}

int gridColumns(int width) {
    if (width < kGridMinWidth) return 1;
    // Integer division rounded up, so that no tile has to exceed the maximum width: 920 gives 1379
    // / 460 = 2 columns, 921 gives 1380 / 460 = 3. The lower bound of 2 keeps a grid a grid if the
    // constants change.
    return std::max(2, (width + kTileMaxWidth - 1) / kTileMaxWidth);
}

int tileHeight(double textScale) {
    // clamp would let a NaN through, so a non-finite scale is replaced by 1.0 first. A scale of
    // 1.2 gives 204 * 1.2 = 244.8, rounded to 245; anything above 1.35 stops at 275.
    const double scale = std::isfinite(textScale) ? std::clamp(textScale, 1.0, 1.35) : 1.0;
    return static_cast<int>(std::lround(kTileHeight * scale));
}

// With 1000 kg in stock and 1200 kg owed to escrows, freeKg is 0 and shippedFromEscrowKg is 200.
// With 1500 kg in stock, 300 kg are free and nothing counts as shipped.
WarehouseFigures figuresOf(const WarehouseEntity& warehouse, const std::vector<CustomerHazelnutEscrowEntity>* escrows) {
    WarehouseFigures figures;
    if (escrows) {
        for (const CustomerHazelnutEscrowEntity& escrow : *escrows) figures.obligationKg += finiteOr0(escrow.remainingKg);
    }
    const double stock = finiteOr0(warehouse.currentStockKg);
    figures.freeKg = std::max(0.0, stock - figures.obligationKg);
    // The margin of 0.01 kg keeps rounding remainders of the summed escrows from raising the flag.
    figures.isShippedFromEscrow = figures.obligationKg - stock > 0.01;
    figures.shippedFromEscrowKg = figures.isShippedFromEscrow ? figures.obligationKg - stock : 0.0;
    figures.fill = fillRatio(stock, warehouse.capacityKg);
    // An unlimited warehouse has no ratio, so its fill text stays empty and its free capacity 0;
    // read `fill` before using either.
    if (figures.fill) {
        figures.freeCapacityKg = std::max(0.0, warehouse.capacityKg - stock);
        figures.fillText = QStringLiteral("Doluluk Oranı: %") + NumberFormatting::toTurkishFixed(*figures.fill * 100.0, 1);
    }
    return figures;
}

QString movementTypeLabel(const QString& code) {
    static const std::vector<std::pair<QString, QString>> labels{
        {QStringLiteral("ESCROW_IN"), QStringLiteral("Müşteri Emanet Girişi")},
        {QStringLiteral("PURCHASE_IN"), QStringLiteral("Doğrudan Alım Girişi")},
        {QStringLiteral("TRANSFER_IN"), QStringLiteral("Depo Transfer Girişi")},
        {QStringLiteral("SALE_OUT"), QStringLiteral("Fabrika Satış / Çıkış")},
        {QStringLiteral("TRANSFER_OUT"), QStringLiteral("Depo Transfer Çıkışı")},
        {QStringLiteral("RETURN_OUT"), QStringLiteral("İade / Diğer Çıkış")},
    };
    for (const auto& [known, label] : labels) {
        if (known == code) return label;
    }
    return code;
}

// A substring test, so "ESCROW_IN" and "PURCHASE_IN" match without a list. A new code with "IN"
// anywhere in it would count as incoming too, which matters when codes are added.
bool isIncomingMovement(const QString& code) { return code.contains(QStringLiteral("IN")); }

bool isTransferMovement(const QString& code) { return code.contains(QStringLiteral("TRANSFER")); }

// The filters overlap: "TRANSFER_IN" passes both "IN" and "TRANSFER". A filter other than the
// three tested, "ALL" among them, lets every code pass.
bool passesKindFilter(const QString& code, const QString& filter) {
    if (filter == QStringLiteral("IN")) return code.contains(QStringLiteral("IN"));
    if (filter == QStringLiteral("OUT")) return code.contains(QStringLiteral("OUT"));
    if (filter == QStringLiteral("TRANSFER")) return code.contains(QStringLiteral("TRANSFER"));
    return true;
}

MovementSearchIndex::MovementSearchIndex(std::shared_ptr<const std::vector<WarehouseHazelnutMovementEntity>> movements)
    : movements_(std::move(movements)) {}

// Returns indexes into the shared movements, not copies, so they are valid only against that same
// list. Without a list the result is empty.
std::vector<int> MovementSearchIndex::matching(const QString& filter, const QString& query) const {
    std::vector<int> rows;
    if (!movements_) return rows;
    const QString folded = TurkishNormalization::normalizeTurkish(query);
    // Built once, at the first query that is not empty after folding; a kind filter alone never
    // needs the keys. The method is const, which is why keys_ is mutable.
    if (!folded.isEmpty() && keys_.empty() && !movements_->empty()) {
        keys_.reserve(movements_->size());
        for (const WarehouseHazelnutMovementEntity& movement : *movements_) {
            // One key per movement in the same order, skipping none, because the loop below reads
            // keys_[i] for movement i. The description and the label are folded like the query, so
            // that a plain substring test suffices.
            keys_.push_back({TurkishNormalization::normalizeTurkish(movement.description.value_or(QString())),
                             TurkishNormalization::normalizeTurkish(movementTypeLabel(movement.movementType)),
                             hazelnut_settlement::rendimentText(movement.quantityKg)});
        }
    }
    rows.reserve(movements_->size());
    for (std::size_t i = 0; i < movements_->size(); ++i) {
        if (!passesKindFilter((*movements_)[i].movementType, filter)) continue;
        if (!folded.isEmpty()) {
            const Key& key = keys_[i];
            if (!key.description.contains(folded) && !key.label.contains(folded) && !key.quantity.contains(folded)) continue;
        }
        rows.push_back(static_cast<int>(i));
    }
    return rows;
}

QString escrowNoteText(const std::optional<QString>& notes) {
    if (!notes) return {};
    // The blanks before a tag go with it, so "Kuru [adv:120] iyi" becomes "Kuru iyi" without a
    // double gap. A tag needs at least one character after the colon; "[adv:]" stays in the text.
    static const QRegularExpression tag(QStringLiteral("\\s*\\[adv:[^\\]]+\\]"));
    QString text = *notes;
    text.remove(tag);
    return text.trimmed();
}

QString escrowCustomerLabel(const CustomerHazelnutEscrowEntity& escrow) {
    // A name of blanks alone counts as missing; any other is returned as stored, with its outer
    // blanks.
    if (escrow.customerName && !escrow.customerName->trimmed().isEmpty()) return *escrow.customerName;
    return QStringLiteral("Müşteri #") + escrow.customerId.left(8);
}

std::vector<int> matchingEscrows(const std::vector<CustomerHazelnutEscrowEntity>& escrows, const QString& query) {
    const QString folded = TurkishNormalization::normalizeTurkish(query);
    std::vector<int> rows;
    for (std::size_t i = 0; i < escrows.size(); ++i) {
        const CustomerHazelnutEscrowEntity& escrow = escrows[i];
        // The lambda is called on the spot so that the first matching field ends the search. A
        // field without a value is skipped, and a query that folds to nothing lets every escrow
        // pass. Nothing is kept here: each call folds the fields again.
        const bool passes = folded.isEmpty() || [&] {
            for (const std::optional<QString>& field :
                 {escrow.customerName, escrow.customerPhone, escrow.receiptNo, escrow.notes}) {
                if (field && TurkishNormalization::normalizeTurkish(*field).contains(folded)) return true;
            }
            return false;
        }();
        if (passes) rows.push_back(static_cast<int>(i));
    }
    return rows;
}

// Only the remove flow fills adminLabel, so it alone asks for the second approval. The Excel flow
// leaves the switch for the return at the end.
WarehouseGate gateOf(WarehouseFlow flow) {
    switch (flow) {
        case WarehouseFlow::add: return {Permission::inventoryAdjust, QStringLiteral("Yeni Depo Oluşturma"), std::nullopt};
        case WarehouseFlow::dispatch: return {Permission::inventoryAdjust, QStringLiteral("Depodan Mal Çıkışı"), std::nullopt};
        case WarehouseFlow::transfer:
            return {Permission::inventoryTransfer, QStringLiteral("Depolar Arası Transfer"), std::nullopt};
        case WarehouseFlow::edit: return {Permission::inventoryAdjust, QStringLiteral("Depo Düzenleme"), std::nullopt};
        case WarehouseFlow::remove:
            return {Permission::inventoryAdjust, QStringLiteral("Depo Silme"), QStringLiteral("Depo Silme Onayı")};
        case WarehouseFlow::mustahsilExcel: break;
    }
    // Every producer's tax number and phone: a financial report's right.
    return {Permission::reportsFinancial, QStringLiteral("Müstahsil Dökümü"), std::nullopt};
}

std::optional<double> readQuantity(const QString& text) {
    const std::optional<double> value = readNumber(text);
    if (!value || *value <= 0.0) return std::nullopt;
    return value;
}

std::optional<QString> dispatchQuantityError(const QString& text, double stockKg) {
    return outQuantityError(text, stockKg, QStringLiteral("Miktar giriniz."),
                            QStringLiteral("Mevcut stoktan (%1 kg) fazla olamaz."));
}

std::optional<QString> transferQuantityError(const QString& text, double stockKg) {
    return outQuantityError(text, stockKg, QStringLiteral("Transfer miktarı giriniz."),
                            QStringLiteral("Kaynak depodaki mevcut stoktan (%1 kg) fazla olamaz."));
}

std::optional<QString> nameError(const QString& text) {
    if (warehouseIsBlank(text)) return QStringLiteral("Depo adı zorunludur.");
    return std::nullopt;
}

std::optional<QString> capacityError(const QString& text, std::optional<double> stockKg) {
    // Blank passes before the stock is looked at, because it means unlimited and no stock can
    // exceed that.
    if (warehouseIsBlank(text)) return std::nullopt;
    const std::optional<double> capacity = readNumber(text);
    if (!capacity || *capacity < 0.0) return QStringLiteral("Geçerli bir kapasite değeri giriniz.");
    // A capacity equal to the stock is accepted: with 500 kg held, 500 passes and 499 is refused.
    if (stockKg && *capacity < finiteOr0(*stockKg)) {
        return QStringLiteral("Kapasite mevcut stoktan (%1 kg) küçük olamaz.").arg(kgOnly(*stockKg));
    }
    return std::nullopt;
}

// Unreadable and negative texts also end at 0, the value for unlimited, so capacityError has to
// refuse them before this is called.
double readCapacity(const QString& text) {
    if (warehouseIsBlank(text)) return 0.0;
    const std::optional<double> capacity = readNumber(text);
    return capacity && *capacity > 0.0 ? *capacity : 0.0;
}

QString capacityPrefill(double capacityKg) {
    if (!(capacityKg > 0.0) || !std::isfinite(capacityKg)) return {};
    // Plain digits without grouping, because the text is read back by readCapacity: 1250 prefilled
    // as "1.250" would return as 1.25. A capacity of 1250.6 is shown as 1251.
    return QString::number(std::llround(capacityKg));
}

std::optional<QString> trimmedOrNone(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

// Copies the active warehouses other than the source, in the given order. An empty result is what
// transferBlock reports as having no target.
std::vector<WarehouseEntity> transferTargets(const std::vector<WarehouseEntity>& warehouses, const QString& sourceId) {
    std::vector<WarehouseEntity> targets;
    for (const WarehouseEntity& warehouse : warehouses) {
        if (warehouse.id != sourceId && warehouse.isActive) targets.push_back(warehouse);
    }
    return targets;
}

// The missing target is reported before the missing stock, so when both apply the user is first
// told to create a warehouse.
std::optional<WarehouseInfoDialog> transferBlock(const WarehouseEntity& source, const std::vector<WarehouseEntity>& targets) {
    if (targets.empty()) {
        return WarehouseInfoDialog{
            QStringLiteral("Transfer Yapılamaz"),
            QStringLiteral("Transfer yapabilmek için sistemde en az bir başka aktif depo bulunmalıdır. Lütfen önce "
                           "\"Yeni Depo Ekle\" butonunu kullanarak hedef bir depo oluşturun."),
            QStringLiteral("Anladım")};
    }
    // A remainder of up to 0.001 kg counts as empty, the same limit that deleteBlock uses, so such
    // a trace neither opens a transfer nor prevents a deletion.
    if (!(finiteOr0(source.currentStockKg) > 0.001)) {
        return WarehouseInfoDialog{
            QStringLiteral("Yetersiz Stok"),
            QStringLiteral("%1 deposunda transfer edilecek stok bulunmamaktadır (Mevcut Stok: 0 kg).").arg(source.name),
            QStringLiteral("Tamam")};
    }
    return std::nullopt;
}

// Escrows come before stock: while customers' goods are registered here, the dialog speaks of
// settling them, and the stock dialog appears only once none is open.
std::optional<WarehouseInfoDialog> deleteBlock(const WarehouseEntity& warehouse,
                                               const std::vector<CustomerHazelnutEscrowEntity>& openEscrows) {
    // A closed escrow holds nothing and blocks nothing, whatever its stored status.
    int count = 0;
    double held = 0.0;
    for (const CustomerHazelnutEscrowEntity& escrow : openEscrows) {
        // Skips non-finite remainders as well, since finiteOr0 makes them 0; the sum below can
        // therefore add the raw value.
        if (!(finiteOr0(escrow.remainingKg) > 0.0)) continue;
        ++count;
        held += escrow.remainingKg;
    }
    if (count > 0) {
        return WarehouseInfoDialog{
            QStringLiteral("Depo Silinemez"),
            QStringLiteral("%1 deposuna kayıtlı halen %2 adet açık müşteri emaneti (%3 kg) bulunmaktadır.\n\n"
                           "Depo silinmeden önce müşterilerin emanet fındıklarının fiyatı kesilmeli veya emanet "
                           "iadesi yapılmalıdır.")
                .arg(warehouse.name)
                .arg(count)
                .arg(kgOnly(held)),
            QStringLiteral("Anladım")};
    }
    if (finiteOr0(warehouse.currentStockKg) > 0.001) {
        return WarehouseInfoDialog{
            QStringLiteral("Depo Silinemez"),
            QStringLiteral("%1 deposunda halen %2 kg fındık bulunmaktadır.\n\nDepo silinmeden önce tüm stok "
                           "sıfırlanmalıdır. Mal çıkışı yapabilir veya fındığı başka bir depoya transfer edebilirsiniz.")
                .arg(warehouse.name, kgOnly(warehouse.currentStockKg)),
            QStringLiteral("Anladım")};
    }
    return std::nullopt;
}

// The name is trimmed but not checked, and an unreadable capacity becomes unlimited, so nameError
// and capacityError belong before this call. Both timestamps take the same `now`.
WarehouseEntity newWarehouse(const QString& id, const QString& name, const QString& location, const QString& capacity,
                             Timestamp now) {
    WarehouseEntity warehouse;
    warehouse.id = id;
    warehouse.name = name.trimmed();
    warehouse.location = trimmedOrNone(location);
    warehouse.capacityKg = readCapacity(capacity);
    warehouse.currentStockKg = 0.0;
    warehouse.averageRendiment = 50.0;
    warehouse.isActive = true;
    warehouse.createdAt = now;
    warehouse.updatedAt = now;
    return warehouse;
}

WarehouseEntity editedWarehouse(const WarehouseEntity& snapshot, const QString& name, const QString& location,
                                const QString& capacity, Timestamp now) {
    // Starting from a copy keeps the id, createdAt, the active flag and every other field that is
    // not edited. A field added to the entity later is carried over without a change here.
    WarehouseEntity warehouse = snapshot;
    warehouse.name = name.trimmed();
    warehouse.location = trimmedOrNone(location);
    warehouse.capacityKg = readCapacity(capacity);
    warehouse.updatedAt = now;
    return warehouse;
}

}  // namespace korvala::warehouse_screens
