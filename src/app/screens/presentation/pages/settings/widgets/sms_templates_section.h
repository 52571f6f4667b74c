#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "platform/json.h"

class QLabel;
class QPushButton;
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
    void render();

    QPushButton* addButton() const { return add_; }
    QLabel* emptyLabel() const { return empty_; }
    QLabel* unreadableWarning() const { return unreadable_; }
    const std::vector<SmsTemplateTileWidget*>& tiles() const { return tiles_; }

private:
    void rebuildTiles();

    SmsSettingsController& controller_;
    const SmsTemplatesSectionActions actions_;
    QPushButton* add_;
    QLabel* unreadable_;
    QLabel* empty_;
    QWidget* tileHolder_;
    QVBoxLayout* tileColumn_;
    std::vector<SmsTemplateTileWidget*> tiles_;
};

}  // namespace korvala
