#pragma once

#include <QColor>
#include <QObject>
#include <functional>

class QVariantAnimation;
class QWidget;

namespace korvala {

// What moves in a wizard's step circle when its step becomes done, current or later.
struct StepCircleLook {
    QColor fill;
    QColor ring;
    qreal ringWidth = 1.0;
    QColor glyph;
    // 1 draws the check mark, 0 the step's own icon; in between the two cross.
    qreal tick = 0.0;

    bool operator==(const StepCircleLook&) const = default;
};

// `from` at 0, `to` at 1 (both exactly).
StepCircleLook mixStepCircleLooks(const StepCircleLook& from, const StepCircleLook& to, qreal t);

// Moves one circle from the look it shows to a new one; `draw` is called with every look on the
// way. A widget out of sight takes its look at once, and one hidden mid-way ends the move, so
// no animation runs unseen. Owned by the widget, so it goes with it.
class StepCircleAnimator final : public QObject {
    Q_OBJECT
public:
    StepCircleAnimator(QWidget* widget, int durationMs, std::function<void(const StepCircleLook&)> draw);

    // Animated while the widget is shown; a move under way starts again from where it stands.
    void moveTo(const StepCircleLook& look);
    void showAt(const StepCircleLook& look);

    const StepCircleLook& shown() const { return shown_; }
    const StepCircleLook& target() const { return target_; }
    bool isRunning() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* widget_;
    QVariantAnimation* animation_;
    std::function<void(const StepCircleLook&)> draw_;
    StepCircleLook from_;
    StepCircleLook shown_;
    StepCircleLook target_;
};

}  // namespace korvala
