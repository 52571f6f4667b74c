/*
 * Separates a scanner's fast bursts from ordinary typing by the time between key presses.
 * Registered with the shared keyboard, it collects characters in a buffer, drops them after a slow
 * gap, and hands the buffer to onBarcodeScanned() when Enter is pressed on a long enough code.
 * initBarcodeScanner() has to be called before any keys arrive through the keyboard.
 */
#include "presentation/mixins/barcode_scanner_mixin.h"

#include <QApplication>
#include <QWidget>

namespace korvala {

namespace {

bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// A key without text stands in with its label when that is one plain character.
QString characterOf(const HardwareKeyEvent& event) {
    if (!event.text.isEmpty()) return event.text;
    if (event.label.size() != 1) return {};
    const QChar c = event.label[0];
    const bool isPlain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-';
    return isPlain ? event.label : QString();
}

}  // namespace

BarcodeScannerMixin::BarcodeScannerMixin(QWidget* screen, const Clock& clock) : screen_(screen), clock_(clock) {}

// The registered handler captures this object, so it must not outlive it.
BarcodeScannerMixin::~BarcodeScannerMixin() { disposeBarcodeScanner(); }

void BarcodeScannerMixin::initBarcodeScanner() {
    // A second call would register a second handler, and each character would enter the buffer
    // twice.
    if (handlerId_) return;
    handlerId_ = HardwareKeyboard::instance().addHandler([this](const HardwareKeyEvent& event) {
        return handleBarcodeKeyEvent(event);
    });
}

void BarcodeScannerMixin::disposeBarcodeScanner() {
    if (!handlerId_) return;
    HardwareKeyboard::instance().removeHandler(*handlerId_);
    handlerId_.reset();
}

bool BarcodeScannerMixin::canHandleBarcodeScan() const {
    if (!screen_ || !screen_->isVisible()) return false;
    if (isRouteCurrent_ && !isRouteCurrent_()) return false;
    const QWidget* modal = QApplication::activeModalWidget();
    return modal == nullptr || modal == screen_->window();
}

bool BarcodeScannerMixin::handleBarcodeKeyEvent(const HardwareKeyEvent& event) {
    if (!canHandleBarcodeScan()) return false;
    const bool isDown = event.kind == HardwareKeyEvent::Kind::down;
    if (isEnter(event.key)) {
        if (buffer_.size() >= minimumCodeLength) {
            // The buffer is emptied before the callback runs, so the next scan starts fresh even
            // if the callback handles further keys.
            if (isDown) onBarcodeScanned(std::exchange(buffer_, QString()));
            return true;
        }
        if (isDown) buffer_.clear();
        return false;
    }
    if (!isDown) return false;
    const Timestamp now = clock_.now();
    if (previousKeyDown_) {
        const std::int64_t gapMilliseconds = (now.microseconds() - previousKeyDown_->microseconds()) / 1000;
        // A gap of 80 ms keeps the buffer, 81 ms clears it; the current key then starts a new
        // code.
        if (gapMilliseconds > maximumKeyGapMilliseconds) buffer_.clear();
    }
    // Updated for keys that add no character too, so a Shift within a burst counts towards the
    // timing.
    previousKeyDown_ = now;
    const QString character = characterOf(event);
    if (character.size() == 1) buffer_ += character;
    return false;
}

}  // namespace korvala
