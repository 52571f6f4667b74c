#include "platform/documents/qr_code_image.h"

#include <QPainter>
#include <memory>
#include <zint.h>

namespace korvala {

namespace {

struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

constexpr int kQuietModules = 4;

}  // namespace

QImage qrCodeImage(const QString& text, QrErrorLevel level, int modulePixels) {
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty() || modulePixels < 1) return {};
    const std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol) return {};
    symbol->symbology = BARCODE_QRCODE;
    symbol->input_mode = UNICODE_MODE;
    symbol->option_1 = static_cast<int>(level);
    const int result =
        ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<int>(bytes.size()));
    if (result >= ZINT_ERROR || symbol->width <= 0 || symbol->rows != symbol->width) return {};
    const int modules = symbol->width + 2 * kQuietModules;
    QImage image(modules * modulePixels, modules * modulePixels, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int row = 0; row < symbol->rows; ++row) {
        for (int column = 0; column < symbol->width; ++column) {
            if (!((symbol->encoded_data[row][column >> 3] >> (column & 7)) & 1)) continue;
            painter.fillRect((column + kQuietModules) * modulePixels, (row + kQuietModules) * modulePixels, modulePixels,
                             modulePixels, Qt::black);
        }
    }
    painter.end();
    return image;
}

}  // namespace korvala
