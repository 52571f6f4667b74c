/*
 * Builds the receipt documents for hazelnut advances, for goods taken into or returned from
 * escrow, and for price cuts, and passes each to receipt(). Their kinds start with "hazelnut_",
 * which receipt() tests to leave the cashier off, so a new kind needs that prefix to behave the
 * same. Each document repeats its number as the barcode and carries a QR text of fields joined by
 * "|". Weights and amounts come from the entities and arguments as given; nothing is recalculated
 * here.
 */
#include <QDateTime>

#include "infrastructure/printing/sqlite_printing_application_service_detail.h"

namespace korvala {

using namespace print_payload;

namespace {

// An absent and an empty warehouse name both give the default name.
QString warehouseOf(const CustomerHazelnutEscrowEntity& escrow) {
    return escrow.warehouseName && !escrow.warehouseName->isEmpty() ? *escrow.warehouseName : QStringLiteral("Ana Depo");
}

}  // namespace

QCoro::Task<PrintJobRecord> SqlitePrintingApplicationService::queueHazelnutAdvanceReceipt(HazelnutAdvance advance,
                                                                                          CustomerEntity customer,
                                                                                          Settings settings) {
    const Timestamp now = clock_.now();
    // Drops the first seven digits of the epoch milliseconds: 1700000123456 gives "AV-123456".
    const QString number = QStringLiteral("AV-") + QString::number(now.epochMilliseconds()).mid(7);
    // One flag drives both the payment label and the drawer, so the two cannot disagree.
    const bool cash = advance.paymentMethod == QLatin1String("cash");
    // Both lists are indexed by the numeric value of advanceType, so their order must follow the
    // enum. A new advance type needs an entry in each, or the index runs past the end.
    static const char* const types[] = {"fixed_kg", "free_tl", "discounted"};
    static const char* const labels[] = {"Fındık Karşılığı (Sabit Fiyatlı)", "Serbest TL (Cari Borç)",
                                         "İndirimli (Piyasadan Düşüm)"};
    const int type = int(advance.advanceType);
    Json document{{"kind", "hazelnut_advance"},
                  {"number", toStd(number)},
                  {"date", toStd(shortDate(now))},
                  {"customerName", toStd(customer.name)},
                  {"customerPhone", toStd(customer.phone)},
                  {"customerBalance", customer.balance},
                  {"total", advance.amount},
                  {"payment", cash ? "Nakit" : "Banka / Havale"},
                  {"advanceType", types[type]},
                  {"advanceTypeLabel", labels[type]}};
    // The two per-kg prices are left out when unset, whereas commitmentKg and notes are then
    // written as null.
    if (advance.fixedPricePerKg) document["fixedPricePerKg"] = *advance.fixedPricePerKg;
    if (advance.discountPerKg) document["discountPerKg"] = *advance.discountPerKg;
    document["commitmentKg"] = advance.commitmentKg ? Json(*advance.commitmentKg) : Json(nullptr);
    // Without a stored season, the current year in local time is used, for example "2026 Hasat
    // Sezonu".
    document["seasonYear"] = toStd(advance.seasonYear.value_or(
        QString::number(QDateTime::fromMSecsSinceEpoch(now.epochMilliseconds()).date().year()) +
        QStringLiteral(" Hasat Sezonu")));
    document["notes"] = textOrNull(advance.notes);
    document["openDrawer"] = cash;
    document["barcode"] = toStd(number);
    // The amount has two decimals whatever its value, so 1500 is written as "1500.00".
    document["qrData"] = toStd(QStringLiteral("advance|") + customer.id + QLatin1Char('|') +
                               fixedText(advance.amount, 2) + QLatin1Char('|') +
                               QString::number(clock_.now().epochMilliseconds()));
    co_return co_await receipt(std::move(settings), std::move(document), {}, std::nullopt);
}

QCoro::Task<PrintJobRecord> SqlitePrintingApplicationService::queueHazelnutEscrowReceipt(
    CustomerEntity customer, CustomerHazelnutEscrowEntity escrow, std::optional<double> returnKg, Settings settings,
    double totalRemainingKg) {
    // A receipt number that is not blank is used exactly as stored, without trimming. Otherwise
    // the id supplies one: "1a2b3c4d5e" gives "EM-1A2B3C4D".
    const QString number = escrow.receiptNo && !escrow.receiptNo->trimmed().isEmpty()
                               ? *escrow.receiptNo
                               : QStringLiteral("EM-") + escrow.id.left(8).toUpper();
    // A return is dated by the escrow's last update, an intake by its creation. remainingBatchKg
    // is what is left of this escrow alone; the total passed in by the caller is added separately
    // below.
    Json document{{"kind", "hazelnut_escrow"},
                  {"number", toStd(number)},
                  {"date", toStd(shortDate(returnKg ? escrow.updatedAt : escrow.createdAt))},
                  {"customerName", toStd(customer.name)},
                  {"customerPhone", toStd(customer.phone)},
                  {"customerBalance", customer.balance},
                  {"warehouseName", toStd(warehouseOf(escrow))},
                  {"sackCount", escrow.sackCount},
                  {"tareKg", escrow.tareKg},
                  {"grossKg", escrow.grossKg},
                  {"netKg", escrow.netKg},
                  {"remainingBatchKg", escrow.remainingKg}};
    // The key is present only for a return. The test is on the optional and not on its value, so a
    // return of 0 kg still counts as one.
    if (returnKg) document["returnKg"] = *returnKg;
    document["rendiment"] = escrow.rendiment;
    document["totalRemainingKg"] = totalRemainingKg;
    document["notes"] = textOrNull(escrow.notes);
    document["barcode"] = toStd(number);
    // Weight and rendiment carry one decimal, as in "escrow|EM-1A2B3C4D|1250.5|50.0".
    document["qrData"] = toStd(QStringLiteral("escrow|") + number + QLatin1Char('|') + fixedText(escrow.netKg, 1) +
                               QLatin1Char('|') + fixedText(escrow.rendiment, 1));
    co_return co_await receipt(std::move(settings), std::move(document), {}, std::nullopt);
}

QCoro::Task<PrintJobRecord> SqlitePrintingApplicationService::queueHazelnutPriceCutReceipt(
    std::optional<double> cashPaidAmount, CustomerEntity customer, std::optional<double> debtOffsetAmount,
    CustomerHazelnutEscrowEntity escrow, HazelnutPriceCutEntity priceCut, double remainingEscrowKg, Settings settings) {
    // The printed number is only the first eight characters of the id in capitals; the QR text
    // below carries the whole id in its stored case.
    const QString number = priceCut.id.left(8).toUpper();
    // Deductions, rates and the total are copied from the stored price cut, so a reprint shows the
    // figures that were booked.
    Json document{{"kind", "hazelnut_price_cut"},
                  {"number", toStd(number)},
                  {"date", toStd(shortDate(priceCut.createdAt))},
                  {"customerName", toStd(customer.name)},
                  {"customerPhone", toStd(customer.phone)},
                  {"customerTaxNumber", textOrNull(customer.taxNumber)},
                  {"customerTaxOffice", textOrNull(customer.taxOffice)},
                  {"customerBalance", customer.balance},
                  {"escrowReceiptNo", textOrNull(escrow.receiptNo)},
                  {"warehouseName", toStd(warehouseOf(escrow))},
                  {"isDirectPurchase", priceCut.isDirectPurchase},
                  {"cutKg", priceCut.cutKg},
                  {"rendiment", priceCut.rendiment},
                  {"basePrice50", priceCut.basePrice50},
                  {"effectivePrice", priceCut.effectivePrice},
                  {"grossAmount", priceCut.grossAmount},
                  {"stopajRate", priceCut.stopajRate},
                  {"stopajAmount", priceCut.stopajAmount},
                  {"borsaRate", priceCut.borsaRate},
                  {"borsaAmount", priceCut.borsaAmount},
                  {"total", priceCut.totalAmount},
                  {"settlementType", toStd(priceCut.settlementType)}};
    // An amount that was not given leaves its key out, while a given 0 is written as 0.
    if (debtOffsetAmount) document["debtOffsetAmount"] = *debtOffsetAmount;
    if (cashPaidAmount) document["cashPaidAmount"] = *cashPaidAmount;
    document["remainingEscrowKg"] = remainingEscrowKg;
    document["notes"] = textOrNull(priceCut.notes);
    document["barcode"] = toStd(number);
    // Kilograms get one decimal and money two, rounded by fixedText: 812.25 kg is written as
    // "812.3" and a total of 97470 as "97470.00".
    document["qrData"] = toStd(QStringLiteral("pricecut|") + priceCut.id + QLatin1Char('|') +
                               fixedText(priceCut.cutKg, 1) + QLatin1Char('|') + fixedText(priceCut.totalAmount, 2));
    co_return co_await receipt(std::move(settings), std::move(document), {}, std::nullopt);
}

}  // namespace korvala
