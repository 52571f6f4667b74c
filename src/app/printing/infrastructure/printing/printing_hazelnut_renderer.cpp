/*
 * Prints the body of a hazelnut receipt by choosing one of three layouts from the receipt's kind.
 * Each layout reads the document's fields, appends rows to the shared ReceiptContext in paper
 * order and closes its last block with a dash rule. Small thresholds of 0.01 or 0.009 decide
 * whether optional rows appear, which keeps floating point residue from printing as a row of
 * zeros. The formatting helpers fix the unit and decimals, so the same quantity looks alike in all
 * three layouts.
 */
#include "infrastructure/printing/printing_hazelnut_renderer.h"

#include "infrastructure/printing/receipt_fields.h"

namespace korvala {

namespace {

using Fields = ReceiptFields;
using Layout = ReceiptLineLayout;

QString kg(double value) { return Layout::fixed(value, 1) + QStringLiteral(" kg"); }
QString lira(double value) { return Layout::amount(value) + QStringLiteral(" TL"); }
QString rendiment(double value) { return Layout::fixed(value, 1) + QStringLiteral(" R"); }

// Covers both directions of escrow. A returnKg above 0.01 makes it a return, which shows the
// returned weight in place of sacks, tare, gross and net.
void escrow(ReceiptContext& receipt) {
    const Json& document = receipt.document;
    receipt.dashRule();
    const double returnKg = Fields::number(document, "returnKg");
    const bool isReturn = returnKg > 0.01;
    const double netKg = Fields::number(document, "netKg");
    // Without remainingBatchKg nothing counts as used up, so remaining equals netKg and the
    // deduction rows below stay out.
    const double remaining =
        Fields::isPresent(document, "remainingBatchKg") ? Fields::number(document, "remainingBatchKg") : netKg;
    const double yield = Fields::number(document, "rendiment");
    if (!isReturn) {
        // The sack count is printed as its raw text, without number formatting, and a document
        // without one shows 0.
        const Json* sacks = Fields::find(document, "sackCount");
        receipt.row(QStringLiteral("Cuval Sayisi:"), (sacks ? Fields::rawText(*sacks) : QStringLiteral("0")) +
                                                         QStringLiteral(" Adet"));
        receipt.row(QStringLiteral("Dara:"), kg(Fields::number(document, "tareKg")));
        receipt.row(QStringLiteral("Brut Kilo:"), kg(Fields::number(document, "grossKg")));
        receipt.dashRule();
        receipt.row(QStringLiteral("NET FINDIK:"), kg(netKg), true);
        receipt.row(QStringLiteral("RANDIMAN:"), rendiment(yield), true);
        // Restates the net weight at a yield of 50: 1000 kg at 48 gives 48 / 50 * 1000 = 960 kg. A
        // yield of zero or less would turn the result into zero or a negative weight, so the net
        // weight is shown unchanged.
        receipt.row(QStringLiteral("50 BAZ KARSILIGI:"), kg(yield > 0 ? yield / 50 * netKg : netKg), true);
        // The part already used is the difference of the two weights: 1000 kg net with 400 kg
        // remaining prints "-600.0 kg" and then the 400 kg left.
        if (netKg - remaining > 0.01) {
            receipt.row(QStringLiteral("Avanstan Dusum:"), u'-' + kg(netKg - remaining));
            receipt.row(QStringLiteral("BU FISTEN KALAN:"), kg(remaining), true);
        }
    } else {
        receipt.row(QStringLiteral("IADE EDILEN FINDIK:"), kg(returnKg), true);
        receipt.row(QStringLiteral("RANDIMAN:"), rendiment(yield), true);
        receipt.row(QStringLiteral("BU FISTEN KALAN:"), kg(remaining));
    }
    receipt.dashRule();
    const double totalRemaining = Fields::number(document, "totalRemainingKg");
    // A return shows the total stock even at zero; a deposit shows it only above the threshold.
    // The rule belongs to the block, so a skipped row doesn't leave two rules in a row.
    if (totalRemaining > 0.01 || isReturn) {
        receipt.row(QStringLiteral("TOPLAM EMANET STOK:"), kg(totalRemaining), true);
        receipt.dashRule();
    }
}

// Any type other than the two named here, an empty one included, is labelled as a credit to the
// account.
QString settlementLabel(const QString& type) {
    if (type == u"OFFSET_DEBT") return QStringLiteral("Borctan Dusum");
    if (type == u"CASH_PAID") return QStringLiteral("Kasadan Nakit");
    return QStringLiteral("Cariye Alacak");
}

// Serves both a cut from escrow and a direct purchase; isDirectPurchase changes the labels and
// decides whether an empty escrow balance is shown. Price, deductions and total are printed as
// given, not recalculated from weight and rate.
void priceCut(ReceiptContext& receipt) {
    const Json& document = receipt.document;
    receipt.dashRule();
    const bool direct = Fields::isTrue(document, "isDirectPurchase");
    const double total = Fields::number(document, "total");
    const double gross = Fields::isPresent(document, "grossAmount") ? Fields::number(document, "grossAmount") : total;
    const double stopaj = Fields::number(document, "stopajAmount");
    const double borsa = Fields::number(document, "borsaAmount");
    // Either deduction alone opens the gross block and turns the closing label from "TOPLAM
    // TUTAR:" into "NET ODENECEK:". The limit of 0.009 lies just under 0.01, so a deduction of
    // 0.01 still counts.
    const bool hasDeductions = stopaj > 0.009 || borsa > 0.009;
    const QString taxNumber = Fields::text(document, "customerTaxNumber");
    if (!taxNumber.isEmpty()) receipt.row(QStringLiteral("Uretici TCKN/VKN:"), taxNumber);
    const QString taxOffice = Fields::text(document, "customerTaxOffice");
    if (!taxOffice.isEmpty()) receipt.row(QStringLiteral("Vergi Dairesi:"), taxOffice);
    const QString escrowNumber = Fields::text(document, "escrowReceiptNo");
    if (!escrowNumber.isEmpty()) {
        receipt.row(direct ? QStringLiteral("Alim Fis No:") : QStringLiteral("Emanet Fis No:"), u'#' + escrowNumber);
    }
    receipt.dashRule();
    receipt.row(direct ? QStringLiteral("Alinan Miktar:") : QStringLiteral("Kesilen Miktar:"),
                kg(Fields::number(document, "cutKg")));
    receipt.row(QStringLiteral("Randiman:"), rendiment(Fields::number(document, "rendiment")));
    receipt.row(QStringLiteral("50 Baz Fiyat:"), lira(Fields::number(document, "basePrice50")));
    receipt.row(QStringLiteral("Net Birim Fiyat:"), lira(Fields::number(document, "effectivePrice")));
    receipt.dashRule();
    if (hasDeductions) {
        receipt.row(QStringLiteral("Brut Tutar:"), lira(gross));
        if (stopaj > 0.009) {
            receipt.row(QStringLiteral("Stopaj (%") + Layout::fixed(Fields::number(document, "stopajRate"), 1) +
                            QStringLiteral("):"),
                        u'-' + lira(stopaj));
        }
        if (borsa > 0.009) {
            // This rate keeps two decimals where the stopaj rate has one, so 0.25 isn't rounded
            // away.
            receipt.row(QStringLiteral("Borsa Tescil (%") + Layout::fixed(Fields::number(document, "borsaRate"), 2) +
                            QStringLiteral("):"),
                        u'-' + lira(borsa));
        }
        receipt.dashRule();
    }
    receipt.row(hasDeductions ? QStringLiteral("NET ODENECEK:") : QStringLiteral("TOPLAM TUTAR:"), lira(total), true);
    receipt.dashRule();
    const QString settlement = Fields::text(document, "settlementType");
    receipt.row(QStringLiteral("Islem Turu:"), settlementLabel(settlement));
    // The split needs both amounts in the document; with one missing, only the settlement label
    // above is printed. An offset of 800 with 200 in cash gives two rows, and with no cash just
    // the first.
    if (settlement == u"OFFSET_DEBT" && Fields::isPresent(document, "debtOffsetAmount") &&
        Fields::isPresent(document, "cashPaidAmount")) {
        receipt.row(QStringLiteral("Borctan Dusum:"), lira(Fields::number(document, "debtOffsetAmount")));
        const double cash = Fields::number(document, "cashPaidAmount");
        if (cash > 0.01) receipt.row(QStringLiteral("Kasadan Nakit:"), lira(cash), true);
    }
    const double remainingEscrow = Fields::number(document, "remainingEscrowKg");
    // A cut from escrow states the balance even when it is 0.0 kg; a direct purchase mentions it
    // only if something remains.
    if (!direct || remainingEscrow > 0.01) receipt.row(QStringLiteral("Kalan Emanet:"), kg(remainingEscrow));
    receipt.dashRule();
}

// These terms depend on the type alone. An empty or unknown type gets the last text, settlement at
// the current market price.
QString advanceTerms(const QString& type) {
    if (type == u"fixed_kg") {
        return QStringLiteral("Isbu avans, hasat doneminde teslim edilecek findiktan belirlenen sabit randimanli fiyat "
                              "uzerinden mahsup edilecektir.");
    }
    if (type == u"discounted") {
        return QStringLiteral("Isbu avans, hasat doneminde guncel piyasa randimanli fiyatindan anlasilan kg basi iskonto "
                              "dusulerek mahsup edilecektir.");
    }
    return QStringLiteral("Isbu avans, hasat doneminde teslim edilecek findik bedelinden guncel piyasa randimanli fiyati "
                          "uzerinden mahsup edilecektir.");
}

void advance(ReceiptContext& receipt) {
    const Json& document = receipt.document;
    receipt.dashRule();
    receipt.row(QStringLiteral("ODENEN AVANS:"), lira(Fields::number(document, "total")), true);
    const QString typeLabel = Fields::text(document, "advanceTypeLabel");
    if (!typeLabel.isEmpty()) receipt.row(QStringLiteral("Avans Turu:"), typeLabel);
    const QString payment =
        Fields::isPresent(document, "payment") ? Fields::text(document, "payment") : QStringLiteral("Nakit");
    receipt.row(QStringLiteral("Odeme Sekli:"), payment);
    const QString type = Fields::text(document, "advanceType");
    const double fixedPrice = Fields::number(document, "fixedPricePerKg");
    const double discount = Fields::number(document, "discountPerKg");
    // The price row needs the matching type as well as a value above 0.01. A stray discountPerKg
    // on a fixed_kg advance is therefore not printed, and without a price the row is dropped while
    // the terms below remain.
    if (type == u"fixed_kg" && fixedPrice > 0.01) {
        receipt.row(QStringLiteral("Sabit Fiyat (50R):"), lira(fixedPrice) + QStringLiteral("/kg"), true);
    } else if (type == u"discounted" && discount > 0.01) {
        receipt.row(QStringLiteral("Kg Iskonto:"), lira(discount) + QStringLiteral("/kg"), true);
    }
    const QString season = Fields::text(document, "seasonYear");
    if (!season.isEmpty()) receipt.row(QStringLiteral("Sezon:"), season);
    const double commitment = Fields::number(document, "commitmentKg");
    if (commitment > 0.01) receipt.row(QStringLiteral("Taahhut Edilen:"), kg(commitment), true);
    receipt.dashRule();
    receipt.wrapped(advanceTerms(type));
    receipt.dashRule();
}

}  // namespace

// The kind is matched exactly, and an unmatched one leaves the receipt untouched.
void HazelnutReceipt::renderDetails(ReceiptContext& receipt) {
    if (receipt.kind == u"hazelnut_escrow") escrow(receipt);
    else if (receipt.kind == u"hazelnut_price_cut") priceCut(receipt);
    else if (receipt.kind == u"hazelnut_advance") advance(receipt);
}

}  // namespace korvala
