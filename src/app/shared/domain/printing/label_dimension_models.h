#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "platform/errors.h"

namespace korvala {

enum class MediaMode { gap, continuous };

QString mediaModeName(MediaMode mode);

// One die-cut label or a continuous roll, as a label printer holds it.
struct MediaProfile {
    double widthMm = 50;
    double heightMm = 30;
    double gapMm = 2;
    int dpi = 203;
    std::optional<int> printableWidthDots;
    MediaMode mode = MediaMode::gap;

    // Dots per millimetre; a dpi under 100 counts as 203.
    double dotsPerMm() const;
    // Media of 54 mm or less sits in a printer whose head prints at most 48 mm.
    int maxPhysicalDots() const;
    // Lowered to the configured head width when that is over 100 and smaller.
    int effectivePrintableDots() const;
    double printableWidthMm() const;
    QString toString() const;

    bool operator==(const MediaProfile&) const = default;
};

struct TargetPageSize {
    double widthMm = 0;
    double lengthMm = 0;
    int pages = 1;
    MediaMode mode = MediaMode::gap;
    QString toString() const;
    bool operator==(const TargetPageSize&) const = default;
};

struct ContentSize {
    double widthMm = 0;
    double heightMm = 0;
    double widthDots = 0;
    double heightDots = 0;
    QString toString() const;
    bool operator==(const ContentSize&) const = default;
};

// The rectangle, in dots, inside which every element of a page must lie.
struct UsablePrintArea {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    bool operator==(const UsablePrintArea&) const = default;
};

struct ElementBoundingBox {
    QString name;
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;

    double right() const { return left + width; }
    double bottom() const { return top + height; }
    // Outside by more than 0.01 dot on any side.
    bool exceedsBounds(const UsablePrintArea& area) const;
    QString formatOverflow(const UsablePrintArea& area) const;
    QString toString() const;
    bool operator==(const ElementBoundingBox&) const = default;
};

struct LayoutValidationReport {
    bool valid = true;
    std::vector<ElementBoundingBox> elements;
    QStringList errors;
    QString toString() const;
    bool operator==(const LayoutValidationReport&) const = default;
};

// A label that cannot be laid out on its media; the text form is what the job records.
class PrintLayoutException : public AppError {
public:
    PrintLayoutException(QString code, QString message);
    const QString& code() const { return code_; }
    const QString& layoutMessage() const { return layoutMessage_; }
    QString toString() const { return message(); }

    static PrintLayoutException invalidMediaWidth();
    static PrintLayoutException contentExceedsPrintableWidth(double contentWidthMm, double printableWidthMm);

private:
    QString code_;
    QString layoutMessage_;
};

}  // namespace korvala
