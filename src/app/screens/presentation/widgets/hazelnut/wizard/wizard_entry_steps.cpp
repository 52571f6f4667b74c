/*
 * Fills a set of step bodies with the builders for the customer, weighing, price-cut and payment
 * kinds. It only stores functions, so no widget exists until the set's build() runs one. One class
 * supplies both customer and weighing.
 */
#include "presentation/widgets/hazelnut/wizard/wizard_entry_steps.h"

#include "presentation/widgets/hazelnut/wizard/step_payment_and_advance.h"
#include "presentation/widgets/hazelnut/wizard/step_price_cut.h"
#include "presentation/widgets/hazelnut/wizard/step_weighing.h"
#include "presentation/widgets/hazelnut/wizard/wizard_step_bodies.h"

namespace korvala {

void addHazelnutWizardEntrySteps(HazelnutWizardStepBodies& bodies) {
    bodies.add(WizardStepKind::customer, HazelnutWizardWeighingStep::buildCustomerStep);
    bodies.add(WizardStepKind::weighing, HazelnutWizardWeighingStep::buildWeighingStep);
    bodies.add(WizardStepKind::cutAmountPrice, HazelnutWizardPriceCutStep::buildCutAmountPriceStep);
    bodies.add(WizardStepKind::payment, HazelnutWizardPaymentAndAdvanceStep::buildPaymentStep);
}

}  // namespace korvala
