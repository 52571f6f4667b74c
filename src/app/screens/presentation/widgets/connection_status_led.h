#pragma once

#include <QColor>
#include <QWidget>

#include "platform/state/state_notifier.h"
#include "presentation/controllers/connection_light_state.h"

namespace korvala {

class ProviderContainer;

// The header's connection light: a pill with symbol and label from a 680 px wide window on,
// the symbol alone below. It keeps no state: it redraws on every realtime status and sync
// state. The label is the accessible name; the tool tip says more.
class ConnectionStatusLed final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPillFromWidth = 680;

    // `container` outlives the light.
    ConnectionStatusLed(ProviderContainer& container, QWidget* parent = nullptr);

    const ConnectionLightLook& look() const { return look_; }
    bool isPill() const { return isPill_; }
    // Background and foreground of a tone in the light or dark theme.
    static std::pair<QColor, QColor> colorsOf(ConnectionLightLook::Tone tone, bool isDark);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void updateForm();

    ProviderContainer& container_;
    ConnectionLightLook look_;
    bool isPill_ = true;
    ListenerSubscription realtimeSubscription_;
    ListenerSubscription syncSubscription_;
    QWidget* watchedWindow_ = nullptr;
};

}  // namespace korvala
