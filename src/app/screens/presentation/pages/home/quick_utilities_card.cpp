/*
 * Shows the utility shortcuts as tiles in a grid whose column count follows the card's width. The
 * constructor makes the tiles once from home_view::utilityTiles, and arrange then only moves them
 * between cells when the column count changes. A tap goes to run with the tile's action.
 */
#include "presentation/pages/home/quick_utilities_card.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "presentation/controllers/home_layout.h"
#include "presentation/widgets/elided_label.h"

namespace korvala {

namespace {

struct TileLook {
    QString glyph;
    QColor accent;
};

// The switch has no default, so a compiler can warn when an action is added; the question mark
// serves a value outside the cases.
TileLook lookOf(home_view::UtilityAction action, const PosColorPalette& colors) {
    switch (action) {
        case home_view::UtilityAction::quickCollection: return {QStringLiteral("¤"), PosFixedColors::warningAmber};
        case home_view::UtilityAction::reports: return {QStringLiteral("▥"), colors.accent};
        case home_view::UtilityAction::hardware: return {QStringLiteral("⊟"), colors.textSecondary};
        case home_view::UtilityAction::calculators: return {QStringLiteral("∑"), PosFixedColors::brandGreen};
    }
    return {QStringLiteral("?"), colors.accent};
}

}  // namespace

UtilityTile::UtilityTile(const home_view::UtilityTileEntry& entry, const QString& glyph, const QColor& accent,
                         std::function<void()> onTap, QWidget* parent)
    : HomeTapArea(std::move(onTap), parent), action_(entry.action) {
    setObjectName(QStringLiteral("utilityTile"));
    setAccessibleName(entry.title);
    const PosColorPalette& colors = posColors(parent);
    setFill(colors.card, colors.border);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 10, 10);
    row->setSpacing(10);
    row->addWidget(homeGlyphBadge(this, glyph, accent, 36));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(homeLabel(this, entry.title, colors.textPrimary, true));
    texts->addWidget(homeLabel(this, entry.subtitle, colors.textMuted, false, 0.88));
    row->addLayout(texts, 1);
    auto* chevron = new QLabel(QStringLiteral("›"), this);
    chevron->setStyleSheet(QStringLiteral("color: %1; font-size: 18px;").arg(colors.textTertiary.name()));
    row->addWidget(chevron);
}

QuickUtilitiesCard::QuickUtilitiesCard(std::function<void(home_view::UtilityAction)> run,
                                       std::function<bool(home_view::UtilityAction)> isAvailable, QWidget* parent)
    : HomeCardFrame(parent), grid_(new QGridLayout) {
    setObjectName(QStringLiteral("quickUtilitiesCard"));
    const PosColorPalette& colors = posColors(parent);
    addTitle(QStringLiteral("Operasyonel Yardımcı Araçlar"), PosFixedColors::brandGreen);
    grid_->setSpacing(10);
    column()->addLayout(grid_);
    const auto& entries = home_view::utilityTiles();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const home_view::UtilityAction action = entries[i].action;
        std::function<void()> onTap;
        // No run leaves each tile without an action; no isAvailable counts as available. The
        // question is asked once, at construction, so a later change needs a new card.
        if (run && (!isAvailable || isAvailable(action))) onTap = [run, action] { run(action); };
        const TileLook look = lookOf(action, colors);
        tiles_[i] = new UtilityTile(entries[i], look.glyph, look.accent, std::move(onTap), this);
    }
    // Places the tiles before the first resize. tiles_ must be full by now, as arrange uses all
    // four.
    arrange(0);
}

void QuickUtilitiesCard::resizeEvent(QResizeEvent* event) {
    HomeCardFrame::resizeEvent(event);
    arrange(event->size().width());
}

// Tile i goes to row i / next and column i % next: with 2 columns tile 3 lands in row 1, column 1;
// with 4 it is in row 0, column 3. next divides, so utilityColumns has to give at least 1.
void QuickUtilitiesCard::arrange(int width) {
    const int next = HomeLayout::utilityColumns(width);
    // A resize that keeps the column count ends here, without touching the layout.
    if (next == columns_) return;
    columns_ = next;
    for (UtilityTile* tile : tiles_) grid_->removeWidget(tile);
    // Unused columns go back to 0; otherwise, after a change from 4 to 2 columns, the empty ones
    // would still claim width.
    for (int column = 0; column < 4; ++column) grid_->setColumnStretch(column, column < next ? 1 : 0);
    for (int i = 0; i < 4; ++i) grid_->addWidget(tiles_[static_cast<std::size_t>(i)], i / next, i % next);
}

}  // namespace korvala
