/*
 * Builds the dashboard's best-seller card, its category card and the critical stock banner. The
 * constructors do all the work: home_view turns the figures into ready rows and texts, and these
 * become child widgets once, so new data needs a new card. Both list cards add their title first
 * and then show either rows or a single empty notice. The banner is itself a HomeTapArea and gets
 * its click, keyboard and highlight behaviour from there.
 */
#include "presentation/pages/home/home_dashboard_cards.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <cmath>

#include "config/theme/pos_color_palette.h"
#include "presentation/controllers/home_view_model.h"
#include "presentation/widgets/elided_label.h"

namespace korvala {

namespace {

// The minimum height keeps a card without data from shrinking to a single line of text.
QLabel* emptyBox(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("homeCardEmpty"));
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumHeight(72);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(posColors(parent).textMuted.name()));
    return label;
}

// A plain QLabel asks for the full width of its text. Placed beside a name that has the row's
// stretch, the figure keeps its digits and the name gives way when space is short.
QLabel* figureLabel(QWidget* parent, const QString& text, const QColor& colour) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    return label;
}

// Position 1 stands out in the accent with a visible border, 2 uses the info colours and the rest
// are neutral. Radius 13 is half of the fixed 26 px side, which makes the badge a circle.
QWidget* positionBadge(QWidget* parent, int position, const PosColorPalette& colors) {
    auto* badge = new QLabel(QString::number(position), parent);
    badge->setFixedSize(26, 26);
    badge->setAlignment(Qt::AlignCenter);
    QColor fill = colors.neutral.tint;
    QColor text = colors.neutral.text;
    QColor border = Qt::transparent;
    if (position == 1) {
        fill = colors.accentTint;
        text = colors.accent;
        border = colors.accent;
    } else if (position == 2) {
        fill = colors.info.tint;
        text = colors.info.text;
    }
    // The border is 1 px wide for every position, so the space for the number is the same. HexArgb
    // matters here: Qt::transparent written as plain #rrggbb would come out as solid black.
    badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border: 1px solid %3; border-radius: 13px; font-weight: 800;")
                             .arg(fill.name(QColor::HexArgb), text.name(QColor::HexArgb), border.name(QColor::HexArgb)));
    return badge;
}

}  // namespace

TopProductsCard::TopProductsCard(const std::vector<DashboardProductPerformance>& products, QWidget* parent)
    : HomeCardFrame(parent) {
    setObjectName(QStringLiteral("topProductsCard"));
    const PosColorPalette& colors = posColors(parent);
    addTitle(QStringLiteral("En Çok Satan Ürünler"), colors.accent);
    const std::vector<home_view::TopProductRow> rows = home_view::topProductRows(products);
    if (rows.empty()) {
        // empty_ is set on this path only, and names_ then stays empty.
        empty_ = emptyBox(this, QStringLiteral("Henüz satış verisi yok"));
        column()->addWidget(empty_);
        return;
    }
    for (const home_view::TopProductRow& row : rows) {
        auto* line = new QHBoxLayout;
        line->setSpacing(10);
        line->addWidget(positionBadge(this, row.position, colors));
        ElidedLabel* name = homeLabel(this, row.name, colors.textPrimary);
        names_.push_back(name);
        line->addWidget(name, 1);
        line->addWidget(figureLabel(this, row.revenue, colors.textPrimary));
        column()->addLayout(line);
    }
    // Takes up spare height below the rows, so they stay together under the title when the card is
    // stretched to match a taller neighbour.
    column()->addStretch(1);
}

// A share takes two entries in the column: a line with name, amount and pill, and a bar under it.
// pills_ and bars_ grow together, so the same index in both belongs to the same category.
CategoryCard::CategoryCard(const std::vector<DashboardCategoryShare>& shares, QWidget* parent) : HomeCardFrame(parent) {
    setObjectName(QStringLiteral("categoryCard"));
    const PosColorPalette& colors = posColors(parent);
    addTitle(QStringLiteral("Kategori Ciro Dağılımı"), PosFixedColors::infoBlue);
    const std::vector<home_view::CategoryRow> rows = home_view::categoryRows(shares);
    if (rows.empty()) {
        empty_ = emptyBox(this, QStringLiteral("Henüz kategori verisi yok"));
        column()->addWidget(empty_);
        return;
    }
    for (const home_view::CategoryRow& row : rows) {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(homeLabel(this, row.name, colors.textPrimary), 1);
        line->addWidget(figureLabel(this, row.amount, colors.textPrimary));
        auto* pill = new QLabel(row.sharePill, this);
        pill->setObjectName(QStringLiteral("categorySharePill"));
        pill->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; padding: 1px 7px; "
                                           "font-weight: 700; }")
                                .arg(colors.accentTint.name(), colors.accent.name()));
        pills_.push_back(pill);
        line->addWidget(pill);
        column()->addLayout(line);
        auto* bar = new QProgressBar(this);
        bar->setObjectName(QStringLiteral("categoryShareBar"));
        bar->setRange(0, barScale);
        // QProgressBar holds whole numbers, so the fraction is scaled up and rounded to the
        // nearest step: a barFill of 0.5 sets half of barScale. setValue ignores a value outside
        // the range, so barFill has to lie between 0 and 1.
        bar->setValue(static_cast<int>(std::lround(row.barFill * barScale)));
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        // Styling the chunk as well replaces the native bar; its radius of 3 is half the fixed
        // height of 6 and gives round ends.
        bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; } "
                                          "QProgressBar::chunk { background: %2; border-radius: 3px; }")
                               .arg(colors.mutedSurface.name(), colors.accent.name()));
        bars_.push_back(bar);
        column()->addWidget(bar);
    }
    column()->addStretch(1);
}

// With an empty onTap the base class disables the banner, and its disabled fill then replaces the
// danger tint set here.
CriticalStockBanner::CriticalStockBanner(int count, std::function<void()> onTap, QWidget* parent)
    : HomeTapArea(std::move(onTap), parent, 14) {
    setObjectName(QStringLiteral("criticalStockBanner"));
    const PosColorPalette& colors = posColors(parent);
    // Passing a border as well gives the banner an outline at rest; with focus the accent colour
    // takes its place.
    setFill(colors.danger.tint, colors.danger.border);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(homeGlyphBadge(this, QStringLiteral("⚠"), colors.danger.text, 36, true));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = homeLabel(this, home_view::criticalStockTitle(count), colors.danger.text, true);
    title_->setObjectName(QStringLiteral("criticalStockTitle"));
    texts->addWidget(title_);
    texts->addWidget(homeLabel(this, home_view::criticalStockHint, colors.danger.text, false, 0.9));
    row->addLayout(texts, 1);
    auto* arrow = new QLabel(QStringLiteral("→"), this);
    arrow->setStyleSheet(QStringLiteral("color: %1;").arg(colors.danger.text.name()));
    row->addWidget(arrow);
    // The visible title belongs to a child label, so the focusable banner needs the text as its
    // own name for screen readers to announce it.
    setAccessibleName(home_view::criticalStockTitle(count));
}

}  // namespace korvala
