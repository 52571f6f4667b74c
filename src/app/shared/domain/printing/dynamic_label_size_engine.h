#pragma once

#include <QString>
#include <optional>

#include "domain/printing/label_dimension_models.h"
#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

class LabelTextMeasurer;

// What an order label shows, as the order label renderer reads it from the job.
struct OrderContentInput {
    MediaProfile media;
    QString fontFamily;
    QString fontSize = QStringLiteral("Orta");
    QString customerName;
    std::optional<QString> customerPhone;
    QString orderNo;
    std::optional<Timestamp> timestamp;
    double previousDebt = 0;
    // Order lines as maps; absent or empty means one line of `productName` × `quantity`.
    std::optional<Json> items;
    QString productName;
    double quantity = 1;
    std::optional<QString> note;
    QString paymentStatus;
    std::optional<double> totalAmount;
    double discountAmount = 0;
    std::optional<QString> qrData;
    bool showCustomerName = true;
    bool showDate = true;
    bool showOrderNo = true;
    bool showQrCode = true;
    bool showTotalAmount = true;
};

// Sizing of order labels against their media. Keeps no state.
class DynamicLabelSizeEngine {
public:
    DynamicLabelSizeEngine() = delete;

    // The room the content needs, measured in the label font through `measurer`.
    static ContentSize measureOrderContent(const OrderContentInput& input, const LabelTextMeasurer& measurer);
    // Measured with the toolkit's layout in the input's font family.
    static ContentSize measureOrderContent(const OrderContentInput& input);
    // A label length on continuous media, a page count on gap media. Throws PrintLayoutException.
    static TargetPageSize determineTargetSize(const ContentSize& content, const MediaProfile& media);
    // Logs every element outside the area; the page itself is left unchanged.
    static LayoutValidationReport validatePageLayout(const std::vector<ElementBoundingBox>& elements, int pageIndex,
                                                     const UsablePrintArea& area);

    // "Genel Müşteri" for an empty name, a "cust-" key or a bare identifier.
    static QString displayCustomerName(const QString& customerName);
    // The detail text of one order line ("2 x 5.00 = 10.00 TL" and its shorter forms).
    static QString itemDetailText(const Json& item);
    // "product_name", else "name", else "Ürün", trimmed.
    static QString itemNameText(const Json& item);
    // The note's size in dots before the font scale, by its length and the label's size.
    static double noteSize(qsizetype length, bool isLarge, bool isTall);
};

}  // namespace korvala
