/*
 * Lays out an order's status flow once, in the constructor, from what the model reports. A
 * cancelled order gets just a heading and a notice; any other gets a progress bar and a row of
 * step buttons, and, if the model allows it, a hint with a cancel button and perhaps a debt
 * notice. Presses change nothing here: they leave as stepChosen() and cancelPressed() for the
 * owner to handle.
 */
#include "presentation/pages/order_details/status_stepper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "presentation/pages/order_details/order_details_look.h"

namespace korvala {

namespace {

using order_details_look::mark;

// Matched by position with OrderStepperModel::steps(), so both must keep the same order. Should
// stepCount grow, a missing entry would be a null pointer and show no glyph.
const std::array<const char*, OrderStepperModel::stepCount> kIcons{"✦", "♨", "✔", "☑"};

}  // namespace

StatusStepper::StatusStepper(const OrderStepperModel& model, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("statusStepper"));
    mark(this, "card");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(12);
    // Lowercased so that the comparison ignores case; cancelled is tested before delivered.
    const QString status = model.order().status.toLower();
    const QString icon = model.isCancelled() ? QStringLiteral("✖")
                         : status == QLatin1String("delivered") ? QStringLiteral("☑")
                                                                : QStringLiteral("➜");
    auto* heading = new QLabel(icon + QStringLiteral("  Durum Akışı"), this);
    heading->setObjectName(QStringLiteral("stepperHeading"));
    mark(heading, "stepHeading");
    layout->addWidget(heading);

    // Returning early leaves the bar, the steps, the cancel button and the debt box null, so
    // callers of the accessors must allow for that.
    if (model.isCancelled()) {
        auto* box = new QLabel(QStringLiteral("✖  Bu sipariş iptal edildi."), this);
        box->setObjectName(QStringLiteral("cancelledBox"));
        mark(box, "box", "danger");
        layout->addWidget(box);
        return;
    }

    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("stepperBar"));
    bar_->setRange(0, 100);
    // int() cuts off decimals, so 0.5 is added to round: 0.667 gives 66.7 + 0.5 = 67.2 and thus
    // 67. QProgressBar ignores values outside its range.
    bar_->setValue(int(model.barValue() * 100 + 0.5));
    bar_->setTextVisible(false);
    bar_->setFixedHeight(6);
    mark(bar_, "stepBar");
    layout->addWidget(bar_);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    for (int i = 0; i < OrderStepperModel::stepCount; ++i) {
        const auto& step = OrderStepperModel::steps()[i];
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("step_") + step.status);
        button->setText(QString::fromUtf8(kIcons[i]) + QLatin1Char('\n') + step.label);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setMinimumHeight(64);
        button->setFocusPolicy(Qt::StrongFocus);
        // The current step counts as done too, so the look is chosen with current first. With
        // current index 1, step 0 is marked success, step 1 current, and the later ones get no
        // state.
        const bool isDone = i <= model.currentIndex();
        const bool isCurrent = i == model.currentIndex();
        const bool reacts = model.isStepTappable(i);
        // The current step stays enabled even when it does not react, but then has no click
        // handler.
        button->setEnabled(reacts || isCurrent);
        button->setProperty("isCurrent", isCurrent);
        mark(button, "step", isCurrent ? "current" : isDone ? "success" : nullptr);
        if (reacts) connect(button, &QToolButton::clicked, this, [this, i] { emit stepChosen(i); });
        steps_[i] = button;
        row->addWidget(button, 1);
    }
    layout->addLayout(row);

    // The debt box belongs to this part, so without an action row it is not shown either, and both
    // pointers stay null.
    if (!model.showsActionRow()) return;
    if (model.showsDebtBox()) {
        auto* box = new QLabel(QStringLiteral("VADELİ / Borçlu sipariş — Teslim adımında tahsilat alabilir veya cari "
                                              "borç olarak bırakabilirsiniz."),
                               this);
        box->setObjectName(QStringLiteral("debtBox"));
        box->setWordWrap(true);
        mark(box, "box", "warning");
        debtBox_ = box;
        layout->addWidget(box);
    }
    auto* actions = new QHBoxLayout;
    auto* hint = new QLabel(QStringLiteral("Durumu değiştirmek için yukarıdaki adımlara dokunabilirsiniz."), this);
    hint->setObjectName(QStringLiteral("stepperHint"));
    hint->setWordWrap(true);
    mark(hint, "muted");
    cancel_ = new QPushButton(QStringLiteral("✖ İptal Et"), this);
    cancel_->setObjectName(QStringLiteral("cancelOrder"));
    cancel_->setMinimumHeight(40);
    mark(cancel_, "outlined");
    connect(cancel_, &QPushButton::clicked, this, &StatusStepper::cancelPressed);
    actions->addWidget(hint, 1);
    actions->addWidget(cancel_);
    layout->addLayout(actions);
}

}  // namespace korvala
