/*
 * Turns the facts of a sale, debt, collection, order or hazelnut operation into the named texts
 * that notice templates are filled with. Each builder returns a new map and keeps no state; the
 * only outside input is the clock, used for the date. Values are finished text, with numbers
 * already in Turkish notation. Optional parts such as a discount or a note bring their own line
 * break or brackets, so an empty value leaves no gap in the message. One map serves both channels,
 * which is why several facts appear in a WhatsApp and an SMS form or under more than one name.
 */
#include "domain/notifications/sms_template_vars.h"

#include <QDate>
#include <cmath>

#include "config/id_shortener.h"

namespace korvala {

namespace {

// Keeps rounding remainders of double arithmetic from being announced as a discount.
constexpr double kDiscountThreshold = 0.001;
// Just under one hundredth: a debt of 0.01 is still open, while 0.009 or less counts as settled.
constexpr double kSettledThreshold = 0.009;
// The spaces are part of the separator, so a hyphen or a dash inside a product name does not cut
// it.
const QString kEmDashSeparator = QStringLiteral(" — ");

// The same note in the layout of each channel; both are empty when there is no note.
struct NoteLines {
    QString whatsApp;
    QString sms;
};

// Selects the label and the spacing around a note, not its content.
enum class NoteStyle { order, debt, hazelnut };

// Trims first, so a note of blanks counts as none and the WhatsApp marks sit directly against the
// text. An order note "  Acil " gives " (Not: Acil)" for SMS, with the leading space that joins it
// to the preceding sentence.
NoteLines noteLinesOf(const std::optional<QString>& note, NoteStyle style) {
    const QString text = note.value_or(QString()).trimmed();
    if (text.isEmpty()) return {};
    switch (style) {
    case NoteStyle::order:
        return {QStringLiteral("\n\n📝 *Sipariş Notu:*\n_") + text + u'_', QStringLiteral(" (Not: ") + text + u')'};
    case NoteStyle::debt:
        return {QStringLiteral("\n▫️ *Açıklama:* ") + text, QStringLiteral(" (Açıklama: ") + text + u')'};
    case NoteStyle::hazelnut:
        return {QStringLiteral("\n\n📝 *Not:*\n_") + text + u'_', QStringLiteral(" (Not: ") + text + u')'};
    }
    // None of the enumerators gets here; it gives a defined result for a value outside the enum.
    return {};
}

// Writes the flag and both line forms together, so they cannot disagree. With 25.5 and TL the flag
// is "true" and the SMS part is " (İndirim: -25,50 TL)"; with 0 the flag is "false" and both lines
// are empty.
void setDiscount(TemplateVariables& map, double discount, const QString& currency) {
    const bool hasDiscount = discount > kDiscountThreshold;
    const QString shown = SmsTemplateVars::money(discount, currency);
    map.set(QStringLiteral("has_discount"), hasDiscount ? QStringLiteral("true") : QStringLiteral("false"));
    map.set(QStringLiteral("discount_line"),
            hasDiscount ? QStringLiteral("\n▫️ *İndirim:* -") + shown : QString());
    map.set(QStringLiteral("sms_discount_line"),
            hasDiscount ? QStringLiteral(" (İndirim: -") + shown + u')' : QString());
}

// Sets only the decorated forms. The bare note variable is set by the builders themselves.
void setNote(TemplateVariables& map, const std::optional<QString>& note, NoteStyle style) {
    const NoteLines lines = noteLinesOf(note, style);
    map.set(QStringLiteral("note_line"), lines.whatsApp);
    map.set(QStringLiteral("sms_note_line"), lines.sms);
}

// The plain name carries the short SMS form; only whatsapp_items keeps the full lines with their
// details.
void setItems(TemplateVariables& map, const QStringList& lines) {
    map.set(QStringLiteral("items"), SmsTemplateVars::smsItems(lines));
    map.set(QStringLiteral("sms_items"), SmsTemplateVars::smsItems(lines));
    map.set(QStringLiteral("whatsapp_items"), SmsTemplateVars::whatsAppItems(lines));
}

QString trimmedNote(const std::optional<QString>& note) { return note.value_or(QString()).trimmed(); }

}  // namespace

// Always two decimals and no thousands separator, unlike kilograms: 1234.5 with TL gives "1234,50
// TL". QString::number writes a point whatever the system locale, so the replacement is reliable.
QString SmsTemplateVars::money(double amount, const QString& currency) {
    return QString::number(amount, 'f', 2).replace(u'.', u',') + u' ' + currency;
}

// Writes a weight with points between thousands and a decimal comma, and drops the decimals of
// whole numbers: 1500 gives "1.500" and 1500.5 gives "1.500,50".
QString SmsTemplateVars::kilograms(double kg) {
    // Infinity and NaN have no digits to group, so they are returned as Qt writes them.
    if (!std::isfinite(kg)) return QString::number(kg);
    // Decided on the exact value, before rounding: 1499.999 is not whole, so it is written as
    // "1.500,00" and not as "1.500".
    const int decimals = std::trunc(kg) == kg ? 0 : 2;
    QString written = QString::number(kg, 'f', decimals);
    // The sign stays outside the groups: -1234 is -1.234, not -.1.234.
    QString sign;
    if (written.startsWith(u'-')) {
        sign = QStringLiteral("-");
        written.remove(0, 1);
    }
    const qsizetype point = written.indexOf(u'.');
    const QString whole = point < 0 ? written : written.left(point);
    QString grouped;
    for (qsizetype index = 0; index < whole.size(); ++index) {
        // A point goes wherever the digits left are a multiple of three. For 1234567 that is
        // before index 1 (six left) and index 4 (three left), giving 1.234.567. The index check
        // keeps 123 from becoming .123.
        if (index > 0 && (whole.size() - index) % 3 == 0) grouped += u'.';
        grouped += whole.at(index);
    }
    if (point >= 0) grouped += u',' + written.mid(point + 1);
    return sign + grouped;
}

// Keeps one decimal even for whole values, so 50 is written as "50,0".
QString SmsTemplateVars::rendiment(double value) { return QString::number(value, 'f', 1).replace(u'.', u','); }

// The local day on which the message is built, not a date stored with the sale or order. Day and
// month are padded to two digits, as in 05.03.2024.
QString SmsTemplateVars::date(const Clock& clock) {
    const QDate today = QDate::fromString(clock.now().toLocalDate(), Qt::ISODate);
    return QStringLiteral("%1.%2.%3")
        .arg(today.day(), 2, 10, QLatin1Char('0'))
        .arg(today.month(), 2, 10, QLatin1Char('0'))
        .arg(today.year());
}

// Keeps only what stands before the first dash separator, to keep the SMS short: "Fındık 2 kg —
// 300 TL" becomes "Fındık 2 kg". A line without the separator is used whole, and an empty list
// gives an empty text.
QString SmsTemplateVars::smsItems(const QStringList& lines) {
    QStringList names;
    for (const QString& line : lines) {
        const qsizetype dash = line.indexOf(kEmDashSeparator);
        names.append((dash < 0 ? line : line.left(dash)).trimmed());
    }
    return names.join(QStringLiteral(", "));
}

// Puts each full line on a row of its own. No line break follows the last one, so the template
// decides what comes after the list.
QString SmsTemplateVars::whatsAppItems(const QStringList& lines) {
    QStringList marked;
    for (const QString& line : lines) marked.append(QStringLiteral("▫️ ") + line);
    return marked.join(u'\n');
}

// A status given by the event wins, whatever the amounts say. Otherwise a debt of 0 gives
// "Ödendi", a debt of 40 with 60 paid "Kısmi Ödeme", and a debt of 100 with nothing paid "Vadeli".
// A negative debt counts as settled. The result is never empty.
QString SmsTemplateVars::paymentStatus(const std::optional<QString>& given, double debt, double paid) {
    const QString status = given.value_or(QString()).trimmed();
    if (!status.isEmpty()) return status;
    if (std::max(debt, 0.0) <= kSettledThreshold) return QStringLiteral("Ödendi");
    return paid > kSettledThreshold ? QStringLiteral("Kısmi Ödeme") : QStringLiteral("Vadeli");
}

// The comparison is exact and case-sensitive. An unknown code is returned unchanged and so appears
// as it is in the message; a new settlement type needs its label here.
QString SmsTemplateVars::settlementLabel(const QString& settlementType) {
    if (settlementType == QLatin1String("CASH_PAID")) return QStringLiteral("Kasadan Nakit Ödendi");
    if (settlementType == QLatin1String("OFFSET_DEBT")) return QStringLiteral("Borca Mahsup Edildi");
    if (settlementType == QLatin1String("ACCOUNT_CREDIT")) return QStringLiteral("Cari Hesaba Alacak Kaydedildi");
    return settlementType;
}

TemplateVariables SmsTemplateVars::forSale(const NoticeShop& shop, const SaleNoticeFacts& facts, const Clock& clock) {
    TemplateVariables map;
    map.set(QStringLiteral("customer"), facts.customerName);
    map.set(QStringLiteral("amount"), money(facts.total, shop.currency));
    // The total is already reduced by the discount, so adding it back gives the price before it:
    // 90 with a discount of 10 shows 100.
    map.set(QStringLiteral("subtotal"), money(facts.total + facts.discount, shop.currency));
    map.set(QStringLiteral("discount"), money(facts.discount, shop.currency));
    map.set(QStringLiteral("discount_amount"), money(facts.discount, shop.currency));
    setDiscount(map, facts.discount, shop.currency);
    // The sale facts carry no note. The names are still set, to empty text, so a template shared
    // with other notices finds them.
    for (const char* name : {"note", "order_note", "note_line", "sms_note_line"})
        map.set(QString::fromLatin1(name), {});
    map.set(QStringLiteral("paid"), money(facts.paid, shop.currency));
    // An overpaid sale shows a debt of 0: 100 in total with 120 paid does not become -20.
    map.set(QStringLiteral("debt"), money(std::max(facts.total - facts.paid, 0.0), shop.currency));
    map.set(QStringLiteral("id"), IdShortener::toShortId(facts.saleId));
    map.set(QStringLiteral("business"), shop.businessName);
    map.set(QStringLiteral("date"), date(clock));
    setItems(map, facts.itemLines);
    return map;
}

// Here amount is the full sum of the sale or entry, debt the part of it still unpaid, and balance
// the customer's whole account. The three can differ within one message.
TemplateVariables SmsTemplateVars::forDebt(const NoticeShop& shop, const DebtNoticeFacts& facts, const Clock& clock) {
    const QString note = trimmedNote(facts.note);
    TemplateVariables map;
    map.set(QStringLiteral("customer"), facts.customerName);
    map.set(QStringLiteral("amount"), money(facts.amount, shop.currency));
    map.set(QStringLiteral("subtotal"), money(facts.amount + facts.discountAmount, shop.currency));
    map.set(QStringLiteral("discount"), money(facts.discountAmount, shop.currency));
    map.set(QStringLiteral("discount_amount"), money(facts.discountAmount, shop.currency));
    map.set(QStringLiteral("note"), note);
    map.set(QStringLiteral("order_note"), note);
    // The same trimmed note under a third name, beside note and order_note.
    map.set(QStringLiteral("description"), note);
    setNote(map, facts.note, NoteStyle::debt);
    map.set(QStringLiteral("paid"), money(facts.paid, shop.currency));
    map.set(QStringLiteral("debt"), money(std::max(facts.amount - facts.paid, 0.0), shop.currency));
    // The sign is dropped, so -350 is shown as 350. The text alone does not tell whether the
    // customer owes or is owed.
    map.set(QStringLiteral("balance"), money(std::abs(facts.customerBalance), shop.currency));
    map.set(QStringLiteral("id"), IdShortener::toShortId(facts.id));
    map.set(QStringLiteral("business"), shop.businessName);
    map.set(QStringLiteral("date"), date(clock));
    // A debt notice lists no goods, so the variable is deliberately blank.
    map.set(QStringLiteral("items"), {});
    return map;
}

// The collected sum appears as both amount and paid, and what is left as both debt and balance, so
// a template may use either name.
TemplateVariables SmsTemplateVars::forCollection(const NoticeShop& shop, const CollectionNoticeFacts& facts,
                                                 const Clock& clock) {
    // The remaining debt is expected as a positive number, which is how planCollection passes it.
    // Zero or less gives a fixed zero text in the same form that money writes.
    const QString remaining =
        facts.remainingDebt > 0 ? money(facts.remainingDebt, shop.currency) : QStringLiteral("0,00 ") + shop.currency;
    TemplateVariables map;
    map.set(QStringLiteral("customer"), facts.customerName);
    map.set(QStringLiteral("amount"), money(facts.collected, shop.currency));
    map.set(QStringLiteral("paid"), money(facts.collected, shop.currency));
    map.set(QStringLiteral("debt"), remaining);
    map.set(QStringLiteral("balance"), remaining);
    map.set(QStringLiteral("id"), IdShortener::toShortId(facts.transactionId));
    map.set(QStringLiteral("business"), shop.businessName);
    map.set(QStringLiteral("date"), date(clock));
    map.set(QStringLiteral("items"), {});
    map.set(QStringLiteral("discount"), money(0, shop.currency));
    return map;
}

// Takes the debt from the facts and does not work it out from total and paid, as forSale does. For
// display it is cut off at 0.
TemplateVariables SmsTemplateVars::forOrder(const NoticeShop& shop, const OrderNoticeFacts& facts, const Clock& clock) {
    const QString note = trimmedNote(facts.note);
    const QString status = paymentStatus(facts.paymentStatus, facts.debt, facts.paid);
    TemplateVariables map;
    map.set(QStringLiteral("customer"), facts.customerName);
    map.set(QStringLiteral("amount"), money(facts.total, shop.currency));
    map.set(QStringLiteral("subtotal"), money(facts.total + facts.discount, shop.currency));
    map.set(QStringLiteral("discount"), money(facts.discount, shop.currency));
    map.set(QStringLiteral("discount_amount"), money(facts.discount, shop.currency));
    setDiscount(map, facts.discount, shop.currency);
    map.set(QStringLiteral("note"), note);
    map.set(QStringLiteral("order_note"), note);
    setNote(map, facts.note, NoteStyle::order);
    map.set(QStringLiteral("paid"), money(facts.paid, shop.currency));
    map.set(QStringLiteral("debt"), money(std::max(facts.debt, 0.0), shop.currency));
    map.set(QStringLiteral("remaining"), money(std::max(facts.debt, 0.0), shop.currency));
    map.set(QStringLiteral("payment_status"), status);
    map.set(QStringLiteral("payment_method"), facts.paymentMethod.value_or(QString()).trimmed());
    // Never blank, because paymentStatus always gives a text; unlike the discount and note lines,
    // this one appears for each order.
    map.set(QStringLiteral("payment_status_line"), QStringLiteral("\n▫️ *Ödeme Durumu:* ") + status);
    map.set(QStringLiteral("id"), IdShortener::toShortId(facts.orderId));
    map.set(QStringLiteral("business"), shop.businessName);
    map.set(QStringLiteral("date"), date(clock));
    setItems(map, facts.itemLines);
    return map;
}

// Sets no amounts, items or payment variables, so templates for these steps can rely only on the
// names below.
TemplateVariables SmsTemplateVars::forOrderStep(const NoticeShop& shop, const QString& customerName,
                                                const QString& orderId, const std::optional<QString>& note,
                                                const Clock& clock) {
    TemplateVariables map;
    map.set(QStringLiteral("customer"), customerName);
    // The empty id is replaced before shortening, so direct callers get the same "0" that
    // orderNumberOf supplies.
    map.set(QStringLiteral("id"), IdShortener::toShortId(orderId.isEmpty() ? QStringLiteral("0") : orderId));
    map.set(QStringLiteral("business"), shop.businessName);
    map.set(QStringLiteral("date"), date(clock));
    map.set(QStringLiteral("note"), trimmedNote(note));
    map.set(QStringLiteral("order_note"), trimmedNote(note));
    setNote(map, note, NoteStyle::order);
    return map;
}

TemplateVariables SmsTemplateVars::forHazelnutEscrow(const NoticeShop& shop, const HazelnutEscrowNoticeFacts& facts,
                                                     const Clock& clock) {
    TemplateVariables map;
    map.set(QStringLiteral("customer"), facts.customerName);
    map.set(QStringLiteral("receipt_no"), facts.receiptNumber);
    // Not shortened as in the other builders: the receipt number is either the shop's own ticket
    // or an id that planHazelnutEscrow has already shortened.
    map.set(QStringLiteral("id"), facts.receiptNumber);
    map.set(QStringLiteral("sacks"), QString::number(facts.sackCount));
    map.set(QStringLiteral("sack_count"), QString::number(facts.sackCount));
    map.set(QStringLiteral("gross_kg"), kilograms(facts.grossKg));
    map.set(QStringLiteral("tare_kg"), kilograms(facts.tareKg));
    map.set(QStringLiteral("net_kg"), kilograms(facts.netKg));
    map.set(QStringLiteral("rendiment"), rendiment(facts.rendiment));
    // The total and the remaining weight are the same figure here, offered under two names.
    map.set(QStringLiteral("total_escrow_kg"), kilograms(facts.escrowTotalKg));
    map.set(QStringLiteral("remaining_kg"), kilograms(facts.escrowTotalKg));
    map.set(QStringLiteral("warehouse"), facts.warehouseName);
    map.set(QStringLiteral("business"), shop.businessName);
    map.set(QStringLiteral("date"), date(clock));
    map.set(QStringLiteral("note"), trimmedNote(facts.note));
    setNote(map, facts.note, NoteStyle::hazelnut);
    return map;
}

TemplateVariables SmsTemplateVars::forHazelnutPriceCut(const NoticeShop& shop, const HazelnutPriceCutNoticeFacts& facts,
                                                       const Clock& clock) {
    TemplateVariables map;
    map.set(QStringLiteral("customer"), facts.customerName);
    map.set(QStringLiteral("cut_kg"), kilograms(facts.cutKg));
    // A weight, despite the similar name: amount_kg is the quantity cut, while amount further down
    // is the money total.
    map.set(QStringLiteral("amount_kg"), kilograms(facts.cutKg));
    map.set(QStringLiteral("rendiment"), rendiment(facts.rendiment));
    map.set(QStringLiteral("base_price"), money(facts.basePrice, shop.currency));
    map.set(QStringLiteral("effective_price"), money(facts.effectivePrice, shop.currency));
    map.set(QStringLiteral("total_amount"), money(facts.totalAmount, shop.currency));
    map.set(QStringLiteral("amount"), money(facts.totalAmount, shop.currency));
    // Turns the raw settlement code into the wording meant for the customer.
    map.set(QStringLiteral("settlement_type"), settlementLabel(facts.settlementType));
    map.set(QStringLiteral("remaining_escrow_kg"), kilograms(facts.remainingEscrowKg));
    map.set(QStringLiteral("remaining_kg"), kilograms(facts.remainingEscrowKg));
    map.set(QStringLiteral("business"), shop.businessName);
    map.set(QStringLiteral("date"), date(clock));
    map.set(QStringLiteral("note"), trimmedNote(facts.note));
    setNote(map, facts.note, NoteStyle::hazelnut);
    return map;
}

// Works from a balance alone, with no sale or transaction behind it, so no id or paid amount is
// set. The sign is ignored, which leaves it to the caller to pick customers who actually owe
// something.
TemplateVariables SmsTemplateVars::forBalanceReminder(const NoticeShop& shop, const QString& customerName,
                                                      double balance, const Clock& clock) {
    const QString owed = money(std::abs(balance), shop.currency);
    TemplateVariables map;
    map.set(QStringLiteral("customer"), customerName);
    map.set(QStringLiteral("balance"), owed);
    map.set(QStringLiteral("debt"), owed);
    map.set(QStringLiteral("amount"), owed);
    map.set(QStringLiteral("business"), shop.businessName);
    map.set(QStringLiteral("date"), date(clock));
    map.set(QStringLiteral("items"), {});
    map.set(QStringLiteral("discount"), money(0, shop.currency));
    map.set(QStringLiteral("discount_amount"), money(0, shop.currency));
    for (const char* name : {"discount_line", "note", "order_note", "note_line"})
        map.set(QString::fromLatin1(name), {});
    return map;
}

}  // namespace korvala
