#pragma once

#include <QFrame>
#include <functional>
#include <optional>

#include "presentation/controllers/sms_templates_model.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace korvala {

struct PosColorPalette;

// The tiles' look, set once on the widget that holds them.
QString smsTemplateTileStyle(const PosColorPalette& colors);

struct SmsTemplateTileActions {
    std::function<void(bool)> onSwitch;
    std::function<void()> onExpand;
    std::function<void()> onEdit;
    std::function<void()> onLink;
    std::function<void()> onReset;
    std::function<void()> onDelete;
};

// One template: its WhatsApp switch, name and trigger, and when open the preview with its
// actions. The header row takes the keys: Space or Enter opens and closes it.
class SmsTemplateTileWidget final : public QFrame {
    Q_OBJECT

public:
    SmsTemplateTileWidget(SmsTemplateTileActions actions, QWidget* parent = nullptr);

    // Draws again only when something shown changed.
    void render(const SmsTemplateTile& tile, bool isExpanded);

    QCheckBox* switchBox() const { return switch_; }
    QWidget* header() const { return header_; }
    QLabel* nameLabel() const { return name_; }
    QLabel* customBadge() const { return badge_; }
    QLabel* triggerLabelWidget() const { return trigger_; }
    QToolButton* editButton() const { return edit_; }
    // The open part and its widgets: none until the tile was first opened.
    QWidget* body() const { return body_; }
    QLabel* previewLabel() const { return preview_; }
    QPushButton* linkButton() const { return link_; }
    QPushButton* resetButton() const { return reset_; }
    QPushButton* deleteButton() const { return delete_; }
    bool isExpanded() const { return isExpanded_; }
    // Puts this tile's keys right after `before` in the window's Tab order; gives its last.
    QWidget* followInTabOrder(QWidget* before);
    QWidget* lastInTabOrder() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildBody();

    const SmsTemplateTileActions actions_;
    QWidget* header_;
    QCheckBox* switch_;
    QLabel* name_;
    QLabel* badge_;
    QLabel* trigger_;
    QToolButton* edit_;
    QLabel* arrow_;
    QWidget* body_ = nullptr;
    QLabel* preview_ = nullptr;
    QPushButton* link_ = nullptr;
    QPushButton* reset_ = nullptr;
    QPushButton* delete_ = nullptr;
    std::optional<SmsTemplateTile> shown_;
    bool isExpanded_ = false;
};

}  // namespace korvala
