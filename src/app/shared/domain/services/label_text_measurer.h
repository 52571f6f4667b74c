#pragma once

#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>
#include <limits>
#include <vector>

namespace korvala {

struct LabelTextStyle {
    double size = 12;  // in dots
    int weight = 400;  // 400 to 900
    bool isItalic = false;
};

// A text laid out within a width and a number of lines.
struct LabelTextBlock {
    QStringList lines;
    std::vector<double> lineWidths;
    double width = 0;   // widest line, at most the maximum width
    double height = 0;  // all lines
    double ascent = 0;
    double lineHeight = 0;
    bool didOverflow = false;
};

inline constexpr double unlimitedWidth = std::numeric_limits<double>::infinity();

// Every text measure of the label engines, so sizing rules can run on fixed metrics.
class LabelTextMeasurer {
public:
    virtual ~LabelTextMeasurer() = default;
    // `maximumLines` 0 means no limit; `ellipsis` ends the last line when the text did not fit.
    virtual LabelTextBlock layout(const QString& text, const LabelTextStyle& style, double maximumWidth = unlimitedWidth,
                                  int maximumLines = 0, const QString& ellipsis = {}) const = 0;
};

// Label canvases and measures share this resolution, so text sizes in points are dots.
void setOneDotPerPoint(QImage& image);
const QPaintDevice* labelMeasureDevice();

// Measures with the toolkit's text layout in one font family, one pixel per dot.
class QtLabelTextMeasurer final : public LabelTextMeasurer {
public:
    // An empty family means the toolkit's default.
    explicit QtLabelTextMeasurer(QString family) : family_(std::move(family)) {}

    LabelTextBlock layout(const QString& text, const LabelTextStyle& style, double maximumWidth = unlimitedWidth,
                          int maximumLines = 0, const QString& ellipsis = {}) const override;

    QFont fontFor(const LabelTextStyle& style) const;

private:
    const QString family_;
};

}  // namespace korvala
