/*
 * Turns an order into TSPL commands, either one label or a run of pages that each end in their own
 * PRINT. The OrderLabel constructor derives the measures in dots and builds the items; bytes()
 * then adds up heights, chooses between the two forms and writes into one shared buffer. Both
 * forms draw through renderItems, separator and writeFooter, passing y downwards from block to
 * block. Heights are summed before anything is drawn, so a spacing changed in a write method has
 * to change in bytes() as well.
 */
#include "domain/services/tspl_label_order_generator.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "domain/services/tspl_label_helpers.h"
#include "domain/utils/phone_numbers.h"
#include "platform/errors.h"

namespace korvala {

int TsplFontProfile::measureWidth(const QString& text) const { return charWidth * static_cast<int>(text.size()); }

int TsplFontProfile::maxChars(int width) const { return std::max(1, width / charWidth); }

// Text that fits comes back untouched, doubled spaces included; longer text is split at spaces and
// rejoined with single ones.
QStringList TsplFontProfile::wrap(const QString& text, int width, int maxLines) const {
    const int c = maxChars(width);
    if (text.size() <= c) return {text};
    // Two characters are held back for the "..", so with 22 to a line a cut line keeps 20.
    const int kept = clampTo(c - 2, 1, c);
    const auto marked = [&](const QString& line) { return line.size() > c ? line.left(kept) + QStringLiteral("..") : line; };
    QStringList lines;
    QString current;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        // On the last allowed line words pile up until one overflows it; the line is then cut and
        // marked, and later words are not read. With `maxLines` 1 this holds from the first word.
        if (lines.size() >= maxLines - 1) {
            current = current.isEmpty() ? word : current + u' ' + word;
            if (current.size() > c) {
                lines << marked(current);
                return lines;
            }
            continue;
        }
        if (current.isEmpty()) {
            if (word.size() > c) {
                QString rest = word;
                while (!rest.isEmpty() && lines.size() < maxLines - 1) {
                    lines << rest.left(c);
                    rest = rest.mid(c);
                }
            } else {
                current = word;
            }
            continue;
        }
        if (current.size() + 1 + word.size() <= c) {
            current += u' ' + word;
            continue;
        }
        lines << current;
        current.clear();
        if (lines.size() == maxLines - 1) {
            lines << marked(word);
            return lines;
        }
        current = word.size() > c ? word.left(c) : word;
    }
    if (!current.isEmpty() && lines.size() < maxLines) lines << current;
    return lines;
}

TsplTextLayout widestTextLayout(const QString& text, int maximumWidth, int maximumHeight) {
    struct Candidate {
        const char* font;
        int width, height, x, y;
    };
    // Tried top to bottom and the first fit wins, so the order is the preference. A height limit
    // of 26 dots leaves just the last three: 17 characters in 233 dots then take font "1" at 1x2,
    // 136 dots wide.
    static constexpr Candidate candidates[] = {
        {"4", 24, 32, 3, 2}, {"4", 24, 32, 2, 2}, {"2", 12, 20, 3, 3}, {"3", 16, 24, 2, 2},
        {"4", 24, 32, 1, 2}, {"2", 12, 20, 2, 2}, {"3", 16, 24, 1, 2}, {"2", 12, 20, 1, 2},
        {"1", 8, 12, 1, 2},  {"2", 12, 20, 1, 1}, {"1", 8, 12, 1, 1},
    };
    const auto n = static_cast<int>(text.size());
    if (n > 0) {
        for (const Candidate& c : candidates) {
            if (n * c.width * c.x <= maximumWidth && c.height * c.y <= maximumHeight) {
                // `height` is the font's own, before the multiplier, while `width` already has it
                // applied.
                return {QString::fromLatin1(c.font), c.height, n * c.width * c.x, c.x, c.y};
            }
        }
    }
    // Reached for empty text and for text that even the smallest entry cannot fit, so the result
    // may be larger than the box.
    return {QStringLiteral("1"), 12, 8 * n, 1, 1};
}

