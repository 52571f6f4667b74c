/*
 * Builds two parts of a GIB receipt, the meta block and the item and totals body, and picks its
 * title. The three methods don't call each other; each reads the document again, and they agree
 * because they share one flag, isMustahsil, which swaps invoice wording for producer wording.
 * Missing optional fields drop their line or fall back to a default text. Amounts are printed as
 * the document gives them, none computed from the others. Output is appended to the ReceiptContext
 * in call order, so the sequence of calls is the sequence on paper.
 */
#include "infrastructure/printing/printing_gib_renderer.h"

#include <cmath>

#include "infrastructure/printing/receipt_fields.h"
#include "platform/errors.h"

namespace korvala {

namespace {

using Fields = ReceiptFields;
using Layout = ReceiptLineLayout;

bool isProducerReceipt(const Json& document) { return Fields::isTrue(document, "isMustahsil"); }

// Status names are compared exactly. An empty or unknown status ends as a plain draft, so only an
// explicit "signed" can print the approved wording.
QString statusLabel(const QString& status) {
    if (status == u"signed") return QStringLiteral("RESMI ONAYLI (GIB)");
    if (status == u"cancelled") return QStringLiteral("IPTAL EDILDI");
    if (status == u"pending_sms") return QStringLiteral("TASLAK - SMS ONAYI BEKLIYOR");
    return QStringLiteral("TASLAK BELGE");
}

// Tries vat_rate before vatRate, and the first key found decides: if it holds something other than
// a number, the method throws without trying the second key. The fraction is cut, not rounded, so
// 18.9 gives 18. With neither key the rate is 0.
qint64 itemRate(const Json& item) {
    for (const char* key : {"vat_rate", "vatRate"}) {
        const Json* rate = Fields::find(item, key);
        if (!rate) continue;
        if (!rate->is_number()) throw ArgumentError(QStringLiteral("\"%1\" alanı bir sayı olmalı.").arg(key));
        return static_cast<qint64>(std::trunc(rate->get<double>()));
    }
    return 0;
}

QString quantityText(double quantity) {
    return quantity == std::trunc(quantity) ? Layout::fixed(quantity, 0) : Layout::amount(quantity);
}

}  // namespace

// Has no case for "pending_sms": such a document gets the draft title, and only the status line
// from statusLabel tells it apart from other drafts.
QString GibInvoiceReceipt::title(const Json& document) {
    const QString status = Fields::text(document, "invoiceStatus");
    const bool producer = isProducerReceipt(document);
    if (status == u"signed") {
        return producer ? QStringLiteral("[ GIB e-MUSTAHSIL MAKBUZU ]") : QStringLiteral("[ E-ARSIV FATURA BILGI FISI ]");
    }
    if (status == u"cancelled") {
        return producer ? QStringLiteral("[ IPTAL e-MUSTAHSIL MAKBUZU ]") : QStringLiteral("[ IPTAL E-ARSIV FATURA ]");
    }
    return producer ? QStringLiteral("[ GIB e-MUSTAHSIL TASLAK ]") : QStringLiteral("[ E-ARSIV FATURA TASLAGI ]");
}

void GibInvoiceReceipt::renderMeta(ReceiptContext& receipt, const ReceiptDateTexts& when) {
    const Json& document = receipt.document;
    const bool producer = isProducerReceipt(document);
    receipt.line(QStringLiteral("Durum: ") + statusLabel(Fields::text(document, "invoiceStatus")), true);
    // The type line is always printed; without an invoiceType it reads "Satis", for producer
    // receipts too.
    const QString type = Fields::isPresent(document, "invoiceType") ? Fields::text(document, "invoiceType")
                                                                    : QStringLiteral("Satis");
    receipt.line((producer ? QStringLiteral("Belge Tipi") : QStringLiteral("Fatura Tipi")) + QStringLiteral(": ") + type);
    const QString number = Fields::text(document, "invoiceNumber");
    if (!number.isEmpty()) receipt.line(QStringLiteral("Belge No: ") + number, true);
    // One of the two texts is enough for the line, and the separating space is added only when
    // there is a time.
    if (!when.date.isEmpty() || !when.time.isEmpty()) {
        receipt.line(QStringLiteral("Tarih: ") + when.date + (when.time.isEmpty() ? QString() : u' ' + when.time));
    }
    const QString ettn = Fields::text(document, "ettn");
    if (!ettn.isEmpty()) receipt.wrapped(QStringLiteral("ETTN: ") + ettn);
    receipt.dashRule();
    const QString party = Fields::text(document, "customerName");
    if (!party.isEmpty()) {
        receipt.wrapped((producer ? QStringLiteral("Uretici") : QStringLiteral("Alici")) + QStringLiteral(": ") + party, true);
    }
    const QString identifier = Fields::text(document, "recipientIdentifier");
    if (!identifier.isEmpty()) receipt.line(QStringLiteral("TCKN/VKN: ") + identifier);
    const QString taxOffice = Fields::text(document, "recipientTaxOffice");
    if (!taxOffice.isEmpty()) receipt.line(QStringLiteral("Vergi Dairesi: ") + taxOffice);
    const QString phone = Fields::text(document, "customerPhone");
    if (!phone.isEmpty()) receipt.line(QStringLiteral("Tel: ") + phone);
    const QString address = Fields::text(document, "recipientAddress");
    if (!address.isEmpty()) receipt.wrapped(QStringLiteral("Adres: ") + address);
    const QString notes = Fields::text(document, "notes");
    if (!notes.isEmpty()) receipt.wrapped(QStringLiteral("Not: ") + notes);
}

// A bad item rate throws from inside the loop, when the heading and the earlier items are already
// in the receipt. After an ArgumentError the context therefore holds a partial body.
void GibInvoiceReceipt::renderDetails(ReceiptContext& receipt) {
    const Json& document = receipt.document;
    const bool producer = isProducerReceipt(document);
    const double subtotal = Fields::number(document, "subtotal");
    // renderMeta ends without a rule, so this one separates the body from whatever was printed
    // before it.
    receipt.dashRule();
    if (receipt.isWide()) {
        receipt.line(Layout::productRow(QStringLiteral("MAL/HIZMET"), QStringLiteral("MIKT."),
                                        producer ? QStringLiteral("STOP.") : QStringLiteral("KDV"), QStringLiteral("TUTAR")),
                     true);
        receipt.dashRule();
    }
    // Items come from the payload, while the subtotal, deductions and total come from the document
    // inside the context.
    for (const Json& item : Fields::objectList(receipt.payload, "items")) {
        const Json* nameValue = Fields::firstPresent(item, {"name", "product_name"});
        const QString name = nameValue ? Fields::rawText(*nameValue).trimmed() : QStringLiteral("Urun");
        const QString quantity = quantityText(Fields::number(item, "quantity"));
        const QString rate = QString::number(itemRate(item));
        const QString amount = receipt.money(producer ? subtotal : Fields::number(item, "total"));
        if (receipt.isWide()) {
            receipt.line(Layout::productRow(name, quantity, u'%' + rate, amount));
        } else {
            // Narrow paper has no room for four columns, so an item takes two lines: the name
            // fitted to the width, then a row such as "  2 x (%20 KDV)" with the amount beside it.
            receipt.line(Layout::fit(name, receipt.width));
            receipt.row(QStringLiteral("  ") + quantity + QStringLiteral(" x (%") + rate + u' ' +
                            (producer ? QStringLiteral("Stopaj") : QStringLiteral("KDV")) + u')',
                        amount);
        }
    }
    receipt.dashRule();
    receipt.row(producer ? QStringLiteral("Brut Alim Tutari:") : QStringLiteral("KDV Haric Matrah:"), receipt.money(subtotal));
    const double vat = Fields::number(document, "vat");
    // For a producer the value is a deduction, so a vat of 200 prints with a leading minus. Zero
    // gets no minus, and an invoice shows its tax unsigned.
    const QString vatText = (producer && vat > 0 ? QStringLiteral("-") : QString()) + receipt.money(vat);
    receipt.row(producer ? QStringLiteral("Stopaj + Borsa Kesinti:") : QStringLiteral("Hesaplanan KDV:"), vatText);
    receipt.dashRule();
    receipt.row(producer ? QStringLiteral("NET ODENECEK") : QStringLiteral("ODENECEK TOPLAM"),
                receipt.money(Fields::number(document, "total")), true);
    receipt.dashRule();
    receipt.wrapped(producer ? QStringLiteral("Bu cikti GIB e-Mustahsil (e-MM) bilgi fisidir. Resmi dogrulama icin ETTN "
                                              "QR kodunu okutunuz.")
                             : QStringLiteral("Bu cikti GIB e-Arsiv bilgi fisidir. Resmi dogrulama icin ETTN QR kodunu "
                                              "okutunuz."));
    receipt.dashRule();
}

}  // namespace korvala
