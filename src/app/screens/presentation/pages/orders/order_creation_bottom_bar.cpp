#include "presentation/pages/orders/order_creation_bottom_bar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>

#include "config/theme/pos_color_palette.h"
#include "platform/guarded_task_runner.h"
#include "presentation/controllers/order_submission.h"
#include "presentation/controllers/order_wizard_state.h"
#include "presentation/pages/orders/order_creation_dialog.h"
#include "presentation/widgets/style_sheet_update.h"

namespace korvala {

namespace {

bool isEnter(const QKeyEvent& key) { return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter; }

}  // namespace

OrderCreationBottomBar::OrderCreationBottomBar(OrderCreationView& wizard, std::shared_ptr<OrderSubmission> submission,
                                               const CheckoutStepModel& checkout, QWidget* parent)
    : QFrame(parent), wizard_(wizard), submission_(std::move(submission)), checkout_(checkout) {
    setObjectName(QStringLiteral("orderWizardBottomBar"));
    const PosColorPalette& colors = posColors(parent);
    setStyleSheet(QStringLiteral("QFrame#orderWizardBottomBar { background: %1; border-top: 1px solid %2; }")
                      .arg(colors.surface.name(), colors.border.name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    secondary_ = new QPushButton(this);
    secondary_->setObjectName(QStringLiteral("orderWizardSecondary"));
    secondary_->setMinimumHeight(44);
    secondary_->setAutoDefault(false);
    secondary_->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 10px; padding: 0 18px; "
                                             "color: %2; background: transparent; }"
                                             "QPushButton:disabled { color: %3; }")
                                  .arg(colors.border.name(), colors.textPrimary.name(), colors.textMuted.name()));
    main_ = new QPushButton(this);
    main_->setObjectName(QStringLiteral("orderWizardMain"));
    main_->setMinimumHeight(44);
    main_->setAutoDefault(false);
    main_->installEventFilter(this);
    row->addWidget(secondary_);
    row->addStretch(1);
    row->addWidget(main_);

    connect(secondary_, &QPushButton::clicked, this, [this] {
        OrderWizardState& state = wizard_.state();
        if (state.currentStep == 0) {
            wizard_.closeWizard();
        } else {
            OrderSubmission::prevStep(state);
        }
    });
    connect(main_, &QPushButton::clicked, this, [this] { pressMain(); });
    // On the payment step Enter confirms from any field; a held key confirms once.
    for (QShortcut** shortcut : {&enter_, &numpadEnter_}) {
        *shortcut = new QShortcut(shortcut == &enter_ ? QKeySequence(Qt::Key_Return) : QKeySequence(Qt::Key_Enter), &wizard_);
        (*shortcut)->setContext(Qt::WidgetWithChildrenShortcut);
        (*shortcut)->setAutoRepeat(false);
        connect(*shortcut, &QShortcut::activated, this, [this] { pressMain(); });
    }
    stateSubscription_ = wizard_.state().addListener([this] { render(); });
    render();
}

void OrderCreationBottomBar::pressMain() {
    OrderWizardState& state = wizard_.state();
    if (!OrderSubmission::isMainEnabled(state, checkout_)) return;
    if (state.currentStep < 3) {
        OrderSubmission::nextStep(state);
        return;
    }
    GuardedTaskRunner::start(qApp, submission_->submitOrder(), QStringLiteral("[OrderCreationDialog] submit"));
}

bool OrderCreationBottomBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == main_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (isEnter(*key)) {
            if (!key->isAutoRepeat() && wizard_.state().currentStep < 3) pressMain();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void OrderCreationBottomBar::render() {
    const OrderWizardState& state = wizard_.state();
    const bool isPayment = state.currentStep == 3;
    secondary_->setText(OrderSubmission::secondaryLabel(state.currentStep));
    secondary_->setEnabled(OrderSubmission::isSecondaryEnabled(state));
    const bool isEnabled = OrderSubmission::isMainEnabled(state, checkout_);
    QString label = OrderSubmission::mainLabel(state);
    if (isPayment) label = (state.isSubmitting ? QStringLiteral("⏳ ") : QStringLiteral("✓ ")) + label;
    main_->setText(label);
    main_->setEnabled(isEnabled);
    enter_->setEnabled(isPayment);
    numpadEnter_->setEnabled(isPayment);
    const PosColorPalette& colors = posColors(this);
    setStyleSheetIfChanged(*main_, QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                                                  "border-radius: 10px; padding: 0 22px; font-weight: 700; }"
                                                  "QPushButton:disabled { background: %2; color: %3; }"
                                                  "QPushButton:focus { border: 2px solid %4; }")
                                       .arg(PosFixedColors::brandGreen.name(), colors.mutedSurface.name(),
                                            colors.textMuted.name(), colors.accent.name()));
}

}  // namespace korvala
