/*
 * Writes the parts of a receipt body into the byte list of the ReceiptContext they are given. The
 * section methods keep no state of their own between calls, so the caller decides which run and in
 * what order, and the bytes follow that order. dateTexts yields the kind of date and time pair
 * that the meta and report methods print. The meta and item methods use isWide to choose between
 * the 32 and 48 column forms.
 */
#include "infrastructure/printing/receipt_sections.h"

#include <QRegularExpression>
#include <cmath>
#include <set>

#include "infrastructure/printing/receipt_fields.h"

namespace korvala {

namespace {

using Fields = ReceiptFields;
using Layout = ReceiptLineLayout;

QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// An explicit label wins. Otherwise the rate is named only when the document's own items agree on
// one: rates 20 and 20 give "KDV (%20 Dahil):", while 10 and 20, or no usable rate, give the
// general label.
QString vatLabel(const Json& document) {
    const QString label = Fields::text(document, "vatLabel");
    if (!label.isEmpty()) return label;
    std::set<qint64> rates;
    for (const Json& item : Fields::list(document, "items")) {
        if (!item.is_object()) continue;
        const Json* rate = Fields::firstPresent(item, {"vatRate", "vat_rate", "vat"});
        if (!rate || !rate->is_number()) continue;
        const auto whole = static_cast<qint64>(std::trunc(rate->get<double>()));
        if (whole > 0) rates.insert(whole);
    }
    if (rates.size() == 1) return QStringLiteral("KDV (%%1 Dahil):").arg(*rates.begin());
    return QStringLiteral("Toplam KDV (Dahil):");
}

// Prints what was paid and how, then what is still owed. totals calls it only when the document
// holds `paid`, so a payment of 0 is printed but an absent one is not.
void paymentRows(ReceiptContext& receipt, double total) {
    const Json& document = receipt.document;
    const double paid = Fields::number(document, "paid");
    const QString payment = Fields::text(document, "payment");
    QString label = QStringLiteral("Odenen");
    if (!payment.isEmpty()) label += QStringLiteral(" (") + payment + u')';
    receipt.row(label + u':', receipt.money(paid));
    if (Fields::isPresent(document, "paymentBreakdown")) {
        const Json& breakdown = Fields::object(document, "paymentBreakdown");
        const double cash = Fields::isPresent(breakdown, "cash_applied") ? Fields::number(breakdown, "cash_applied")
                                                                         : Fields::number(breakdown, "cash");
        const std::pair<const char*, double> parts[] = {{"  - Nakit:", cash},
                                                        {"  - Kart:", Fields::number(breakdown, "card")},
                                                        {"  - Vadeli (Borc):", Fields::number(breakdown, "debt")}};
        for (const auto& [partLabel, value] : parts) {
            // The threshold hides zero parts and remainders below a cent, yet lets 0.01 through.
            if (value > 0.009) receipt.row(QString::fromLatin1(partLabel), receipt.money(value));
        }
    }
    // With total 100 and paid 60 this prints 40.00. An overpayment makes the difference negative
    // and adds no row.
    if (total - paid > 0.005) receipt.row(QStringLiteral("Kalan Borc:"), receipt.money(total - paid), true);
    receipt.dashRule();
}

// Only a missing or null value becomes "1"; an empty string stays empty.
QString countText(const Json& object, const char* key) {
    const Json* value = Fields::find(object, key);
    return value ? Fields::rawText(*value).trimmed() : QStringLiteral("1");
}

// At 32 columns the right text and one blank are taken off first, so 16 dots on the right leave
// room for exactly 15 on the left; more would be cut by columns().
void signatureRows(ReceiptContext& receipt, const char* left, const char* right, int leftDots, int rightDots) {
    receipt.row(QString::fromUtf8(left), QString::fromUtf8(right));
    receipt.row(QString(leftDots, u'.'), QString(rightDots, u'.'));
}

}  // namespace

// Tries ISO forms first, with or without separators, then splits other text at its first blank.
// "2024-03-05T14:07:09Z" gives "05.03.24" and "14:07:09"; "05.03.2024 14:07" matches no ISO form
// and gives its two halves unchanged. Text without a blank becomes the date, with an empty time.
ReceiptDateTexts ReceiptSections::dateTexts(const QString& date) {
    static const QRegularExpression iso(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,]\d+)?)?)?( ?[zZ]| ?[-+]\d\d(?::?\d\d)?)?)?$)"));
    const auto match = iso.match(date);
    if (match.hasMatch()) {
        const int month = match.captured(2).toInt();
        const int day = match.captured(3).toInt();
        if (month >= 1 && month <= 12 && day >= 1 && day <= 31) {
            const int year = match.captured(1).toInt();
            const QString dateText = twoDigits(day) + u'.' + twoDigits(month) + u'.' + twoDigits(std::abs(year) % 100);
            // Parts missing from the text are captured as empty, which toInt reads as 0, so a bare
            // date gets the time 00:00:00. The zone suffix is matched but not applied: the clock
            // time prints as written.
            const QString timeText = twoDigits(match.captured(4).toInt()) + u':' + twoDigits(match.captured(5).toInt()) +
                                     u':' + twoDigits(match.captured(6).toInt());
            return {dateText, timeText};
        }
    }
    const auto space = date.indexOf(u' ');
    if (space >= 0) return {date.left(space), date.mid(space + 1)};
    return {date, QString()};
}

