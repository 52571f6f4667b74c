#pragma once

#include <QString>
#include <functional>

namespace korvala {

// The camera scanner of other platforms. Here the notice alone: use the hand scanner or the
// keyboard. The callback is never called.
class BarcodeScannerDialog {
public:
    using NoticeSink = std::function<void(const QString& text, int durationMs)>;
    static constexpr int noticeDurationMs = 4000;
    static QString noticeText();
    static void show(const std::function<void(const QString&)>& onScanned, const NoticeSink& showNotice);
};

}  // namespace korvala