std::vector<int> paginateItems(const std::vector<int>& itemHeights, int firstCapacity, int middleCapacity,
                               int lastCapacity) {
    const auto count = itemHeights.size();
    std::size_t next = 0;
    // Items from `next` while the page is empty or they stay within `capacity`.
    const auto take = [&](int capacity) {
        // An item taller than the page is still taken, alone, so `next` moves on with each call
        // and the loop below comes to an end.
        int used = 0;
        const std::size_t start = next;
        while (next < count && (next == start || used + itemHeights[next] <= capacity)) used += itemHeights[next++];
        return static_cast<int>(next - start);
    };
    std::vector<int> pages{take(firstCapacity)};
    if (next == count) {
        // The footer did not fit beside them, or there would be no pagination.
        if (count < 2) {
            // A lone item stays on the first page and the second carries no items, just the
            // footer.
            pages.push_back(0);
            return pages;
        }
        // The first page took everything, so its last item moves on to the next page: heights {50,
        // 50} with a first capacity of 120 give {1, 1}.
        --pages.front();
        --next;
    }
    while (next < count) {
        // Checked before a middle page is filled, so the list closes as soon as what is left fits
        // beside the footer.
        const int remaining = std::accumulate(itemHeights.begin() + static_cast<std::ptrdiff_t>(next), itemHeights.end(), 0);
        if (remaining <= lastCapacity) {
            pages.push_back(static_cast<int>(count - next));
            next = count;
        } else {
            pages.push_back(take(middleCapacity));
        }
    }
    return pages;
}

namespace {

// A key holding null counts as absent, as everywhere in job payloads.
const Json* fieldOf(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

// A name sent as a number still prints: 42 gives "42". Strings are unwrapped first, because dump()
// would put quotes around them.
QString generatorTextOf(const Json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
}

// QString::number ignores the locale, so 1234.5 gives "1234.50", with a point and no grouping.
QString generatorMoney(double value) { return QString::number(value, 'f', 2); }

// 50 mm at 203 dpi is 399.6, which gives 400 dots.
int orderLabelDotsOf(double millimetres, int dpi) { return roundHalfAway(dpi * millimetres / 25.4); }

struct Item {
    QStringList nameLines;
    QString detail;
    int height = 0;
};

// The first key that is present and not null decides: a text there throws even when a later key
// holds a number.
std::optional<double> amountOf(const Json& item, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const Json* value = fieldOf(item, key);
        if (!value) continue;
        if (!value->is_number()) {
            throw ArgumentError(QStringLiteral("Sipariş kalemindeki \"%1\" bir sayı olmalı.").arg(QLatin1String(key)));
        }
        return value->get<double>();
    }
    return std::nullopt;
}

// Only the printed text is rounded: 0.125 shows as 0.1, while readItems multiplies by the full
// quantity.
QString quantityText(double quantity) {
    return quantity == std::trunc(quantity) ? QString::number(quantity, 'f', 0) : QString::number(quantity, 'f', 1);
}

// Every text the engine places, cleaned once so that its length is what gets printed.
QString printable(const QString& text) { return tsplCommandText(tspl::ascii(text)); }

class OrderLabel {
public:
    // The order of steps matters: the fonts need p_, wrapping the note needs body_ and cw_, and
    // dx_ needs the finished date_. On a 50 x 30 mm label at 203 dpi, p_ is 384, x0_ 27, xr_ 346,
    // cw_ 319 and cmax_ 22; downwards hd_ is 240, yt_ 10, ub_ 216, t_ 2 and y1_ 32.
    explicit OrderLabel(const OrderLabelTextInput& input) : in_(input) {
        widthMm_ = clampTo(input.widthMm, 20, 150);
        gapMm_ = clampTo(input.gapMm, 0, 10);
        heightMm_ = clampTo(input.heightMm, 15, 150);
        dpi_ = input.dpi < 100 ? 203 : input.dpi;
        const int labelWidth = orderLabelDotsOf(widthMm_, dpi_);
        p_ = widthMm_ <= 54 ? std::min(labelWidth, 384) : labelWidth;
        const auto& asked = input.printableWidthDots;
        // The asked width can only narrow the label, as p_ is the upper bound. On labels over 54
        // mm a request for exactly 384 is ignored: 80 mm at 203 dpi stays at 639.
        if (asked && !(*asked == 384 && widthMm_ > 54)) p_ = clampTo(*asked, 140, p_);
        wide_ = p_ >= 540;
        body_ = wide_ ? TsplFontProfile{QStringLiteral("3"), 18, 26} : TsplFontProfile{QStringLiteral("2"), 14, 22};
        header_ = wide_ ? TsplFontProfile{QStringLiteral("4"), 24, 34} : TsplFontProfile{QStringLiteral("3"), 16, 26};
        x0_ = roundHalfAway(clampTo(0.07 * p_, 24.0, 40.0));
        xr_ = p_ - (p_ > 384 ? 28 : 38);
        cw_ = xr_ - x0_;
        lh_ = body_.lineHeight;
        cmax_ = body_.maxChars(cw_);
        hd_ = orderLabelDotsOf(heightMm_, dpi_);
        yt_ = roundHalfAway(clampTo(0.04 * hd_, 8.0, 16.0));
        rb_ = roundHalfAway(clampTo(0.08 * hd_, 24.0, 40.0));
        ub_ = hd_ - rb_;
        t_ = roundHalfAway(clampTo(0.01 * hd_, 1.0, 2.0));
        y1_ = yt_ + lh_;

        const QString name = printable(input.customerName.trimmed());
        customer_ = name.isEmpty() ? QStringLiteral("Genel Musteri") : name;
        phone_ = printable(input.customerPhone.value_or(QString()).trimmed());
        const QString note = printable(input.note.value_or(QString()).trimmed());
        if (!note.isEmpty()) noteLines_ = body_.wrap(QStringLiteral("Not: ") + note, cw_, 6);
        if (input.showDate && input.timestamp) {
            // Shown in the local time zone of the machine that builds the label.
            date_ = QDateTime::fromMSecsSinceEpoch(input.timestamp->epochMilliseconds())
                        .toString(QStringLiteral("dd.MM HH:mm"));
        }
        orderShown_ = input.showOrderNo && !input.orderNo.trimmed().isEmpty();
        dateShown_ = input.showDate && !date_.isEmpty();
        // The code carries the whole order number, while the printed one is cut to the room it
        // has. `showOrderNo` has no say over the code.
        qrText_ = printable(input.orderNo);
        const int cell = wide_ || p_ >= 440 ? 3 : 2;
        qrCell_ = cell;
        // With p_ at 384 and up to 25 characters the side is 2 * 37 = 74 dots, so qrX_ is 384 - 40
        // - 74 = 270.
        qrSide_ = cell * (qrText_.size() <= 25 ? 37 : 41);
        qrX_ = p_ - (p_ > 384 ? 28 : 40) - qrSide_;
        // Too narrow a label has no column for the code; the rest prints as it is.
        qrShown_ = !qrText_.isEmpty() && qrX_ >= x0_ + 60;
        // The date is 11 characters, 154 dots in the narrow font, so at p_ 384 it starts at 346 -
        // 154 = 192 and leaves oc_ at 10 characters before it. Without a date dx_ is xr_ and the
        // order number gets nearly the full line.
        dx_ = clampTo(xr_ - body_.measureWidth(date_), x0_ + 60, xr_);
        oc_ = clampTo(body_.maxChars(dx_ - x0_ - 14), 3, 30);
        totalShown_ = input.showTotalAmount && input.totalAmount.has_value();
        hasPayloadItems_ = input.items && input.items->is_array() && !input.items->empty();
        // Comes last because it uses body_, cw_, cmax_, lh_ and hasPayloadItems_.
        readItems();
    }

