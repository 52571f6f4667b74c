/*
 * Passes a fixed notice text and its display time to the caller's sink, and does nothing when the
 * sink is empty.
 */
#include "presentation/widgets/barcode_scanner_dialog.h"

namespace korvala {

QString BarcodeScannerDialog::noticeText() {
    return QStringLiteral(
        "Kamera ile tarama mobil cihazlarda desteklenmektedir. Lütfen USB barkod okuyucunuzu veya klavyeyi kullanın.");
}

void BarcodeScannerDialog::show(const std::function<void(const QString&)>&, const NoticeSink& showNotice) {
    if (showNotice) showNotice(noticeText(), noticeDurationMs);
}

}  // namespace korvala
