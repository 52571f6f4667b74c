// A sale receipt of 50 item lines with customer, mixed payment, barcode and QR rendered to
// ESC/POS bytes on 80 mm and 58 mm paper, and a 1200 x 800 logo turned into its raster command
// cold and from the raster cache.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include "infrastructure/printing/escpos_receipt_renderer.h"
#include "infrastructure/printing/print_asset_encoder.h"
#include "platform/json.h"

namespace korvala {
namespace {

// Times receipt rendering and logo rasterising with Google Benchmark. The receipt runs build their
// three JSON texts once, before the timed loop, so an iteration measures
// EscPosReceiptRenderer::renderBytes starting from strings. The logo runs share one PNG and one
// width and differ in where they call PrintAssetEncoder::resetCaches: on every pass for the cold
// figure, once beforehand for the cached one. Because that cache outlives a benchmark function,
// each logo run resets it itself and does not depend on which ran first.
struct ReceiptTexts {
    QString payload;
    QString design;
    QString capabilities;
};

ReceiptTexts saleOfFiftyLines(int paperWidthMm) {
    Json payload = Json::parse(R"({
        "business": {"name": "Korvala Kuruyemiş", "address": "Çarşı Mah. Fındık Sok. No: 5\nGiresun",
                     "phone": "0454 212 34 56", "taxId": "1234567890", "receiptFooterText": "Yine bekleriz"},
        "document": {"kind": "sale", "number": "A1B2C3D4", "date": "2026-12-19T14:03:22.000",
            "payment": "Nakit + Kart", "paymentBreakdown": {"cash": 500, "card": 400, "debt": 125.5},
            "cashier": "Ayşe", "customerName": "Mehmet Öztürk", "customerPhone": "0532 111 22 33",
            "customerBalance": -1250.75, "discount": 10, "paid": 900, "openDrawer": true,
            "barcode": "A1B2C3D4", "qrData": "sale|a1b2c3d4-0000-4000-8000-000000000001|1025.5"},
        "items": [], "currency": "TL"})");
    double subtotal = 0;
    for (int line = 0; line < 50; ++line) {
        const double quantity = 1 + line % 3;
        const double price = 12.5 + line;
        // Odd lines get a longer name, so both short and long names are rendered.
        payload["items"].push_back({{"name", "Ürün " + std::to_string(line) + (line % 2 ? " Kavrulmuş Fındık İçi" : "")},
                                    {"quantity", quantity},
                                    {"unitPrice", price},
                                    {"total", quantity * price}});
        subtotal += quantity * price;
    }
    payload["document"]["subtotal"] = subtotal;
    // The 10 repeats the literal discount in the payload above, so change both together. The fifty
    // lines add up to 3671.5, which makes the total 3661.5.
    payload["document"]["total"] = subtotal - 10;
    const Json design = Json::parse(R"({"showLogo": true, "showProductDetails": true, "showCustomerBalance": true,
        "showQrCode": true, "footerText": "Bizi tercih ettiğiniz için teşekkür ederiz!", "autoCut": true,
        "openCashDrawer": true, "turkishMode": "cp857"})");
    // Paper width is the only input that differs between the two receipt benchmarks.
    const Json capabilities = {{"paperWidthMm", paperWidthMm}, {"cashDrawer", true}, {"cutter", true}};
    return {dumpJson(payload), dumpJson(design), dumpJson(capabilities)};
}

void renderReceipt(benchmark::State& state, int paperWidthMm) {
    const ReceiptTexts texts = saleOfFiftyLines(paperWidthMm);
    for (auto _ : state) {
        benchmark::DoNotOptimize(EscPosReceiptRenderer::renderBytes(texts.payload, texts.design, texts.capabilities));
    }
}

void BM_SaleReceipt80mm(benchmark::State& state) { renderReceipt(state, 80); }
void BM_SaleReceipt58mm(benchmark::State& state) { renderReceipt(state, 58); }

QByteArray logoPng() {
    QImage image(1200, 800, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so it is filled before drawing; the area outside the
    // ellipse stays transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setBrush(Qt::black);
    painter.drawEllipse(100, 100, 1000, 600);
    painter.setBrush(Qt::white);
    painter.drawRect(400, 300, 400, 200);
    painter.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

void BM_LogoRasterCold(benchmark::State& state) {
    const QByteArray png = logoPng();
    for (auto _ : state) {
        // The reset sits inside the timed loop, so its own cost is part of the cold figure.
        PrintAssetEncoder::resetCaches();
        benchmark::DoNotOptimize(PrintAssetEncoder::toEscPosRaster(png, 448));
    }
}

void BM_LogoRasterCached(benchmark::State& state) {
    const QByteArray png = logoPng();
    PrintAssetEncoder::resetCaches();
    // Untimed call that fills the cache with the same PNG and width as the loop, so the first
    // timed pass does not pay for the encoding.
    PrintAssetEncoder::toEscPosRaster(png, 448);
    for (auto _ : state) benchmark::DoNotOptimize(PrintAssetEncoder::toEscPosRaster(png, 448));
}

BENCHMARK(BM_SaleReceipt80mm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaleReceipt58mm)->Unit(benchmark::kMicrosecond);
// Cold is reported in milliseconds and cached in microseconds, so convert before comparing the
// two.
BENCHMARK(BM_LogoRasterCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogoRasterCached)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvala

BENCHMARK_MAIN();
