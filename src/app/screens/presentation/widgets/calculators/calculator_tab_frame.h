#pragma once

#include <QWidget>

class QBoxLayout;
class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;

namespace korvala {

class MobileLiveResultBar;

// The frame both calculator tabs share: from 900 px wide the inputs and the summary stand in two
// columns (by the parts given) and scroll together; narrower, one column scrolls and the live
// result bar stays pinned below it.
class CalculatorTabFrame final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWideFrom = 900;

    CalculatorTabFrame(int inputParts, int summaryParts, QWidget* parent = nullptr);

    QVBoxLayout* inputs() const { return inputs_; }
    QVBoxLayout* summary() const { return summary_; }
    MobileLiveResultBar* resultBar() const { return resultBar_; }
    QScrollArea* scrollArea() const { return scroll_; }
    bool isWide() const { return isWide_; }
    // Scrolls `target` into view over 300 ms.
    void scrollTo(QWidget* target);
    QVariantAnimation* scrollAnimation() const { return scrolling_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(bool isWide);

    const int inputParts_;
    const int summaryParts_;
    QScrollArea* scroll_;
    QWidget* content_;
    QBoxLayout* columns_;
    QWidget* inputColumn_;
    QWidget* summaryColumn_;
    QVBoxLayout* inputs_;
    QVBoxLayout* summary_;
    MobileLiveResultBar* resultBar_;
    QVariantAnimation* scrolling_;
    bool isWide_ = true;
};

}  // namespace korvala
