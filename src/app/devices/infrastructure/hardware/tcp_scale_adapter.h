/*
 * Declares the scale adapter for TCP, whose socket member doubles as its connected state.
 */
#pragma once

#include <QPointer>
#include <chrono>

#include "domain/hardware/scale_adapter.h"

class QTcpSocket;

namespace korvala {

// A scale that sends its lines over TCP; read only.
class TcpScaleAdapter final : public IScaleAdapter {
    Q_OBJECT
public:
    struct Settings {
        QString host;
        int port = 4001;
        QString defaultUnit = QStringLiteral("kg");
    };

    TcpScaleAdapter(Settings settings, const Clock& clock,
                    std::chrono::milliseconds connectLimit = std::chrono::seconds(5));
    ~TcpScaleAdapter() override;

    QString deviceId() const override;
    QCoro::Task<> connect() override;
    void disconnect() override;

private:
    void handleError();
    void handleDone();

    const Settings settings_;
    const std::chrono::milliseconds connectLimit_;
    // Set by connect() after success, emptied by handleDone() and disconnect().
    std::unique_ptr<QTcpSocket> socket_;
    // True while connect() waits; a second call then returns at once instead of opening another
    // socket.
    bool isConnecting_ = false;
};

}  // namespace korvala
