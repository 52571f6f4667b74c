/*
 * Renders complete receipts for the document kinds, their states and the design and printer
 * switches, and compares the bytes with a golden result per case. A case pairs a name with an
 * Edit, a function that changes a ready-made receipt. runGoldens builds a new receipt for each
 * case and paper width, applies the edit, renders, and passes the bytes to expectGolden under a
 * name made from the case. What an edit leaves alone, such as the shop, the design or the two sale
 * items, still comes from the starting receipt.
 */
#include <gtest/gtest.h>

#include "escpos_golden.h"
#include "receipt_fixtures.h"

namespace korvala::testing {
namespace {

using Edit = std::function<void(ReceiptJobInput&)>;

// Replaces the document as a whole, so no field of the sale survives unless the new text repeats
// it. The items sit beside the document in the payload and stay until an edit replaces them too.
void setDocument(ReceiptJobInput& input, const char* json) { input.payload["document"] = Json::parse(json); }

const Edit order = [](ReceiptJobInput& input) {
    setDocument(input, R"({"kind": "order", "number": "SP-1042", "date": "2026-12-19 14:05", "payment": "Siparis",
        "paymentBreakdown": {"cash": 0, "card": 0, "debt": 80}, "cashier": "Ayse", "customerName": "Zeynep Kaya",
        "customerPhone": "0533 444 55 66", "customerBalance": 20, "subtotal": 80, "discount": 0, "total": 80,
        "paid": 0, "notes": "Kapida odeme, aksam 18:00 sonrasi", "openDrawer": false,
        "qrData": "order|o-1042|80.0", "barcode": "SP-1042"})");
    input.payload["items"] = Json::parse(R"([{"name": "Antep Fistigi Kavrulmus 500 gr", "quantity": 1, "unitPrice": 80,
        "total": 80}])");
    // Both switches are absent from the base design, so this edit also covers a receipt with its
    // header title and QR code turned on.
    input.design["showHeaderTitle"] = true;
    input.design["showQrCode"] = true;
};

const Edit collection = [](ReceiptJobInput& input) {
    setDocument(input, R"({"kind": "collection", "number": "TAH-7F3A", "date": "2026-12-19T09:30:00",
        "payment": "Nakit", "customerName": "Mehmet Ozturk", "customerBalance": -150, "subtotal": 100, "total": 100,
        "paid": 100, "notes": "Aralik tahsilati", "openDrawer": true})");
    // A collection prints no item table even with product details on, so this row gives the
    // renderer something it has to leave out.
    input.payload["items"] = Json::parse(R"([{"name": "Hidden", "quantity": 1, "unitPrice": 1}])");
};

const Edit refund = [](ReceiptJobInput& input) {
    setDocument(input, R"({"kind": "refund", "number": "R0001", "date": "2026-12-20T10:00:00", "payment": "Nakit",
        "cashier": "Ayse", "total": 40, "paid": 40})");
    // Uses the other spelling of the keys, product_name and unit_price, and gives no line total,
    // so the renderer has to accept both spellings and manage without the total.
    input.payload["items"] = Json::parse(R"([{"product_name": "Cay", "quantity": 1, "unit_price": 40}])");
};

// The plan adds up: 300 down plus three instalments of 300 makes 1200, with 900 financed. The
// sale's items stay in the payload, but this kind prints no item table.
const Edit installmentPlan = [](ReceiptJobInput& input) {
    setDocument(input, R"({"kind": "installment_plan", "number": "TK-91AB", "date": "2026-12-19T15:00:00",
        "customerName": "Ali Veli", "customerPhone": "0544 000 11 22", "customerBalance": -900,
        "description": "Telefon", "total": 1200, "downPayment": 300, "financedAmount": 900, "installmentCount": 3,
        "openDrawer": true, "installments": [{"no": 1, "date": "19.01.2027", "amount": 300},
        {"no": 2, "date": "19.02.2027", "amount": 300}, {"no": 3, "date": "19.03.2027", "amount": 300}]})");
};

