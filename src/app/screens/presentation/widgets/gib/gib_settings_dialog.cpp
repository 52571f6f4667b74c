/*
 * Shows a modal form for the portal account and keeps it in step with a notifier. Edits run one
 * way: a widget signal calls a notifier setter, the changed state comes back through the listener,
 * and render() writes it into the widgets. Cancelling goes through the form guard, which is told
 * after each change whether there is something to lose. Saving bypasses the guard and ends in
 * done(), which closes the notifier. The static opener checks the permission first and then builds
 * a fresh notifier and dialog.
 */
#include "presentation/widgets/gib/gib_settings_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "config/theme/pos_color_palette.h"
#include "platform/guarded_task_runner.h"
#include "presentation/controllers/gib_settings_notifier.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/gib/gib_dialog_parts.h"
#include "presentation/widgets/pos_dialog_footer.h"
#include "presentation/widgets/pos_form_guard.h"
#include "presentation/widgets/rbac_guard.h"
#include "providers/gib_invoice_screen_providers.h"

namespace korvala {

namespace {

struct RateChip {
    int rate;
    const char* label;
};
// The order the shop picks from; the zero rate last, as the exception it is.
constexpr RateChip kRateChips[] = {{1, "%1 KDV"}, {10, "%10 KDV"}, {20, "%20 KDV"}, {0, "%0 (İstisna)"}};

}  // namespace

// Builds the widgets first, then the guard around them, then the connections, and subscribes last.
// render() touches nearly all of these members without null checks, so a widget it uses has to be
// created above the addListener() call.
GibSettingsDialog::GibSettingsDialog(QWidget* parent, ProviderContainer& container,
                                     std::shared_ptr<GibSettingsNotifier> notifier)
    : QDialog(parent), container_(container), notifier_(std::move(notifier)) {
    setObjectName(QStringLiteral("gibSettingsDialog"));
    setWindowTitle(QStringLiteral("GİB e-Arşiv Portal Ayarları"));
    setModal(true);
    setMaximumWidth(480);
    setMinimumWidth(420);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(10);
    // The guard does not exist yet at this point. The lambda reads guard_ when the button is
    // pressed, long after the constructor has set it.
    layout->addWidget(gib_parts::header(content, QStringLiteral("GİB e-Arşiv Portal Ayarları"),
                                        QStringLiteral("Ücretsiz Resmi e-Arşiv Fatura Motoru"),
                                        [this] { guard_->requestBack(); }));
    layout->addWidget(gib_parts::infoBox(
        content, QStringLiteral("GİB İnteraktif Vergi Dairesi kullanıcı kodu ve şifrenizi girerek ek ücret olmadan "
                                "sınırsız resmi e-Arşiv fatura kesebilirsiniz.")));

    // The helper hands back two things: the line edit as its result and the error label through
    // the last argument. render() later fills that label.
    username_ = gib_parts::field(content, layout, QStringLiteral("GİB Kullanıcı Kodu (Kullanıcı Adı)"),
                                 QStringLiteral("Örn: 123456 veya TCKN/VKN"), &usernameError_);
    username_->setObjectName(QStringLiteral("gibUsername"));
    username_->setText(notifier_->state().username);

    layout->addWidget(gib_parts::caption(content, QStringLiteral("GİB Portal Şifresi")));
    auto* passwordRow = new QHBoxLayout;
    password_ = new QLineEdit(content);
    password_->setObjectName(QStringLiteral("gibPassword"));
    password_->setEchoMode(QLineEdit::Password);
    eye_ = new QToolButton(content);
    eye_->setObjectName(QStringLiteral("gibPasswordEye"));
    eye_->setToolTip(QStringLiteral("Yazılan şifreyi göster"));
    passwordRow->addWidget(password_, 1);
    passwordRow->addWidget(eye_);
    layout->addLayout(passwordRow);
    passwordHint_ = gib_parts::muted(content, QStringLiteral("Kayıtlı şifre korunuyor; değiştirmek için yenisini yazın."));
    layout->addWidget(passwordHint_);
    passwordError_ = gib_parts::errorLine(content);
    layout->addWidget(passwordError_);

    layout->addWidget(gib_parts::caption(content, QStringLiteral("Varsayılan KDV Oranı")));
    auto* chipRow = new QHBoxLayout;
    // Exclusive, so checking one chip releases the one checked before. render() relies on this
    // when it moves the mark.
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (const RateChip& chip : kRateChips) {
        // The label goes in without arg(), so "%1 KDV" is literal text meaning one percent, not a
        // placeholder. In the object name below, %1 is a placeholder: rate 20 gives "vatChip20".
        auto* button = new QPushButton(QString::fromUtf8(chip.label), content);
        button->setProperty("posRole", QStringLiteral("chip"));
        button->setObjectName(QStringLiteral("vatChip%1").arg(chip.rate));
        button->setCheckable(true);
        button->setFocusPolicy(Qt::StrongFocus);
        group->addButton(button);
        chipRow->addWidget(button);
        chips_[chip.rate] = button;
        // Listens to clicked and not toggled, because render() checks chips from code and that
        // must not come back as a new choice.
        connect(button, &QPushButton::clicked, this, [this, rate = chip.rate] { notifier_->setVatRate(rate); });
    }
    chipRow->addStretch(1);
    layout->addLayout(chipRow);

    testMode_ = new QCheckBox(QStringLiteral("Deneme Modu (Test)"), content);
    testMode_->setObjectName(QStringLiteral("gibTestMode"));
    layout->addWidget(testMode_);
    layout->addWidget(gib_parts::muted(content, QStringLiteral("Test faturaları için")));

    testMessage_ = new QLabel(content);
    testMessage_->setObjectName(QStringLiteral("gibTestMessage"));
    testMessage_->setWordWrap(true);
    // Room for two lines of text plus the box that render() styles around them: 8 px padding and 1
    // px border on both sides, 2 * (8 + 1) = 18. With a font 16 px high that is 50 px. A change to
    // the padding there needs the same change here.
    testMessage_->setMinimumHeight(testMessage_->fontMetrics().height() * 2 + 18);
    layout->addWidget(testMessage_);
    test_ = new QPushButton(content);
    test_->setObjectName(QStringLiteral("gibTestConnection"));
    test_->setMinimumHeight(42);
    layout->addWidget(test_);

    PosDialogFooterConfig buttons;
    buttons.cancelLabel = QStringLiteral("Vazgeç");
    // Cancel only asks to leave, as the header's button does; the guard decides whether the dialog
    // closes.
    buttons.onCancel = [this] { guard_->requestBack(); };
    buttons.confirmLabel = QStringLiteral("Kaydet");
    buttons.onConfirm = [this] { save(); };
    // The footer stays in sight below the scrolling form.
    auto* frame = new QWidget;
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);
    footer_ = new PosDialogFooter(buttons, frame);
    // The dialog's own limit and the form's share below both start from the parent's available
    // height, so the scroll area gives way before the footer does.
    setMaximumHeight(gib_parts::availableHeight(parent));
    scroll_ = gib_parts::scrolling(content, availableForForm());
    frameLayout->addWidget(scroll_, 1);
    auto* footerRow = new QHBoxLayout;
    footerRow->setContentsMargins(22, 8, 22, 18);
    footerRow->addWidget(footer_);
    frameLayout->addLayout(footerRow);
    // The frame with the form and the footer goes into the guard, and the guard is the one widget
    // in the dialog's own layout.
    guard_ = new PosFormGuard(frame, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(guard_);

    // textEdited fires for typing only, not for setText(), so render() can write the fields
    // without calling the notifier again.
    connect(username_, &QLineEdit::textEdited, this, [this](const QString& text) { notifier_->setUsername(text); });
    connect(password_, &QLineEdit::textEdited, this, [this](const QString& text) { notifier_->setPassword(text); });
    connect(eye_, &QToolButton::clicked, this, [this] { notifier_->togglePasswordShown(); });
    // Unlike textEdited, toggled also fires for changes made from code, which is why render()
    // blocks this box's signals.
    connect(testMode_, &QCheckBox::toggled, this, [this](bool isOn) { notifier_->setTestMode(isOn); });
    connect(test_, &QPushButton::clicked, this, [this] {
        GuardedTaskRunner::start(this, notifier_->testConnection(), QStringLiteral("[GibSettings] test"));
    });
    subscription_ = notifier_->addListener([this](const GibSettingsState& state) { render(state); });
    username_->setFocus();
}

// Covers a dialog destroyed without passing through done(), such as with its parent window. After
// a normal close this is the second call, so the notifier's close() has to accept being repeated.
GibSettingsDialog::~GibSettingsDialog() { notifier_->close(); }

// Gives null for a rate that has no chip, such as 18.
QPushButton* GibSettingsDialog::rateChip(int rate) const {
    const auto found = chips_.find(rate);
    return found == chips_.end() ? nullptr : found->second;
}

// Writes the whole state into the widgets on each change, so it must stay repeatable and must not
// trigger the setters it is answering.
void GibSettingsDialog::render(const GibSettingsState& state) {
    // Compared first because setText() moves the cursor to the end. Typing in the middle of a word
    // would otherwise throw the cursor out of place at each key.
    if (username_->text() != state.username) username_->setText(state.username);
    // Only what was typed here is ever in the field.
    if (password_->text() != state.password) password_->setText(state.password);
    password_->setEchoMode(state.isPasswordObscured ? QLineEdit::Password : QLineEdit::Normal);
    // A placeholder shows only while the field is empty, so it tells that a password is stored
    // without putting any of it into the field.
    password_->setPlaceholderText(state.hasStoredPassword ? QStringLiteral("•••••• (kayıtlı)") : QString());
    passwordHint_->setVisible(state.hasStoredPassword);
    eye_->setText(state.isPasswordObscured ? QStringLiteral("Göster") : QStringLiteral("Gizle"));
    gib_parts::setError(usernameError_, state.usernameError);
    gib_parts::setError(passwordError_, state.passwordError);
    // The order of the chips does not matter. Going from 10 to 20, setChecked(false) on the 10
    // chip is ignored, as an exclusive group keeps its checked button; setChecked(true) on the 20
    // chip then releases it.
    for (const auto& [rate, chip] : chips_) chip->setChecked(static_cast<double>(rate) == state.vatRate);
    if (testMode_->isChecked() != state.testMode) {
        // Without the blocker, setChecked() would emit toggled and call setTestMode() while the
        // notifier is still reporting its last change.
        const QSignalBlocker blocker(testMode_);
        testMode_->setChecked(state.testMode);
    }
    // The box keeps its room while empty, so a result never pushes the footer away.
    if (!state.testMessage) {
        testMessage_->clear();
        // Same border width and padding as the filled box, only transparent, so the text area does
        // not shift when a result appears.
        testMessage_->setStyleSheet(QStringLiteral("QLabel { border: 1px solid transparent; padding: 8px; }"));
    } else {
        const PosColorPalette::Tone& tone = state.isTestSucceeded ? posColors(this).success : posColors(this).danger;
        testMessage_->setText(*state.testMessage);
        testMessage_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; "
                                                   "border-radius: 8px; padding: 8px; }")
                                        .arg(tone.text.name(), tone.tint.name(), tone.border.name()));
    }
    // Disabled while a test runs, so a second press cannot start another one beside it.
    test_->setEnabled(!state.isTesting);
    test_->setText(state.isTesting ? QStringLiteral("Bağlantı Test Ediliyor...") : QStringLiteral("Bağlantıyı Test Et"));
    // Refreshed at each render, so the guard's answer to a cancel rests on the latest edits.
    guard_->setDirty(notifier_->isDirty());
    // A result box or a field message makes the form taller.
    if (isVisible()) gib_parts::fitHeight(scroll_, availableForForm());
}

