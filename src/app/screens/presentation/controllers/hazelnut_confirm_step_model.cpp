/*
 * Builds the texts of the confirm step from the wizard state: the summary card, the balance after
 * an advance, and the choice of parts in the side column. The summary switches on the mode and
 * adds rows in display order, leaving out optional ones such as the sack count when there is
 * nothing to show; the note is added after the switch, so it applies to each mode. The title
 * functions map codes and enum values to labels. sideColumn derives its flags in sequence, where
 * some later ones build on earlier ones.
 */
#include "presentation/controllers/hazelnut_confirm_step_model.h"

#include <cmath>

#include "config/number_formatting.h"
#include "domain/models/money_cents.h"

namespace korvala::hazelnut_confirm_step {

namespace {

QString confirmKg(double value) { return NumberFormatting::toTurkishQuantity(value) + QStringLiteral(" kg"); }
QString confirmLira(double value) { return NumberFormatting::toTurkishCurrency(value); }
QString yield(double rendiment) { return NumberFormatting::toTurkishFixed(rendiment, 1) + QStringLiteral(" Randıman"); }

HazelnutFigureRow row(const QString& label, const QString& value, bool isBold = false,
                      HazelnutRowTone tone = HazelnutRowTone::accent) {
    // The struct takes the tone before the bold flag, the reverse of this function's parameters.
    return {label, value, tone, isBold};
}

QString warehouseName(const HazelnutWizardDialogState& state) {
    const std::optional<WarehouseEntity> warehouse = state.selectedWarehouse();
    // Only a label for an unset choice: no warehouse is selected or created here.
    return warehouse ? warehouse->name : QStringLiteral("Ana Depo");
}

QString modeTitle(HazelnutWizardMode mode) {
    switch (mode) {
        case HazelnutWizardMode::intakeEscrow: return QStringLiteral("Emanet Fındık Girişi Özeti");
        case HazelnutWizardMode::intakeDirect: return QStringLiteral("Doğrudan Fındık Alımı Özeti");
        case HazelnutWizardMode::priceCut: return QStringLiteral("Fiyat Kesimi Özeti");
        case HazelnutWizardMode::advance: return QStringLiteral("Hasat Avansı Özeti");
    }
    // Reached only for a value outside the enum; the title is then a null string.
    return {};
}

}  // namespace

// The match is exact and case-sensitive, and the last title serves each other code too: an empty
// type, or "cash_paid" in lower case, reads as Cariye Alacak.
QString settlementTitle(const QString& settlementType) {
    if (settlementType == QStringLiteral("OFFSET_DEBT")) return QStringLiteral("Borcu Kapat + Kalan Nakit");
    if (settlementType == QStringLiteral("CASH_PAID")) return QStringLiteral("Kasadan Nakit Ödeme");
    return QStringLiteral("Cariye Alacak");
}

// Also used for the lines of open advances in the offset step, so a change of wording shows in
// both places.
QString advanceTypeTitle(HazelnutAdvanceType type) {
    switch (type) {
        case HazelnutAdvanceType::fixedKg: return QStringLiteral("Fındık Karşılığı (Sabit Fiyatlı)");
        case HazelnutAdvanceType::freeTl: return QStringLiteral("Serbest TL (Cari Borç)");
        case HazelnutAdvanceType::discounted: return QStringLiteral("İndirimli (Piyasadan Düşüm)");
    }
    return {};
}

Summary summary(const HazelnutWizardDialogState& s) {
    Summary out;
    out.title = modeTitle(s.mode);
    if (s.customer) out.subtitle = s.customer->name;
    switch (s.mode) {
        case HazelnutWizardMode::intakeEscrow: {
            out.rows.push_back(row(QStringLiteral("Depo"), warehouseName(s)));
            out.rows.push_back(row(QStringLiteral("Brüt / Dara"), NumberFormatting::toTurkishQuantity(s.grossKg()) +
                                                                     QStringLiteral(" kg  (-") +
                                                                     NumberFormatting::toTurkishQuantity(s.effectiveTareKg()) +
                                                                     QStringLiteral(" kg)")));
            out.rows.push_back(row(QStringLiteral("Randıman"), yield(s.rendiment())));
            if (s.sackCount() > 0) out.rows.push_back(row(QStringLiteral("Çuval Adedi"), QString::number(s.sackCount()) + QStringLiteral(" Çuval")));
            if (!s.ticketNumberText.trimmed().isEmpty()) out.rows.push_back(row(QStringLiteral("Fiş No"), s.ticketNumberText.trimmed()));
            out.totals.push_back(row(QStringLiteral("Gelen Net Kilo"), confirmKg(s.calculatedNetKg()), true));
            const std::optional<AdvanceSettlementSimulation> simulation = s.advanceSimulation();
            // The simulation is optional, so it is tested before it is read. Without a positive
            // deduction the net intake stays the only total; the two extra totals come or go
            // together.
            if (s.isAdvanceOffset && simulation && simulation->totalOffsetKg > 0) {
                out.totals.push_back(row(QStringLiteral("Avanstan Düşecek"),
                                         QStringLiteral("-") + confirmKg(simulation->totalOffsetKg) + QStringLiteral(" (") +
                                             confirmLira(simulation->totalOffsetAmount) + QStringLiteral(")"),
                                         true, HazelnutRowTone::deduction));
                out.totals.push_back(row(QStringLiteral("Emanete Kalan Net"), confirmKg(simulation->netKgForEscrow), true));
            }
            break;
        }
        case HazelnutWizardMode::intakeDirect:
            out.rows.push_back(row(QStringLiteral("Depo"), warehouseName(s)));
            out.rows.push_back(row(QStringLiteral("Net Miktar"), confirmKg(s.calculatedNetKg())));
            out.rows.push_back(row(QStringLiteral("Randıman"), yield(s.rendiment())));
            out.rows.push_back(row(QStringLiteral("50R Taban Fiyat"), confirmLira(s.basePrice50()) + QStringLiteral(" / kg")));
            out.rows.push_back(row(QStringLiteral("Ödeme Şekli"), settlementTitle(s.settlementType)));
            // The amount comes from the same calculation that the price cut below shows, so a
            // change there affects both modes.
            out.totals.push_back(row(QStringLiteral("Net Ödenecek Tutar"), confirmLira(s.activeMustahsilCalc().netAmount), true));
            break;
        case HazelnutWizardMode::priceCut: {
            QString scope;
            if (s.targetEscrow) {
                // A missing receipt number and a blank one end up the same, and the lot is then
                // called Seçili Parti.
                const QString receipt = s.targetEscrow->receiptNo.value_or(QString()).trimmed();
                scope = receipt.isEmpty() ? QStringLiteral("Seçili Parti") : receipt;
            } else {
                // No target lot means a cut over the customer's lots together; the number is the
                // size of the loaded list.
                scope = QStringLiteral("Tüm Emanetler (") + QString::number(s.customerEscrows.size()) + QStringLiteral(" Parti)");
            }
            out.rows.push_back(row(QStringLiteral("Kesim Kapsamı"), scope));
            out.rows.push_back(row(QStringLiteral("Kesilen Miktar"), confirmKg(s.cutKg())));
            out.rows.push_back(row(QStringLiteral("50R Günün Fiyatı"), confirmLira(s.basePrice50()) + QStringLiteral(" / kg")));
            out.rows.push_back(row(QStringLiteral("Ödeme Şekli"), settlementTitle(s.settlementType)));
            out.totals.push_back(row(QStringLiteral("Net Kesim Tutarı"), confirmLira(s.activeMustahsilCalc().netAmount), true));
            break;
        }
        // This mode fills no totals: the amount stands among the rows, in bold. A free TL advance
        // stops after the first two rows, while the other types add their price terms.
        case HazelnutWizardMode::advance:
            out.rows.push_back(row(QStringLiteral("Avans Türü"), advanceTypeTitle(s.advanceType)));
            out.rows.push_back(row(QStringLiteral("Avans Tutarı"), confirmLira(s.advanceAmountVal()), true));
            if (s.advanceType == HazelnutAdvanceType::fixedKg) {
                out.rows.push_back(row(QStringLiteral("Sabit Fiyat (50R)"), confirmLira(s.advanceFixedPriceVal()) + QStringLiteral(" / kg")));
                out.rows.push_back(row(QStringLiteral("Karşılığı Fındık"),
                                       NumberFormatting::toTurkishQuantity(s.advanceCommitmentKg()) + QStringLiteral(" kg (50 R)"), true));
            }
            if (s.advanceType == HazelnutAdvanceType::discounted) {
                out.rows.push_back(row(QStringLiteral("Kg Başı İndirim"), confirmLira(s.advanceDiscountVal()) + QStringLiteral(" / kg")));
            }
            break;
    }
    if (!s.noteText.trimmed().isEmpty()) out.note = row(QStringLiteral("Not"), s.noteText.trimmed());
    return out;
}

AdvanceBalancePreview advanceBalancePreview(double balance, double advanceAmount) {
    AdvanceBalancePreview out;
    // The thresholds keep rounding residue from showing as money: 0.004 prints as zero with
    // neither word. A debt is printed without its minus, as the word Borç carries the direction.
    if (balance > 0.01) {
        out.current = confirmLira(balance) + QStringLiteral(" Alacak");
    } else if (balance < -0.009) {
        out.current = confirmLira(std::abs(balance)) + QStringLiteral(" Borç");
    } else {
        out.current = confirmLira(0);
    }
    out.given = QStringLiteral("-") + confirmLira(advanceAmount);
    // The difference in kuruş: the entity and the typed amount reach here as lira.
    const double next = (MoneyCents::fromLira(balance) - MoneyCents::fromLira(advanceAmount)).toLira();
    // With a balance of 1000 and an advance of 1500, next is -500: the badge reads 500 Borçlu with
    // the debt tone. Equal amounts give the even tone, and a balance of 2000 leaves 500 as credit.
    if (std::abs(next) < 0.01) {
        out.badge = confirmLira(0) + QStringLiteral(" (Hesap Denk)");
        out.tone = HazelnutBalanceTone::even;
    } else if (next >= 0.01) {
        out.badge = confirmLira(next) + QStringLiteral(" Alacaklı");
        out.tone = HazelnutBalanceTone::credit;
    } else {
        out.badge = confirmLira(std::abs(next)) + QStringLiteral(" Borçlu");
        out.tone = HazelnutBalanceTone::debt;
    }
    return out;
}

SideColumn sideColumn(const HazelnutWizardDialogState& s, bool hasGibDialog) {
    SideColumn out;
    const bool isPurchaseOrCut = s.mode == HazelnutWizardMode::intakeDirect || s.mode == HazelnutWizardMode::priceCut;
    out.hasSettlementPreview = isPurchaseOrCut && s.customer.has_value();
    out.hasAdvanceChoices = s.mode == HazelnutWizardMode::advance && s.customer.has_value();
    // Unlike the settlement preview, the note section does not wait for a customer.
    out.hasNoteSection = isPurchaseOrCut;
    out.hasPdfChip = s.mode == HazelnutWizardMode::intakeDirect;
    // Built on the PDF chip, so it is limited to a direct purchase as well.
    out.hasGibChip = out.hasPdfChip && hasGibDialog;
    out.sackCount = s.sackCount();
    out.hasLabelChip = s.mode == HazelnutWizardMode::intakeEscrow && out.sackCount > 0;
    // The state's flag alone is not enough: labels count as on only while the chip stands, so a
    // flag set without sacks or in another mode has no effect here.
    out.isLabelOn = out.hasLabelChip && s.printSackLabels;
    out.canMessageCustomer = s.customer && !s.customer->phone.trimmed().isEmpty();
    // A missing customer gets the same reason as a customer without a phone number.
    if (!out.canMessageCustomer) out.whatsappReason = kNoPhoneReason;
    return out;
}

}  // namespace korvala::hazelnut_confirm_step