    // Meant to be called once per object, since the drawing goes on into the same out_.
    QByteArray bytes() {
        const int itemsHeight = std::accumulate(items_.begin(), items_.end(), 0,
                                                [](int sum, const Item& item) { return sum + item.height; });
        const bool anyHeader = orderShown_ || dateShown_ || !phone_.isEmpty();
        const int customerHeight = in_.showCustomerName ? header_.lineHeight + 2 : 0;
        const int debtHeight = hasDebt() ? lh_ : 0;
        const int totalHeight = totalShown_ ? roundHalfAway(26.0 * dpi_ / 203) : 0;
        const int notesHeight = lh_ * static_cast<int>(noteLines_.size());
        const int h1 = yt_ + (anyHeader ? lh_ : 0) + customerHeight + debtHeight + t_ + sy(3);
        const int footer = sy(4) + t_ + sy(3) + std::max(qrSide_, totalHeight + lh_ + notesHeight);
        // On the 50 x 30 mm label with a header line, customer and total, h1 is 65, the footer 83
        // and an item with a one-line name 48. One item needs 196 of the 216 dots and stays
        // single; two need 244 and are split.
        const bool paginated = ub_ < h1 + itemsHeight + footer && gapMm_ >= 1 && in_.paginateOnOverflow;
        if (!paginated) {
            int height = heightMm_;
            // Only here may the label grow past its set height. With no gap, those two items need
            // 252 dots including the code, 31.5 mm, and ceil makes that 32 so the last dots are
            // not lost.
            if (gapMm_ < 1 || !in_.paginateOnOverflow) {
                const int estimate = (anyHeader ? y1_ : yt_) + customerHeight + debtHeight + sy(8) +
                                     (showsCountLine() ? lh_ : 0) + itemsHeight;
                const int content = sy(8) + estimate + lh_ + notesHeight + totalHeight;
                const int withQr = sy(8) + estimate + qrSide_ + sy(6);
                const int needed = content < withQr ? withQr : content + rb_;
                height = std::max(height, static_cast<int>(std::ceil(needed * 25.4 / dpi_)));
            }
            writeSingle(height);
            return out_.bytes();
        }
        std::vector<int> heights;
        for (const Item& item : items_) heights.push_back(item.height);
        const int hc = y1_ + t_ + sy(3);
        // Capacities are what header and separators leave of ub_, the last one also less the
        // footer. In the example the first page has 146 dots and would hold both items, so one is
        // handed on and the result is {1, 1}.
        const std::vector<int> pages =
            paginateItems(heights, std::max(ub_ - h1 - t_ - sy(3), 2 * lh_), std::max(ub_ - hc - t_ - sy(3), 2 * lh_),
                          std::max(ub_ - hc - footer, 2 * lh_));
        const int n = static_cast<int>(pages.size());
        std::size_t first = 0;
        for (int page = 1; page <= n; ++page) {
            const std::size_t end = first + static_cast<std::size_t>(pages[page - 1]);
            // Each page is a complete label with its own header commands and PRINT, so `y` starts
            // afresh while `first` carries on through the items.
            writeLabelHeader(out_, widthMm_, heightMm_, gapMm_, in_.direction, in_.autoDetectGap);
            int y = page == 1 ? writeFirstPageHeader(n) : writeLaterPageHeader(page, n);
            separator(y);
            y = renderItems(first, end, y + t_ + sy(3));
            separator(y);
            if (page == n) writeFooter(y + t_ + sy(3), 12, 30);
            out_.writeln(QStringLiteral("PRINT 1,1"));
            first = end;
        }
        return out_.bytes();
    }

private:
    int sy(double v) const { return roundHalfAway(v * dpi_ / 203); }
    // Amounts up to 0.001, negative ones included, print no debt line.
    bool hasDebt() const { return in_.previousDebt > 0.001; }
    // The count stands in for a list, so it is left out once the order brings its own items.
    bool showsCountLine() const { return in_.showItemsCount && in_.itemsCount && !hasPayloadItems_; }

