#pragma once

#include <QDate>
#include <QDialog>
#include <chrono>
#include <functional>

#include "infrastructure/services/file_saver_helper.h"
#include "presentation/controllers/end_of_day_whatsapp_text.h"
#include "presentation/widgets/app_notification_host.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace korvala {

class ProviderContainer;

// "Gün Sonu Kasa Raporunu Gönder": the recipient, the message as it goes, and three ways out.
// A send to a number other than the shop's own asks for an admin first. The send keeps one
// event id for the dialog's whole life. When the cloud cannot take it, the text is saved as a
// file and shown to the user instead. Enter in the recipient field sends; Esc closes. Opened
// with open(); deletes itself when closed. Main thread.
class EndOfDayWhatsAppDialog final : public QDialog {
    Q_OBJECT

public:
    struct Options {
        QDate day;
        QString phone;
        // What the shared text is called: "Gün Sonu Kasa Raporu — " and the business's name.
        QString shareSubject;
        std::function<void(AppNotice)> notify;
        // Default: reveal the saved file.
        FileSaverHelper::Share share;
        // Past it the answer counts as lost and the dialog stays open for a retry of the same
        // event. Longer than the cloud client's own limit, whose time-out hands over to the share.
        std::chrono::milliseconds sendLimit{30000};
    };

    EndOfDayWhatsAppDialog(ProviderContainer& container, EndOfDayWhatsAppSend send, Options options,
                           QWidget* parent = nullptr);

    QLineEdit* recipientField() const { return recipient_; }
    QPlainTextEdit* preview() const { return preview_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* shareButton() const { return shareButton_; }
    QPushButton* sendButton() const { return send_; }
    bool isSending() const { return isSending_; }
    const EndOfDayWhatsAppSend& outgoing() const { return report_; }
    // From the next press on; a test of a lost answer lengthens it for the retry.
    void setSendLimit(std::chrono::milliseconds limit) { options_.sendLimit = limit; }

    void pressSend();
    void pressShare();
    // After an answer: sent or handed to the share; false leaves the dialog open for a retry.
    void finishSending(bool isDone);
    // Saves the text as a file and shows it; false (with a red notice) when that failed.
    static bool shareText(const QString& text, QDate day, const QString& subject, const QWidget* context,
                          const FileSaverHelper::Share& share,
                          const std::function<void(AppNotice)>& notify);

private:
    void startSend(const QString& recipient);
    void setSending(bool isSending);

    ProviderContainer& container_;
    const EndOfDayWhatsAppSend report_;
    Options options_;
    bool isSending_ = false;
    QLineEdit* recipient_;
    QPlainTextEdit* preview_;
    QPushButton* cancel_;
    QPushButton* shareButton_;
    QPushButton* send_;
};

}  // namespace korvala
