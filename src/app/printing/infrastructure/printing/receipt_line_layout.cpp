/*
 * Lays text out in fixed columns and turns loosely typed JSON values into numbers and printable
 * amounts. The layout helpers return strings, while line() encodes text and appends it to the
 * output, with dashRule going through it. Amounts pass through fixed and roundDigits, which round
 * on decimal digits instead of on the binary value. The number readers fall back to a default on
 * unreadable input, whereas map throws.
 */
#include "infrastructure/printing/receipt_line_layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "infrastructure/printing/receipt_fields.h"
#include "platform/errors.h"

namespace korvala {

namespace {

QString padRight(const QString& text, int width) {
    return text.size() >= width ? text : text + QString(width - text.size(), u' ');
}

QString padLeft(const QString& text, int width) {
    return text.size() >= width ? text : QString(width - text.size(), u' ') + text;
}

// Rounds a fixed-point decimal text at `decimals` places, half away from zero.
QString roundDigits(std::string text, int decimals) {
    // The sign is set aside so that rounding works on the magnitude: 0.125 and -0.125 at two
    // places become 0.13 and -0.13.
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.erase(0, 1);
    const auto point = text.find('.');
    std::string whole = text.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    // Padding guarantees that the deciding digit at index `decimals` exists, even for a text
    // without a point.
    fraction.resize(std::max<size_t>(fraction.size(), decimals + 1), '0');
    const bool roundUp = fraction[decimals] >= '5';
    std::string kept = whole + fraction.substr(0, decimals);
    if (roundUp) {
        // The carry runs leftwards over nines and may lengthen the number: 9.999 at two places
        // keeps "999", turns it into "000" and gains a leading 1, which gives 10.00.
        int index = static_cast<int>(kept.size()) - 1;
        while (index >= 0 && kept[index] == '9') kept[index--] = '0';
        if (index < 0) kept.insert(kept.begin(), '1');
        else ++kept[index];
    }
    const size_t wholeLength = kept.size() - decimals;
    std::string result = kept.substr(0, wholeLength);
    if (decimals > 0) result += '.' + kept.substr(wholeLength);
    // A negative value that rounds to zero, such as -0.001 at two places, prints as 0.00 without
    // its sign.
    const bool isZero = std::all_of(kept.begin(), kept.end(), [](char c) { return c == '0'; });
    if (negative && !isZero) result.insert(result.begin(), '-');
    return QString::fromStdString(result);
}

}  // namespace

void ReceiptLineLayout::line(QByteArray& out, const QString& text, TurkishTextEncoding encoding, bool bold) {
    if (bold) appendBytes(out, {27, 69, 1});
    out.append(EscPosCodecs::encode(text, encoding));
    out.append('\n');
    if (bold) appendBytes(out, {27, 69, 0});
}

void ReceiptLineLayout::dashRule(QByteArray& out, int width, TurkishTextEncoding encoding) {
    line(out, QString(width, u'-'), encoding);
}

QString ReceiptLineLayout::fit(const QString& text, int width) {
    if (text.size() <= width) return text;
    if (width < 3) return text.left(std::max(width, 0));
    return text.left(width - 3) + QStringLiteral("...");
}

QString ReceiptLineLayout::columns(const QString& left, const QString& right, int width) {
    // One column is reserved as a gap: at width 32 a right text of 9 characters leaves 22 for the
    // left. The right text is never cut, and the left keeps at least one column of room.
    const int room = std::clamp(width - static_cast<int>(right.size()) - 1, 1, std::max(width, 1));
    const QString kept = fit(left, room);
    const int gap = width - static_cast<int>(kept.size()) - static_cast<int>(right.size());
    return kept + QString(std::max(gap, 0), u' ') + right;
}

QString ReceiptLineLayout::columns4(const QString& quantity, const QString& name, const QString& unit,
                                    const QString& total) {
    // Only the name is cut to its column; padding never shortens a longer number, which then
    // widens the row.
    return padRight(quantity, 3) + padRight(name.left(13), 13) + padLeft(unit, 7) + padLeft(total, 9);
}

QString ReceiptLineLayout::productRow(const QString& name, const QString& quantity, const QString& unit,
                                      const QString& total) {
    // Cutting the name at 22 in a column of 23 keeps a blank before the quantity.
    return padRight(name.trimmed().left(22), 23) + padLeft(quantity.trimmed(), 5) + padLeft(unit.trimmed(), 8) +
           padLeft(total.trimmed(), 12);
}

QString ReceiptLineLayout::metaGridRow(const QString& left, const QString& label, const QString& value, int width) {
    QString labelText = label.trimmed();
    // The colon lands in the sixth column for labels of up to five letters, so "Borc:" becomes
    // "Borc :" and lines up with "Tarih:".
    if (labelText.endsWith(u':')) labelText = padRight(labelText.chopped(1).trimmed(), 5) + u':';
    labelText = padRight(labelText, 8);
    int leftWidth = width >= 48 ? 32 : static_cast<int>(std::lround(width * 0.6));
    const QString valueField = padLeft(value.trimmed(), std::clamp(width - leftWidth - 8, 4, 20));
    // A value wider than its column takes its room from the left text, never from itself.
    const auto excess = leftWidth + labelText.size() + valueField.size() - width;
    // At width 48 a value of 10 characters gives 32 + 8 + 10 - 48 = 2, so the left column shrinks
    // to 30.
    if (excess > 0) leftWidth = std::max(leftWidth - static_cast<int>(excess), 0);
    QString leftText = left.trimmed();
    if (leftText.size() > leftWidth - 1) leftText.truncate(std::max(leftWidth - 1, 0));
    return padRight(padRight(leftText, leftWidth) + labelText + valueField, width);
}

QStringList ReceiptLineLayout::wrap(const QString& text, int width) {
    QStringList lines;
    QString current;
    const auto emitWord = [&](const QString& word) {
        if (!current.isEmpty() && current.size() + 1 + word.size() <= width) {
            current += u' ';
            current += word;
            return;
        }
        if (!current.isEmpty()) lines.append(current);
        current.clear();
        if (word.size() > width && width > 0) {
            // Pieces of an overlong word go straight to the list, so the following word starts a
            // new line even after a short last piece.
            for (qsizetype start = 0; start < word.size(); start += width) lines.append(word.mid(start, width));
        } else {
            current = word;
        }
    };
    qsizetype start = -1;
    // The loop runs one step past the end, which counts as a space and so emits the last word.
    // Empty text yields no lines.
    for (qsizetype index = 0; index <= text.size(); ++index) {
        const bool isSpace = index == text.size() || text.at(index).isSpace();
        if (isSpace && start >= 0) {
            emitWord(text.mid(start, index - start));
            start = -1;
        } else if (!isSpace && start < 0) {
            start = index;
        }
    }
    if (!current.isEmpty()) lines.append(current);
    return lines;
}

double ReceiptLineLayout::decimal(const Json& value, double fallback) {
    if (value.is_number()) return value.get<double>();
    if (value.is_null()) return fallback;
    bool ok = false;
    const double parsed = ReceiptFields::rawText(value).trimmed().toDouble(&ok);
    return ok ? parsed : fallback;
}

qint64 ReceiptLineLayout::integer(const Json& value) {
    constexpr qint64 fallback = 58;
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            const auto unsignedValue = value.get<std::uint64_t>();
            return unsignedValue > std::uint64_t(std::numeric_limits<qint64>::max())
                       ? std::numeric_limits<qint64>::max()
                       : static_cast<qint64>(unsignedValue);
        }
        return value.get<qint64>();
    }
    if (value.is_number_float()) {
        const double number = std::trunc(value.get<double>());
        if (!std::isfinite(number)) return fallback;
        // The bounds lie just inside the qint64 range, since casting a larger double would be
        // undefined.
        return static_cast<qint64>(std::clamp(number, -9.2e18, 9.2e18));
    }
    if (value.is_null()) return fallback;
    QString text = ReceiptFields::rawText(value).trimmed();
    bool negative = false;
    if (text.startsWith(u'-') || text.startsWith(u'+')) {
        negative = text.front() == u'-';
        text.remove(0, 1);
    }
    bool ok = false;
    qint64 parsed = 0;
    if (text.startsWith(u"0x") || text.startsWith(u"0X")) {
        const QString digits = text.mid(2);
        // A second sign is refused here, as toLongLong would accept it: "0x50" gives 80, but
        // "0x-50" gives the fallback.
        if (!digits.isEmpty() && digits.front() != u'+' && digits.front() != u'-') parsed = digits.toLongLong(&ok, 16);
    } else if (!text.isEmpty() && text.front().isDigit()) {
        parsed = text.toLongLong(&ok, 10);
    }
    if (!ok) return fallback;
    return negative ? -parsed : parsed;
}

QString ReceiptLineLayout::quantity(double value) {
    // The limit keeps the cast to qint64 in range; 0.5 and whole values from 9e15 up take the
    // shortest-text path below.
    if (std::isfinite(value) && value == std::round(value) && std::abs(value) < 9e15) {
        return QString::number(static_cast<qint64>(std::round(value)));
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

Json ReceiptLineLayout::map(const QString& text, const QString& field) {
    auto parsed = tryParseJson(text.toUtf8());
    if (!parsed || !parsed->is_object()) {
        throw ArgumentError(QStringLiteral("\"%1\" bir JSON nesnesi değil.").arg(field));
    }
    return std::move(*parsed);
}

QString ReceiptLineLayout::fixed(double value, int decimals) {
    if (!std::isfinite(value)) value = 0;
    // Forty digits hold the exact expansion far enough to see a true tie at any receipt amount.
    char buffer[400];
    // The largest double needs about 350 characters in this format, so it fits the buffer. 1.005
    // is stored slightly below that value, so its digits show it and two places give 1.00.
    std::snprintf(buffer, sizeof buffer, "%.40f", value);
    return roundDigits(buffer, decimals);
}

}  // namespace korvala
