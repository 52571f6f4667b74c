#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <vector>

#include "presentation/controllers/hazelnut_wizard_state.h"

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QWidget;

namespace korvala {

class ElidedLabel;
class PosSpinner;
class StepCircleAnimator;
struct StepCircleLook;

// The wizard's frame around the step body: the top bar (step indicator, the producer's badge,
// the close button) and the bottom bar (cancel or Back, Next or the final button). It reads the
// state at every render and only reports presses; the view decides what they do.
class HazelnutWizardChrome final : public QObject {
    Q_OBJECT
public:
    // Both bars are created under `parent`; the caller lays them out.
    explicit HazelnutWizardChrome(QWidget* parent);

    // `screenWidth` chooses the badge's form.
    void render(const HazelnutWizardDialogState& state, int screenWidth);

    QWidget* topBar() const { return topBar_; }
    QWidget* bottomBar() const { return bottomBar_; }
    QToolButton* closeButton() const { return close_; }
    QPushButton* leftButton() const { return left_; }
    // Next, or on the confirm step the final button.
    QPushButton* rightButton() const { return right_; }
    QWidget* badge() const { return badge_; }
    // One per step, in order.
    const std::vector<QToolButton*>& stepItems() const { return items_; }
    // The look an item's circle shows now, and whether it is still on its way to its step's.
    const StepCircleLook& stepLookShown(int index) const;
    bool isStepMoving(int index) const;
    bool isFinalShown() const { return isFinal_; }

signals:
    void closeRequested();
    void backRequested();
    void nextRequested();
    void finalRequested();
    void stepTapped(int index);

private:
    void buildTopBar(QWidget* parent);
    void buildBottomBar(QWidget* parent);
    void renderIndicator(const HazelnutWizardDialogState& state);
    void renderBadge(const HazelnutWizardDialogState& state, int screenWidth);
    void renderBottomBar(const HazelnutWizardDialogState& state);
    // The row scrolls sideways when it does not fit; the current step is the one kept in view.
    void keepCurrentStepInView();
    // The badge gives the steps' names the room they need, down to what its own parts need.
    void fitBadge();
    // Done steps take taps and focus unless a submission runs.
    void applyTappable(const HazelnutWizardDialogState& state);
    bool eventFilter(QObject* watched, QEvent* event) override;

    QWidget* topBar_ = nullptr;
    QScrollArea* indicatorScroll_ = nullptr;
    QWidget* indicator_ = nullptr;
    QHBoxLayout* indicatorRow_ = nullptr;
    std::vector<QToolButton*> items_;
    std::vector<StepCircleAnimator*> circles_;
    std::vector<QFrame*> connectors_;
    QWidget* badge_ = nullptr;
    QHBoxLayout* badgeRow_ = nullptr;
    QToolButton* close_ = nullptr;
    QWidget* bottomBar_ = nullptr;
    QPushButton* left_ = nullptr;
    QPushButton* right_ = nullptr;
    PosSpinner* spinner_ = nullptr;
    bool isFinal_ = false;
    // What the indicator and the badge were last drawn from, so a keystroke redraws neither.
    std::vector<int> drawnIndicator_;
    QColor drawnCloseColour_;
    int currentItem_ = -1;
    QString drawnBadge_;
    int badgeWidthCap_ = 380;
};

}  // namespace korvala
