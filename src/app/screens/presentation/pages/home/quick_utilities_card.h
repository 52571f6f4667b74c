#pragma once

#include <QWidget>
#include <array>
#include <functional>

#include "presentation/controllers/home_view_model.h"
#include "presentation/pages/home/home_card_frame.h"

class QGridLayout;

namespace korvala {

// A shortcut: a tinted badge, the title over the sub-title, a chevron.
class UtilityTile final : public HomeTapArea {
    Q_OBJECT
public:
    UtilityTile(const home_view::UtilityTileEntry& entry, const QString& glyph, const QColor& accent,
                std::function<void()> onTap, QWidget* parent = nullptr);
    home_view::UtilityAction action() const { return action_; }

private:
    const home_view::UtilityAction action_;
};

// "Operasyonel Yardımcı Araçlar": the four shortcuts, always all of them; `run` carries out
// a tile's action (the permission checks included). An action the page cannot carry out yet
// leaves its tile disabled: `isAvailable` says which.
class QuickUtilitiesCard final : public HomeCardFrame {
    Q_OBJECT
public:
    QuickUtilitiesCard(std::function<void(home_view::UtilityAction)> run,
                       std::function<bool(home_view::UtilityAction)> isAvailable, QWidget* parent = nullptr);
    const std::array<UtilityTile*, 4>& tiles() const { return tiles_; }
    int columns() const { return columns_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int width);

    QGridLayout* grid_;
    std::array<UtilityTile*, 4> tiles_{};
    int columns_ = 0;
};

}  // namespace korvala
