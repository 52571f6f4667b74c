#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

// One printer font as the text engine counts it: every character the same width.
struct TsplFontProfile {
    QString font;
    int charWidth = 0;
    int lineHeight = 0;

    int measureWidth(const QString& text) const;
    // At least 1, so a narrow column still takes a character.
    int maxChars(int width) const;
    // Word wrap into at most `maxLines`; the last line ends in ".." when text is dropped.
    QStringList wrap(const QString& text, int width, int maxLines) const;
};

struct TsplTextLayout {
    QString font;
    int height = 0;
    int width = 0;
    int xMultiplier = 1;
    int yMultiplier = 1;
    bool operator==(const TsplTextLayout&) const = default;
};

// The largest printer font and multipliers in which `text` fits the box.
TsplTextLayout widestTextLayout(const QString& text, int maximumWidth, int maximumHeight);

// The items of each page, as counts of consecutive items. There are always at least two pages;
// the last one must also hold the footer, so it has its own capacity.
std::vector<int> paginateItems(const std::vector<int>& itemHeights, int firstCapacity, int middleCapacity,
                               int lastCapacity);

struct OrderLabelTextInput {
    bool autoDetectGap = false;
    QString customerName;
    std::optional<QString> customerPhone;
    int direction = 0;
    int dpi = 203;
    int gapMm = 2;
    double previousDebt = 0;
    double quantity = 1;
    int widthMm = 50;
    int heightMm = 30;
    std::optional<double> totalAmount;
    std::optional<Timestamp> timestamp;
    bool showTotalAmount = true;
    bool showOrderNo = true;
    bool showItemsCount = true;
    bool showDate = true;
    bool showCustomerName = true;
    QString productName;
    std::optional<int> printableWidthDots;
    QString paymentStatus;
    bool paginateOnOverflow = true;
    QString orderNo;
    std::optional<QString> note;
    std::optional<int> itemsCount;
    // A list of item maps; absent or empty prints one item of `productName`.
    std::optional<Json> items;
};

// The order label in the printer's own fonts: one label that grows on continuous media, or
// several labels of the set size, each with its header and page counter.
class TsplLabelOrderGenerator {
public:
    TsplLabelOrderGenerator() = delete;

    // Throws ArgumentError for an item amount that is no number and for text outside Latin-1.
    static QByteArray generateOrderLabelBytes(const OrderLabelTextInput& input);
};

}  // namespace korvala
