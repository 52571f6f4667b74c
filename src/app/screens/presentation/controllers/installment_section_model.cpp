/*
 * Turns stored instalment plans and instalments into the words, figures and flags a screen shows,
 * and builds the reminder and cancel texts. A public call takes the day from its clock once and
 * hands it to the file-local helpers: cardsOf and cardOf go through cardOn, which builds its rows
 * with rowOn, which takes its word from statusOn. Money arrives as lira doubles and is turned into
 * whole kuruş before it is added or shown. Nothing is kept between calls, so the same input on the
 * same day gives the same result.
 */
#include "presentation/controllers/installment_section_model.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>

#include "config/number_formatting.h"
#include "domain/utils/safe_money.h"

namespace korvala::installment_section {

namespace {

// Takes lira and formats it by way of kuruş, the unit the card's sums are added in.
QString installmentLira(double amount) { return NumberFormatting::kurusToTurkishCurrency(SafeMoney::toCents(amount)); }

// "1.500,00": the lira sign stands before it in the caller's text.
QString installmentPlain(double amount) { return NumberFormatting::toTurkishFixed(SafeMoney::fromCents(SafeMoney::toCents(amount)), 2); }

// The calendar day in the machine's local time zone, so due dates turn overdue at local midnight.
QDate todayOf(const Clock& clock) { return QDateTime::fromMSecsSinceEpoch(clock.now().epochMilliseconds()).date(); }

// The stored "yyyy-MM-dd" (anything may follow), read by hand: the section reads hundreds of
// rows, and the general date parser is slow. Only the plain form reads, as for the entity.
std::optional<QDate> dueDayOf(const QString& text) {
    // The length is tested first because at() needs a valid index. "2025-03-07T10:00" passes and
    // reads as 7 March; "2025-3-7" has only 8 characters and does not.
    if (text.size() < 10 || text.at(4) != u'-' || text.at(7) != u'-') return std::nullopt;
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    for (int part = 0; part < 3; ++part) {
        for (int at = starts[part]; at < starts[part] + lengths[part]; ++at) {
            const QChar c = text.at(at);
            // An explicit range, since QChar::isDigit would also let through digits of other
            // scripts, for which the subtraction below gives a wrong value.
            if (c < u'0' || c > u'9') return std::nullopt;
            parts[part] = parts[part] * 10 + (c.unicode() - u'0');
        }
    }
    const QDate date(parts[0], parts[1], parts[2]);
    // Digits alone do not make a date: "2025-02-30" gets this far and is turned away here.
    if (!date.isValid()) return std::nullopt;
    return date;
}

// Zero-padded day, month and year: 7 March 2025 gives "07.03.2025".
QString dayText(const QDate& day) {
    return QStringLiteral("%1.%2.%3")
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.year(), 4, 10, QLatin1Char('0'));
}

// The order of the tests decides the word. A part-paid instalment past its date reads "Kısmi
// Ödendi", not "Gecikti"; its lateness shows only in Row::isOverdue. The 0.009 limit lies just
// under one kuruş, so a rounding remainder such as 0.004 does not count as a payment. An
// unreadable due date can never be late or due today and ends in "Bekliyor".
StatusWord statusOn(const CustomerInstallmentEntity& installment, const std::optional<QDate>& due, const QDate& today) {
    if (installment.isPaid()) return {QStringLiteral("Ödendi"), Tone::success, Tone::success};
    if (installment.paidAmount > 0.009) return {QStringLiteral("Kısmi Ödendi"), Tone::warning, Tone::warning};
    if (due && *due < today) return {QStringLiteral("Gecikti"), Tone::danger, Tone::danger};
    if (due && *due == today) return {QStringLiteral("Vadesi Bugün"), Tone::warning, Tone::neutral};
    return {QStringLiteral("Bekliyor"), Tone::neutral, Tone::neutral};
}

// Declared ahead so that rowOf can call it; the definition sits in the same unnamed namespace
// further down.
Row rowOn(const CustomerInstallmentEntity& installment, const QDate& today);

}  // namespace

StatusWord statusOf(const CustomerInstallmentEntity& installment, const Clock& clock) {
    return statusOn(installment, dueDayOf(installment.dueDate), todayOf(clock));
}

QString dueText(const CustomerInstallmentEntity& installment) {
    const std::optional<QDate> due = dueDayOf(installment.dueDate);
    return due ? dayText(*due) : installment.dueDate;
}

Row rowOf(const CustomerInstallmentEntity& installment, const Clock& clock) { return rowOn(installment, todayOf(clock)); }

