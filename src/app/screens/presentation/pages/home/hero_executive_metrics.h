#pragma once

#include <QColor>
#include <QWidget>
#include <array>

#include "core_next/infrastructure/repositories/i_dashboard_repository.h"
#include "presentation/controllers/home_layout.h"

class QGridLayout;

namespace korvala {

class ElidedLabel;

// One headline figure: a bar in the accent colour across the top, the title and a tinted
// badge, the value, a dot and the sub-line. Every text stays on one line.
class KorvalaMetricCard final : public QWidget {
    Q_OBJECT
public:
    KorvalaMetricCard(const QString& title, const QString& value, const QString& subLine, const QString& glyph,
                      const QColor& accent, QWidget* parent = nullptr);
    ElidedLabel* titleLabel() const { return title_; }
    ElidedLabel* valueLabel() const { return value_; }
    ElidedLabel* subLineLabel() const { return subLine_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QColor accent_;
    ElidedLabel* title_;
    ElidedLabel* value_;
    ElidedLabel* subLine_;
};

// The four headline cards over the whole width: in one row on a wide page, else by the band's
// own width in two rows of two or one under the other. Formats what the load computed.
class HeroExecutiveMetrics final : public QWidget {
    Q_OBJECT
public:
    HeroExecutiveMetrics(const DashboardSummary& summary, const DashboardOrderSummary& orders, bool isWideBody,
                         QWidget* parent = nullptr, bool showsMoney = true);
    const std::array<KorvalaMetricCard*, 4>& cards() const { return cards_; }
    HomeLayout::MetricsArrangement arrangement() const { return arrangement_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int width);

    const bool isWideBody_;
    QGridLayout* grid_;
    std::array<KorvalaMetricCard*, 4> cards_{};
    HomeLayout::MetricsArrangement arrangement_;
};

}  // namespace korvala
