#include "presentation/widgets/step_circle_animator.h"

#include <QEvent>
#include <QVariantAnimation>
#include <QWidget>

namespace korvala {

namespace {

QColor mixCircleColour(const QColor& from, const QColor& to, qreal t) {
    const auto channel = [t](float a, float b) { return a + (b - a) * float(t); };
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    return QColor::fromRgbF(channel(a.redF(), b.redF()), channel(a.greenF(), b.greenF()), channel(a.blueF(), b.blueF()),
                            channel(a.alphaF(), b.alphaF()));
}

}  // namespace

StepCircleLook mixStepCircleLooks(const StepCircleLook& from, const StepCircleLook& to, qreal t) {
    if (t <= 0.0) return from;
    if (t >= 1.0) return to;
    return {mixCircleColour(from.fill, to.fill, t), mixCircleColour(from.ring, to.ring, t),
            from.ringWidth + (to.ringWidth - from.ringWidth) * t, mixCircleColour(from.glyph, to.glyph, t),
            from.tick + (to.tick - from.tick) * t};
}

StepCircleAnimator::StepCircleAnimator(QWidget* widget, int durationMs, std::function<void(const StepCircleLook&)> draw)
    : QObject(widget), widget_(widget), animation_(new QVariantAnimation(this)), draw_(std::move(draw)) {
    animation_->setDuration(durationMs);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (animation_->state() != QAbstractAnimation::Running) return;
        shown_ = mixStepCircleLooks(from_, target_, value.toReal());
        draw_(shown_);
    });
    connect(animation_, &QVariantAnimation::finished, this, [this] { showAt(target_); });
    widget_->installEventFilter(this);
}

void StepCircleAnimator::moveTo(const StepCircleLook& look) {
    if (look == target_) return;
    if (!widget_->isVisible()) {
        showAt(look);
        return;
    }
    animation_->stop();
    from_ = shown_;
    target_ = look;
    animation_->start();
}

void StepCircleAnimator::showAt(const StepCircleLook& look) {
    animation_->stop();
    from_ = shown_ = target_ = look;
    draw_(look);
}

bool StepCircleAnimator::isRunning() const { return animation_->state() == QAbstractAnimation::Running; }

bool StepCircleAnimator::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget_ && event->type() == QEvent::Hide && isRunning()) showAt(target_);
    return QObject::eventFilter(watched, event);
}

}  // namespace korvala