// The sign is turned round for printing: a stored -150 shows as 150.00 and a stored 150 as
// -150.00. Zero is handled apart, so it prints without a minus.
QString ReceiptSections::balanceText(const Json& document) {
    const double balance = Fields::number(document, "customerBalance");
    if (balance < 0) return Layout::amount(-balance);
    if (balance > 0) return u'-' + Layout::amount(balance);
    return QStringLiteral("0.00");
}

// Narrow paper pairs the facts as left and right texts, while wide paper uses grid rows whose
// right column is labelled. Notes come last in both and are wrapped.
void ReceiptSections::generalMeta(ReceiptContext& receipt, const ReceiptDateTexts& when) {
    const Json& document = receipt.document;
    const QString number = Fields::text(document, "number");
    const QString cashier = Fields::text(document, "cashier");
    const QString customer = Fields::text(document, "customerName");
    const QString phone = Fields::text(document, "customerPhone");
    const QString notes = Fields::text(document, "notes");
    // Only a JSON false sets this flag; an absent key, null or the text "false" does not.
    const bool hidesBalance = Fields::isFalse(receipt.design, "showCustomerBalance");
    if (!receipt.isWide()) {
        const QString numberText = QStringLiteral("S.No: #") + number;
        // The prefix takes 7 characters, so beside an 8-character date a number of up to 16 fits
        // in 32 columns: 7 + 16 + 1 + 8.
        if (numberText.size() + 1 + when.date.size() <= receipt.width) {
            if (!number.isEmpty() || !when.date.isEmpty()) receipt.row(numberText, when.date);
        } else {
            // A long number (a collection's) is read back by the customer: it keeps a line of
            // its own, whole, and the date goes below it.
            receipt.wrapped(numberText);
            receipt.row(QStringLiteral("Tarih:"), when.date);
        }
        if (!cashier.isEmpty() || !when.time.isEmpty()) receipt.row(QStringLiteral("Kas.: ") + cashier, when.time);
        if (!customer.isEmpty()) receipt.line(Layout::fit(QStringLiteral("Mus.: ") + customer, receipt.width));
        if (!phone.isEmpty()) receipt.line(QStringLiteral("Tel.: ") + phone);
        if (!hidesBalance) receipt.row(QStringLiteral("Borc:"), balanceText(document));
    } else {
        const QString numberText = number.isEmpty() ? QString() : QStringLiteral("S.No: #") + number;
        if (!numberText.isEmpty() || !when.date.isEmpty()) receipt.gridRow(numberText, QStringLiteral("Tarih:"), when.date);
        const QString cashierText = cashier.isEmpty() ? QString() : QStringLiteral("Kas.: ") + cashier;
        if (!cashierText.isEmpty() || !when.time.isEmpty()) receipt.gridRow(cashierText, QStringLiteral("Saat:"), when.time);
        const QString customerText = customer.isEmpty() ? QString() : QStringLiteral("Mus.: ") + customer;
        if (!customerText.isEmpty() || !hidesBalance) {
            receipt.gridRow(customerText, QStringLiteral("Borc:"), balanceText(document));
        }
        if (!phone.isEmpty()) receipt.line(QStringLiteral("Tel.: ") + phone);
    }
    if (!notes.isEmpty()) receipt.wrapped(QStringLiteral("Not.: ") + notes);
}

