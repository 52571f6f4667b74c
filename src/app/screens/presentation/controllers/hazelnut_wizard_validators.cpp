/*
 * Judges the texts typed into the wizard and words each refusal for the cashier.
 * `validateWizardStep` picks the checks by step kind, hands each one the field's text with the
 * limit it needs from the state, and gathers field and message pairs. Most checks go through
 * `positive` first, which sorts out blank, unreadable and non-positive input, and only then
 * compare with a limit of their own. Nothing is kept between calls, so every call judges the state
 * afresh.
 */
#include "presentation/controllers/hazelnut_wizard_validators.h"

#include "config/number_formatting.h"
#include "domain/utils/amount_ceiling.h"
#include "domain/utils/turkish_number_parser.h"

namespace korvala {

namespace hazelnut_wizard_validators {

namespace {

// Blank, or not a number above 0, by `read`.
template <class Read>
std::optional<QString> positive(const QString& text, Read read, const QString& blank, const QString& invalid) {
    // Blank is tested before reading, so that an untouched field is called required and not
    // invalid.
    if (text.trimmed().isEmpty()) return blank;
    const std::optional<double> value = read(text);
    // Written as a negated `>` so that a NaN is refused too; `<= 0` would let it through, as every
    // comparison with NaN is false.
    if (!value || !(*value > 0)) return invalid;
    return std::nullopt;
}

// The two readers are not interchangeable: a dot is a decimal point in a weight and a thousands
// mark in money, so the wrong one would judge another number.
std::optional<double> weight(const QString& text) { return parseTurkishDouble(text); }
std::optional<double> parsedMoney(const QString& text) { return parseTurkishCurrency(text); }

}  // namespace

std::optional<QString> grossWeight(const QString& text, double effectiveTareKg) {
    if (auto refusal = positive(text, weight, QStringLiteral("Brüt kilo zorunludur."), QStringLiteral("Geçerli kilo giriniz.")))
        return refusal;
    // The second read can be dereferenced because `positive` has already read the same text with
    // the same reader. Equal is refused, as it would leave no net weight: with a tare of 12 kg, 12
    // fails and 12.5 passes.
    if (!(*weight(text) > effectiveTareKg)) {
        return QStringLiteral("Brüt kilo daradan (") + NumberFormatting::toTurkishQuantity(effectiveTareKg) +
               QStringLiteral(" kg) büyük olmalıdır.");
    }
    return std::nullopt;
}

std::optional<QString> rendiment(const QString& text) {
    if (text.trimmed().isEmpty()) return QStringLiteral("Randıman zorunludur.");
    // `positive` is not needed here, since the lower bound of 30 already turns away zero and
    // negatives.
    const std::optional<double> value = weight(text);
    if (!value || *value < 30 || *value > 80) return QStringLiteral("Geçerli randıman (30-80) giriniz.");
    return std::nullopt;
}

std::optional<QString> cutKg(const QString& text, double poolRemainingKg) {
    if (auto refusal = positive(text, weight, QStringLiteral("Kesilecek miktarı giriniz."), QStringLiteral("Geçerli kilo giriniz.")))
        return refusal;
    // The 0.001 kg of slack keeps a floating-point remainder from blocking a cut of the whole
    // pool. With 12.5 kg left, 12.5005 passes and 12.502 is refused; the message names the pool
    // without the slack.
    if (*weight(text) > poolRemainingKg + 0.001) {
        return QStringLiteral("Kalan emanetten (") + NumberFormatting::toTurkishQuantity(poolRemainingKg) +
               QStringLiteral(" kg) fazla olamaz.");
    }
    return std::nullopt;
}

std::optional<QString> basePrice(const QString& text) {
    return positive(text, parsedMoney, QStringLiteral("50 randıman fiyatı zorunludur."), QStringLiteral("Geçerli fiyat giriniz."));
}

std::optional<QString> advanceAmount(const QString& text) {
    if (auto refusal = positive(text, parsedMoney, QStringLiteral("Tutar zorunludur."), QStringLiteral("Geçerli tutar giriniz.")))
        return refusal;
    // An advance leaves the drawer like any payout: past the shop's ceiling it is a slip.
    const std::optional<MoneyCents> amount = parseTurkishMoney(text.trimmed());
    // The ceiling is checked on whole cents, so the text is read a second time as money. Should
    // that reading give nothing, the amount counts as invalid; otherwise the ceiling's answer is
    // the result, none meaning it passes.
    return amount ? amountCeilingError(*amount, QStringLiteral("Avans tutarı")) : QStringLiteral("Geçerli tutar giriniz.");
}

std::optional<QString> fixedPrice(const QString& text) {
    return positive(text, parsedMoney, QStringLiteral("Fiyat zorunludur."), QStringLiteral("Geçerli fiyat giriniz."));
}

std::optional<QString> discount(const QString& text) {
    return positive(text, parsedMoney, QStringLiteral("İndirim zorunludur."), QStringLiteral("Geçerli indirim giriniz."));
}

}  // namespace hazelnut_wizard_validators

std::vector<HazelnutFieldError> validateWizardStep(const HazelnutWizardDialogState& state, WizardStepKind kind) {
    namespace v = hazelnut_wizard_validators;
    namespace f = hazelnut_wizard_fields;
    std::vector<HazelnutFieldError> errors;
    // A refusal does not stop the step: the remaining fields are still judged, so the user sees
    // them all at once. A passing field adds nothing, and an empty list means the step may go on.
    const auto check = [&errors](const QString& field, std::optional<QString> refusal) {
        if (refusal) errors.push_back({field, *refusal});
    };
    // There is no default: a step kind without a case of its own would fall through to an empty
    // list and pass unchecked.
    switch (kind) {
        case WizardStepKind::weighing:
            check(f::gross, v::grossWeight(state.grossWeightText, state.effectiveTareKg()));
            check(f::rendiment, v::rendiment(state.rendimentText));
            break;
        case WizardStepKind::cutAmountPrice:
            check(f::cutKg, v::cutKg(state.cutKgText, state.cutPoolRemainingKg()));
            check(f::basePrice, v::basePrice(state.basePriceText));
            break;
        case WizardStepKind::payment:
            // Only a direct purchase asks its price here; a cut's was asked on its own step.
            if (state.mode == HazelnutWizardMode::intakeDirect) check(f::basePrice, v::basePrice(state.basePriceText));
            break;
        case WizardStepKind::advanceDetails:
            check(f::advanceAmount, v::advanceAmount(state.advanceAmountText));
            // The extra field is judged only for the advance type that uses it, so text left over
            // from another type cannot hold the step back.
            if (state.advanceType == HazelnutAdvanceType::fixedKg) check(f::fixedPrice, v::fixedPrice(state.fixedPriceText));
            if (state.advanceType == HazelnutAdvanceType::discounted) check(f::discount, v::discount(state.discountText));
            break;
        // These steps have no text checked here, so they pass with an empty list.
        case WizardStepKind::customer:
        case WizardStepKind::advanceOffset:
        case WizardStepKind::confirm:
            break;
    }
    return errors;
}

}  // namespace korvala
