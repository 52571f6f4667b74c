#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;

namespace korvala {

// One item of the step row: a dot with its number or a connector line.
struct StepIndicatorItem {
    bool isDot = true;
    int number = 0;          // dots: index + 1
    bool isDone = false;     // dots: index < current
    bool isCurrent = false;  // dots: index == current
    bool isGreen = false;    // connectors after a done step, done and current dots
    int diameter = 0;        // dots: 32 for the current one, else 26
    bool operator==(const StepIndicatorItem&) const = default;
};

// Dots for each step with a connector between neighbours, 2 x steps - 1 items.
class StepIndicator final : public QWidget {
public:
    StepIndicator(int steps, int current, QWidget* parent = nullptr);

    static std::vector<StepIndicatorItem> items(int steps, int current);
    const std::vector<StepIndicatorItem>& shownItems() const { return items_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const std::vector<StepIndicatorItem> items_;
};

// The step frame's top: back arrow, step label, the indicator, the title.
class OnboardingHeader final : public QWidget {
public:
    OnboardingHeader(const QString& title, const QString& stepLabel, int currentStep, std::function<void()> onBack,
                     QWidget* parent = nullptr);
};

// The wizard's side margins: `percent` of the width each past 600 logical pixels, else `narrow`.
int onboardingMargin(int windowWidth, int percent, int narrow);

// A small picture of a glyph, for the icons of the wizard (no icon theme is needed).
QPixmap glyphPixmap(const QString& glyph, const QColor& colour, int size);

}  // namespace korvala
