/*
 * Shows the day's report as text and sends it to a phone number over WhatsApp, or shares it as a
 * file. pressSend checks the number, asks for an admin's approval where the report requires it,
 * and startSend then launches the sendReport coroutine. That coroutine belongs to the parent page
 * and holds its own copies, because the dialog deletes itself on closing and may be gone before
 * the answer comes. It reports back through finishSending, which closes the dialog or makes it
 * ready for another try, and the outcome appears as a notice. An unsent report without an error
 * falls back to the file share.
 */
#include "presentation/pages/end_of_day_whatsapp_dialog.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <chrono>

#include "config/theme/pos_color_palette.h"
#include "platform/guarded_task_runner.h"
#include "presentation/controllers/controller_errors.h"
#include "presentation/controllers/hazelnut_receipt_service.h"
#include "presentation/pages/end_of_day_panels.h"
#include "presentation/widgets/rbac_guard.h"
#include "providers/hazelnut_controller_providers.h"

namespace korvala {

namespace {

const QColor sendGreen{0x16, 0xA3, 0x4A};

AppNotice whatsappNoticeOf(QString text, const QColor& color) {
    AppNotice notice;
    notice.text = std::move(text);
    notice.backgroundColor = color;
    return notice;
}

// The answer is awaited on the page: a dialog closed while sending still gets its banner.
QCoro::Task<> sendReport(QPointer<EndOfDayWhatsAppDialog> dialog, QPointer<QObject> owner,
                         std::shared_ptr<WhatsAppEventQueue> queue, Json event, QString text, QDate day,
                         QString subject, FileSaverHelper::Share share, std::function<void(AppNotice)> notify,
                         QPointer<QWidget> context, std::chrono::milliseconds limit) {
    // Everything arrives by value or as a QPointer: the coroutine runs on after startSend has
    // returned, when references to its locals or to the dialog's members could dangle.
    bool isSent = false;
    try {
        // Thrown inside the try, so a missing queue takes the same path as a failed send: the
        // dialog is ready again and a red notice gives the reason.
        if (!queue) throw StateError(QStringLiteral("WhatsApp bağlantısı hazır değil."));
        isSent = co_await GuardedTaskRunner::guarded(owner, queue->sendSingleDirectly(std::move(event)), limit);
    } catch (const std::exception& error) {
        const AppErrorCode code = errorCodeOf(error);
        // A cancelled wait ends quietly, without a notice or a call to the dialog.
        if (code == AppErrorCode::cancelled) co_return;
        // The QPointer is null once the dialog is deleted, and the notice below is then the only
        // sign of the failure.
        if (dialog) dialog->finishSending(false);
        const QString reason = code == AppErrorCode::timeout ? QStringLiteral("Sunucu zamanında yanıt vermedi.")
                                                             : HazelnutReceiptService::whatsAppFailureText(error);
        notify(whatsappNoticeOf(EndOfDayWhatsAppSend::failurePrefix + reason, PosFixedColors::dangerRed));
        co_return;
    }
    // Reached for both answers, sent or not, so the dialog closes before the file share starts.
    // From here on only the coroutine's own copies are used.
    if (dialog) dialog->finishSending(true);
    if (isSent) {
        notify(whatsappNoticeOf(EndOfDayWhatsAppSend::sentText, PosFixedColors::brandGreen));
    } else if (EndOfDayWhatsAppDialog::shareText(text, day, subject, context, share, notify)) {
        notify(whatsappNoticeOf(EndOfDayWhatsAppSend::offlineText, PosFixedColors::brandGreen));
    }
}

QPushButton* actionButton(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Push buttons in a QDialog are auto-default. Left so, Enter in the phone field would also
    // click one of them, on top of the returnPressed that already starts the send.
    button->setAutoDefault(false);
    button->setMinimumHeight(40);
    return button;
}

}  // namespace

EndOfDayWhatsAppDialog::EndOfDayWhatsAppDialog(ProviderContainer& container, EndOfDayWhatsAppSend send,
                                               Options options, QWidget* parent)
    : QDialog(parent), container_(container), report_(std::move(send)), options_(std::move(options)) {
    setObjectName(QStringLiteral("endOfDayWhatsAppDialog"));
    // Closing deletes the dialog, so it has to live on the heap, and whoever keeps it past that
    // point needs a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setWindowTitle(QStringLiteral("Gün Sonu Kasa Raporunu Gönder"));
    setMinimumWidth(520);
    const PosColorPalette& colors = posColors(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(10);
    auto* titleRow = new QHBoxLayout;
    auto* bubble = new QLabel(QStringLiteral("✆"), this);
    bubble->setStyleSheet(QStringLiteral("color: %1; font-size: 20px;").arg(sendGreen.name()));
    auto* title = new QLabel(QStringLiteral("Gün Sonu Kasa Raporunu Gönder"), this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px;"));
    titleRow->addWidget(bubble);
    titleRow->addWidget(title, 1);
    column->addLayout(titleRow);

    column->addWidget(new QLabel(QStringLiteral("Alıcı Telefon Numarası (İşletme Sahibi / Yönetici):"), this));
    recipient_ = new QLineEdit(options_.phone, this);
    recipient_->setObjectName(QStringLiteral("recipientField"));
    recipient_->setPlaceholderText(QStringLiteral("5XX XXX XX XX"));
    // Only suggests a dial pad to on-screen keyboards and restricts nothing; the typed text is
    // checked in pressSend.
    recipient_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    recipient_->setMinimumHeight(40);
    connect(recipient_, &QLineEdit::returnPressed, this, &EndOfDayWhatsAppDialog::pressSend);
    column->addWidget(recipient_);

    column->addWidget(new QLabel(QStringLiteral("Rapor Önizlemesi:"), this));
    preview_ = new QPlainTextEdit(report_.text(), this);
    preview_->setObjectName(QStringLiteral("reportPreview"));
    preview_->setReadOnly(true);
    // Has to follow setReadOnly, which resets these flags to mouse selection; this adds selection
    // by keyboard.
    preview_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    preview_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    preview_->setMinimumHeight(260);
    preview_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 8px; "
                                           "color: %3; }")
                                .arg(colors.mutedSurface.name(), colors.border.name(), colors.textPrimary.name()));
    column->addWidget(preview_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    cancel_ = actionButton(QStringLiteral("Vazgeç"), "cancelButton", this);
    shareButton_ = actionButton(QStringLiteral("⇪  Paylaş / Başka Uygulama"), "shareButton", this);
    // Gets its text from setSending(false) at the end of the constructor.
    send_ = actionButton(QString(), "sendButton", this);
    send_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; font-weight: bold; border: none; "
                                        "border-radius: 8px; padding: 0 16px; } QPushButton:disabled { background: %2; }")
                             .arg(sendGreen.name(), tintOf(sendGreen, 150)));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(shareButton_, &QPushButton::clicked, this, &EndOfDayWhatsAppDialog::pressShare);
    connect(send_, &QPushButton::clicked, this, &EndOfDayWhatsAppDialog::pressSend);
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(shareButton_);
    buttons->addWidget(send_);
    column->addLayout(buttons);
    setTabOrder(recipient_, preview_);
    setTabOrder(preview_, cancel_);
    setTabOrder(cancel_, shareButton_);
    setTabOrder(shareButton_, send_);
    setSending(false);
    recipient_->setFocus();
}

