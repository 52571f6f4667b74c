/*
 * Builds the starting point for receipt tests: three JSON objects that a test edits in place and
 * then turns into printer bytes. baseReceipt supplies the shop, design and printer with an empty
 * document and no items, and saleReceipt takes that result and replaces just the document and the
 * items. Both return by value, so an edit in one case does not reach another. Rendering first
 * dumps the objects to JSON text, because the renderer takes text and parses it itself.
 */
#include "receipt_fixtures.h"

#include "infrastructure/printing/escpos_receipt_renderer.h"

namespace korvala::testing {

QByteArray ReceiptJobInput::render() const {
    return EscPosReceiptRenderer::renderBytes(dumpJson(payload), dumpJson(design), dumpJson(capabilities));
}

ReceiptJobInput baseReceipt(int paperWidthMm) {
    ReceiptJobInput input;
    // Inside the raw literal \n stays two characters, and the JSON parser turns it into a real
    // line break within the address.
    input.payload = Json::parse(R"({
        "business": {"name": "Korvala Kuruyemis", "address": "Carsi Mah. Findik Sok. No: 5\n  Giresun  ",
                     "phone": "0454 212 34 56", "taxId": "1234567890"},
        "document": {},
        "items": [],
        "currency": "TL"
    })");
    input.design = Json::parse(R"({"showLogo": true, "showBarcode": false, "showProductDetails": true,
        "showCustomerBalance": true, "font": "a", "textSize": "normal", "itemLayout": "auto",
        "footerText": "Bizi tercih ettiginiz icin tesekkur ederiz!", "feedLines": 2, "autoCut": true,
        "openCashDrawer": true})");
    input.capabilities = Json::parse(R"({"cashDrawer": true, "cutter": true})");
    input.capabilities["paperWidthMm"] = paperWidthMm;
    return input;
}

ReceiptJobInput saleReceipt(int paperWidthMm) {
    ReceiptJobInput input = baseReceipt(paperWidthMm);
    // The sums agree: 2 x 60 + 40 = 160, less 10 gives 150, which is 100 in cash plus 50 by card.
    input.payload["document"] = Json::parse(R"({
        "kind": "sale", "number": "A1B2C3D4", "date": "2026-12-19T14:03:22.000", "payment": "Nakit + Kart",
        "paymentBreakdown": {"cash": 100, "card": 50, "debt": 0}, "cashier": "Ayse",
        "customerName": "Mehmet Ozturk", "customerPhone": "0532 111 22 33", "customerBalance": -250,
        "subtotal": 160, "discount": 10, "total": 150, "paid": 150, "remaining": 0, "openDrawer": true,
        "qrData": "sale|a1b2c3d4-0000-4000-8000-000000000001|150.0"
    })");
    input.payload["items"] = Json::parse(R"([
        {"name": "Findik Ici 1 kg", "quantity": 2, "unitPrice": 60, "total": 120},
        {"name": "Cay", "quantity": 1, "unitPrice": 40, "total": 40}
    ])");
    return input;
}

}  // namespace korvala::testing
