#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "platform/timestamp.h"
#include "presentation/mixins/hardware_keyboard.h"

class QWidget;

namespace korvala {

// What a screen takes on to catch a keyboard-wedge scanner's bursts: its own buffer, fed by
// every key event of the application while the screen can take scans. Characters are never
// consumed; only the Enter that ends a code of three or more characters is.
class BarcodeScannerMixin {
public:
    static constexpr std::int64_t maximumKeyGapMilliseconds = 80;
    static constexpr qsizetype minimumCodeLength = 3;

    BarcodeScannerMixin(QWidget* screen, const Clock& clock);
    virtual ~BarcodeScannerMixin();
    BarcodeScannerMixin(const BarcodeScannerMixin&) = delete;
    BarcodeScannerMixin& operator=(const BarcodeScannerMixin&) = delete;

    void initBarcodeScanner();
    void disposeBarcodeScanner();

    // Default: the screen is shown, its route is the current one and no modal dialog other
    // than its own window covers it.
    virtual bool canHandleBarcodeScan() const;
    virtual void onBarcodeScanned(const QString& code) = 0;

    // Until the router lands, a screen's route counts as current unless this says otherwise.
    void setRouteIsCurrent(std::function<bool()> isCurrent) { isRouteCurrent_ = std::move(isCurrent); }

    bool handleBarcodeKeyEvent(const HardwareKeyEvent& event);
    const QString& scanBuffer() const { return buffer_; }

private:
    const QPointer<QWidget> screen_;
    const Clock& clock_;
    std::function<bool()> isRouteCurrent_;
    std::optional<HardwareKeyboard::HandlerId> handlerId_;
    QString buffer_;
    std::optional<Timestamp> previousKeyDown_;
};

}  // namespace korvala
