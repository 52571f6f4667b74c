#pragma once

namespace korvala {

class HazelnutWizardStepBodies;

// The producer, weighing, price-cut and payment bodies.
void addHazelnutWizardEntrySteps(HazelnutWizardStepBodies& bodies);

}  // namespace korvala
