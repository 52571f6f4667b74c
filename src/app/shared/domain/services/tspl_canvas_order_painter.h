#pragma once

#include <QImage>
#include <QString>
#include <optional>
#include <vector>

#include "domain/printing/label_dimension_models.h"
#include "domain/services/label_text_measurer.h"
#include "domain/services/tspl_canvas_order_generator.h"

namespace korvala {

// One order line, measured once and drawn as measured.
struct MeasuredOrderItem {
    LabelTextBlock name;
    LabelTextBlock detail;
    double height = 0;
};

// Everything the pages of one order label are drawn from.
struct OrderPageParams {
    CanvasOrderGeometry geometry;
    std::vector<std::vector<MeasuredOrderItem>> pages;
    bool isLarge = false;
    bool isTall = false;
    double fontScale = 1, headerSize = 0, detailSize = 0, noteSize = 0, totalSize = 0;
    bool showBusinessName = false, showCustomerName = true, showOrderNo = true, showItemsCount = true,
         showTotalAmount = true, qrShown = false;
    int qrCell = 2;
    double qrSide = 0;
    QString businessName, customerName, phone, orderNo, dateText, note, paymentStatus;
    int itemsCount = 0;
    std::optional<double> totalAmount;
    double discountAmount = 0;
    double previousDebt = 0;
};

struct PaintedOrderPage {
    QImage image;
    std::vector<ElementBoundingBox> elements;
    // Where the printer draws the QR, on the last page only.
    std::optional<QPoint> qrPosition;
};

// Lays out and draws the parts of an order label in the label font.
class TsplCanvasOrderPainter {
public:
    explicit TsplCanvasOrderPainter(const QString& family) : fonts_(family) {}

    LabelTextBlock layout(const QString& text, const LabelTextStyle& style, double maximumWidth = unlimitedWidth,
                          int maximumLines = 0, const QString& ellipsis = {}) const {
        return fonts_.layout(text, style, maximumWidth, maximumLines, ellipsis);
    }

    MeasuredOrderItem measureItem(const OrderPageParams& p, const Json& item) const;
    double measurePage1HeaderHeight(const OrderPageParams& p) const;
    double measureContinuationHeaderHeight(const OrderPageParams& p) const;
    double measureClosingFooterHeight(const OrderPageParams& p) const;

    // Page `index` (0-based) of `p.pages`.
    PaintedOrderPage paintPage(const OrderPageParams& p, int index) const;

private:
    struct RightColumn {
        std::vector<std::pair<QString, LabelTextBlock>> texts;
        double width = 0;
        double height = 0;
    };
    RightColumn rightColumn(const OrderPageParams& p, const QString& orderText) const;
    struct SizedBlock {
        LabelTextBlock block;
        double size = 0;
    };
    // The customer name, shrunk a dot at a time until it fits beside the column.
    SizedBlock customerBlock(const OrderPageParams& p, const RightColumn& column) const;
    LabelTextBlock continuationBlock(const OrderPageParams& p, const QString& counter) const;
    QString paymentText(const OrderPageParams& p) const;
    QString totalText(const OrderPageParams& p) const;
    double footerWidth(const OrderPageParams& p, std::optional<double> qrX) const;

    QtLabelTextMeasurer fonts_;
};

}  // namespace korvala