// Works like generalMeta but prints no cashier and no balance, and sets the customer in bold. The
// time therefore gets a row of its own.
void ReceiptSections::hazelnutMeta(ReceiptContext& receipt, const ReceiptDateTexts& when) {
    const Json& document = receipt.document;
    const QString number = Fields::text(document, "number");
    const QString label = receipt.kind == u"hazelnut_escrow"      ? QStringLiteral("Fis No:")
                          : receipt.kind == u"hazelnut_price_cut" ? QStringLiteral("Bordro No:")
                                                                  : QStringLiteral("Makbuz No:");
    const QString left = number.isEmpty() ? QString() : label + QStringLiteral(" #") + number;
    const QString customer = Fields::text(document, "customerName");
    if (!receipt.isWide()) {
        if (!left.isEmpty() || !when.date.isEmpty()) receipt.row(left, when.date);
        if (!when.time.isEmpty()) receipt.row(QString(), when.time);
        if (!customer.isEmpty()) receipt.line(Layout::fit(QStringLiteral("Musteri: ") + customer, receipt.width), true);
    } else {
        if (!left.isEmpty() || !when.date.isEmpty()) receipt.gridRow(left, QStringLiteral("Tarih:"), when.date);
        if (!when.time.isEmpty()) receipt.gridRow(QString(), QStringLiteral("Saat:"), when.time);
        if (!customer.isEmpty()) receipt.line(QStringLiteral("Musteri: ") + customer, true);
    }
    const QString phone = Fields::text(document, "customerPhone");
    if (!phone.isEmpty()) receipt.line(QStringLiteral("Tel: ") + phone);
    const QString notes = Fields::text(document, "notes");
    if (!notes.isEmpty()) receipt.wrapped(QStringLiteral("Not: ") + notes);
}

// Prints the payload's items, not the document's, which vatLabel reads. The heading uses the same
// column function as the one-line rows, so a change of widths moves both together.
void ReceiptSections::itemTable(ReceiptContext& receipt) {
    receipt.dashRule();
    if (receipt.isWide()) {
        receipt.line(Layout::productRow(QStringLiteral("URUN ADI"), QStringLiteral("ADET"), QStringLiteral("BIRIM"),
                                        QStringLiteral("TUTAR")),
                     true);
    } else {
        receipt.line(Layout::columns4(QStringLiteral("AD."), QStringLiteral("URUN ADI"), QStringLiteral("BIRIM"),
                                      QStringLiteral("TUTAR")),
                     true);
    }
    receipt.dashRule();
    // objectList checks the whole list before the first row is printed, so a bad element throws
    // here after the heading has already been appended to `out`.
    for (const Json& item : Fields::objectList(receipt.payload, "items")) {
        // The keys are tried in this order and the first non-null one wins. "Urun" replaces only a
        // missing name; an empty string is kept.
        const Json* nameValue = Fields::firstPresent(item, {"name", "product_name", "title"});
        const QString name = nameValue ? Fields::rawText(*nameValue).trimmed() : QStringLiteral("Urun");
        const double quantity = Fields::number(item, "quantity");
        const Json* unitValue = Fields::firstPresent(item, {"unitPrice", "unit_price", "price"});
        const double unit = unitValue ? Layout::decimal(*unitValue) : 0.0;
        // A total in the item is printed as given, even where it differs from the product; 3 at
        // 12.50 without one gives 37.50.
        const double total = Fields::isPresent(item, "total") ? Fields::number(item, "total") : quantity * unit;
        const QString quantityText = Layout::quantity(quantity);
        const QString unitText = Layout::amount(unit);
        // A full name column against a full price column would print as one word.
        const bool keepsApart = name.size() < 13 || (name.size() == 13 && unitText.size() < 7);
        if (receipt.isWide()) {
            receipt.line(Layout::productRow(name, quantityText, unitText, Layout::amount(total)));
        } else if (keepsApart) {
            // A 13-letter name with a unit price of 999.00 still leaves one blank in the 7-column
            // price field; with 1234.50 it does not and takes the two-row branch below.
            receipt.line(Layout::columns4(quantityText, name, unitText, Layout::amount(total)));
        } else {
            receipt.line(name);
            receipt.row(QStringLiteral("  ") + quantityText + QStringLiteral(" x ") + unitText, Layout::amount(total));
        }
    }
    receipt.dashRule();
}

