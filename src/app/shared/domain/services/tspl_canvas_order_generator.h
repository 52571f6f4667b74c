#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>
#include <vector>

#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

// A canvas order page in dots; the page width is whole bytes.
struct CanvasOrderGeometry {
    int widthMm = 50;
    int heightMm = 30;
    int dpi = 203;
    double k = 0;
    int pageWidth = 0;
    int pageHeight = 0;
    double left = 0;
    double right = 0;
    double usableWidth = 0;
    double top = 0;
    double bottomReserve = 0;
    double availableHeight = 0;
    double qrBottomMargin = 0;
    double qrRightReserve = 0;
};

struct CanvasOrderInput {
    std::optional<QString> businessName;
    QString customerName;
    std::optional<QString> customerPhone;
    int direction = 0;
    int dpi = 203;
    int widthMm = 50;
    int heightMm = 30;
    int gapMm = 2;
    std::optional<int> printableWidthDots;
    QString fontSize = QStringLiteral("Orta");
    std::optional<Json> items;
    std::optional<int> itemsCount;
    QString productName;
    double quantity = 1;
    QString orderNo;
    std::optional<QString> note;
    QString paymentStatus;
    std::optional<QString> qrData;
    std::optional<double> totalAmount;
    double discountAmount = 0;
    double previousDebt = 0;
    std::optional<Timestamp> timestamp;
    bool paginateOnOverflow = true;
    bool showBusinessName = false;
    bool showCustomerName = true;
    bool showOrderNo = true;
    bool showDate = true;
    bool showItemsCount = true;
    bool showTotalAmount = true;
    bool showQrCode = true;
};

// The order label drawn in the label font, one BITMAP per page, the QR left to the printer.
class TsplCanvasOrderGenerator {
public:
    TsplCanvasOrderGenerator() = delete;

    static CanvasOrderGeometry geometryOf(int widthMm, int heightMm, int dpi, std::optional<int> printableWidthDots);
    static int qrCellSize(bool isLarge, int heightMm, int dpi);
    // Items per page, as counts of consecutive items; an empty last page holds only the footer.
    static std::vector<int> paginate(const std::vector<double>& itemHeights, double firstBudget, double pageBudget,
                                     double closingBudget);
    // One bit per dot, a 0 bit where the luminance is under 160.
    static QByteArray rasterRows(const QImage& page);

    // Throws ArgumentError for a text outside Latin-1, StateError when a page cannot be drawn.
    static QByteArray generateOrderLabelBytes(const CanvasOrderInput& input, const std::optional<QString>& fontFamily);
};

}  // namespace korvala
