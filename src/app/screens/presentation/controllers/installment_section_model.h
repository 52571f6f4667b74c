#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "domain/models/money_cents.h"
#include "domain/repositories/customer_entity.h"
#include "domain/repositories/customer_installment_entity.h"
#include "platform/timestamp.h"

namespace korvala {

// Words and figures of a customer's instalment plans. Sums are added in kuruş. Pure.
namespace installment_section {

enum class Tone { success, warning, danger, neutral };

struct StatusWord {
    QString word;
    Tone tone = Tone::neutral;
    // Due today: the word is amber, the number circle stays neutral.
    Tone circle = Tone::neutral;
    bool operator==(const StatusWord&) const = default;
};

struct Row {
    CustomerInstallmentEntity installment;
    StatusWord status;
    bool isPartial = false;
    bool isOverdue = false;
    QString dueText;
    // "Ödenen: … • Kalan: …" when unpaid with anything paid, else none.
    std::optional<QString> paidLine;
    // The bold figure on the right and, for a part-paid row, "Top: …" under it.
    QString figure;
    std::optional<QString> figureNote;
    bool isStruckThrough = false;
    bool hasActions = false;
};

struct PlanCard {
    CustomerInstallmentPlanEntity plan;
    std::vector<Row> rows;
    std::vector<CustomerInstallmentEntity> installments;
    QString title;
    QString badge;
    Tone badgeTone = Tone::warning;
    bool isCompleted = false;
    bool canCancel = false;
    int paidCount = 0;
    MoneyCents paidSum;
    MoneyCents remainingSum;
    double progress = 0.0;
    QString totalText;
    std::optional<QString> downPaymentText;
    QString remainingText;
};

// The first matching word: paid, part-paid (more than 0.009 paid), overdue, due today, waiting.
StatusWord statusOf(const CustomerInstallmentEntity& installment, const Clock& clock = SystemClock::instance());
// dd.MM.yyyy when it reads, else the stored text.
QString dueText(const CustomerInstallmentEntity& installment);
Row rowOf(const CustomerInstallmentEntity& installment, const Clock& clock = SystemClock::instance());
// The plan's card over all of the customer's instalments (its own are picked by plan id).
PlanCard cardOf(const CustomerInstallmentPlanEntity& plan, const std::vector<CustomerInstallmentEntity>& all,
                const Clock& clock = SystemClock::instance());
std::vector<PlanCard> cardsOf(const std::vector<CustomerInstallmentPlanEntity>& plans,
                              const std::vector<CustomerInstallmentEntity>& all,
                              const Clock& clock = SystemClock::instance());

// The WhatsApp due-date reminder, lines joined by "\n".
QString reminderText(const QString& customerName, const CustomerInstallmentEntity& installment);
// The cancel question's body.
QString cancelQuestion(const CustomerInstallmentPlanEntity& plan);

inline const QString kHeading = QStringLiteral("Taksit Planları & Vadeler");
inline const QString kReminderEventKey = QStringLiteral("installment_due_reminder");
inline const QString kNoPhone = QStringLiteral("Müşterinin kayıtlı telefon numarası bulunmuyor.");
inline const QString kUnavailable = QStringLiteral("Bu özellik henüz kullanılamıyor.");
inline const QString kCancelled = QStringLiteral("Taksit planı iptal edildi.");
inline const QString kCancelFailed = QStringLiteral("Taksit planı iptal edilemedi. Lütfen tekrar deneyin.");
inline const QString kPrinted = QStringLiteral("Taksit ödeme planı fişi yazıcıya gönderildi.");
inline const QString kPrintFailed = QStringLiteral("Taksit planı yazdırılamadı. Lütfen yazıcıyı kontrol edin.");

}  // namespace installment_section

}  // namespace korvala
