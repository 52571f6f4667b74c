#include "presentation/pages/settings/settings_page_back.h"
#include "presentation/pages/settings/widgets/sms_settings_sheet.h"

#include <QDebug>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QScrollArea>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/pages/settings/widgets/full_screen_settings_page.h"
#include "presentation/pages/settings/widgets/sms_edit_template_dialog.h"
#include "presentation/pages/settings/widgets/sms_form_widgets.h"
#include "presentation/pages/settings/widgets/sms_templates_section.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/pos_dialog_footer.h"
#include "presentation/widgets/pos_form_guard.h"
#include "providers/notification_settings_providers.h"
#include "providers/settings_providers.h"

namespace korvala {

SmsSettingsSheet::SmsSettingsSheet(ProviderContainer& container, Options options, QWidget* parent)
    : QWidget(parent), container_(container), options_(std::move(options)) {
    setObjectName(QStringLiteral("smsSettingsSheet"));
    Settings record;
    if (options_.record) {
        record = *options_.record;
    } else if (const std::shared_ptr<const AsyncValue<Settings>> stored = container_.read(settingsNotifierProvider.state);
               stored && stored->latest()) {
        record = *stored->latest();
    }
    SmsSettingsController::Services services = options_.services ? *options_.services : smsSettingsServices(container_);
    controller_ = new SmsSettingsController(record, std::move(services), this);

    frame_ = new FullScreenSettingsPage(title, false);
    frame_->setShownAsDialog(true);
    frame_->onBack = [this] { leave(); };

    auto* body = new QWidget;
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    scroll_ = new QScrollArea(body);
    scroll_->setObjectName(QStringLiteral("smsSettingsScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("smsSettingsForm"));
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(4, 8, 12, 0);
    column->setSpacing(12);
    // The link card and the master switch take this place once the number can be linked here.
    linkStatus_ = new QLabel(form);
    linkStatus_->setObjectName(QStringLiteral("whatsAppLinkStatus"));
    linkStatus_->setWordWrap(true);
    column->addWidget(linkStatus_);
    reminders_ = new SmsReminderSection(*controller_, record.currency, form);
    column->addWidget(reminders_);
    SmsTemplatesSectionActions actions;
    actions.editTemplate = [this](std::optional<Json> entry, std::function<void(Json)> saved) {
        openTemplateDialog(std::move(entry), std::move(saved));
    };
    actions.link = [this] {
        if (options_.link) {
            options_.link();
            return;
        }
        reloadStatus();
    };
    templates_ = new SmsTemplatesSection(*controller_, std::move(actions), form);
    column->addWidget(templates_);
    column->addSpacing(16);
    column->addStretch(1);
    scroll_->setWidget(form);
    bodyColumn->addWidget(scroll_, 1);
    auto* line = new QFrame(body);
    line->setFrameShape(QFrame::HLine);
    bodyColumn->addWidget(line);
    PosDialogFooterConfig config;
    config.cancelLabel = QStringLiteral("Vazgeç");
    config.onCancel = [this] { frame_->requestBack(); };
    config.confirmLabel = QStringLiteral("Kaydet");
    config.onConfirm = [this] { startSave(); };
    footer_ = new PosDialogFooter(config, body);
    footer_->setObjectName(QStringLiteral("smsSettingsFooter"));
    auto* footerHolder = new QWidget(body);
    auto* footerRow = new QVBoxLayout(footerHolder);
    footerRow->setContentsMargins(0, 10, 0, 12);
    footerRow->addWidget(footer_);
    bodyColumn->addWidget(footerHolder);
    frame_->setBody(body);
    frame_->setBodyFillsHeight();

    guard_ = new PosFormGuard(frame_, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(guard_);
    connect(guard_, &PosFormGuard::leaveConfirmed, this, [this] { leave(); });

    connect(controller_, &SmsSettingsController::changed, this, [this] { render(); });
    render();
    // After the first frame, so the page shows at once.
    QTimer::singleShot(0, this, [this] { reloadStatus(); });
}

SmsSettingsSheet::~SmsSettingsSheet() { controller_->close(); }

void SmsSettingsSheet::keyPressEvent(QKeyEvent* event) {
    // Reaches here from any field that did not use the keys.
    if (event->matches(QKeySequence::Save)) {
        startSave();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SmsSettingsSheet::reloadStatus() {
    GuardedTaskRunner::start(this, controller_->loadWhatsAppStatus(), QStringLiteral("[SmsSettings] status"));
}

void SmsSettingsSheet::render() {
    const SmsSettingsController& state = *controller_;
    guard_->setDirty(state.isGuarded());
    footer_->setBusy(state.isSaving());
    const PosColorPalette& colors = posColors(this);
    QString status;
    QColor tone = colors.textSecondary;
    if (state.isLoadingWhatsApp()) {
        status = QStringLiteral("WhatsApp bağlantısı kontrol ediliyor…");
    } else if (state.isWhatsAppConnected()) {
        status = QStringLiteral("● WhatsApp bağlı") +
                 (state.whatsAppLabel() && !state.whatsAppLabel()->isEmpty() ? QStringLiteral(": ") + *state.whatsAppLabel()
                                                                              : QString());
        tone = colors.success.text;
    } else {
        status = QStringLiteral("○ WhatsApp numarası bağlı değil. Otomatik mesajlar bağlantı kurulunca gönderilir.");
        tone = colors.warning.text;
    }
    linkStatus_->setText(status);
    linkStatus_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(tone.name()));
    reminders_->render();
    templates_->render();
}

SmsEditTemplateDialog* SmsSettingsSheet::templateDialog() const { return dialog_.data(); }

void SmsSettingsSheet::openTemplateDialog(std::optional<Json> entry, std::function<void(Json)> saved) {
    if (dialog_ || controller_->isSaving()) return;
    dialog_ = new SmsEditTemplateDialog(std::move(entry), std::move(saved), QStringLiteral("whatsapp"), this);
    dialog_->open();
}

void SmsSettingsSheet::startSave() {
    if (controller_->isSaving()) return;
    const QPointer<SmsSettingsSheet> self(this);
    auto run = [](QPointer<SmsSettingsSheet> page) -> QCoro::Task<> {
        const SmsSettingsController::SaveOutcome outcome = co_await page->controller_->save();
        if (page) page->finishSave(outcome);
    };
    GuardedTaskRunner::start(this, run(self), QStringLiteral("[SmsSettings] save"));
}

void SmsSettingsSheet::finishSave(const SmsSettingsController::SaveOutcome& outcome) {
    using Result = SmsSettingsController::SaveResult;
    if (outcome.result == Result::invalid) reminders_->showErrors();
    if (outcome.notice) {
        AppNotice notice;
        notice.text = *outcome.notice;
        notice.backgroundColor = PosFixedColors::dangerRed;
        AppNotificationHost::show(std::move(notice));
    }
    if (outcome.result == Result::saved) {
        guard_->setDirty(false);
        leave();
    }
}

void SmsSettingsSheet::leave() {
    // The frame and the page both hear the guard's leave: go once.
    if (isLeaving_) return;
    isLeaving_ = true;
    goBackFromSettingsPage(container_, options_.leave, QStringLiteral("SmsSettings"));
}

void registerSmsSettingsSheet(Router& router, ProviderContainer& container) {
    router.registerPage(QStringLiteral("/settings/notifications"),
                        [&container](const RouteState&) -> QWidget* { return new SmsSettingsSheet(container); });
}

}  // namespace korvala
