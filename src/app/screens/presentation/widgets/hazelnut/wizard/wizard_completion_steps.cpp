/*
 * Hands the collection of step bodies a builder function for each of three step kinds; a further
 * step would need one more pairing of kind and builder, and nothing is stored here.
 */
#include "presentation/widgets/hazelnut/wizard/wizard_completion_steps.h"

#include "presentation/widgets/hazelnut/wizard/step_advance_details.h"
#include "presentation/widgets/hazelnut/wizard/step_advance_offset.h"
#include "presentation/widgets/hazelnut/wizard/step_confirm_and_submit.h"
#include "presentation/widgets/hazelnut/wizard/wizard_step_bodies.h"

namespace korvala {

void addHazelnutWizardCompletionSteps(HazelnutWizardStepBodies& bodies) {
    bodies.add(WizardStepKind::advanceOffset, HazelnutWizardAdvanceOffsetStep::buildAdvanceOffsetStep);
    bodies.add(WizardStepKind::advanceDetails, HazelnutWizardAdvanceDetailsStep::buildAdvanceDetailsStep);
    bodies.add(WizardStepKind::confirm, HazelnutWizardConfirmStep::buildConfirmStep);
}

}  // namespace korvala
