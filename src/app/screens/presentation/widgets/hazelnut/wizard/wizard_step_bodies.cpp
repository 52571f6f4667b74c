/*
 * Holds one builder function per wizard step kind and turns a kind into a widget when asked. The
 * factory fills a shared set from the entry and completion registrations, and build() later looks
 * the kind up in it, falling back to a plain titled body.
 */
#include "presentation/widgets/hazelnut/wizard/wizard_step_bodies.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "presentation/controllers/hazelnut_wizard_chrome_texts.h"
#include "presentation/widgets/hazelnut/wizard/hazelnut_wizard_dialog.h"
#include "presentation/widgets/hazelnut/wizard/wizard_completion_steps.h"
#include "presentation/widgets/hazelnut/wizard/wizard_entry_steps.h"

namespace korvala {

std::shared_ptr<HazelnutWizardStepBodies> makeHazelnutWizardStepBodies() {
    auto bodies = std::make_shared<HazelnutWizardStepBodies>();
    addHazelnutWizardEntrySteps(*bodies);
    addHazelnutWizardCompletionSteps(*bodies);
    return bodies;
}

void HazelnutWizardStepBodies::add(WizardStepKind kind, HazelnutWizardStepBuilder builder) {
    // The kind's number is the array index, so it must stay below 7. Adding a kind twice keeps the
    // later builder.
    builders_[std::size_t(kind)] = std::move(builder);
}

bool HazelnutWizardStepBodies::has(WizardStepKind kind) const { return bool(builders_[std::size_t(kind)]); }

// Two cases end in the neutral body: no builder is stored, or the builder returns null. So has()
// can be true while the neutral body still shows.
QWidget* HazelnutWizardStepBodies::build(WizardStepKind kind, HazelnutWizardView& wizard, QWidget* parent) const {
    if (const HazelnutWizardStepBuilder& builder = builders_[std::size_t(kind)]) {
        if (QWidget* body = builder(wizard, parent)) return body;
    }
    return neutralBody(kind, wizard.state().state().mode, parent);
}

QWidget* HazelnutWizardStepBodies::neutralBody(WizardStepKind kind, HazelnutWizardMode mode, QWidget* parent) {
    auto* body = new QWidget(parent);
    body->setObjectName(QStringLiteral("hazelnutWizardNeutralStep"));
    body->setProperty("stepKind", toText(kind));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 24);
    auto* title = new QLabel(hazelnut_wizard_chrome::stepLabel(kind, mode), body);
    title->setProperty("posRole", QStringLiteral("sectionTitle"));
    column->addWidget(title);
    column->addStretch(1);
    return body;
}

}  // namespace korvala
