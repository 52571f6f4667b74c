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
#include "domain/models/permission.h"
#include "presentation/pages/settings/widgets/full_screen_settings_page.h"
#include "presentation/pages/settings/widgets/settings_dialogs.h"
#include "presentation/pages/settings/widgets/sms_channel_cards.h"
#include "presentation/pages/settings/widgets/sms_edit_template_dialog.h"
#include "presentation/pages/settings/widgets/sms_form_widgets.h"
#include "presentation/pages/settings/widgets/sms_templates_section.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/pos_dialog_footer.h"
#include "presentation/widgets/pos_form_guard.h"
#include "presentation/widgets/rbac_guard.h"
#include "presentation/widgets/whatsapp/evolution_qr_dialog.h"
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
    // The frame is in its place before the sections are built: a subtree moved under the style
    // sheet is styled again whole, and two hundred tiles moved three times cost a second.
    guard_ = new PosFormGuard(frame_, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(guard_);
    connect(guard_, &PosFormGuard::leaveConfirmed, this, [this] { leave(); });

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
    scroll_->setWidget(form);
    bodyColumn->addWidget(scroll_, 1);
    frame_->setBody(body);
    frame_->setBodyFillsHeight();

    SmsChannelCardActions cardActions;
    cardActions.link = [this] { linkFromCard(); };
    cardActions.refresh = [this] {
        controller_->beginStatusReload();
        reloadStatus();
    };
    cardActions.disconnect = [this] { disconnectDirectly(); };
    cardActions.toggleMaster = [this](bool isOn) { toggleMaster(isOn); };
    cards_ = new SmsChannelCards(*controller_, std::move(cardActions), form);
    column->addWidget(cards_);
    reminders_ = new SmsReminderSection(*controller_, record.currency, form);
    column->addWidget(reminders_);
    SmsTemplatesSectionActions actions;
    actions.editTemplate = [this](std::optional<Json> entry, std::function<void(Json)> saved) {
        openTemplateDialog(std::move(entry), std::move(saved));
    };
    actions.link = [this] { linkFromTile(); };
    templates_ = new SmsTemplatesSection(*controller_, std::move(actions), form);
    column->addWidget(templates_);
    column->addSpacing(16);
    column->addStretch(1);
    // Made last, so Tab reaches the footer after the sections.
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

    connect(controller_, &SmsSettingsController::changed, this, [this] { render(); });
    render();
    // After the first frame, so the page shows at once.
    QTimer::singleShot(0, this, [this] { reloadStatus(); });
}

SmsSettingsSheet::~SmsSettingsSheet() {
    // The linking dialog goes with the page, after the controller: its last word must not reach us.
    if (linkDialog_) linkDialog_->disconnect(this);
    controller_->close();
}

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
    cards_->render();
    reminders_->render();
    templates_->render();
}

SmsEditTemplateDialog* SmsSettingsSheet::templateDialog() const { return dialog_.data(); }

EvolutionQRDialog* SmsSettingsSheet::linkDialog() const { return linkDialog_.data(); }

EvolutionQRDialog* SmsSettingsSheet::openLinkDialog() {
    if (linkDialog_ || !controller_->isOpen()) return nullptr;
    bool isGranted = false;
    // Linking changes the shop's sender: the right is asked right before it.
    requirePermissionAccess(
        this, container_, [&isGranted](const QString&, const QString&) { isGranted = true; }, Permission::settingsFinance,
        QStringLiteral("WhatsApp Bağlama"));
    if (!isGranted) return nullptr;
    EvolutionQRDialog* dialog = options_.linkDialog ? options_.linkDialog(this)
                                                    : new EvolutionQRDialog(evolutionQrServices(container_), &container_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    linkDialog_ = dialog;
    dialog->open();
    return dialog;
}

void SmsSettingsSheet::linkFromCard() {
    EvolutionQRDialog* dialog = openLinkDialog();
    if (!dialog) return;
    connect(dialog, &EvolutionQRDialog::finishedWith, this, [this](std::optional<bool> result) {
        if (result != true || !controller_->isOpen()) return;
        controller_->beginStatusReload();
        reloadStatus();
    });
}

void SmsSettingsSheet::linkFromTile() {
    EvolutionQRDialog* dialog = openLinkDialog();
    if (!dialog) return;
    connect(dialog, &EvolutionQRDialog::finishedWith, this, [this](std::optional<bool>) {
        if (controller_->isOpen()) reloadStatus();
    });
}

void SmsSettingsSheet::toggleMaster(bool isOn) {
    if (!controller_->canUseMasterSwitch()) return;
    if (!controller_->needsLinkBeforeMaster(isOn)) {
        controller_->applyWhatsAppMasterSwitch(isOn);
        return;
    }
    EvolutionQRDialog* dialog = openLinkDialog();
    if (!dialog) return;
    connect(dialog, &EvolutionQRDialog::finishedWith, this, [this](std::optional<bool>) {
        GuardedTaskRunner::start(this, controller_->finishMasterAfterLink(), QStringLiteral("[SmsSettings] master switch"));
    });
}

void SmsSettingsSheet::disconnectDirectly() {
    if (unlinkQuestion_ || controller_->isLoadingWhatsApp()) return;
    const auto ask = [this](const QString&, const QString&) {
        const QPointer<SmsSettingsSheet> self(this);
        unlinkQuestion_ = openConfirmQuestion(
            this, QStringLiteral("whatsAppUnlinkQuestion"), QStringLiteral("WhatsApp Bağlantısını Kes"),
            QStringLiteral("Bağlantı kesilecek ve WhatsApp bildirimleri devre dışı kalacak. Devam etmek istiyor musunuz?"),
            QStringLiteral("Bağlantıyı Kes"), true,
            [self](bool isConfirmed) {
                if (!self || !isConfirmed || !self->controller_->isOpen()) return;
                auto run = [](QPointer<SmsSettingsSheet> page) -> QCoro::Task<> {
                    const std::optional<SmsSettingsController::LinkNotice> notice =
                        co_await page->controller_->disconnectWhatsAppDirectly();
                    if (!notice || !page) co_return;
                    AppNotice shown;
                    shown.text = notice->text;
                    if (notice->isError) shown.backgroundColor = PosFixedColors::dangerRed;
                    AppNotificationHost::show(std::move(shown));
                };
                GuardedTaskRunner::start(self, run(self), QStringLiteral("[SmsSettings] unlink"));
            },
            QStringLiteral("İptal"));
    };
    requirePermissionAccess(this, container_, ask, Permission::settingsFinance,
                            QStringLiteral("WhatsApp Bağlantısını Kesme"));
}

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
