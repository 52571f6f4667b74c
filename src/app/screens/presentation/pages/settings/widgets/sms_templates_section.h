#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "platform/json.h"

class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace korvala {

class SmsSettingsController;
class SmsTemplateTileWidget;

struct SmsTemplatesSectionActions {
    // Opens the edit dialog over the page; none for a new entry. The dialog answers `saved`.
    std::function<void(std::optional<Json> entry, std::function<void(Json)> saved)> editTemplate;
    // Links the WhatsApp number, then the link status is read again.
    std::function<void()> link;
};

// "WhatsApp Otomasyonları": one tile per template of the working list, in its order.
class SmsTemplatesSection final : public QWidget {
    Q_OBJECT

public:
    SmsTemplatesSection(SmsSettingsController& controller, SmsTemplatesSectionActions actions, QWidget* parent = nullptr);

    // Tiles follow the list: built again when its length changed, else each redrawn in place.
    // A long list gets its first tiles at once and the rest a few per turn of the event loop.
    void render();
    // Every tile of the list is made.
    bool isComplete() const { return tiles_.size() == tileCount_; }

    QPushButton* addButton() const { return add_; }
    QLabel* emptyLabel() const { return empty_; }
    QLabel* unreadableWarning() const { return unreadable_; }
    const std::vector<SmsTemplateTileWidget*>& tiles() const { return tiles_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildTiles();
    void addTiles(std::size_t count);
    void growTiles();
    void renderTiles(std::size_t from);

    SmsSettingsController& controller_;
    const SmsTemplatesSectionActions actions_;
    QPushButton* add_;
    QLabel* unreadable_;
    QLabel* empty_;
    QWidget* tileHolder_;
    QVBoxLayout* tileColumn_;
    std::vector<SmsTemplateTileWidget*> tiles_;
    // The list length the tiles are being made for.
    std::size_t tileCount_ = 0;
    QTimer* growth_;
};

}  // namespace korvala
