#pragma once

#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>

namespace korvala {

enum class ScannerMode { none, usbKeyboard };

// One scanned code on the scanner service's stream. Nothing in this system makes one: the
// hand scanner reaches the screens as keys.
struct ScanEvent {
    QString code;
};

// The stream is the `scanned` signal of scanStream(): every listener present hears each event.
class IScannerService {
public:
    virtual ~IScannerService() = default;
    virtual QCoro::Task<ScannerMode> initialize() = 0;
    virtual QObject& scanStream() = 0;
};

class ScanStream final : public QObject {
    Q_OBJECT
signals:
    void scanned(const ScanEvent& event);
};

class UnifiedScannerService final : public IScannerService {
public:
    // The first call moves the mode to usbKeyboard; later calls return it unchanged.
    QCoro::Task<ScannerMode> initialize() override;
    ScanStream& scanStream() override { return stream_; }
    ScannerMode mode() const { return mode_; }
    bool isInitialized() const { return isInitialized_; }

private:
    ScanStream stream_;
    ScannerMode mode_ = ScannerMode::none;
    bool isInitialized_ = false;
};

}  // namespace korvala
