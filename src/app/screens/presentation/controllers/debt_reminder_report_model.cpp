/*
 * Turns message records, run records and settings into the Turkish labels, colours, counts and
 * rows of the reminder report. The functions keep no state between calls: the same input and time
 * zone give the same text. Times pass through localOf, so the day counts and the printed times
 * agree on where a day begins. describe words one run, and statusRows reuses it with timeText for
 * the last check.
 */
#include "presentation/controllers/debt_reminder_report_model.h"

#include <QDateTime>
#include <QStringList>

#include "infrastructure/services/debt_reminder_service.h"

namespace korvala::debt_reminder_report {

namespace {
// Qt gives the result in the machine's local zone. At UTC+3 a row created at 21:30 UTC reads 00:30
// and belongs to the next day.
QDateTime localOf(const Timestamp& at) { return QDateTime::fromMSecsSinceEpoch(at.epochMilliseconds()); }
}  // namespace

// The comparison is exact and case-sensitive, so "Sent" would miss the "sent" case and be shown as
// it came.
StatusLook messageStatus(const QString& status) {
    if (status == QLatin1String("delivered")) return {QStringLiteral("Teslim edildi"), green};
    if (status == QLatin1String("delivered_to_device")) return {QStringLiteral("Cihaza ulaştı"), green};
    if (status == QLatin1String("sent")) return {QStringLiteral("Gönderildi"), green};
    // Five statuses share one label; the list is static, so it is built on the first call that
    // gets this far and then reused.
    static const QStringList waiting{QStringLiteral("pending"), QStringLiteral("queued"), QStringLiteral("enqueued"),
                                     QStringLiteral("retrying"), QStringLiteral("sending")};
    if (waiting.contains(status)) return {QStringLiteral("Sırada"), amber};
    if (status == QLatin1String("failed")) return {QStringLiteral("Başarısız"), red};
    if (status == QLatin1String("reconciliation_required")) return {QStringLiteral("Kontrol gerekiyor"), amber};
    return {status, amber};
}

// The local log has its own wording and colours: queued is green here, while the cloud status
// "queued" is amber in messageStatus.
StatusLook logStatus(SmsLogStatus status) {
    switch (status) {
        case SmsLogStatus::pending:
            return {QStringLiteral("Bekliyor"), amber};
        case SmsLogStatus::queued:
            return {QStringLiteral("Kuyruğa alındı"), green};
        case SmsLogStatus::sending:
            return {QStringLiteral("Gönderiliyor"), amber};
        case SmsLogStatus::sent:
            return {QStringLiteral("Gönderildi"), green};
        case SmsLogStatus::failed:
            return {QStringLiteral("Başarısız"), red};
        case SmsLogStatus::cancelled:
            return {QStringLiteral("İptal"), amber};
        case SmsLogStatus::interrupted:
            return {QStringLiteral("Yarıda kesildi"), red};
        // Leaves the switch for the return below, which also serves a value outside the
        // enumerators.
        case SmsLogStatus::unknown:
            break;
    }
    return {QStringLiteral("Bilinmiyor"), amber};
}

QString channelLabel(const QString& channel) {
    return channel == QLatin1String("whatsapp") ? QStringLiteral("WhatsApp") : channel.toUpper();
}

QString timeText(const Timestamp& at) { return localOf(at).toString(QStringLiteral("dd.MM.yyyy HH:mm")); }

// With 5 eligible, 4 sent and 1 failed, the middle part reads "uygun 5, gönderilen 4, başarısız
// 1". With nobody eligible the counts are left out, and an empty detail adds no trailing
// separator.
QString describe(const DebtReminderRunRecord& record) {
    QStringList parts{debtReminderRunStatusLabel(record.status)};
    if (record.eligible >= 1) {
        parts << QStringLiteral("uygun %1, gönderilen %2, başarısız %3").arg(record.eligible).arg(record.sent).arg(record.failed);
    }
    if (record.detail && !record.detail->isEmpty()) parts << *record.detail;
    return parts.join(QStringLiteral(" • "));
}

// A queued row counts as sent, in line with its green look in logStatus; pending, sending,
// cancelled and interrupted rows count nowhere.
TodayCounts todayCounts(const std::vector<SmsLogEntry>& logs, QDate today) {
    TodayCounts counts;
    for (const SmsLogEntry& entry : logs) {
        if (localOf(entry.createdAt).date() != today) continue;
        if (entry.status == SmsLogStatus::sent || entry.status == SmsLogStatus::queued) ++counts.sent;
        if (entry.status == SmsLogStatus::failed) ++counts.failed;
    }
    return counts;
}

std::vector<std::pair<QString, QString>> statusRows(const std::optional<Settings>& settings,
                                                    const std::optional<DebtReminderRunRecord>& lastCheck) {
    std::vector<std::pair<QString, QString>> rows;
    // Missing settings read as switched off, the same as settings with the reminder disabled.
    rows.emplace_back(QStringLiteral("Durum"),
                      settings && settings->smsAutoDebtReminderEnabled ? QStringLiteral("Açık") : QStringLiteral("Kapalı"));
    if (settings) {
        rows.emplace_back(QStringLiteral("Gönderim saat aralığı"),
                          DebtReminderService::hhmm(settings->autoDebtReminderStartMinute) + QStringLiteral(" – ") +
                              DebtReminderService::hhmm(settings->autoDebtReminderEndMinute));
        // The amount is printed without decimals, so 250.4 shows as "250 TL"; the two day counts
        // follow in the order the row's label names them.
        rows.emplace_back(QStringLiteral("Min. tutar / vade / tekrar"),
                          QString::number(settings->smsAutoDebtReminderMinAmount, 'f', 0) + QStringLiteral(" TL / ") +
                              QString::number(settings->smsAutoDebtReminderDays) + QStringLiteral(" gün / ") +
                              QString::number(settings->autoDebtReminderRepeatDays) + QStringLiteral(" gün"));
        rows.emplace_back(QStringLiteral("Son tamamlanan gün"), settings->autoDebtReminderLastRun
                                                                   ? timeText(*settings->autoDebtReminderLastRun)
                                                                   : QStringLiteral("Henüz yok"));
    }
    rows.emplace_back(QStringLiteral("Son kontrol"), lastCheck
                                                         ? timeText(lastCheck->at) + QStringLiteral(" — ") + describe(*lastCheck)
                                                         : QStringLiteral("Henüz kontrol kaydı yok"));
    return rows;
}

std::vector<FilterChip> channelChips() {
    return {{QStringLiteral("Tüm kanallar"), {}},
            {QStringLiteral("WhatsApp"), QStringLiteral("whatsapp")},
            {QStringLiteral("SMS"), QStringLiteral("sms")}};
}

// The values are the raw status names messageStatus compares with, so a renamed status has to
// change in both places. The waiting chip packs six names into one comma-separated value without
// spaces, among them reconciliation_required, which messageStatus labels on its own.
std::vector<FilterChip> statusChips() {
    return {{QStringLiteral("Tüm durumlar"), {}},
            {QStringLiteral("Teslim edildi"), QStringLiteral("delivered")},
            {QStringLiteral("Gönderildi"), QStringLiteral("sent")},
            {QStringLiteral("Sırada"), QStringLiteral("pending,queued,enqueued,retrying,sending,reconciliation_required")},
            {QStringLiteral("Başarısız"), QStringLiteral("failed")}};
}

}  // namespace korvala::debt_reminder_report
