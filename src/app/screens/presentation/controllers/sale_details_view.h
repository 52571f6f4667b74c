#pragma once

#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "domain/models/money_cents.h"
#include "domain/repositories/customer_entity.h"
#include "domain/repositories/sale_entity.h"
#include "platform/json.h"

namespace korvala {

struct ProductEntity;

enum class SaleTone { success, orange, warning, muted, violet };

struct SaleStatusPill {
    QString label;
    SaleTone tone = SaleTone::muted;
    bool operator==(const SaleStatusPill&) const = default;
};

// By the stored status exactly as stored; any other keeps its text in the muted tone.
SaleStatusPill saleStatusPill(const QString& status);
// The status a sale is shown with: its refund state once goods went back, else the stored status.
QString saleShownStatus(const SaleEntity& sale);
// By the stored method lower-cased; any other is shown as stored.
QString salePaymentLabel(const QString& method);

// The stored lira of a line or a sale is read to the kuruş once (MoneyCents::fromLira); every
// figure shown is then a sum or difference of those kuruş. (Not the end-of-day report's
// SaleDetailLine: one program holds both, and two types of one name break it.)
struct SaleItemRow {
    QString quantityText;  // "3", "1.25"
    QString name;
    MoneyCents unitPrice;
    QString unitWord;         // "kg" or "adet"
    MoneyCents amount;        // shown on the row
    MoneyCents countedAmount;  // what the footer sums
};
std::vector<SaleItemRow> saleDetailLines(const SaleEntity& sale);

struct SaleItemsFooter {
    MoneyCents subtotal;
    MoneyCents discount;
    MoneyCents total;
    bool hasDiscount = false;
};
SaleItemsFooter saleItemsFooter(const SaleEntity& sale);

struct SalePaymentRow {
    QString label;
    MoneyCents amount;
    enum class Tone { normal, success, danger } tone = Tone::normal;
    bool isBold = false;
};
std::vector<SalePaymentRow> salePaymentRows(const SaleEntity& sale);

// The action bar, unless the lower-cased status is cancelled, refunded or refund.
bool isSaleActionBarShown(const SaleEntity& sale);
// Total less paid, each read to the kuruş first so the debt is their exact difference.
MoneyCents saleRemainingDebt(const SaleEntity& sale);
// Above the payment service's own 0.01 threshold; below it every payment would be refused.
bool isLaterPaymentOffered(const SaleEntity& sale);
bool isSaleReturnOffered(const SaleEntity& sale);

// The record's name, else the lookup's, else "Bilinmeyen Müşteri" / "Genel Müşteri".
QString saleCustomerName(const SaleEntity& sale, const std::optional<CustomerEntity>& record,
                         const std::map<QString, QString>* lookup);

// The receipt lines of a recorded sale, for its first print and its reprints alike: what each
// stored line says (its line total included, so the paper sums to the stored kuruş), and what a
// line lacks (name, unit, kind) from its product by id. `productOf` may be empty.
using ReceiptProductLookup = std::function<std::optional<ProductEntity>(const QString& productId)>;
std::vector<Json> saleReceiptLines(const SaleEntity& sale, const ReceiptProductLookup& productOf = {});

}  // namespace korvala
