#pragma once

#include <QWidget>
#include <functional>

#include "presentation/controllers/onboarding_state.h"

class QGraphicsOpacityEffect;
class QPushButton;
class QVariantAnimation;
class QVBoxLayout;

namespace korvala {

// The success check, drawn from checkMarkGeometry at its progress and scaled about its centre.
class CheckPainter final : public QWidget {
public:
    explicit CheckPainter(QWidget* parent = nullptr);
    void setFrame(double progress, double scale);
    double progress() const { return progress_; }
    QSize sizeHint() const override { return {120, 120}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double progress_ = 0;
    double scale_ = 0;
};

// The summary after the save: the check, "Kurulum Tamamlandı", what was set up, the start.
class Step3Success final : public QWidget {
public:
    Step3Success(std::function<void()> onStart, QWidget* parent = nullptr);

    void setRecord(const OnboardingState& record, const QString& version);
    // Both animations at their end, for a still picture.
    void finishAnimations();
    // The shown value of a summary row by its label.
    QString summaryValue(const QString& label) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fillSummary(const OnboardingState& record, const QString& version);

    const std::function<void()> onStart_;
    QWidget* content_ = nullptr;
    CheckPainter* check_ = nullptr;
    QVBoxLayout* summary_ = nullptr;
    QPushButton* start_ = nullptr;
    QGraphicsOpacityEffect* cardsFade_ = nullptr;
    QVariantAnimation* checkAnimation_ = nullptr;
    QVariantAnimation* cardsAnimation_ = nullptr;
};

}  // namespace korvala
