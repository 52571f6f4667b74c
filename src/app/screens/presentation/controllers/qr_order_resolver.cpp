/*
 * Turns a scanned or typed code into the order, sale or product it stands for. The text is
 * cleaned, tried as a receipt payload and then, whole, against the general look-ups; the first hit
 * wins, so a code that fits both an order and a product opens the order. Look-ups run behind a
 * wrapper that turns their exceptions into no result, which lets the next one still have its turn.
 */
#include "presentation/controllers/qr_order_resolver.h"

#include "config/number_formatting.h"
#include "domain/repositories/product_entity.h"

#include <QDebug>
#include <QStringList>
#include <exception>

namespace korvala {

// An unset look-up counts as no match, so a caller may supply only some of them.
template <typename T>
std::optional<T> QrOrderResolver::quietly(const std::function<std::optional<T>(const QString&)>& lookup,
                                          const QString& key) {
    if (!lookup) return std::nullopt;
    try {
        return lookup(key);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[QrOrderResolver] look-up:" << QString::fromUtf8(error.what());
    } catch (...) {
    }
    return std::nullopt;
}

QString QrOrderResolver::cleaned(const QString& code) {
    // Hand scanners may frame a code with STX/ETX or a group separator.
    QString text;
    text.reserve(code.size());
    for (const QChar c : code) {
        // Tabs and line ends are control characters too, but count as spaces: they stay inside the
        // text and are trimmed at its ends. STX, "order|42", ETX and a carriage return leave
        // "order|42".
        if (c.category() == QChar::Other_Control && !c.isSpace()) continue;
        text += c;
    }
    return text.trimmed();
}

// Takes the second field and ignores the rest: "order|42|x" gives "42". An empty id gives none.
std::optional<QString> QrOrderResolver::payloadId(const QString& text, const QString& prefix) const {
    if (!text.startsWith(prefix, Qt::CaseSensitive)) return std::nullopt;
    const QStringList parts = text.split(QLatin1Char('|'));
    if (parts.size() < 2) return std::nullopt;
    const QString id = parts.at(1).trimmed();
    if (id.isEmpty()) return std::nullopt;
    return id;
}

QrOrderResolver::Resolution QrOrderResolver::resolve(const QString& code) const {
    Resolution result;
    const QString text = cleaned(code);
    if (text.isEmpty()) return result;
    try {
        // A payload whose record is not found is no final answer: the whole text goes on to the
        // look-ups below.
        if (const auto id = payloadId(text, QStringLiteral("order|"))) {
            if (const auto order = quietly(lookups_.findOrderById, *id)) {
                result.kind = Resolution::Kind::order;
                result.id = order->id;
                return result;
            }
        } else if (const auto saleId = payloadId(text, QStringLiteral("sale|"))) {
            if (const auto sale = quietly(lookups_.findSaleById, *saleId)) {
                result.kind = Resolution::Kind::sale;
                result.id = sale->id;
                return result;
            }
        }
        if (const auto order = quietly(lookups_.findOrderByIdOrQuery, text)) {
            result.kind = Resolution::Kind::order;
            result.id = order->id;
            return result;
        }
        if (const auto sale = quietly(lookups_.findSaleById, text)) {
            result.kind = Resolution::Kind::sale;
            result.id = sale->id;
            return result;
        }
        if (const auto product = quietly(lookups_.findProductByIdOrBarcode, text)) {
            result.kind = Resolution::Kind::product;
            result.product = product;
            return result;
        }
    } catch (const std::exception& error) {
        result.kind = Resolution::Kind::failed;
        result.errorText = QStringLiteral("Arama sırasında hata oluştu: ") + QString::fromUtf8(error.what());
        return result;
    }
    result.kind = Resolution::Kind::notFound;
    result.errorText = notFoundText(text);
    return result;
}

QString QrOrderResolver::productNotice(const ProductEntity& product) {
    return QStringLiteral("Ürün bulundu: ") + product.name + QStringLiteral(" (") + NumberFormatting::toTurkishFixed(product.price, 2) +
           QStringLiteral(" ₺)");
}

QString QrOrderResolver::notFoundText(const QString& code) {
    return QLatin1Char('"') + code + QStringLiteral("\" koduna ait sipariş veya satış bulunamadı.");
}

}  // namespace korvala
