/*
 * Asks for one SMS code and uses it to sign a batch of invoices through a shared notifier. Clicks
 * start the notifier's tasks, and each state change comes back through render(), which shows,
 * hides and enables the widgets for the phase at hand. A request goes from the send button to the
 * spinner and then to the code field with the sign button. When the state carries a signed count,
 * the dialog stores it and accepts itself. Cancelling is refused while a request or a signing is
 * running.
 */
#include "presentation/widgets/gib/gib_batch_sms_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "config/theme/pos_color_palette.h"
#include "platform/guarded_task_runner.h"
#include "presentation/widgets/gib/gib_dialog_parts.h"

namespace korvala {

namespace {

const QColor kSignGreen{0x08, 0x6B, 0x48};

}  // namespace

// The notifier must not be null, as introText() is read from it at once. That text is set a single
// time and does not follow later state changes.
GibBatchSmsDialog::GibBatchSmsDialog(QWidget* parent, std::shared_ptr<GibBatchSmsNotifier> notifier)
    : QDialog(parent), notifier_(std::move(notifier)) {
    setObjectName(QStringLiteral("gibBatchSmsDialog"));
    setWindowTitle(QStringLiteral("Toplu GİB SMS Onayı"));
    setModal(true);
    // A parent 480 wide gives a width of 440; from 500 upwards, or without a parent, it is 460.
    setFixedWidth(parent ? std::min(460, parent->window()->width() - 40) : 460);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("Toplu GİB SMS Onayı"), this);
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold;"));
    layout->addWidget(title);
    auto* intro = new QLabel(notifier_->introText(), this);
    intro->setObjectName(QStringLiteral("gibBatchIntro"));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    send_ = new QPushButton(QStringLiteral("✉  GİB SMS Onay Kodu Gönder"), this);
    send_->setObjectName(QStringLiteral("gibBatchSend"));
    send_->setMinimumHeight(40);
    // Enter is handled in keyPressEvent(), so no button here should become the automatic default
    // and react to it as well.
    send_->setAutoDefault(false);
    layout->addWidget(send_);
    spinner_ = new QLabel(QStringLiteral("⟳  GİB SMS onay kodu isteniyor..."), this);
    spinner_->setObjectName(QStringLiteral("gibBatchSpinner"));
    layout->addWidget(spinner_);
    phone_ = new QLabel(this);
    phone_->setObjectName(QStringLiteral("gibBatchPhone"));
    phone_->setWordWrap(true);
    const PosColorPalette::Tone& success = posColors(this).success;
    phone_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; "
                                         "border-radius: 8px; padding: 8px; }")
                              .arg(success.text.name(), success.tint.name(), success.border.name()));
    layout->addWidget(phone_);
    error_ = gib_parts::errorLine(this);
    error_->setObjectName(QStringLiteral("gibBatchError"));
    layout->addWidget(error_);
    codeCaption_ = gib_parts::caption(this, QStringLiteral("GİB SMS Onay Kodu"));
    layout->addWidget(codeCaption_);
    code_ = gib_parts::digitsField(this, 6);
    code_->setObjectName(QStringLiteral("gibBatchCode"));
    code_->setPlaceholderText(QStringLiteral("6 haneli kod"));
    code_->setEchoMode(QLineEdit::Normal);
    code_->setAlignment(Qt::AlignCenter);
    code_->setStyleSheet(QStringLiteral("font-size: 20px; letter-spacing: 6px;"));
    layout->addWidget(code_);

    auto* buttons = new QHBoxLayout;
    cancel_ = new QPushButton(QStringLiteral("Vazgeç"), this);
    cancel_->setObjectName(QStringLiteral("gibBatchCancel"));
    resend_ = new QPushButton(QStringLiteral("Kodu Yeniden Gönder"), this);
    resend_->setObjectName(QStringLiteral("gibBatchResend"));
    sign_ = gib_parts::actionButton(this, QString(), QStringLiteral("gibBatchSign"), kSignGreen);
    sign_->setMinimumHeight(40);
    for (QPushButton* button : {cancel_, resend_, sign_}) {
        button->setAutoDefault(false);
        button->setMinimumHeight(40);
    }
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    buttons->addWidget(resend_);
    buttons->addWidget(sign_);
    layout->addLayout(buttons);

    // First request and resend run the same task; the two buttons differ only in when render()
    // shows them.
    const auto send = [this] { GuardedTaskRunner::start(this, notifier_->sendSms(), QStringLiteral("[GibBatchSms] sms")); };
    connect(send_, &QPushButton::clicked, this, send);
    connect(resend_, &QPushButton::clicked, this, send);
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
    connect(sign_, &QPushButton::clicked, this, [this] {
        GuardedTaskRunner::start(this, notifier_->confirm(code_->text()), QStringLiteral("[GibBatchSms] sign"));
    });
    // Subscribed last because render() touches all the widgets created above.
    subscription_ = notifier_->addListener([this](const GibBatchSmsState& state) { render(state); });
}

