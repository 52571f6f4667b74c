/*
 * Turns one order, with optional customer and payment records, into the Turkish texts, tones and
 * flags its page shows. Nothing is stored: each method works from its arguments, and the caller
 * supplies the clock for the countdown. Item JSON is read through tolerant helpers, so a missing
 * or unreadable field becomes a default instead of an error. Unit prices become whole kuruş in the
 * item lines, and the totals add up those same lines. The payment rows come from the booked sale
 * and not from the items.
 */
#include "presentation/controllers/order_details_view_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "config/id_shortener.h"
#include "config/number_formatting.h"
#include "providers/order_detail_providers.h"

namespace korvala {

namespace {

// One kuruş, and the comparisons against it are strict: a rest of 0,01 counts as settled, 0,02 as
// open.
constexpr MoneyCents kDueThreshold{1};
// Microseconds, to match the difference that countdown takes between two timestamps.
constexpr std::int64_t kMinute = 60LL * 1000 * 1000;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;

std::optional<double> numberAt(const Json& item, const char* key) {
    if (!item.is_object() || !item.contains(key)) return std::nullopt;
    const Json& value = item.at(key);
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) {
        bool ok = false;
        const double parsed = QString::fromStdString(value.get<std::string>()).trimmed().toDouble(&ok);
        if (ok && std::isfinite(parsed)) return parsed;
    }
    return std::nullopt;
}

// A numeric value is returned as its JSON text, so a product id stored as 42 still gives "42";
// other types and missing keys give an empty string.
QString textAt(const Json& item, const char* key) {
    if (!item.is_object() || !item.contains(key)) return {};
    const Json& value = item.at(key);
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_number()) return QString::fromStdString(value.dump());
    return {};
}

QString detailsCurrency(MoneyCents value) { return NumberFormatting::kurusToTurkishCurrency(value.value()); }

// Always with a fractional part, after the decimal comma: 2,0, 1,25.
QString plainDecimal(double value) {
    // Six decimals, then trailing zeros go: 1.25 becomes "1.250000", then "1.25", then "1,25". A
    // whole 2 is stripped down to "2.", which is why a zero is put back after a bare dot.
    QString text = QString::number(value, 'f', 6);
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text += QLatin1Char('0');
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
}

}  // namespace

QString OrderDetailsViewModel::title(const QString& orderId, const std::optional<OrderEntity>& order) {
    return QStringLiteral("Sipariş Detayı #") + (order ? order->displayNumber() : IdShortener::toShortId(orderId));
}

// Each source is passed over when its name is blank, so an empty record doesn't hide a usable name
// further down. The lookup may be null. The last fallback depends on the id: without one the sale
// belongs to the general customer, with one the customer exists but has no known name.
QString OrderDetailsViewModel::customerName(const OrderEntity& order, const std::optional<CustomerEntity>& record,
                                            const std::map<QString, QString>* lookup) {
    if (record && !record->name.trimmed().isEmpty()) return record->name;
    if (lookup && !order.customerId.isEmpty()) {
        const auto found = lookup->find(order.customerId);
        if (found != lookup->end() && !found->second.trimmed().isEmpty()) return found->second;
    }
    const QString own = order.customerName.value_or(QString()).trimmed();
    if (!own.isEmpty()) return own;
    return order.customerId.isEmpty() ? QStringLiteral("Genel Müşteri") : QStringLiteral("Bilinmeyen Müşteri");
}

std::optional<OrderDetailsViewModel::Countdown> OrderDetailsViewModel::countdown(const OrderEntity& order,
                                                                                 Timestamp now) {
    const QString status = order.status.toLower();
    if (status == QLatin1String("delivered") || status == QLatin1String("cancelled")) return std::nullopt;
    if (!order.expectedDeliveryDate) return std::nullopt;
    // Positive while the delivery is ahead, negative once it is overdue; exactly on time counts as
    // not late.
    const std::int64_t d = order.expectedDeliveryDate->microseconds() - now.microseconds();
    if (d < 0) {
        const std::int64_t late = -d;
        // The sign was flipped first, and the division then drops the remainder: 50 hours late
        // shows 2 days, 5 hours late shows 0 days and so falls to the hour text.
        const std::int64_t days = late / kDay;
        if (days == 0) return Countdown{QStringLiteral("Gecikmiş - %1 saat").arg(late / kHour), true};
        return Countdown{QStringLiteral("Gecikmiş - %1 gün").arg(days), true};
    }
    // The largest unit that fits at least once is used, rounded down: 47 hours ahead reads 1 day,
    // 90 minutes ahead reads 1 hour.
    if (d / kDay >= 1) return Countdown{QStringLiteral("Teslimata %1 gün kaldı").arg(d / kDay), false};
    if (d / kHour >= 1) return Countdown{QStringLiteral("Teslimata %1 saat kaldı").arg(d / kHour), false};
    return Countdown{QStringLiteral("Teslimata %1 dakika kaldı").arg(d / kMinute), false};
}

