#pragma once

#include <QWidget>
#include <cstdint>

#include "platform/state/state_notifier.h"

class QVariantAnimation;

namespace korvala {

class ProviderContainer;

// The basket of the narrow layout's cart tab with the cart's item count; it pops for 500 ms
// whenever the count grows, never when it falls. It follows the count alone, so payment or
// customer changes leave it still. The container must outlive it.
class AnimatedCartTab final : public QWidget {
public:
    static constexpr int popMs = 500;

    explicit AnimatedCartTab(ProviderContainer& container, QWidget* parent = nullptr);

    std::int64_t count() const { return lastCount_; }
    double scale() const { return scale_; }
    int popRuns() const { return popRuns_; }
    bool isPopping() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setCount(std::int64_t count);

    QVariantAnimation* pop_ = nullptr;
    // Starts at 0, so a cart restored at start-up pops once.
    std::int64_t lastCount_ = 0;
    double scale_ = 1.0;
    int popRuns_ = 0;
    ListenerSubscription flowListener_;
};

}  // namespace korvala