// Follows the first instalment of a three-part plan: 300 is paid, and two more of 300 leave the
// 600 shown as remaining debt and, with a minus, as balance.
const Edit installmentCollection = [](ReceiptJobInput& input) {
    setDocument(input, R"({"kind": "installment_collection", "number": "TT-55C1", "date": "2027-01-19T11:20:05",
        "payment": "Kart", "customerName": "Ali Veli", "customerBalance": -600, "installmentNo": 1, "paid": 300,
        "total": 300, "remainingCount": 2, "remainingDebt": 600, "nextDueDate": "19.02.2027", "openDrawer": false})");
};

// A report reuses the item rows for its figures, each with quantity 1: 3000.5 + 2230 = 5230.5, the
// total. The document number carries the heading text.
const Edit report = [](ReceiptJobInput& input) {
    setDocument(input, R"({"kind": "report", "number": "GUN SONU RAPORU", "date": "2026-12-19T23:30:00",
        "payment": "19.12.2026", "subtotal": 5230.5, "total": 5230.5, "paid": 5230.5, "notes": "Kasa sayimi tamam"})");
    input.payload["items"] = Json::parse(R"([{"name": "Nakit", "quantity": 1, "unitPrice": 3000.5},
        {"name": "Kart", "quantity": 1, "unitPrice": 2230}])");
};

// Kept as JSON text instead of an Edit and wrapped in a lambda where it is used. The weights
// agree: 1020 gross less 20 tare is 1000 net.
const char* escrowDeposit = R"({"kind": "hazelnut_escrow", "number": "EM-0007", "date": "2026-09-01T08:15:00",
    "customerName": "Hasan Karadeniz", "customerPhone": "0555 123 45 67", "notes": "Kuru, temiz mal",
    "sackCount": 20, "tareKg": 20, "grossKg": 1020, "netKg": 1000, "rendiment": 52, "remainingBatchKg": 600,
    "totalRemainingKg": 2600, "barcode": "EM-0007", "qrData": "escrow|em-7"})";

// The same kind as the deposit; a returnKg above 0.01 is what turns the receipt into a return. The
// batch figure follows on from the deposit: 600 less 250 leaves 350.
const Edit escrowReturn = [](ReceiptJobInput& input) {
    setDocument(input, R"({"kind": "hazelnut_escrow", "number": "EM-0008", "date": "2026-10-01T08:15:00",
        "customerName": "Hasan Karadeniz", "returnKg": 250, "rendiment": 52, "netKg": 1000, "remainingBatchKg": 350,
        "totalRemainingKg": 0})");
};

const char* priceCutFromEscrow = R"({"kind": "hazelnut_price_cut", "number": "BR-0003", "date": "2026-10-05T16:40:00",
    "customerName": "Hasan Karadeniz", "customerTaxNumber": "12345678901", "customerTaxOffice": "Giresun",
    "escrowReceiptNo": "EM-0007", "cutKg": 400, "rendiment": 52, "basePrice50": 150, "effectivePrice": 156,
    "grossAmount": 62400, "stopajRate": 2, "stopajAmount": 1248, "borsaRate": 0.2, "borsaAmount": 124.8,
    "total": 61027.2, "settlementType": "OFFSET_DEBT", "debtOffsetAmount": 1027.2, "cashPaidAmount": 60000,
    "remainingEscrowKg": 200})";

// A purchase without an escrow batch behind it, marked by a JSON true. 150 x 48.5 / 50 = 145.5 per
// kg, so 100 kg cost 14550, and there are no deduction fields.
const Edit priceCutDirect = [](ReceiptJobInput& input) {
    setDocument(input, R"({"kind": "hazelnut_price_cut", "number": "BR-0004", "date": "2026-10-06T10:00:00",
        "customerName": "Fatma Yilmaz", "isDirectPurchase": true, "escrowReceiptNo": "AL-12", "cutKg": 100,
        "rendiment": 48.5, "basePrice50": 150, "effectivePrice": 145.5, "total": 14550,
        "settlementType": "CASH_PAID", "remainingEscrowKg": 0})");
};