    // Without a payload list the order's own product becomes a one-entry list, so both cases go
    // through the same parsing below.
    void readItems() {
        Json list = Json::array();
        if (hasPayloadItems_) {
            list = *in_.items;
        } else {
            Json item = {{"product_name", in_.productName.trimmed().toStdString()}, {"quantity", in_.quantity}};
            if (in_.totalAmount) item["total"] = *in_.totalAmount;
            list.push_back(std::move(item));
        }
        for (const Json& entry : list) {
            if (!entry.is_object()) throw ArgumentError(QStringLiteral("\"items\" içindeki her kalem bir nesne olmalı."));
            const Json* nameValue = fieldOf(entry, "product_name");
            if (!nameValue) nameValue = fieldOf(entry, "name");
            const QString name = printable(nameValue ? generatorTextOf(*nameValue) : QStringLiteral("Urun"));
            const double quantity = amountOf(entry, {"quantity"}).value_or(1);
            const auto unitPrice = amountOf(entry, {"unit_price", "unitPrice"});
            auto lineTotal = amountOf(entry, {"total", "line_total"});
            // A total that was sent wins; unit price times quantity only fills in for a missing
            // one.
            if (!lineTotal && unitPrice) lineTotal = *unitPrice * quantity;
            QString detail = quantityText(quantity);
            if (lineTotal) {
                const QString totalText = generatorMoney(*lineTotal) + QStringLiteral(" TL");
                // Two units at 10 give "2x 10.00 TL = 20.00 TL", the same total without a unit
                // price "2 adet = 20.00 TL", and no amounts at all "2 adet".
                detail += unitPrice ? QStringLiteral("x %1 TL = %2").arg(generatorMoney(*unitPrice), totalText)
                                    : QStringLiteral(" adet = ") + totalText;
            } else {
                detail += QStringLiteral(" adet");
            }
            Item item;
            item.nameLines = body_.wrap(name, cw_, 2);
            item.detail = tspl::fit(detail, cmax_);
            // Must equal what renderItems moves down by: the name lines, one detail line and 4
            // dots. A two-line name at 22 dots a line gives 70.
            item.height = lh_ * (static_cast<int>(item.nameLines.size()) + 1) + 4;
            items_.push_back(std::move(item));
        }
    }