// Keeps the flag, the button's state and its text in step. Cancel and share stay usable during a
// send.
void EndOfDayWhatsAppDialog::setSending(bool isSending) {
    isSending_ = isSending;
    send_->setEnabled(!isSending);
    send_->setText(isSending ? QStringLiteral("◌  Gönderiliyor...") : QStringLiteral("➤  WhatsApp ile Gönder"));
}

void EndOfDayWhatsAppDialog::pressSend() {
    // Disabling the button is not enough, because Enter in the phone field arrives here too.
    if (isSending_) return;
    const QString recipient = EndOfDayWhatsAppSend::recipientOf(recipient_->text());
    if (recipient.isEmpty()) {
        if (options_.notify) options_.notify(whatsappNoticeOf(EndOfDayWhatsAppSend::blankRecipientText, PosFixedColors::dangerRed));
        return;
    }
    if (!report_.needsAdmin(recipient)) {
        startSend(recipient);
        return;
    }
    // The approval comes through a callback, by which time the dialog may have been closed and
    // deleted.
    QPointer<EndOfDayWhatsAppDialog> self(this);
    requireAdminAccess(
        this, container_,
        [self, recipient](const QString&, const QString&) {
            if (self) self->startSend(recipient);
        },
        EndOfDayWhatsAppSend::adminLabel);
}

void EndOfDayWhatsAppDialog::startSend(const QString& recipient) {
    // Checked again because an approval can arrive after another send has begun.
    if (isSending_) return;
    setSending(true);
    QWidget* page = parentWidget();
    // With the page as owner, the send outlives a closed dialog. Without a parent the dialog
    // itself is the owner.
    QObject* owner = page ? static_cast<QObject*>(page) : static_cast<QObject*>(this);
    GuardedTaskRunner::start(owner,
                             sendReport(QPointer<EndOfDayWhatsAppDialog>(this), QPointer<QObject>(owner),
                                        whatsAppEventQueueOf(container_), report_.event(recipient), report_.text(),
                                        options_.day, options_.shareSubject, options_.share, options_.notify,
                                        QPointer<QWidget>(page),
                                        options_.sendLimit),
                             QStringLiteral("[EndOfDayPage] WhatsApp report"));
}

void EndOfDayWhatsAppDialog::finishSending(bool isDone) {
    if (isDone) {
        // A dialog the user has already closed may still await deletion; accepting it again would
        // finish it twice. isSending_ stays true here, so no second send can start from a finished
        // dialog.
        if (isVisible()) accept();
        return;
    }
    setSending(false);
}

void EndOfDayWhatsAppDialog::pressShare() {
    // Everything needed is copied before reject(), which closes the dialog and so leads to its
    // deletion. The page serves as the context for the same reason.
    const QString text = report_.text();
    const QDate day = options_.day;
    const QString subject = options_.shareSubject;
    const FileSaverHelper::Share share = options_.share;
    const std::function<void(AppNotice)> notify = options_.notify;
    QWidget* context = parentWidget();
    reject();
    shareText(text, day, subject, context, share, notify);
}

bool EndOfDayWhatsAppDialog::shareText(const QString& text, QDate day, const QString& subject, const QWidget* context,
                                       const FileSaverHelper::Share& share,
                                       const std::function<void(AppNotice)>& notify) {
    // Turns a failed save or share into a notice and false, so neither pressShare nor the
    // coroutine, which calls this outside its try block, has to handle a std::exception. An empty
    // subject gives way to the helper's default.
    try {
        FileSaverHelper::saveAndShareFile(text.toUtf8(), context, EndOfDayWhatsAppSend::fileName(day), share,
                                          subject.isEmpty() ? FileSaverHelper::kShareSubject : subject);
        return true;
    } catch (const std::exception& error) {
        if (notify) notify(whatsappNoticeOf(EndOfDayWhatsAppSend::failurePrefix + userMessageOf(error), PosFixedColors::dangerRed));
        return false;
    }
}

}  // namespace korvala
