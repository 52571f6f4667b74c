/*
 * Turns media settings into printable widths and renders sizes, boxes, reports and layout errors
 * as text. The width path runs one way: dotsPerMm feeds maxPhysicalDots, effectivePrintableDots
 * may lower that, and printableWidthMm converts the result back to millimetres. Element boxes are
 * tested by exceedsBounds and described by formatOverflow, both against an area in the same dots.
 */
#include "domain/printing/label_dimension_models.h"

#include <cmath>

namespace korvala {

namespace {

// Halves go away from zero, so 399.5 becomes 400 and -0.5 becomes -1.
int roundAway(double value) { return static_cast<int>(std::lround(value)); }

QString oneDecimal(double value) { return QString::number(value, 'f', 1); }

// The shortest form of a real number that reads back the same, always with a fraction.
QString shortestReal(double value) {
    // The 17-digit text stays as the fallback for a NaN, which never compares equal to itself in
    // the loop.
    QString text = QString::number(value, 'g', 17);
    for (int precision = 1; precision <= 17; ++precision) {
        const QString candidate = QString::number(value, 'g', precision);
        if (candidate.toDouble() == value) {
            text = candidate;
            break;
        }
    }
    // A whole number such as 2 leaves the loop as "2" and becomes "2.0"; exponent forms, "nan" and
    // "inf" are left alone.
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n') && !text.contains(u'i')) text += QStringLiteral(".0");
    return text;
}

// Drops the fraction instead of rounding: 57.9 prints as 57.
QString wholeNumber(double value) { return QString::number(static_cast<long long>(std::trunc(value))); }

}  // namespace

QString mediaModeName(MediaMode mode) {
    switch (mode) {
    case MediaMode::gap: return QStringLiteral("gap");
    case MediaMode::continuous: return QStringLiteral("continuous");
    }
    return QStringLiteral("gap");
}

double MediaProfile::dotsPerMm() const { return (dpi >= 100 ? dpi : 203) / 25.4; }

int MediaProfile::maxPhysicalDots() const {
    const int physical = roundAway(dotsPerMm() * widthMm);
    // At 203 dpi, 60 mm gives 480 dots, while 50 mm rounds to 400 and is then capped at the 384
    // dots of a 48 mm head.
    if (widthMm > 54) return physical;
    return std::min(physical, roundAway(dotsPerMm() * 48));
}

int MediaProfile::effectivePrintableDots() const {
    const int physical = maxPhysicalDots();
    // A setting of 360 narrows 384 dots to 360; a setting of 100 or less, or one at or above the
    // physical width, is ignored.
    if (printableWidthDots && *printableWidthDots > 100 && *printableWidthDots < physical) return *printableWidthDots;
    return physical;
}

// Works from the rounded dot count, so a 48 mm head at 203 dpi reports about 48.05 mm.
double MediaProfile::printableWidthMm() const { return effectivePrintableDots() / dotsPerMm(); }

QString MediaProfile::toString() const {
    return QStringLiteral("MediaProfile(%1×%2 mm, gap: %3mm, dpi: %4, mode: MediaMode.%5)")
        .arg(wholeNumber(widthMm), wholeNumber(heightMm), shortestReal(gapMm))
        .arg(dpi)
        .arg(mediaModeName(mode));
}

QString TargetPageSize::toString() const {
    return QStringLiteral("TargetPageSize(%1×%2 mm, pages: %3, mode: MediaMode.%4)")
        .arg(oneDecimal(widthMm), oneDecimal(lengthMm))
        .arg(pages)
        .arg(mediaModeName(mode));
}

QString ContentSize::toString() const {
    return QStringLiteral("ContentSize(%1×%2 mm, dots: %3×%4)")
        .arg(oneDecimal(widthMm), oneDecimal(heightMm), wholeNumber(widthDots), wholeNumber(heightDots));
}

bool ElementBoundingBox::exceedsBounds(const UsablePrintArea& area) const {
    // Absorbs floating-point residue: against a right edge of 384, 384.005 passes and 384.02 does
    // not.
    constexpr double tolerance = 0.01;
    return left < area.left - tolerance || top < area.top - tolerance || right() > area.right + tolerance ||
           bottom() > area.bottom + tolerance;
}

QString ElementBoundingBox::formatOverflow(const UsablePrintArea& area) const {
    // The far edge is tested first, so a box from -3 to 387 in an area of 0 to 384 reports +3.0
    // and not the 3 dots on the left. The tolerance of exceedsBounds plays no part here.
    const auto overflow = [](double beyondEnd, double beforeStart) {
        if (beyondEnd > 0) return u'+' + oneDecimal(beyondEnd);
        if (beforeStart > 0) return u'-' + oneDecimal(beforeStart);
        return QStringLiteral("0.0");
    };
    return QStringList{
        QStringLiteral("OVERFLOW DETECTED: [%1]").arg(name),
        QStringLiteral("  Left:   %1 (usableLeft: %2)").arg(oneDecimal(left), oneDecimal(area.left)),
        QStringLiteral("  Top:    %1 (usableTop: %2)").arg(oneDecimal(top), oneDecimal(area.top)),
        QStringLiteral("  Right:  %1 (usableRight: %2)").arg(oneDecimal(right()), oneDecimal(area.right)),
        QStringLiteral("  Bottom: %1 (usableBottom: %2)").arg(oneDecimal(bottom()), oneDecimal(area.bottom)),
        QStringLiteral("  OverflowX: ") + overflow(right() - area.right, area.left - left),
        QStringLiteral("  OverflowY: ") + overflow(bottom() - area.bottom, area.top - top),
    }
        .join(u'\n');
}

QString ElementBoundingBox::toString() const {
    // All values go in through one arg call, so a percent sequence inside the name is not taken
    // for a placeholder.
    return QStringLiteral("%1(L:%2, T:%3, R:%4, B:%5)")
        .arg(name, oneDecimal(left), oneDecimal(top), oneDecimal(right()), oneDecimal(bottom()));
}

QString LayoutValidationReport::toString() const {
    return QStringLiteral("LayoutValidationReport(valid: %1, elements: %2, errors: %3)")
        .arg(valid ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(elements.size())
        .arg(errors.size());
}

// The base class is initialised first, so its text is built before code and message are moved into
// the members.
PrintLayoutException::PrintLayoutException(QString code, QString message)
    : AppError(QStringLiteral("PrintLayoutException(%1): %2").arg(code, message)), code_(std::move(code)),
      layoutMessage_(std::move(message)) {}

PrintLayoutException PrintLayoutException::invalidMediaWidth() {
    return {QStringLiteral("invalid_media_width"), QStringLiteral("Media width must be greater than 0 mm.")};
}

PrintLayoutException PrintLayoutException::contentExceedsPrintableWidth(double contentWidthMm, double printableWidthMm) {
    return {QStringLiteral("content_exceeds_printable_width"),
            QStringLiteral("Content width (%1mm) exceeds printable media width (%2mm).")
                .arg(oneDecimal(contentWidthMm), oneDecimal(printableWidthMm))};
}

}  // namespace korvala
