#pragma once

#include "presentation/controllers/hazelnut_wizard_submit_ops.h"

class QObject;

namespace korvala {

class HazelnutWizardView;

class ProviderContainer;

// The submission's collaborators in `container`: the controller, the one WhatsApp sender, the
// producer's ledger, the e-producer-receipt slot (opened over `over`) and the application's
// notices. The wizard's own parts (shown, close, anchor) are left to the caller.
HazelnutWizardSubmitPorts hazelnutSubmitPortsOf(ProviderContainer& container, QObject* over);
// The same with the wizard's page as shown state, closer and anchor.
HazelnutWizardSubmitPorts hazelnutWizardSubmitPorts(HazelnutWizardView& wizard);

// The final button: the submission under the right the mode needs (a refusal opens the guard's
// dialog and stores nothing). A press while one runs does nothing.
void submitHazelnutWizard(HazelnutWizardView& wizard);

}  // namespace korvala
