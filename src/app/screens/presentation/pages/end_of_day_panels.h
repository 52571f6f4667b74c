#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include "infrastructure/repositories/end_of_day_records.h"
#include "presentation/controllers/end_of_day_banner.h"
#include "presentation/widgets/painted_box.h"

class QLabel;
class QPainter;
class QVBoxLayout;

namespace korvala {

class KorvalaSurface;
struct PosColorPalette;

// The cash screens' money colours in the theme of `context`.
QColor moneyToneColor(MoneyTone tone, const QWidget* context);
// "rgba(r, g, b, a)" of `color` at `alpha` (0…255), for tints in style sheets.
QString tintOf(const QColor& color, int alpha);

// `color` at `alpha` (0…255), for the tinted boxes.
QColor tinted(const QColor& color, int alpha);
// `fill` over `box` with its bottom corners rounded: the ground of a card's last part.
void paintCardFoot(QPainter& painter, const QRect& box, const QColor& fill, int radius = 12);

// The panels' card frame: the surface with its border and rounded corners, `padding` inside
// (the payment split and the orders card give 0). No drop shadow: an effect would repaint the
// day's whole movement list through an off-screen picture.
KorvalaSurface* endOfDayCard(QWidget* child, int padding = 16, QWidget* parent = nullptr);
// A small success-tinted box with the icon, then the title in bold.
QWidget* endOfDaySectionHeader(const QString& icon, const QString& title, QWidget* parent = nullptr);

// A headline figure: the icon box, the label and the value on one line (cut with an
// ellipsis); a highlighted tile carries its colour on tint and border. Drawn by the tile itself.
class EndOfDayMetricTile final : public QWidget {
    Q_OBJECT

public:
    EndOfDayMetricTile(const EndOfDayBanner::Tile& tile, QWidget* parent = nullptr);
    void setValue(MoneyCents value);
    // The label, and the value as the tile's room shows it.
    QString labelText() const { return label_; }
    QString valueText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QFont valueFont() const;
    QRect valueRect() const;

    QString glyph_;
    QString label_;
    QString fullValue_;
    QColor color_;
    QColor labelColor_;
    QColor valueColor_;
    QColor fill_;
    QColor border_;
    mutable QSize hint_;
    mutable int labelHeight_ = 0;
    mutable int valueHeight_ = 0;
};

// "Ödeme Dağılımı": one row per payment line with its share bar, and the counter total.
class EndOfDayPaymentBreakdown final : public QWidget {
    Q_OBJECT

public:
    explicit EndOfDayPaymentBreakdown(QWidget* parent = nullptr);
    void setReport(const EndOfDayReport& report);
    QLabel* totalLabel() const { return total_; }
    // Each row's texts: its label, count, amount and note when it has one.
    QStringList rowTexts() const;

private:
    class Rows;
    Rows* rows_;
    QLabel* total_;
    std::vector<EndOfDayBanner::PaymentRow> shownRows_;
    const PosColorPalette* shownColors_ = nullptr;
};

}  // namespace korvala