// A refused save leaves the dialog open with its contents. After a good one, accept() goes
// straight to done() without asking the guard.
void GibSettingsDialog::save() {
    if (!notifier_->save()) return;
    AppNotice notice;
    notice.text = GibSettingsNotifier::kSavedNotice;
    notice.backgroundColor = PosFixedColors::brandGreen;
    AppNotificationHost::show(std::move(notice));
    accept();
}

// With 700 px available and a footer button of 40, the form may take 700 - 40 - 60 = 600 px.
int GibSettingsDialog::availableForForm() const {
    return gib_parts::availableHeight(parentWidget()) - PosDialogFooter::buttonHeight - 60;
}

// The first fit happens here, since render() skips fitting until the dialog is visible.
// adjustSize() comes last so that it sees the fitted scroll area.
void GibSettingsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    gib_parts::fitHeight(scroll_, availableForForm());
    adjustSize();
}

// accept(), reject() and the window's close button all end here, so the notifier is closed before
// QDialog reports the result.
void GibSettingsDialog::done(int result) {
    notifier_->close();
    QDialog::done(result);
}

// The permission callback may run after this function has returned. The widget is therefore held
// by a QPointer and tested, while the container is a plain pointer and has to outlive the
// callback.
void GibSettingsDialog::show(QWidget* context, ProviderContainer& container) {
    const QPointer<QWidget> guardContext(context);
    ProviderContainer* const owner = &container;
    requirePermissionAccess(
        context, container,
        [guardContext, owner](const QString&, const QString&) {
            if (!guardContext) return;
            // A new notifier for each opening, so edits given up in one dialog do not turn up in
            // the next.
            auto notifier = std::make_shared<GibSettingsNotifier>(gibSettingsServices(*owner));
            auto* dialog = new GibSettingsDialog(guardContext->window(), *owner, std::move(notifier));
            // open() does not wait and no pointer is kept here, so the dialog has to delete itself
            // on closing.
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->open();
        },
        Permission::settingsFinance, kActionLabel);
}

}  // namespace korvala