// Makes an Edit for one kind of advance. The lambda keeps the two pointers and not copies of the
// text, so the arguments must outlive the Edit; string literals do.
Edit advance(const char* type, const char* extra) {
    return [type, extra](ReceiptJobInput& input) {
        Json document = Json::parse(R"({"kind": "hazelnut_advance", "number": "AV-0002", "date": "2026-06-01T12:00:00",
            "customerName": "Hasan Karadeniz", "total": 50000, "seasonYear": "2026", "commitmentKg": 500})");
        // An empty type leaves the key out altogether, which is a different input from a key
        // holding empty text.
        if (*type) document["advanceType"] = type;
        // Merged last, so a key in extra replaces a default of the same name as well as adding new
        // ones.
        document.update(Json::parse(extra));
        input.payload["document"] = document;
    };
}

// Makes an Edit for an invoice or, with producer set, a producer receipt. The status pointer is
// stored as it is, so it needs a string that lives as long as the Edit.
Edit gibInvoice(bool producer, const char* status) {
    return [producer, status](ReceiptJobInput& input) {
        Json document = Json::parse(R"({"kind": "gib_invoice", "invoiceNumber": "GIB2026000000123",
            "ettn": "3f2b8c1e-9d4a-4e7b-a1c2-5d6e7f8a9b0c", "date": "2026-12-19T14:03:22",
            "customerName": "Mehmet Ozturk Gida Ticaret Limited Sirketi", "recipientIdentifier": "1234567890",
            "recipientTaxOffice": "Giresun", "recipientAddress": "Gazi Cad. No: 12 Merkez Giresun",
            "customerPhone": "0532 111 22 33", "subtotal": 1000, "vat": 100, "total": 1100, "paid": 1100,
            "payment": "Havale", "qrData": "3f2b8c1e-9d4a-4e7b-a1c2-5d6e7f8a9b0c"})");
        // A draft is a document without any invoiceStatus, which callers ask for with an empty
        // string.
        if (*status) document["invoiceStatus"] = status;
        // For a producer the tax comes off the amount instead of going on top: 1000 - 24 = 976,
        // against 1000 + 100 = 1100 for the ordinary invoice.
        if (producer) {
            document["isMustahsil"] = true;
            document["invoiceType"] = "E-Mustahsil";
            document["vat"] = 24;
            document["total"] = 976;
            document["paid"] = 976;
        }
        input.payload["document"] = document;
        // The two rows spell the name and rate keys differently and have no unit price. The first
        // also has a name too long for one row and a fractional quantity.
        input.payload["items"] = Json::parse(R"([
            {"name": "Findik Ici Giresun Tombul Ekstra Kalite 1 kg", "quantity": 2.5, "total": 500, "vat_rate": 10},
            {"product_name": "Kavrulmus Findik", "quantity": 5, "total": 500, "vatRate": 10.9}])");
    };
}

// One receipt to compare. The name becomes part of the golden's name, so two cases must not share
// it, and renaming a case points it at another golden.
struct GoldenCase {
    const char* name;
    // May be empty, as in the plain sale case, which prints the starting receipt unchanged.
    Edit edit;
    // When false the case runs for 80 mm alone and its name gets no width suffix.
    bool isBothWidths = true;
};

// Runs the cases in order. Each width starts from a new receipt, so edits do not pile up from one
// run to the next.
void runGoldens(const std::vector<GoldenCase>& cases) {
    for (const auto& c : cases) {
        for (const int paper : {58, 80}) {
            if (!c.isBothWidths && paper == 58) continue;
            // With both widths, "sale" becomes "sale_58mm" and "sale_80mm"; an 80 mm case such as
            // "gib_invoice_draft" keeps its bare name.
            const QString name = QString::fromLatin1(c.name) + (c.isBothWidths ? QStringLiteral("_%1mm").arg(paper) : QString());
            SCOPED_TRACE(name.toStdString());
            // The std::string makes this compare characters; two const char* would compare
            // addresses. The unknown kind starts from the base receipt, so nothing of the sale is
            // in it.
            ReceiptJobInput input = c.name == std::string("unknown_kind") ? baseReceipt(paper) : saleReceipt(paper);
            // Calling an empty std::function throws, so a case without an edit has to be skipped
            // here.
            if (c.edit) c.edit(input);
            expectGolden(name, input.render());
        }
    }
}