void ReceiptSections::installmentPlan(ReceiptContext& receipt) {
    const Json& document = receipt.document;
    receipt.dashRule();
    const double downPayment = Fields::number(document, "downPayment");
    if (downPayment > 0.009) receipt.row(QStringLiteral("Alinan Pesinat:"), receipt.money(downPayment));
    receipt.row(QStringLiteral("Taksitli Tutar:"), receipt.money(Fields::number(document, "financedAmount")), true);
    receipt.row(QStringLiteral("Taksit Sayisi:"), countText(document, "installmentCount") + QStringLiteral(" Taksit"));
    receipt.dashRule();
    receipt.line(QStringLiteral("            ODEME PLANI"), true);
    receipt.dashRule();
    for (const Json& installment : Fields::list(document, "installments")) {
        // Entries that are not objects are passed over here, unlike in itemTable, where one of
        // them throws.
        if (!installment.is_object()) continue;
        const Json* dateValue = Fields::find(installment, "date");
        const QString date = dateValue ? Fields::rawText(*dateValue) : QString();
        // The date is printed as it was sent, without going through dateTexts, in a row such as
        // "2. Taksit (05.04.2024)".
        receipt.row(countText(installment, "no") + QStringLiteral(". Taksit (") + date + u')',
                    receipt.money(Fields::number(installment, "amount")));
    }
    receipt.dashRule();
}

// The remaining count and debt depend on presence, not on size, so a 0 after the last installment
// is still printed.
void ReceiptSections::installmentCollection(ReceiptContext& receipt) {
    const Json& document = receipt.document;
    receipt.dashRule();
    receipt.row(QStringLiteral("Odenen Taksit:"), countText(document, "installmentNo") + QStringLiteral(". Taksit"), true);
    if (const Json* count = Fields::find(document, "remainingCount")) {
        receipt.row(QStringLiteral("Kalan Taksit:"), Fields::rawText(*count).trimmed() + QStringLiteral(" Adet"));
    }
    if (Fields::isPresent(document, "remainingDebt")) {
        receipt.row(QStringLiteral("Kalan Toplam Borc:"), receipt.money(Fields::number(document, "remainingDebt")), true);
    }
    if (const Json* due = Fields::find(document, "nextDueDate")) {
        const QString text = Fields::rawText(*due);
        // Being present is not enough here: an empty due date would leave a label without a value.
        if (!text.isEmpty()) receipt.row(QStringLiteral("Siradaki Vade:"), text);
    }
    receipt.dashRule();
}

// Prints the amounts from subtotal to grand total, then the payment block. The total is taken from
// the document and never recomputed from subtotal, discount or VAT.
void ReceiptSections::totals(ReceiptContext& receipt) {
    const Json& document = receipt.document;
    const Json& payload = receipt.payload;
    // ESC a 2 selects right alignment and stays in force on the printer until another alignment
    // command. No section here sends one, so later output stays right-aligned unless the caller
    // changes it.
    receipt.command({27, 97, 2});
    const double total = Fields::number(document, "total");
    // The subtotal is looked up in the document first, whereas discount and VAT look in the
    // payload first. Without any subtotal it equals the total, which keeps its row hidden unless
    // there is a discount.
    const double subtotal = Fields::isPresent(document, "subtotal")  ? Fields::number(document, "subtotal")
                            : Fields::isPresent(payload, "subtotal") ? Fields::number(payload, "subtotal")
                                                                     : total;
    const double discount = Fields::isPresent(payload, "discount") ? Fields::number(payload, "discount")
                                                                   : Fields::number(document, "discount");
    const double vat = Fields::isPresent(payload, "vat") ? Fields::number(payload, "vat") : Fields::number(document, "vat");
    if (std::abs(subtotal - total) > 0.005 || discount > 0.009) {
        receipt.row(QStringLiteral("Ara Toplam:"), receipt.money(subtotal));
    }
    if (discount > 0.009) receipt.row(QStringLiteral("İndirim:"), u'-' + receipt.money(discount));
    if (vat > 0.009) receipt.row(vatLabel(document), receipt.money(vat));
    receipt.dashRule();
    receipt.row(QStringLiteral("GENEL TOPLAM"), receipt.money(total), true);
    receipt.dashRule();
    if (Fields::isPresent(document, "paid")) paymentRows(receipt, total);
}