    int renderItems(std::size_t first, std::size_t end, int y) {
        for (std::size_t i = first; i < end; ++i) {
            for (const QString& line : items_[i].nameLines) {
                out_.text(x0_, y, body_.font, line);
                y += lh_;
            }
            out_.text(x0_, y, body_.font, items_[i].detail);
            y += lh_ + 4;
        }
        return y;
    }

    // Does not move y; callers add t_ and their own spacing.
    void separator(int y) { out_.writeln(QStringLiteral("BAR %1,%2,%3,%4").arg(x0_).arg(y).arg(cw_).arg(t_)); }

    void writeDebt(int y) {
        out_.text(x0_, y, body_.font, QStringLiteral("Brc: TL ") + generatorMoney(in_.previousDebt));
    }

    void writeSingle(int heightMm) {
        writeLabelHeader(out_, widthMm_, heightMm, gapMm_, in_.direction, in_.autoDetectGap);
        QString line;
        // The 5 taken off oc_ is the length of "Sip #", so prefix and number together stay left of
        // the date.
        if (orderShown_) line = QStringLiteral("Sip #") + tspl::fit(in_.orderNo, clampTo(oc_ - 5, 3, 25));
        if (in_.showCustomerName && !phone_.isEmpty()) line += QStringLiteral(" Tel: ") + tspl::fit(phone_, 14);
        // Without an order number the line would start with the blank before "Tel:".
        line = line.trimmed();
        int y = yt_;
        if (!line.isEmpty()) out_.text(x0_, yt_, body_.font, line);
        if (!date_.isEmpty() && dateShown_) {
            // The date follows the text by a small gap but starts no further right than dx_, where
            // it ends at xr_.
            const int x = line.isEmpty() ? x0_ : std::min(dx_, sy(16) + x0_ + body_.measureWidth(line));
            out_.text(x, yt_, body_.font, date_);
        }
        // With nothing on the top row the next block moves up into its place.
        if (!line.isEmpty() || dateShown_) y = y1_;
        if (in_.showCustomerName) {
            out_.boldText(x0_, y, header_.font, 1, 1, tspl::fit(customer_, header_.maxChars(cw_)));
            y += header_.lineHeight + sy(2);
        }
        if (hasDebt()) {
            writeDebt(y);
            y += lh_;
        }
        separator(y);
        y += t_ + sy(3);
        if (showsCountLine()) {
            out_.text(x0_, y, body_.font,
                      tspl::fit(QStringLiteral("- %1 Parca Urun / Paket").arg(*in_.itemsCount), cmax_));
            y += lh_;
        }
        y = renderItems(0, items_.size(), y);
        separator(y);
        writeFooter(y + t_ + sy(3), 8, 50);
        out_.writeln(QStringLiteral("PRINT 1,1"));
    }

    // The order number, page counter and phone at the right, the customer at the left.
    int writeFirstPageHeader(int pages) {
        QStringList parts;
        if (orderShown_) {
            parts << QStringLiteral("Sip #%1 (1/%2)").arg(tspl::fit(in_.orderNo, clampTo(oc_ - 8, 3, 22))).arg(pages);
        }
        if (dateShown_) parts << date_;
        const QString headerText = parts.join(QStringLiteral("   "));
        const auto rightAligned = [&](const QString& text) { return clampTo(xr_ - body_.measureWidth(text), x0_, p_); };
        int y = yt_;
        int widest = 0;
        if (!headerText.isEmpty()) {
            out_.text(rightAligned(headerText), y, body_.font, headerText);
            widest = body_.measureWidth(headerText);
            y = y1_;
        }
        if (!phone_.isEmpty()) {
            const QString phoneText =
                QStringLiteral("Tel: ") + tspl::fit(printable(formatPhoneForDisplay(in_.customerPhone)), 16);
            out_.text(rightAligned(phoneText), y, body_.font, phoneText);
            widest = std::max(widest, body_.measureWidth(phoneText));
            y += lh_;
        }
        int block = y - yt_;
        if (in_.showCustomerName) {
            // The name shares the top rows with the right-hand texts and gets what they leave. On
            // an 80 mm label with no date or phone, "Sip #1234 (1/2)" takes 270 of 571 dots,
            // leaving 285, or 11 characters of the header font.
            const int room = widest == 0 ? cw_ : clampTo(cw_ - widest - 16, 60, cw_);
            out_.boldText(x0_, yt_, header_.font, 1, 1, tspl::fit(customer_, header_.maxChars(room)));
            block = std::max(block, sy(2) + header_.lineHeight);
        }
        // The block is as tall as the higher of the two sides, so what follows clears both.
        y = yt_ + block;
        if (hasDebt()) {
            writeDebt(y);
            // The same as y + lh_, since y1_ lies one body line below yt_.
            y = y1_ + block;
        }
        return y;
    }