TEST(ReceiptGoldenTest, EveryKindOnBothWidths) {
    runGoldens({
        {"sale", nullptr},
        {"order", order},
        {"collection", collection},
        {"refund", refund},
        {"installment_plan", installmentPlan},
        {"installment_collection", installmentCollection},
        {"report", report},
        {"hazelnut_escrow_deposit", [](ReceiptJobInput& input) { setDocument(input, escrowDeposit); }},
        {"hazelnut_escrow_return", escrowReturn},
        {"hazelnut_price_cut_escrow", [](ReceiptJobInput& input) { setDocument(input, priceCutFromEscrow); }},
        {"hazelnut_price_cut_direct", priceCutDirect},
        {"hazelnut_advance_fixed_kg", advance("fixed_kg", R"({"advanceTypeLabel": "Sabit Kg", "fixedPricePerKg": 150})")},
        {"gib_invoice_signed", gibInvoice(false, "signed")},
        {"gib_producer_signed", gibInvoice(true, "signed")},
        {"unknown_kind",
         [](ReceiptJobInput& input) {
             // Capitals and a trailing blank in the kind show how a name the renderer does not
             // know is handled when it is also untidy.
             setDocument(input, R"({"kind": "Gift_Card ", "number": "X1", "total": 10, "qrData": "x"})");
             // The first row uses the keys title and price, and the second is an empty object, so
             // each field of that row has to fall back to a default.
             input.payload["items"] = Json::parse(R"([{"title": "Cuval", "quantity": 0.5, "price": 20}, {}])");
         }},
    });
}

// States and optional fields within a kind. The layout of each kind on both papers is covered by
// the test above, so 80 mm is enough here.
TEST(ReceiptGoldenTest, DocumentVariants) {
    runGoldens({
        {"gib_invoice_cancelled", gibInvoice(false, "cancelled"), false},
        {"gib_invoice_pending_sms", gibInvoice(false, "pending_sms"), false},
        {"gib_invoice_draft", gibInvoice(false, ""), false},
        {"gib_producer_cancelled", gibInvoice(true, "cancelled"), false},
        {"gib_producer_pending_sms", gibInvoice(true, "pending_sms"), false},
        {"gib_producer_draft_32", [](ReceiptJobInput& input) {
             gibInvoice(true, "")(input);
             // Overrides the 80 passed in by runGoldens. 58 mm paper gives 32 columns, hence the
             // 32 in the case name.
             input.capabilities["paperWidthMm"] = 58;
         }, false},
        {"hazelnut_price_cut_escrow_plain", [](ReceiptJobInput& input) {
             setDocument(input, priceCutFromEscrow);
             // Only the amounts go; the two rates stay in the document, so the case shows what is
             // printed for a rate without its amount.
             input.document().erase("stopajAmount");
             input.document().erase("borsaAmount");
             input.document()["settlementType"] = "ACCOUNT_CREDIT";
             input.document()["remainingEscrowKg"] = 0;
         }, false},
        {"hazelnut_price_cut_direct_deductions", [](ReceiptJobInput& input) {
             // Runs the plain direct case first and then adds to its document. The order matters,
             // because that edit replaces the document and would wipe out fields set earlier. 30
             // is 2 percent of 1500.
             priceCutDirect(input);
             input.document()["stopajRate"] = 2;
             input.document()["stopajAmount"] = 30;
             input.document()["grossAmount"] = 1500;
             input.document()["remainingEscrowKg"] = 12.5;
         }, false},
        {"hazelnut_advance_discounted", advance("discounted", R"({"discountPerKg": 5.5, "payment": "Havale"})"), false},
        {"hazelnut_advance_free", advance("", R"({"advanceTypeLabel": "Serbest TL", "fixedPricePerKg": 150})"), false},
        {"hazelnut_other_kind", [](ReceiptJobInput& input) {
             setDocument(input, R"({"kind": "hazelnut_sack", "number": "X2", "total": 10, "netKg": 5})");
         }, false},
        {"no_kind_with_title", [](ReceiptJobInput& input) {
             // Without a kind the title falls back to the order slip's, and it shows only because
             // the next line turns the title on.
             input.document().erase("kind");
             input.design["showHeaderTitle"] = true;
         }, false},
        {"hazelnut_advance_fixed_kg_no_price", advance("fixed_kg", R"({"fixedPricePerKg": 0})"), false},
    });
}

