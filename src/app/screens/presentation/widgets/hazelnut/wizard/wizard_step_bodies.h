#pragma once

#include <QString>
#include <array>
#include <functional>
#include <memory>

#include "platform/state/provider.h"
#include "presentation/controllers/hazelnut_wizard_state.h"

class QWidget;

namespace korvala {

class HazelnutWizardView;

// Builds the body of one step under `parent`. A body is built when its step is shown (again on
// a mode switch) and follows the wizard's state by listening to it; it keeps nothing itself.
using HazelnutWizardStepBuilder = std::function<QWidget*(HazelnutWizardView& wizard, QWidget* parent)>;

// The step bodies by step kind; a kind nobody registered shows a neutral body with its title.
class HazelnutWizardStepBodies {
public:
    void add(WizardStepKind kind, HazelnutWizardStepBuilder builder);
    bool has(WizardStepKind kind) const;
    QWidget* build(WizardStepKind kind, HazelnutWizardView& wizard, QWidget* parent) const;

    // The body shown until a step's own is registered.
    static QWidget* neutralBody(WizardStepKind kind, HazelnutWizardMode mode, QWidget* parent);

private:
    std::array<HazelnutWizardStepBuilder, 7> builders_{};
};

// The steps the application registers; one set for the whole run.
std::shared_ptr<HazelnutWizardStepBodies> makeHazelnutWizardStepBodies();
inline const Provider<HazelnutWizardStepBodies> hazelnutWizardStepBodiesProvider{
    QStringLiteral("hazelnutWizardStepBodiesProvider"), [](Ref&) { return makeHazelnutWizardStepBodies(); }};

}  // namespace korvala
