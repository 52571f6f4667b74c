#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "domain/models/settings.h"
#include "presentation/controllers/sms_settings_controller.h"

class QLabel;
class QScrollArea;

namespace korvala {

class EvolutionQRDialog;
class FullScreenSettingsPage;
class PosDialogFooter;
class PosFormGuard;
class ProviderContainer;
class Router;
class SmsEditTemplateDialog;
class SmsChannelCards;
class SmsReminderSection;
class SmsTemplatesSection;

struct SmsSettingsSheetOptions {
    // The record the page edits; none: the one the settings notifier holds.
    std::optional<Settings> record;
    // None: the shared cloud client and the settings notifier.
    std::optional<SmsSettingsController::Services> services;
    // Default: the router's pop.
    std::function<void()> leave;
    // Makes the linking dialog, not yet opened; default: over the shared client.
    std::function<EvolutionQRDialog*(QWidget* parent)> linkDialog;
};

// "WhatsApp Bildirimleri": the automatic reminder rules and the message templates, edited on a
// working copy under the unsaved-changes guard and written in one save. Keyboard: Tab follows
// the sections, Space toggles a switch or opens a tile, Ctrl+S saves, Esc asks to leave.
class SmsSettingsSheet final : public QWidget {
    Q_OBJECT

public:
    using Options = SmsSettingsSheetOptions;
    static inline const QString title = QStringLiteral("WhatsApp Bildirimleri");

    explicit SmsSettingsSheet(ProviderContainer& container, Options options = {}, QWidget* parent = nullptr);
    ~SmsSettingsSheet() override;

    SmsSettingsController& controller() const { return *controller_; }
    FullScreenSettingsPage* frame() const { return frame_; }
    PosFormGuard* guard() const { return guard_; }
    PosDialogFooter* footer() const { return footer_; }
    SmsChannelCards* channelCards() const { return cards_; }
    // The linking dialog while it is open.
    EvolutionQRDialog* linkDialog() const;
    SmsReminderSection* reminderSection() const { return reminders_; }
    SmsTemplatesSection* templatesSection() const { return templates_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The edit dialog while it is open.
    SmsEditTemplateDialog* templateDialog() const;

    void startSave();
    void openTemplateDialog(std::optional<Json> entry, std::function<void(Json)> saved);
    // After the right check: the linking dialog, opened; none when refused or one is open.
    EvolutionQRDialog* openLinkDialog();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render();
    void finishSave(const SmsSettingsController::SaveOutcome& outcome);
    void reloadStatus();
    void linkFromCard();
    void linkFromTile();
    void disconnectDirectly();
    void toggleMaster(bool isOn);
    void leave();

    ProviderContainer& container_;
    Options options_;
    SmsSettingsController* controller_ = nullptr;
    FullScreenSettingsPage* frame_ = nullptr;
    PosFormGuard* guard_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    SmsChannelCards* cards_ = nullptr;
    QPointer<EvolutionQRDialog> linkDialog_;
    QPointer<QDialog> unlinkQuestion_;
    SmsReminderSection* reminders_ = nullptr;
    SmsTemplatesSection* templates_ = nullptr;
    PosDialogFooter* footer_ = nullptr;
    QPointer<SmsEditTemplateDialog> dialog_;
    bool isLeaving_ = false;
};

void registerSmsSettingsSheet(Router& router, ProviderContainer& container);

}  // namespace korvala