namespace {

// Reads the due date once and uses it for the word, the overdue flag and the text, so the three
// cannot disagree.
Row rowOn(const CustomerInstallmentEntity& installment, const QDate& today) {
    Row row;
    row.installment = installment;
    const std::optional<QDate> due = dueDayOf(installment.dueDate);
    row.status = statusOn(installment, due, today);
    const bool isPaid = installment.isPaid();
    row.isPartial = !isPaid && installment.paidAmount > 0.009;
    // Independent of isPartial: a late, part-paid row carries both flags.
    row.isOverdue = !isPaid && due && *due < today;
    row.dueText = due ? dayText(*due) : installment.dueDate;
    if (!isPaid && installment.paidAmount > 0) {
        row.paidLine = QStringLiteral("Ödenen: ") + installmentLira(installment.paidAmount) + QStringLiteral(" • Kalan: ") +
                       installmentLira(installment.remainingAmount());
    }
    // A part-paid row shows what is still owed and puts the full amount in the note. With 400 paid
    // of 1000 the figure is 600 and the note says 1000.
    if (row.isPartial) {
        row.figure = installmentLira(installment.remainingAmount());
        row.figureNote = QStringLiteral("Top: ") + installmentLira(installment.amount);
    } else {
        row.figure = installmentLira(installment.amount);
    }
    row.isStruckThrough = isPaid;
    row.hasActions = !isPaid;
    return row;
}

PlanCard cardOn(const CustomerInstallmentPlanEntity& plan, const std::vector<CustomerInstallmentEntity>& all,
                const QDate& today);

}  // namespace

PlanCard cardOf(const CustomerInstallmentPlanEntity& plan, const std::vector<CustomerInstallmentEntity>& all,
                const Clock& clock) {
    return cardOn(plan, all, todayOf(clock));
}

std::vector<PlanCard> cardsOf(const std::vector<CustomerInstallmentPlanEntity>& plans,
                              const std::vector<CustomerInstallmentEntity>& all, const Clock& clock) {
    // Read once for the whole list, so cards built across midnight still share one day.
    const QDate today = todayOf(clock);
    std::vector<PlanCard> cards;
    cards.reserve(plans.size());
    for (const CustomerInstallmentPlanEntity& plan : plans) cards.push_back(cardOn(plan, all, today));
    return cards;
}

namespace {

// Gathers the plan's own instalments out of the full list, then derives sums, progress, badge and
// texts from them. A plan without instalments gets empty rows and zero sums.
PlanCard cardOn(const CustomerInstallmentPlanEntity& plan, const std::vector<CustomerInstallmentEntity>& all,
                const QDate& today) {
    PlanCard card;
    card.plan = plan;
    std::int64_t paid = 0;
    std::int64_t remaining = 0;
    for (const CustomerInstallmentEntity& installment : all) {
        if (installment.planId != plan.id) continue;
        // Both vectors grow together, so rows[i] always belongs to installments[i], in the order
        // of the given list.
        card.installments.push_back(installment);
        card.rows.push_back(rowOn(installment, today));
        if (installment.isPaid()) ++card.paidCount;
        // Each amount becomes kuruş before it is added; adding the doubles first would let binary
        // fractions drift over many rows.
        paid += SafeMoney::toCents(installment.paidAmount);
        remaining += SafeMoney::toCents(installment.remainingAmount());
    }
    card.paidSum = MoneyCents(paid);
    card.remainingSum = MoneyCents(remaining);
    const std::int64_t financed = SafeMoney::toCents(plan.financedAmount());
    // Nothing financed counts as fully paid, which also avoids dividing by zero. 25000 paid of
    // 100000 kuruş gives 0.25, and the clamp holds an overpaid plan at 1.0.
    card.progress = financed <= 0 ? 1.0 : std::clamp(double(paid) / double(financed), 0.0, 1.0);
    // Either the stored status or the counted rows can complete a plan. The test for a positive
    // count keeps a plan of zero instalments from matching 0 == 0.
    card.isCompleted = plan.status == QLatin1String("completed") ||
                       (plan.installmentCount > 0 && plan.installmentCount == card.paidCount);
    card.title = plan.description.isEmpty() ? QStringLiteral("Taksitli Borç Planı") : plan.description;
    // Completion is tested before cancellation, so a cancelled plan whose instalments are all paid
    // reads "Tamamlandı". An open plan with 2 of 6 paid reads "2/6 Taksit".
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
    card.totalText = QStringLiteral("Toplam: ₺") + installmentPlain(plan.totalAmount);
    if (plan.downPayment > 0) card.downPaymentText = QStringLiteral("Peşinat: ₺") + installmentPlain(plan.downPayment);
    // Already in kuruş, so it goes straight to the formatter without a trip through lira.
    card.remainingText = QStringLiteral("Kalan: ") + NumberFormatting::kurusToTurkishCurrency(remaining);
    return card;
}

}  // namespace

QString reminderText(const QString& customerName, const CustomerInstallmentEntity& installment) {
    // The second code point is a variation selector that asks for the emoji form of the square.
    const QString square = QString::fromUtf8("\u25AB\uFE0F");
    // The asterisks and underscores are WhatsApp marks for bold and italic and must stay in pairs
    // around their text. An empty entry becomes a blank line once joined.
    const QStringList lines{
        QString::fromUtf8("\U0001F4C5 *Taksit Ödeme Hatırlatması*"),
        QString(),
        QStringLiteral("Sayın *") + customerName + QStringLiteral("*,"),
        QStringLiteral("Mağazamızdaki taksitli alışverişinize ait vade hatırlatmasıdır:"),
        QString(),
        square + QStringLiteral(" *Taksit No:* ") + QString::number(installment.installmentNo) +
            QStringLiteral(". Taksit"),
        square + QStringLiteral(" *Vade Tarihi:* ") + dueText(installment),
        square + QStringLiteral(" *Ödenecek Tutar:* *") + installmentLira(installment.remainingAmount()) + QLatin1Char('*'),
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
