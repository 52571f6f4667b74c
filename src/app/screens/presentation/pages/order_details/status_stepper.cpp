#include "presentation/pages/order_details/status_stepper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvala {

namespace {

const char* kSuccess = "#11875D";
const char* kDanger = "#DC2626";
const std::array<const char*, OrderStepperModel::stepCount> kIcons{"✦", "♨", "✔", "☑"};

}  // namespace

StatusStepper::StatusStepper(const OrderStepperModel& model, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("statusStepper"));
    setStyleSheet(QStringLiteral("QFrame#statusStepper { background: palette(base); border: 1px solid #E5E7EB; "
                                 "border-radius: 12px; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(12);
    const QString status = model.order().status.toLower();
    const QString icon = model.isCancelled() ? QStringLiteral("✖")
                         : status == QLatin1String("delivered") ? QStringLiteral("☑")
                                                                : QStringLiteral("➜");
    auto* heading = new QLabel(icon + QStringLiteral("  Durum Akışı"), this);
    heading->setObjectName(QStringLiteral("stepperHeading"));
    heading->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: bold; border: none;"));
    layout->addWidget(heading);

    if (model.isCancelled()) {
        auto* box = new QLabel(QStringLiteral("✖  Bu sipariş iptal edildi."), this);
        box->setObjectName(QStringLiteral("cancelledBox"));
        box->setStyleSheet(QStringLiteral("color: %1; background: #FEE2E2; border: 1px solid #FCA5A5; "
                                          "border-radius: 10px; padding: 12px; font-weight: 600;")
                               .arg(QLatin1String(kDanger)));
        layout->addWidget(box);
        return;
    }

    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("stepperBar"));
    bar_->setRange(0, 100);
    bar_->setValue(int(model.barValue() * 100 + 0.5));
    bar_->setTextVisible(false);
    bar_->setFixedHeight(6);
    bar_->setStyleSheet(QStringLiteral("QProgressBar { background: #E5E7EB; border: none; border-radius: 3px; }"
                                       "QProgressBar::chunk { background: %1; border-radius: 3px; }")
                            .arg(QLatin1String(kSuccess)));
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
        const bool isDone = i <= model.currentIndex();
        const bool isCurrent = i == model.currentIndex();
        const bool reacts = model.isStepTappable(i);
        button->setEnabled(reacts || isCurrent);
        button->setProperty("isCurrent", isCurrent);
        button->setStyleSheet(
            QStringLiteral("QToolButton { border-radius: 12px; padding: 6px; font-size: 13px; %1 }"
                           "QToolButton:focus { border: 2px solid #2563EB; }")
                .arg(isDone ? QStringLiteral("background: #E7F5EE; color: %1; border: %2px solid %1; %3")
                                  .arg(QLatin1String(kSuccess))
                                  .arg(isCurrent ? QStringLiteral("2.5") : QStringLiteral("1"))
                                  .arg(isCurrent ? QStringLiteral("font-weight: bold;") : QString())
                            : QStringLiteral("background: #F3F4F6; color: #6B7280; border: 1px solid #E5E7EB;")));
        if (reacts) connect(button, &QToolButton::clicked, this, [this, i] { emit stepChosen(i); });
        steps_[i] = button;
        row->addWidget(button, 1);
    }
    layout->addLayout(row);

    if (!model.showsActionRow()) return;
    if (model.showsDebtBox()) {
        auto* box = new QLabel(QStringLiteral("VADELİ / Borçlu sipariş — Teslim adımında tahsilat alabilir veya cari "
                                              "borç olarak bırakabilirsiniz."),
                               this);
        box->setObjectName(QStringLiteral("debtBox"));
        box->setWordWrap(true);
        box->setStyleSheet(QStringLiteral("color: #92400E; background: #FEF3C7; border: 1px solid #FCD34D; "
                                          "border-radius: 10px; padding: 10px;"));
        debtBox_ = box;
        layout->addWidget(box);
    }
    auto* actions = new QHBoxLayout;
    auto* hint = new QLabel(QStringLiteral("Durumu değiştirmek için yukarıdaki adımlara dokunabilirsiniz."), this);
    hint->setObjectName(QStringLiteral("stepperHint"));
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: #6B7280; border: none;"));
    cancel_ = new QPushButton(QStringLiteral("✖ İptal Et"), this);
    cancel_->setObjectName(QStringLiteral("cancelOrder"));
    cancel_->setMinimumHeight(40);
    cancel_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1.5px solid %1; border-radius: 10px; "
                                          "padding: 0 14px; background: transparent; font-weight: 600; }"
                                          "QPushButton:focus { background: #FEE2E2; }")
                               .arg(QLatin1String(kDanger)));
    connect(cancel_, &QPushButton::clicked, this, &StatusStepper::cancelPressed);
    actions->addWidget(hint, 1);
    actions->addWidget(cancel_);
    layout->addLayout(actions);
}

}  // namespace korvala