// Also covers destruction without done(); after a normal close the notifier has already been
// closed once.
GibBatchSmsDialog::~GibBatchSmsDialog() { notifier_->close(); }

void GibBatchSmsDialog::render(const GibBatchSmsState& state) {
    // The count is kept in the dialog so that it can still be read after the notifier is closed.
    // The queued call has this dialog as its context, so Qt drops it if the dialog is destroyed
    // first.
    if (state.signedCount) {
        signedCount_ = state.signedCount;
        // Closing from inside the notifier's change would end the dialog under its listener.
        QMetaObject::invokeMethod(this, [this] { accept(); }, Qt::QueuedConnection);
    }
    // Before a code is sent, the send button shows; during a request, the spinner takes its place;
    // afterwards, the resend button appears. On a resend with codeSent still set, the code field
    // stays visible but is disabled until the request ends.
    send_->setVisible(!state.codeSent && !state.sendingSms);
    send_->setEnabled(!state.signing);
    spinner_->setVisible(state.sendingSms);
    phone_->setText(notifier_->phoneText());
    phone_->setVisible(!state.sendingSms && state.codeSent && state.phone.has_value());
    gib_parts::setError(error_, state.error);
    codeCaption_->setVisible(state.codeSent);
    code_->setVisible(state.codeSent);
    code_->setEnabled(!state.signing && !state.sendingSms);
    cancel_->setEnabled(!state.signing && !state.sendingSms);
    resend_->setVisible(state.codeSent && !state.sendingSms);
    resend_->setEnabled(!state.signing);
    sign_->setEnabled(state.codeSent && !state.sendingSms && !state.signing);
    sign_->setText(state.signing ? QStringLiteral("İmzalanıyor...") : QStringLiteral("Toplu İmzala"));
    // Runs after the field has been shown and enabled above, since a hidden or disabled widget
    // cannot take the cursor.
    if (state.codeSent && !state.sendingSms && !state.signing && isVisible()) code_->setFocus();
    // Rows appear and disappear between phases, so the height is fitted to what is visible now;
    // the width is fixed.
    adjustSize();
}

// Enter presses the button of the current phase: send before a code exists, sign afterwards, so it
// never requests a second code. The key is consumed even if that button is disabled, which keeps
// QDialog from acting on it.
void GibBatchSmsDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QPushButton* action = notifier_->state().codeSent ? sign_ : send_;
        if (action->isVisible() && action->isEnabled()) action->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Esc, the cancel button and the window's close button come through here and are ignored while a
// task is running. accept() goes straight to done(), so this check does not hold back the close
// after signing.
void GibBatchSmsDialog::reject() {
    if (notifier_->state().signing || notifier_->state().sendingSms) return;
    QDialog::reject();
}

// Shared end of accepting and rejecting: the notifier is closed before the finished signal goes
// out.
void GibBatchSmsDialog::done(int result) {
    notifier_->close();
    QDialog::done(result);
}

}  // namespace korvala