// Prints the report day, the print time and then each section under its title. Sections and lines
// of the wrong shape are skipped and do not throw, so one malformed entry leaves the others
// printed.
void ReceiptSections::dayReport(ReceiptContext& receipt, const ReceiptDateTexts& when) {
    const Json& document = receipt.document;
    receipt.row(QStringLiteral("Rapor Günü:"), Fields::text(document, "reportDay"));
    receipt.row(QStringLiteral("Yazdırma:"), (when.date + u' ' + when.time).trimmed());
    const Json* sections = Fields::find(document, "sections");
    // Without a list of sections only the two rows above are printed, with no closing rule.
    if (!sections || !sections->is_array()) return;
    for (const Json& section : *sections) {
        if (!section.is_object()) continue;
        receipt.dashRule();
        receipt.line(Fields::text(section, "title"), true);
        const Json* lines = Fields::find(section, "lines");
        if (!lines || !lines->is_array()) continue;
        for (const Json& line : *lines) {
            if (!line.is_object()) continue;
            receipt.row(Fields::text(line, "label"), receipt.money(Fields::number(line, "amount")), Fields::isTrue(line, "isTotal"));
        }
    }
    receipt.dashRule();
}

void ReceiptSections::signatures(ReceiptContext& receipt) {
    const QString& kind = receipt.kind;
    if (kind == u"installment_plan") {
        receipt.wrapped(QStringLiteral("Yukarida belirtilen odeme planini kabul ediyor, vadelerinde eksiksiz "
                                       "odeyecegimi taahhut ederim."));
        receipt.blankLine();
        signatureRows(receipt, "Musteri Imzasi", "Magaza Yetkilisi", 15, 16);
    } else if (kind == u"installment_collection") {
        receipt.blankLine();
        signatureRows(receipt, "Tahsil Eden", "Teslim Eden", 11, 11);
    } else if (kind == u"hazelnut_escrow") {
        // A returnKg above 0.01 turns the slip into a hand-back: the statement changes and the two
        // roles under the headings swap, so the customer signs as the receiver.
        const bool isReturn = Fields::number(receipt.document, "returnKg") > 0.01;
        receipt.line(isReturn ? QStringLiteral("Emanet findigimi eksiksiz teslim aldim.")
                              : QStringLiteral("Findiginiz tartilarak emanete alinmistir."));
        receipt.blankLine();
        receipt.row(QStringLiteral("Teslim Eden"), QStringLiteral("Teslim Alan"));
        if (isReturn) receipt.row(QStringLiteral("(Yetkili)"), QStringLiteral("(Musteri)"));
        else receipt.row(QStringLiteral("(Musteri)"), QStringLiteral("(Yetkili)"));
        receipt.row(QString(15, u'.'), QString(15, u'.'));
    } else if (kind == u"hazelnut_price_cut") {
        receipt.blankLine();
        signatureRows(receipt, "Musteri Onayi", "Yetkili Imza", 15, 15);
    } else if (kind == u"hazelnut_advance") {
        receipt.blankLine();
        signatureRows(receipt, "Taahhut Eden", "Yetkili Imza", 15, 15);
    } else {
        // Other kinds leave before the rule below, so nothing at all is added for them.
        return;
    }
    receipt.dashRule();
}

}  // namespace korvala