    int writeLaterPageHeader(int page, int pages) {
        const QString counter = QStringLiteral(" (%1/%2)").arg(page).arg(pages);
        const QString orderText = QStringLiteral("Sip #") + tspl::fit(in_.orderNo, clampTo(oc_ - 10, 3, 20)) + counter;
        // The page counter rides on the order number, or on the date when that is hidden; with
        // neither, no counter prints and the items start at yt_.
        if (orderShown_) {
            out_.text(x0_, yt_, body_.font, orderText);
            if (dateShown_) out_.text(std::min(dx_, sy(16) + x0_ + body_.measureWidth(orderText)), yt_, body_.font, date_);
            return y1_;
        }
        if (dateShown_) {
            out_.text(x0_, yt_, body_.font, date_ + counter);
            return y1_;
        }
        return yt_;
    }

    // The QR, payment state, notes and total below the last separator.
    void writeFooter(int y, int totalDivisor, int totalLimit) {
        if (qrShown_) {
            // The order number is filled in last, so a "%1" inside it is not taken for a
            // placeholder.
            out_.writeln(QStringLiteral("QRCODE %1,%2,L,%3,A,0,\"%4\"").arg(qrX_).arg(y).arg(qrCell_).arg(qrText_));
        }
        out_.text(x0_, y, body_.font,
                  QStringLiteral("Odm: ") + tspl::fit(printable(in_.paymentStatus), clampTo(cmax_ - 5, 4, 60)));
        y += lh_;
        for (const QString& line : noteLines_) {
            out_.boldText(x0_, y, body_.font, 1, 1, line);
            y += lh_;
        }
        if (totalShown_) {
            // The total keeps clear of the code's column: at p_ 384 that is 270 - 27 - 10 = 233
            // dots. It is first cut to 29 characters on a single label (divisor 8) or 19 on a last
            // page (divisor 12), then given the first font that fits.
            const int room = clampTo(qrX_ - x0_ - 10, 60, p_);
            const QString text = tspl::fit(QStringLiteral("TOPLAM: TL ") + generatorMoney(*in_.totalAmount),
                                           clampTo(room / totalDivisor, 8, totalLimit));
            const TsplTextLayout layout =
                widestTextLayout(text, room, wide_ ? roundHalfAway(32.0 * dpi_ / 203) : roundHalfAway(26.0 * dpi_ / 203));
            out_.boldText(x0_, y + sy(2), layout.font, layout.xMultiplier, layout.yMultiplier, text);
        }
    }

    // A reference, so the input has to outlive this object.
    const OrderLabelTextInput& in_;
    TsplBuffer out_;
    int widthMm_ = 0, gapMm_ = 0, heightMm_ = 0, dpi_ = 203;
    // Across, in dots: p_ is the usable width, x0_ and xr_ the text edges, cw_ the span between
    // them, lh_ a body line's height and cmax_ the body characters per line.
    int p_ = 0, x0_ = 0, xr_ = 0, cw_ = 0, lh_ = 0, cmax_ = 0;
    // Down, in dots: hd_ is the label height, yt_ the top margin, rb_ the bottom one, ub_ the
    // lowest usable y, t_ the separator thickness and y1_ the second row.
    int hd_ = 0, yt_ = 0, rb_ = 0, ub_ = 0, t_ = 0, y1_ = 0;
    bool wide_ = false;
    TsplFontProfile body_, header_;
    QString customer_, phone_, date_, qrText_;
    QStringList noteLines_;
    bool orderShown_ = false, dateShown_ = false, qrShown_ = false, totalShown_ = false, hasPayloadItems_ = false;
    int qrCell_ = 2, qrSide_ = 0, qrX_ = 0, dx_ = 0, oc_ = 3;
    std::vector<Item> items_;
};

}  // namespace

QByteArray TsplLabelOrderGenerator::generateOrderLabelBytes(const OrderLabelTextInput& input) {
    return OrderLabel(input).bytes();
}

}  // namespace korvala
