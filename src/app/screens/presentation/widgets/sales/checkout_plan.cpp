/*
 * Derives the state of the four payment buttons from the sale's total and a few flags, without
 * reading or storing anything elsewhere. One shared block decides whether any payment can go
 * ahead, and the debt button adds the need for a customer.
 */
#include "presentation/widgets/sales/checkout_plan.h"

#include "config/number_formatting.h"

namespace korvala {

CheckoutPlan CheckoutPlan::of(MoneyCents total, bool isSubmitting, std::optional<CutoffMaintenancePhase> phase,
                              bool hasCustomer, bool hasTerminal, int windowWidth) {
    CheckoutPlan plan;
    const bool isLocked = phase.value_or(CutoffMaintenancePhase::idle) != CutoffMaintenancePhase::idle;
    // A zero or negative total blocks payment just as a running submission or a maintenance phase
    // does, but only maintenance also shows the warning.
    plan.isBlocked = isSubmitting || total <= MoneyCents::zero || isLocked;
    plan.showsMaintenanceWarning = isLocked;
    plan.showsBadges = windowWidth >= badgeMinWidth;
    const QString amount = NumberFormatting::kurusToTurkishCurrency(total.value());
    plan.cash = {QStringLiteral("NAKİT"), amount, QColor(0x11, 0x87, 0x5D), QStringLiteral("F9"), !plan.isBlocked};
    plan.card = {hasTerminal ? QStringLiteral("KART (POS)") : QStringLiteral("KART"), amount, QColor(0x25, 0x63, 0xEB),
                 QStringLiteral("F10"), !plan.isBlocked};
    // The prompt to choose a customer replaces the amount only when the missing customer is the
    // sole obstacle; on a blocked sale the amount stays.
    plan.debt = {QStringLiteral("VADELİ"), !plan.isBlocked && !hasCustomer ? QStringLiteral("Müşteri Seçin") : amount,
                 QColor(0xF9, 0x73, 0x16), QStringLiteral("F11"), !plan.isBlocked && hasCustomer};
    plan.karma = {QStringLiteral("KARMA"), QStringLiteral("Bölüşümlü Öde"), QColor(0x7C, 0x3A, 0xED), QStringLiteral("F12"),
                  !plan.isBlocked};
    return plan;
}

}  // namespace korvala
