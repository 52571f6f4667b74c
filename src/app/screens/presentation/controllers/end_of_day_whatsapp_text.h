#pragma once

#include <QDate>
#include <QString>
#include <optional>

#include "domain/models/settings.h"
#include "infrastructure/repositories/end_of_day_records.h"
#include "platform/json.h"

namespace korvala {

// The day's cash report as one WhatsApp message, in WhatsApp's mark-up, every line ending in
// a line feed. Pure.
class EndOfDayWhatsAppText {
public:
    struct Header {
        QString businessName = QStringLiteral("İşletme");
        QString currency = QStringLiteral("₺");
        QString businessPhone;
    };

    // The settings on hand when the dialog opens; none gives the defaults.
    static Header headerOf(const std::optional<Settings>& settings);
    // `now` only dates the sending: a report of yesterday sent after midnight says so.
    static QString build(const EndOfDayReport& report, const Header& header, QDate day, const QDateTime& now);
    // The symbol, then the amount with two decimals and a point, no grouping: ₺1250.50.
    static QString moneyText(MoneyCents amount, const QString& currency);
};

// One opened report dialog's send: the recipient rule and the event the outbox gets. The
// event id is fixed for the dialog, so a retry after an answer that never came is the same
// event to the cloud. Pure.
class EndOfDayWhatsAppSend {
public:
    static inline const QString eventKey = QStringLiteral("end_of_day_summary");
    static inline const QString adminLabel = QStringLiteral("Gün Sonu Raporu Gönderimi");
    static inline const QString blankRecipientText = QStringLiteral("Lütfen geçerli bir telefon numarası giriniz.");
    static inline const QString sentText = QStringLiteral("Gün sonu kasa raporu WhatsApp üzerinden başarıyla iletildi.");
    static inline const QString offlineText =
        QStringLiteral("WhatsApp botu çevrimdışı olduğundan paylaşım ekranı açıldı.");
    static inline const QString failurePrefix = QStringLiteral("Gönderim hatası: ");

    EndOfDayWhatsAppSend(QString clientEventId, QString text, QString storedPhone);

    const QString& clientEventId() const { return clientEventId_; }
    const QString& text() const { return text_; }
    // Outer blanks dropped, nothing else changed.
    static QString recipientOf(const QString& typed) { return typed.trimmed(); }
    // The day's figures and customer names go to the shop's own number freely; any other
    // number needs an admin. The digits are compared, so spacing does not matter.
    bool needsAdmin(const QString& recipient) const;
    Json event(const QString& recipient) const;
    // gun_sonu_raporu_<yyyyMMdd>.txt
    static QString fileName(QDate day);

private:
    const QString clientEventId_;
    const QString text_;
    const QString storedPhone_;
};

}  // namespace korvala