OrderDetailsViewModel::PaymentRows OrderDetailsViewModel::paymentRows(const OrderEntity& order, PaymentState state,
                                                                      const OrderPaymentInfo* info) {
    const QString method = QStringLiteral("Ödeme Yöntemi");
    PaymentRows result;
    if (state == PaymentState::loading) {
        result.rows.push_back({method, QStringLiteral("Yükleniyor..."), Tone::muted});
        return result;
    }
    // Even in the loaded state the info or its sale may be absent, so both are checked before the
    // sale is dereferenced below.
    if (state == PaymentState::failed || !info || !info->saleTx) {
        result.rows.push_back({method, QStringLiteral("Bilinmiyor"), Tone::muted});
        return result;
    }
    const MoneyCents booked = MoneyCents::fromLira(info->saleTx->amount);
    // A negative paid sum is raised to zero, and an overpayment leaves a rest of zero instead of a
    // negative debt.
    const MoneyCents paid = std::max(info->totalPaid, MoneyCents::zero);
    const MoneyCents rest = std::max(booked - paid, MoneyCents::zero);
    const bool isOpen = rest > kDueThreshold;
    // With 100,00 booked, 99,99 paid reads as settled, 40,00 paid as partial, and 0,01 paid still
    // as fully due.
    const QString label = !isOpen                 ? QStringLiteral("Ödendi")
                          : paid > kDueThreshold ? QStringLiteral("Kısmi Ödeme")
                                                 : QStringLiteral("Vadeli");
    result.rows.push_back({method, label, isOpen ? Tone::danger : Tone::success});
    result.rows.push_back({QStringLiteral("Ödenen Miktar"), detailsCurrency(paid), paid > MoneyCents::zero ? Tone::success : Tone::normal});
    result.rows.push_back({QStringLiteral("Kalan Borç"), detailsCurrency(rest), isOpen ? Tone::danger : Tone::success});
    const QString status = order.status.toLower();
    // An open debt alone is not enough: a cancelled or refunded order still lists its rest but
    // offers no payment.
    result.showsPayButton = isOpen && status != QLatin1String("cancelled") && status != QLatin1String("refunded");
    return result;
}

// Keys are tried in this order and the first readable one wins. A stored price of 0 counts as
// readable and ends the search, while an unreadable text moves on to the next key.
double OrderDetailsViewModel::unitPriceOf(const Json& item) {
    for (const char* key : {"unit_price", "unitPrice", "price"}) {
        if (const auto value = numberAt(item, key)) return *value;
    }
    return 0.0;
}

QString OrderDetailsViewModel::formatQuantity(double quantity) {
    // The size limit keeps the cast inside the range of a 64-bit integer. Whole quantities print
    // without decimals, so 3.0 gives "3" and 2.5 goes on to give "2,5".
    if (std::floor(quantity) == quantity && std::abs(quantity) < 1e15) return QString::number(std::int64_t(quantity));
    QString text = plainDecimal(quantity);
    return text;
}

std::vector<OrderDetailsViewModel::ItemLine> OrderDetailsViewModel::itemLines(const OrderEntity& order) {
    std::vector<ItemLine> lines;
    lines.reserve(order.items.size());
    for (const Json& item : order.items) {
        const double quantity = numberAt(item, "quantity").value_or(0.0);
        // The price is brought to kuruş before it is multiplied, so the line total is based on the
        // unit price shown beside it.
        const MoneyCents unit = MoneyCents::fromLira(unitPriceOf(item));
        ItemLine line;
        line.badge = formatQuantity(quantity);
        line.name = textAt(item, "product_name");
        if (line.name.isEmpty()) line.name = textAt(item, "product_id");
        line.priceLine = detailsCurrency(unit) + QStringLiteral(" x ") + plainDecimal(quantity);
        line.lineTotal = unit * quantity;
        lines.push_back(std::move(line));
    }
    return lines;
}

OrderDetailsViewModel::Totals OrderDetailsViewModel::totals(const OrderEntity& order) {
    Totals totals;
    for (const ItemLine& line : itemLines(order)) totals.subtotal = totals.subtotal + line.lineTotal;
    // A negative discount is treated as none, so it can't raise the total.
    totals.discount = MoneyCents::fromLira(std::max(order.discountAmount, 0.0));
    totals.showsSubtotal = totals.discount > MoneyCents::zero;
    totals.totalLabel = totals.showsSubtotal ? QStringLiteral("Genel Toplam") : QStringLiteral("Toplam");
    // A discount larger than the goods stops at zero: 100,00 less 120,00 gives 0,00, while the
    // discount field keeps 120,00.
    totals.total = std::max(totals.subtotal - totals.discount, MoneyCents::zero);
    return totals;
}

bool OrderDetailsViewModel::showsEdit(const OrderEntity& order) {
    const QString status = order.status.toLower();
    return status != QLatin1String("cancelled") && status != QLatin1String("delivered") &&
           status != QLatin1String("refunded");
}

QString OrderDetailsViewModel::whatsAppText(const OrderEntity& order) {
    const QString name = order.customerName.value_or(QString());
    const QString number = order.orderNumber.isEmpty() ? IdShortener::toShortId(order.id) : order.displayNumber();
    // The asterisks and underscores are WhatsApp's marks for bold and italic, so they must stay in
    // pairs around their text.
    return QStringLiteral("Sayın *") + (name.isEmpty() ? QStringLiteral("Müşterimiz") : name) + QStringLiteral("*,\n#") +
           number + QStringLiteral(" numaralı siparişiniz hakkında bilgilendirme.") + QStringLiteral("\n\n") +
           QString(QChar(0x2139)) + QString(QChar(0xFE0F)) +
           QStringLiteral(" _Bildirimlerin tarafınıza sorunsuz ulaşabilmesi için lütfen numaramızı rehberinize "
                          "kaydediniz._");
}

// Scheme and path are set separately, giving "tel:" followed by the number, without the slashes of
// a host address.
QUrl OrderDetailsViewModel::callUrl(const QString& phone) {
    QUrl url;
    url.setScheme(QStringLiteral("tel"));
    url.setPath(phone.trimmed());
    return url;
}

std::optional<QString> OrderDetailsViewModel::contactPhone(const std::optional<CustomerEntity>& record) {
    if (!record) return std::nullopt;
    const QString phone = record->phone.trimmed();
    if (phone.isEmpty()) return std::nullopt;
    return phone;
}

}  // namespace korvala
