#pragma once

#include <QString>
#include <QUrl>
#include <map>
#include <optional>
#include <vector>

#include "domain/models/money_cents.h"
#include "domain/repositories/customer_entity.h"
#include "domain/repositories/order_entity.h"
#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

struct OrderPaymentInfo;

// The texts and decisions of one order's page, without a widget: names, the countdown, the
// payment rows, the item lines with their totals, which title-bar actions show. Pure.
class OrderDetailsViewModel {
public:
    enum class Tone { normal, muted, success, danger };
    struct Countdown {
        QString text;
        bool isLate = false;
    };
    struct InfoRow {
        QString label;
        QString value;
        Tone tone = Tone::normal;
    };
    // How far the order's payment figures have come.
    enum class PaymentState { loading, failed, loaded };
    struct PaymentRows {
        std::vector<InfoRow> rows;
        bool showsPayButton = false;
    };
    struct ItemLine {
        QString badge;
        QString name;
        // "₺12,50 x 2.0"
        QString priceLine;
        MoneyCents lineTotal;
    };
    struct Totals {
        MoneyCents subtotal;
        MoneyCents discount;
        // Never below zero.
        MoneyCents total;
        // "Genel Toplam" with a discount, "Toplam" without.
        QString totalLabel;
        bool showsSubtotal = false;
    };

    static QString title(const QString& orderId, const std::optional<OrderEntity>& order);
    // The record's name, the lookup's, the order's own, then a stand-in.
    static QString customerName(const OrderEntity& order, const std::optional<CustomerEntity>& record,
                                const std::map<QString, QString>* lookup);
    // None for a delivered or cancelled order or one without a delivery date.
    static std::optional<Countdown> countdown(const OrderEntity& order, Timestamp now);
    static PaymentRows paymentRows(const OrderEntity& order, PaymentState state, const OrderPaymentInfo* info);
    static std::vector<ItemLine> itemLines(const OrderEntity& order);
    static Totals totals(const OrderEntity& order);
    // 3 for three, 2.5, 0.75.
    static QString formatQuantity(double quantity);
    // The unit price an item was sold at, under whichever key its writer used.
    static double unitPriceOf(const Json& item);

    static bool showsEdit(const OrderEntity& order);
    // The status-change note for the customer's WhatsApp.
    static QString whatsAppText(const OrderEntity& order);
    static QUrl callUrl(const QString& phone);
    // Only a stored phone of the customer's own record is offered.
    static std::optional<QString> contactPhone(const std::optional<CustomerEntity>& record);
};

}  // namespace korvala
