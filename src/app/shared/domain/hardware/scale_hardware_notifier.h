#pragma once

#include <QMetaObject>
#include <QString>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

#include "domain/hardware/hardware_status.h"
#include "domain/hardware/scale_reading.h"
#include "platform/state/state_notifier.h"

namespace korvala {

class IScaleAdapter;

struct ScaleHardwareState {
    std::optional<ScaleReading> reading;
    std::optional<QString> rawFrame;
    std::optional<HardwareFailure> error;
    bool connected = false;

    struct Changes {
        std::optional<ScaleReading> reading{};
        std::optional<QString> rawFrame{};
        std::optional<HardwareFailure> error{};
        std::optional<bool> connected{};
    };
    // Reading, raw frame and connected keep their value unless given; the error is the given
    // one or none, so every reading or frame clears an earlier error.
    [[nodiscard]] ScaleHardwareState copyWith(Changes changes) const;
};

// The application's one scale connection. No equality on the state: every frame and reading
// is a change the dialog hears, even when it repeats the last one.
class ScaleHardwareNotifier final : public StateNotifier<ScaleHardwareState>,
                                    public std::enable_shared_from_this<ScaleHardwareNotifier> {
public:
    explicit ScaleHardwareNotifier(std::shared_ptr<IScaleAdapter> adapter);
    ~ScaleHardwareNotifier() override;

    // Never throws: the outcome is in the state. A call while one runs does nothing.
    QCoro::Task<> connect();
    // Started without waiting; for the provider and the dialog's opening.
    void startConnect();
    bool isConnecting() const { return isConnecting_; }
    void dispose() override;

    const std::shared_ptr<IScaleAdapter>& adapter() const { return adapter_; }

private:
    void subscribe();
    void cancelSubscriptions();

    const std::shared_ptr<IScaleAdapter> adapter_;
    QMetaObject::Connection readingSubscription_;
    QMetaObject::Connection failureSubscription_;
    QMetaObject::Connection rawFrameSubscription_;
    bool isConnecting_ = false;
};

}  // namespace korvala
