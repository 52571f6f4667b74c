#include "presentation/controllers/installment_section_model.h"

#include <QStringList>
#include <algorithm>

#include "config/number_formatting.h"
#include "domain/utils/safe_money.h"

namespace korvala::installment_section {

namespace {

QString lira(double amount) { return NumberFormatting::kurusToTurkishCurrency(SafeMoney::toCents(amount)); }

// "1500.00": two decimals, a dot, no grouping.
QString plain(double amount) { return QString::number(SafeMoney::fromCents(SafeMoney::toCents(amount)), 'f', 2); }

}  // namespace

StatusWord statusOf(const CustomerInstallmentEntity& installment, const Clock& clock) {
    if (installment.isPaid()) return {QStringLiteral("Ödendi"), Tone::success, Tone::success};
    if (installment.paidAmount > 0.009) return {QStringLiteral("Kısmi Ödendi"), Tone::warning, Tone::warning};
    if (installment.isOverdue(clock)) return {QStringLiteral("Gecikti"), Tone::danger, Tone::danger};
    if (installment.isDueToday(clock)) return {QStringLiteral("Vadesi Bugün"), Tone::warning, Tone::neutral};
    return {QStringLiteral("Bekliyor"), Tone::neutral, Tone::neutral};
}

QString dueText(const CustomerInstallmentEntity& installment) {
    const std::optional<QDate> due = installment.parsedDueDate();
    return due ? due->toString(QStringLiteral("dd.MM.yyyy")) : installment.dueDate;
}

Row rowOf(const CustomerInstallmentEntity& installment, const Clock& clock) {
    Row row;
    row.installment = installment;
    row.status = statusOf(installment, clock);
    const bool isPaid = installment.isPaid();
    row.isPartial = !isPaid && installment.paidAmount > 0.009;
    row.isOverdue = installment.isOverdue(clock);
    row.dueText = dueText(installment);
    if (!isPaid && installment.paidAmount > 0) {
        row.paidLine = QStringLiteral("Ödenen: ") + lira(installment.paidAmount) + QStringLiteral(" • Kalan: ") +
                       lira(installment.remainingAmount());
    }
    if (row.isPartial) {
        row.figure = lira(installment.remainingAmount());
        row.figureNote = QStringLiteral("Top: ") + lira(installment.amount);
    } else {
        row.figure = lira(installment.amount);
    }
    row.isStruckThrough = isPaid;
    row.hasActions = !isPaid;
    return row;
}

PlanCard cardOf(const CustomerInstallmentPlanEntity& plan, const std::vector<CustomerInstallmentEntity>& all,
                const Clock& clock) {
    PlanCard card;
    card.plan = plan;
    std::int64_t paid = 0;
    std::int64_t remaining = 0;
    for (const CustomerInstallmentEntity& installment : all) {
        if (installment.planId != plan.id) continue;
        card.installments.push_back(installment);
        card.rows.push_back(rowOf(installment, clock));
        if (installment.isPaid()) ++card.paidCount;
        paid += SafeMoney::toCents(installment.paidAmount);
        remaining += SafeMoney::toCents(installment.remainingAmount());
    }
    card.paidSum = MoneyCents(paid);
    card.remainingSum = MoneyCents(remaining);
    const std::int64_t financed = SafeMoney::toCents(plan.financedAmount());
    card.progress = financed <= 0 ? 1.0 : std::clamp(double(paid) / double(financed), 0.0, 1.0);
    card.isCompleted = plan.status == QLatin1String("completed") ||
                       (plan.installmentCount > 0 && plan.installmentCount == card.paidCount);
    card.title = plan.description.isEmpty() ? QStringLiteral("Taksitli Borç Planı") : plan.description;
    if (card.isCompleted) {
        card.badge = QStringLiteral("Tamamlandı");
        card.badgeTone = Tone::success;
    } else if (plan.status == QLatin1String("cancelled")) {
        card.badge = QStringLiteral("İptal Edildi");
        card.badgeTone = Tone::neutral;
    } else {
        card.badge = QString::number(card.paidCount) + QLatin1Char('/') + QString::number(plan.installmentCount) +
                     QStringLiteral(" Taksit");
        card.badgeTone = Tone::warning;
    }
    card.canCancel = plan.status == QLatin1String("active");
    card.totalText = QStringLiteral("Toplam: ₺") + plain(plan.totalAmount);
    if (plan.downPayment > 0) card.downPaymentText = QStringLiteral("Peşinat: ₺") + plain(plan.downPayment);
    card.remainingText = QStringLiteral("Kalan: ") + NumberFormatting::kurusToTurkishCurrency(remaining);
    return card;
}

std::vector<PlanCard> cardsOf(const std::vector<CustomerInstallmentPlanEntity>& plans,
                              const std::vector<CustomerInstallmentEntity>& all, const Clock& clock) {
    std::vector<PlanCard> cards;
    cards.reserve(plans.size());
    for (const CustomerInstallmentPlanEntity& plan : plans) cards.push_back(cardOf(plan, all, clock));
    return cards;
}

QString reminderText(const QString& customerName, const CustomerInstallmentEntity& installment) {
    const QString square = QString::fromUtf8("\u25AB\uFE0F");
    const QStringList lines{
        QString::fromUtf8("\U0001F4C5 *Taksit Ödeme Hatırlatması*"),
        QString(),
        QStringLiteral("Sayın *") + customerName + QStringLiteral("*,"),
        QStringLiteral("Mağazamızdaki taksitli alışverişinize ait vade hatırlatmasıdır:"),
        QString(),
        square + QStringLiteral(" *Taksit No:* ") + QString::number(installment.installmentNo) +
            QStringLiteral(". Taksit"),
        square + QStringLiteral(" *Vade Tarihi:* ") + dueText(installment),
        square + QStringLiteral(" *Ödenecek Tutar:* *") + lira(installment.remainingAmount()) + QLatin1Char('*'),
        QString(),
        QStringLiteral("Ödemenizi mağazamızdan veya banka hesaplarımıza gerçekleştirebilirsiniz."),
        QStringLiteral("Hayırlı günler dileriz."),
        QString(),
        QString::fromUtf8("\u2139\uFE0F _Bildirimlerin tarafınıza sorunsuz ulaşabilmesi için lütfen numaramızı "
                          "rehberinize kaydediniz._"),
    };
    return lines.join(QLatin1Char('\n'));
}

QString cancelQuestion(const CustomerInstallmentPlanEntity& plan) {
    const QString name = plan.description.isEmpty() ? QStringLiteral("Taksit Planı") : plan.description;
    return QLatin1Char('"') + name + QStringLiteral("\" iptal edilecek.\n\n") +
           QStringLiteral("Not: Bu işlem plandaki bekleyen taksitleri iptal eder. Onaylıyor musunuz?");
}

}  // namespace korvala::installment_section
