/*
 * Words the frame around the wizard's steps: the producer's balance badge, the look and name of
 * the steps, and the labels of the Next and final buttons. The functions are pure and hold nothing
 * between calls. The Next label draws on the most, since it looks up the step after the current
 * one in the state's step list and adds a weight or amount taken from the state's calculations.
 */
#include "presentation/controllers/hazelnut_wizard_chrome_texts.h"

#include <cmath>

#include "config/number_formatting.h"

namespace korvala::hazelnut_wizard_chrome {

BalanceBadge balanceBadge(double balance) {
    // The open interval takes in less than one kuruş either way, the same limits as the settlement
    // preview, so both call the same balance even.
    if (balance > -0.01 && balance < 0.01) return {QStringLiteral("Denk"), BalanceTone::neutral};
    if (balance >= 0.01) return {NumberFormatting::toTurkishCurrency(balance) + QStringLiteral(" Alacak"), BalanceTone::credit};
    return {NumberFormatting::toTurkishCurrency(std::fabs(balance)) + QStringLiteral(" Borç"), BalanceTone::debt};
}

StepLook stepLook(int index, int currentIndex) {
    // The look depends on position alone: with step 2 current, 0 and 1 are done and 3 is later.
    // Going back therefore turns steps already passed into later ones.
    if (index < currentIndex) return StepLook::done;
    return index == currentIndex ? StepLook::current : StepLook::later;
}

QString stepLabel(WizardStepKind kind, HazelnutWizardMode mode) {
    switch (kind) {
        case WizardStepKind::customer: return QStringLiteral("Müşteri");
        case WizardStepKind::weighing: return QStringLiteral("Tartı & Depo");
        case WizardStepKind::advanceOffset: return QStringLiteral("Avans Düşümü");
        case WizardStepKind::cutAmountPrice: return QStringLiteral("Miktar & Fiyat");
        case WizardStepKind::payment:
            // A direct purchase settles the price on the payment step itself, so the label names
            // it there; a price cut has its price from the step before.
            return mode == HazelnutWizardMode::intakeDirect ? QStringLiteral("Fiyat & Ödeme") : QStringLiteral("Ödeme Şekli");
        case WizardStepKind::advanceDetails: return QStringLiteral("Avans & Tutar");
        case WizardStepKind::confirm: return QStringLiteral("Son Kontrol");
    }
    return {};
}

QString nextButtonLabel(const HazelnutWizardDialogState& state) {
    const std::vector<WizardStepKind> steps = state.steps();
    const std::size_t next = std::size_t(state.currentStepIndex()) + 1;
    // The last step has no follower, and this check also keeps the index below within the list.
    if (next >= steps.size()) return QStringLiteral("Devam Et");
    // A lambda, so the net weight is worked out and formatted only for the labels that show it.
    const auto netKg = [&state] { return NumberFormatting::toTurkishQuantity(state.calculatedNetKg()) + QStringLiteral(" kg"); };
    switch (steps[next]) {
        case WizardStepKind::customer: return QStringLiteral("Devam Et");
        case WizardStepKind::weighing: return QStringLiteral("Tartı ve Depoya Geç");
        case WizardStepKind::advanceOffset: return QStringLiteral("Avans Düşümüne Geç (") + netKg() + u')';
        case WizardStepKind::cutAmountPrice: return QStringLiteral("Miktar ve Fiyata Geç");
        case WizardStepKind::payment:
            // On the way to payment a direct purchase has no price yet, so the label carries the
            // weight, for example 950 kg. Other modes carry the net amount after deductions.
            if (state.mode == HazelnutWizardMode::intakeDirect) return QStringLiteral("Fiyat ve Ödemeye Geç (") + netKg() + u')';
            return QStringLiteral("Ödemeye Geç (") + NumberFormatting::toTurkishCurrency(state.activeMustahsilCalc().netAmount) +
                   u')';
        case WizardStepKind::advanceDetails: return QStringLiteral("Avans Bilgilerine Geç");
        case WizardStepKind::confirm:
            // An escrow intake pays nothing, so its weight is the figure to confirm; the remaining
            // modes go on without one.
            if (state.mode == HazelnutWizardMode::intakeEscrow) return QStringLiteral("Son Kontrole Geç (") + netKg() + u')';
            return QStringLiteral("Son Kontrole Geç");
    }
    // Reached only with a step value outside the enum; the neutral label stands in for it.
    return QStringLiteral("Devam Et");
}

QString finalButtonLabel(HazelnutWizardMode mode) {
    switch (mode) {
        case HazelnutWizardMode::intakeEscrow: return QStringLiteral("Emaneti Onayla ve Kaydet");
        case HazelnutWizardMode::intakeDirect: return QStringLiteral("Doğrudan Alımı Onayla");
        case HazelnutWizardMode::priceCut: return QStringLiteral("Fiyat Kesimini Onayla");
        case HazelnutWizardMode::advance: return QStringLiteral("Avansı Onayla ve Kaydet");
    }
    return {};
}

}  // namespace korvala::hazelnut_wizard_chrome