TEST(ReceiptGoldenTest, DesignAndPrinterSwitches) {
    // The drawer opens on the agreement of three settings: openDrawer in the document,
    // openCashDrawer in the design and cashDrawer on the printer. The sale has all three on, and
    // each drawer case takes away one. The cutter cases do the same for autoCut and cutter, the
    // latter with the text "yes" where a boolean belongs.
    runGoldens({
        {"logo_printed_instead_of_name", [](ReceiptJobInput& input) {
             // Two rows of a 16-dot logo: a frame line and a dotted line.
             input.payload["logoEscPosBase64"] =
                 toStd(QByteArray::fromHex("1d76300002000200ffffaaaa").toBase64());
         }, false},
        {"logo_switched_off", [](ReceiptJobInput& input) {
             // The same logo as in the case before, so the two receipts differ by the design
             // switch alone.
             input.payload["logoEscPosBase64"] = toStd(QByteArray::fromHex("1d76300002000200ffffaaaa").toBase64());
             input.design["showLogo"] = false;
         }, false},
        {"drawer_not_asked_by_document", [](ReceiptJobInput& input) { input.document()["openDrawer"] = false; }, false},
        {"drawer_not_in_design", [](ReceiptJobInput& input) { input.design.erase("openCashDrawer"); }, false},
        {"drawer_missing_on_printer", [](ReceiptJobInput& input) { input.capabilities["cashDrawer"] = false; }, false},
        {"cut_off_in_design", [](ReceiptJobInput& input) { input.design["autoCut"] = false; }, false},
        {"cut_missing_on_printer", [](ReceiptJobInput& input) { input.capabilities["cutter"] = "yes"; }, false},
        {"sale_with_title_barcode_and_no_balance", [](ReceiptJobInput& input) {
             input.design["showHeaderTitle"] = true;
             input.design["showCustomerBalance"] = false;
             input.design["showQrCode"] = true;
             // Starts with a letter outside ASCII, which the barcode data cannot carry as it
             // stands.
             input.document()["barcode"] = "ŞA1B2C3D4";
             input.payload["business"]["subtitle"] = "Kuruyemis & Kahve";
             // The blanks at both ends are trimmed before printing, and this text takes the place
             // of the design's footer.
             input.payload["business"]["receiptFooterText"] = "  Yine bekleriz  ";
         }},
    });
}

// Puts Turkish letters into a grid field, the cashier and the item names. The first item holds the
// letters in both cases; the second adds the lira sign and an accented letter from outside the
// Turkish alphabet.
void turkishNames(ReceiptJobInput& input) {
    input.document()["customerName"] = "Çağrı Işık Güneş";
    input.document()["cashier"] = "Şükrü Öğüt";
    input.payload["items"] = Json::parse(R"([{"name": "çÇğĞıİöÖşŞüÜ", "quantity": 1, "unitPrice": 10, "total": 10},
        {"name": "Kahve ₺ é", "quantity": 2, "unitPrice": 5, "total": 10}])");
}

TEST(ReceiptGoldenTest, TurkishLettersInEveryTextMode) {
    struct Mode {
        const char* name;
        const char* design;
    };
    // The same receipt for each text mode. cp857 appears twice because the printer's brand or
    // model is given along with it, under two different keys.
    const Mode modes[] = {
        {"turkish_universal", R"({"turkishMode": "universal"})"},
        {"turkish_cp857", R"({"turkishMode": "cp857", "printerBrand": "Epson"})"},
        {"turkish_cp857_xprinter", R"({"turkishMode": "cp857", "model": "XPrinter XP-80C"})"},
        {"turkish_cp1254", R"({"turkishMode": "cp1254"})"},
    };
    std::vector<GoldenCase> cases;
    for (const auto& mode : modes) {
        // Copies the design pointer out of the loop variable, so the stored lambda does not depend
        // on mode. The text itself is a literal and stays valid.
        cases.push_back({mode.name, [design = mode.design](ReceiptJobInput& input) {
                             turkishNames(input);
                             // Adds the mode's keys to the base design and leaves the rest, so the
                             // receipts differ only in how text is encoded.
                             input.design.update(Json::parse(design));
                         },
                         false});
    }
    runGoldens(cases);
}

}  // namespace
}  // namespace korvala::testing
