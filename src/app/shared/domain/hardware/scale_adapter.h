#pragma once

#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>

#include "domain/hardware/hardware_status.h"
#include "domain/hardware/scale_reading.h"

namespace korvala {

class Clock;
class ScaleLineCutter;

// A scale. Its two channels are the signals below: every listener connected at the time
// hears each event, always from a later turn of the event loop than the one that produced
// it. `channelsClosed` is the end of both; nothing follows it. Main thread only.
class IScaleAdapter : public QObject {
    Q_OBJECT
public:
    ~IScaleAdapter() override;

    virtual QString deviceId() const = 0;
    // Does nothing when already connected; throws HardwareFailure.
    virtual QCoro::Task<> connect() = 0;
    // Closes the connection now; connect may be called again.
    virtual void disconnect() = 0;
    // Disconnects and ends both channels; the adapter is not used afterwards.
    virtual void dispose();
    bool isDisposed() const { return isDisposed_; }

signals:
    void rawFrameReceived(const QString& line);
    void readingReceived(const ScaleReading& reading);
    void readFailed(const HardwareFailure& failure);
    void channelsClosed();

protected:
    IScaleAdapter(QString defaultUnit, const Clock& clock);

    // Lines of the chunk, each published as a raw frame and, when it weighs, as a reading.
    void receiveBytes(const QByteArray& bytes);
    // The stream ended: its unfinished last line still counts.
    void finishStream();
    void publishFailure(const HardwareFailure& failure);
    void resetCutter();

private:
    void receiveLine(const QString& line);
    template <class Publish>
    void post(Publish publish);

    const QString defaultUnit_;
    const Clock& clock_;
    std::unique_ptr<ScaleLineCutter> cutter_;
    std::int64_t lineCounter_ = 0;
    bool isDisposed_ = false;
};

// Stands in while no scale is configured: connect fails at once, the channels end at once.
class UnconfiguredScaleAdapter final : public IScaleAdapter {
    Q_OBJECT
public:
    UnconfiguredScaleAdapter();
    QString deviceId() const override { return QStringLiteral("unconfigured-scale"); }
    QCoro::Task<> connect() override;
    void disconnect() override {}
    void dispose() override {}
};

}  // namespace korvala
