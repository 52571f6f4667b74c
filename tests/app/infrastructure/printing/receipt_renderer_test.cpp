/*
 * Checks single rules of the receipt renderer: what is printed, when it is left out, and how bad
 * input fails. The tests start from saleReceipt or baseReceipt, change the few fields a rule
 * depends on, and look at the result in one of two ways. Printer commands are searched for in the
 * raw bytes, and text rows in the readable dump made by dumpEscPos. Many tests use 58 mm paper,
 * which gives 32 columns and so the tightest layout.
 */
#include <gtest/gtest.h>

#include "escpos_golden.h"
#include "infrastructure/printing/escpos_receipt_renderer.h"
#include "infrastructure/printing/receipt_sections.h"
#include "platform/errors.h"
#include "receipt_fixtures.h"

namespace korvala::testing {
namespace {

// Compares with a whole entry of the dump, not a part of one, so extra blanks or text on the row
// make it fail. The "| " is the mark the dump puts before printed text.
bool hasLine(const QStringList& dump, const QString& line) { return dump.contains(QStringLiteral("| ") + line); }

// A 32-column row with the right text at the end.
QString row32(const QString& left, const QString& right) {
    // The two texts must fit into 32 characters together; beyond that there is no padding left and
    // the row grows longer.
    return left + QString(32 - left.size() - right.size(), u' ') + right;
}

// Control characters in outside text print as spaces: the same receipt as with spaces typed in.
TEST(EscPosReceiptRendererTest, OutsideTextCannotDriveThePrinter) {
    // Holds escape and group separator codes, a zero, line breaks and a delete between ordinary
    // letters, so parts of it would form printer commands if sent on unchanged.
    const char32_t hostile[] = {U'A', 27, U'p', 0, 25, U'Z', 29, U'V', U'A', 8, 10, 13, 27, U'@', 127, U'V', U'i'};
    QString dirtyText = QStringLiteral("Ali ");
    QString spacedText = dirtyText;
    for (const char32_t c : hostile) {
        // The length is passed because the list contains a zero, which would otherwise be taken
        // for the end of the text.
        dirtyText += QString::fromUcs4(&c, 1);
        // One blank for each control character, so both texts have the same length and are cut and
        // padded at the same places. Without that the byte comparison below would fail for reasons
        // of layout.
        spacedText += c < 32 || c == 127 ? QString(u' ') : QString::fromUcs4(&c, 1);
    }
    dirtyText += QStringLiteral(" Veli");
    spacedText += QStringLiteral(" Veli");
    // Fields printed as they are; wrapped fields split at white space, so they are counted below.
    const auto fill = [](ReceiptJobInput& input, const QString& text) {
        const std::string value = toStd(text);
        input.document()["customerName"] = value;
        input.document()["cashier"] = value;
        input.document()["customerPhone"] = value;
        input.payload["business"]["name"] = value;
        input.payload["business"]["phone"] = value;
        input.payload["items"][0]["name"] = value;
    };
    for (const int paper : {58, 80}) {
        SCOPED_TRACE(paper);
        ReceiptJobInput dirty = saleReceipt(paper);
        ReceiptJobInput spaced = saleReceipt(paper);
        fill(dirty, dirtyText);
        fill(spaced, spacedText);
        // Equal bytes prove more than a search for single commands: no control character got
        // through, and none changed the layout.
        EXPECT_EQ(dirty.render(), spaced.render());

        ReceiptJobInput noted = saleReceipt(paper);
        ReceiptJobInput plain = saleReceipt(paper);
        noted.document()["notes"] = toStd(dirtyText);
        // Wrapping joins runs of blanks, so the two notes differ in their letters and the bytes
        // cannot be compared directly.
        plain.document()["notes"] = "Ali Veli";
        const QByteArray bytes = noted.render();
        const QByteArray expected = plain.render();
        // The receipt's own commands contain these bytes too, so zero is not the right count. The
        // receipt with a plain note gives the number to expect.
        for (const char byte : {'\x1B', '\x1D', '\n', '\0', '\x1C'}) {
            EXPECT_EQ(bytes.count(byte), expected.count(byte)) << int(byte);
        }
    }
}

TEST(EscPosReceiptRendererTest, WideBalancePrintsWholeOnTheGrid) {
    ReceiptJobInput input = saleReceipt(80);
    input.document()["customerName"] = "Mehmet Ozturk Gida Ticaret Limited Sirketi";
    // The sign is turned round for printing, so this balance appears as 123456.78. With nine
    // characters, the label and value take 17 of the 48 columns, which leaves 30 letters of the
    // name and a blank.
    input.document()["customerBalance"] = -123456.78;
    EXPECT_TRUE(hasLine(dumpEscPos(input.render()),
                        QStringLiteral("Mus.: Mehmet Ozturk Gida Ticar ") + QStringLiteral("Borc :  123456.78")));
    // Printed as -100000.00, one character wider than the balance above, so the name loses one
    // more letter.
    input.document()["customerBalance"] = 100000;
    EXPECT_TRUE(hasLine(dumpEscPos(input.render()),
                        QStringLiteral("Mus.: Mehmet Ozturk Gida Tica ") + QStringLiteral("Borc :  -100000.00")));
}

TEST(EscPosReceiptRendererTest, BarcodeLengthLimit) {
    struct Case {
        int length;
        bool isPrinted;
    };
    // The command holds its length in a single byte that also counts the two characters "{B". 253
    // + 2 = 255 is the largest that fits; 254 would need 256, and so no barcode is printed.
    for (const Case c : {Case{253, true}, Case{254, false}, Case{400, false}}) {
        SCOPED_TRACE(c.length);
        ReceiptJobInput input = saleReceipt(58);
        // The last letter is outside ASCII. It is dropped before the length is checked, or the 253
        // case would already be over the limit.
        input.document()["barcode"] = std::string(c.length, '7') + "ğ";
        const QByteArray bytes = input.render();
        const QByteArray command = QByteArray("\x1D\x6B\x49", 3) + char(c.length + 2) + "{B";
        // The line feed straight after the digits shows that the dropped letter left nothing
        // behind.
        EXPECT_EQ(bytes.contains(command + QByteArray(c.length, '7') + '\n'), c.isPrinted);
        // Looks for the start of any barcode command, so a shortened barcode in place of a refused
        // one would be noticed.
        EXPECT_EQ(bytes.contains(QByteArray("\x1D\x6B", 2)), c.isPrinted);
        // The rest of the receipt stays as it was: footer, feed and cut.
        EXPECT_TRUE(bytes.endsWith(QByteArray("\x1B\x64\x02\x1D\x56\x41\x08", 7)));
    }
}

TEST(EscPosReceiptRendererTest, QrDataPrintsOnlyWhenAskedAndWhenItFits) {
    struct Case {
        const char* name;
        const char* kind;
        // Null means that the design is left without the key; other values are written into it as
        // they are.
        Json showQrCode;
        int dataLength;
        bool isPrinted;
    };
    // For a sale the switch must be the JSON value true, and the text "true" does not count. The
    // invoice kind prints its code whatever the switch says. 2953 bytes is the most a QR symbol
    // can hold, so one byte more prints no code at all, and neither does empty data.
    const Case cases[] = {
        {"sale without the switch", "sale", nullptr, 20, false},
        {"sale with the switch", "sale", true, 20, true},
        {"switch as text", "sale", "true", 20, false},
        {"e-archive always", "gib_invoice", false, 20, true},
        {"largest symbol", "sale", true, 2953, true},
        {"too long for any symbol", "sale", true, 2954, false},
        {"empty data", "gib_invoice", true, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiptJobInput input = saleReceipt(80);
        input.document()["kind"] = c.kind;
        input.document()["qrData"] = std::string(c.dataLength, 'q');
        if (!c.showQrCode.is_null()) input.design["showQrCode"] = c.showQrCode;
        // These three bytes begin the printer's QR commands, so finding none means that no part of
        // a symbol was sent.
        EXPECT_EQ(input.render().contains(QByteArray("\x1D(k", 3)), c.isPrinted);
    }
}

TEST(EscPosReceiptRendererTest, PaperWidthFromCapabilities) {
    struct Case {
        const char* capabilities;
        int width;
    };
    // Up to 58 mm gives 32 columns and anything wider gives 48, so 59 already counts as wide. The
    // fraction is dropped first, which makes 58.9 narrow. A missing, null or unreadable width such
    // as "80 mm" counts as 58.
    const Case cases[] = {
        {R"({})", 32}, {R"({"paperWidthMm": 58})", 32}, {R"({"paperWidthMm": 80})", 48},
        {R"({"paperWidthMm": "80"})", 48}, {R"({"paperWidthMm": "80 mm"})", 32}, {R"({"paperWidthMm": 58.9})", 32},
        {R"({"paperWidthMm": 59})", 48}, {R"({"paperWidthMm": null})", 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capabilities);
        ReceiptJobInput input = saleReceipt();
        // Replaces all capabilities, not just the width, so these receipts also have no drawer or
        // cutter. The 80 mm default of the fixture is gone as well, and the empty object really
        // tests the fallback.
        input.capabilities = Json::parse(c.capabilities);
        EXPECT_TRUE(input.render().contains(QByteArray(c.width, '-') + '\n'));
        // A 48-dash line also contains 32 dashes and a line feed, so the check above alone would
        // accept wide paper where narrow is expected.
        EXPECT_FALSE(input.render().contains(QByteArray(c.width + 1, '-')));
    }
}

TEST(EscPosReceiptRendererTest, DateTextsOfTheMetaBlock) {
    struct Case {
        const char* text;
        const char* date;
        const char* time;
    };
    // An ISO text is shortened to a two-digit year and a time with seconds, and a missing time
    // becomes 00:00:00. The clock time is taken as written: 23:30 with +03:00 stays 23:30. Other
    // text is not interpreted but split at the blank, as "dun aksam" into "dun" and "aksam". Month
    // 13 is not a date, so that text comes back whole with no time.
    const Case cases[] = {
        {"2026-12-19T14:03:22", "19.12.26", "14:03:22"},
        {"2026-12-19T14:03:22.123456Z", "19.12.26", "14:03:22"},
        {"2026-12-19T23:30:00+03:00", "19.12.26", "23:30:00"},
        {"2026-12-19", "19.12.26", "00:00:00"},
        {"2026-12-19 09:05", "19.12.26", "09:05:00"},
        {"19.12.2026 14:03", "19.12.2026", "14:03"},
        {"dun aksam", "dun", "aksam"},
        {"2026-13-01", "2026-13-01", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Called directly, without rendering, so long or odd results are seen before the grid cuts
        // or pads them.
        const ReceiptDateTexts texts = ReceiptSections::dateTexts(QString::fromLatin1(c.text));
        EXPECT_EQ(texts.date, QString::fromLatin1(c.date));
        EXPECT_EQ(texts.time, QString::fromLatin1(c.time));
    }
}

TEST(EscPosReceiptRendererTest, TotalsAndBalanceRules) {
    struct Case {
        const char* name;
        const char* document;
        // Merged into the payload next to the document, where discount, vat and currency take
        // precedence over the document's own values.
        const char* payload;
        QStringList present;
        QStringList absent;
    };
    // The subtotal row is left out when it would only repeat the total. For cash, cash_applied is
    // preferred, so 60 is printed and not 99. Paying 100 of 150 leaves a debt of 50. VAT rates
    // lose their fraction, so 18.7 and 18 are one rate and the row can name it. A name of up to 13
    // letters may share the row with its figures, provided that the price leaves a blank: 1400.00
    // fills all 7 characters of its column, so there the name may have only 12.
    const Case cases[] = {
        {"no subtotal row when it equals the total", R"({"total": 150, "subtotal": 150})", "{}", {},
         {QStringLiteral("Ara Toplam:")}},
        {"a discount shows both rows", R"({"total": 145, "subtotal": 150, "discount": 5})", "{}",
         {row32(QStringLiteral("Ara Toplam:"), QStringLiteral("150.00 TL")), row32(QStringLiteral("Indirim:"), QStringLiteral("-5.00 TL"))}, {}},
        {"payload overrides", R"({"total": 100, "subtotal": 120, "discount": 20, "vat": 1})",
         R"({"discount": 0, "vat": 18, "currency": "EUR"})",
         {row32(QStringLiteral("Ara Toplam:"), QStringLiteral("120.00 EUR")), row32(QStringLiteral("Toplam KDV (Dahil):"), QStringLiteral("18.00 EUR"))},
         {QStringLiteral("Indirim:")}},
        {"one VAT rate names it", R"({"total": 100, "vat": 18, "items": [{"vatRate": 18.7}, {"vat_rate": 18}, "x", {"vat": "20"}]})",
         "{}", {row32(QStringLiteral("KDV (%18 Dahil):"), QStringLiteral("18.00 TL"))}, {}},
        {"a label wins", R"({"total": 100, "vat": 18, "vatLabel": "KDV:", "items": [{"vatRate": 18}]})", "{}",
         {row32(QStringLiteral("KDV:"), QStringLiteral("18.00 TL"))}, {}},
        {"no paid, no payment rows", R"({"total": 150})", "{}", {}, {QStringLiteral("Odenen:")}},
        {"part paid leaves debt", R"({"total": 150, "paid": 100, "paymentBreakdown": {"cash_applied": 60, "cash": 99, "card": 40.001, "debt": 50}})",
         "{}",
         {row32(QStringLiteral("Odenen:"), QStringLiteral("100.00 TL")), row32(QStringLiteral("  - Nakit:"), QStringLiteral("60.00 TL")),
          row32(QStringLiteral("  - Kart:"), QStringLiteral("40.00 TL")), row32(QStringLiteral("  - Vadeli (Borc):"), QStringLiteral("50.00 TL")),
          row32(QStringLiteral("Kalan Borc:"), QStringLiteral("50.00 TL"))},
         {}},
        {"positive balance prints with a minus", R"({"customerBalance": 20})", "{}",
         {row32(QStringLiteral("Borc:"), QStringLiteral("-20.00"))}, {}},
        {"no balance still prints the row", R"({})", "{}", {row32(QStringLiteral("Borc:"), QStringLiteral("0.00"))}, {}},
        {"thirteen letters stay on the row", R"({})", R"({"items": [{"name": "Findik Ici 1k", "quantity": 1.5, "unitPrice": 2}]})",
         {QStringLiteral("1.5Findik Ici 1k   2.00     3.00")}, {}},
        {"fourteen letters take a line", R"({})", R"({"items": [{"name": "Findik Ici 1kg", "quantity": 1, "unitPrice": 2}]})",
         {QStringLiteral("Findik Ici 1kg"), row32(QStringLiteral("  1 x 2.00"), QStringLiteral("2.00"))}, {}},
        // A report row: its label and a four-digit figure would meet with no blank between.
        {"thirteen letters before a full price take a line", R"({"kind": "report"})",
         R"({"items": [{"name": "Beklenen Kasa", "quantity": 1, "unitPrice": 1400, "total": 1400}]})",
         {QStringLiteral("Beklenen Kasa"), row32(QStringLiteral("  1 x 1400.00"), QStringLiteral("1400.00"))},
         {QStringLiteral("Kasa1400")}},
        {"twelve letters keep the row", R"({})", R"({"items": [{"name": "Fiili Sayim:", "quantity": 1, "unitPrice": 1400}]})",
         {QStringLiteral("1  Fiili Sayim: 1400.00  1400.00")}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the receipt without a sale, so the rows found come from the case itself. 58
        // mm matches the 32 columns of row32.
        ReceiptJobInput input = baseReceipt(58);
        input.payload["document"] = Json::parse(c.document);
        // Replaces whole top-level keys, so it must follow the document's assignment, and a case's
        // items take the place of the empty list.
        input.payload.update(Json::parse(c.payload));
        const QStringList dump = dumpEscPos(input.render());
        for (const QString& line : c.present) EXPECT_TRUE(hasLine(dump, line)) << line.toStdString() << "\n" << dump.join(u'\n').toStdString();
        // Searched for anywhere in the dump, since a row that should be missing might otherwise
        // appear with an unexpected amount and go unnoticed.
        for (const QString& text : c.absent) {
            EXPECT_FALSE(dump.join(u'\n').contains(text)) << text.toStdString();
        }
    }
}

TEST(EscPosReceiptRendererTest, FooterAndLogoChoices) {
    struct Case {
        const char* name;
        const char* business;
        const char* design;
        const char* footer;  // "" for none
    };
    // An empty text from the shop is a choice and prints no footer. Only a missing key passes on
    // to the design's text, and after that to the built-in one.
    const Case cases[] = {
        {"business text first", R"({"receiptFooterText": " Tesekkurler "})", R"({"footerText": "Design"})", "Tesekkurler"},
        {"empty business text prints none", R"({"receiptFooterText": ""})", R"({"footerText": "Design"})", ""},
        {"design text next", R"({})", R"({"footerText": "Design"})", "Design"},
        {"built-in last", R"({})", R"({})", "Bizi tercih ettiginiz icin tesekkur ederiz!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiptJobInput input = baseReceipt(58);
        input.payload["business"] = Json::parse(c.business);
        // The new design has no feedLines or autoCut either, so the two-line feed and the cut
        // expected below come from the renderer's defaults.
        input.design = Json::parse(c.design);
        const QByteArray bytes = input.render();
        // The end of the receipt: centring, the footer in bold if there is one, the feed and the
        // cut. Without a footer the centring command stays, but no bold command or empty line is
        // sent.
        const QByteArray tail = QByteArray("\x1B\x61\x01", 3) +
                                (*c.footer ? QByteArray("\x1B\x45\x01") + c.footer + "\n" + QByteArray("\x1B\x45\x00", 3)
                                           : QByteArray()) +
                                QByteArray("\x1B\x64\x02\x1D\x56\x41\x08", 7);
        EXPECT_TRUE(bytes.endsWith(tail));
    }
}

TEST(EscPosReceiptRendererTest, TitleByKind) {
    struct Case {
        const char* document;
        bool showHeaderTitle;
        const char* title;  // "" for none
    };
    // Sale and collection titles need the switch, while refunds, reports and the hazelnut and
    // invoice slips carry theirs without it. Kinds are trimmed and compared without regard to
    // case, so " Satis " is a sale. An escrow slip becomes a return above 0.01 kg: 0.01 is still a
    // delivery and 0.02 is not. The flags must be JSON true, so the text "true" and the number 1
    // leave the ordinary title in place.
    const Case cases[] = {
        {R"({"kind": "sale"})", false, ""},
        {R"({"kind": "sale"})", true, "[ SATIS FISI ]"},
        {R"({"kind": " Satis "})", true, "[ SATIS FISI ]"},
        {R"({"kind": "collection"})", true, "[ TAHSILAT MAKBUZU ]"},
        {R"({"kind": "tahsilat"})", false, ""},
        {R"({"kind": "iade"})", false, "[ IADE FISI ]"},
        {R"({"kind": "rapor"})", false, "[ RAPOR ]"},
        {R"({"kind": "order"})", false, ""},
        {R"({})", true, "[ SIPARIS FISI ]"},
        {R"({"kind": "hazelnut_escrow", "returnKg": 0.01})", false, "[ EMANET FINDIK TESLIM FISI ]"},
        {R"({"kind": "hazelnut_escrow", "returnKg": 0.02})", false, "[ EMANET FINDIK IADE TUTANAGI ]"},
        {R"({"kind": "hazelnut_price_cut", "isDirectPurchase": "true"})", false, "[ FIYAT KESIM & MAHSUP BORDROSU ]"},
        {R"({"kind": "gib_invoice", "invoiceStatus": "signed", "isMustahsil": 1})", false,
         "[ E-ARSIV FATURA BILGI FISI ]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.document) + (c.showHeaderTitle ? " with title" : ""));
        ReceiptJobInput input = baseReceipt(58);
        input.payload["document"] = Json::parse(c.document);
        input.design["showHeaderTitle"] = c.showHeaderTitle;
        const QStringList dump = dumpEscPos(input.render());
        // Titles are the rows that begin with a bracket, so this collects each one, whatever its
        // wording.
        const auto titles = dump.filter(QStringLiteral("| ["));
        if (*c.title) {
            // Compares the complete list, so a second title or a repeated one fails as well.
            EXPECT_EQ(titles, QStringList{QStringLiteral("| ") + QString::fromLatin1(c.title)});
        } else {
            EXPECT_TRUE(titles.isEmpty()) << titles.join(u',').toStdString();
        }
    }
}

TEST(EscPosReceiptRendererTest, ItemTableByKindAndSwitch) {
    struct Case {
        const char* kind;
        Json showProductDetails;
        bool hasTable;
    };
    // Only the JSON value false hides the table; the text "false" and the number 0 leave it on. A
    // collection and an instalment plan have no table regardless of the switch, but "tahsilat" is
    // not treated as a collection here and keeps its items.
    const Case cases[] = {
        {"sale", nullptr, true},      {"sale", false, false},      {"sale", "false", true}, {"SALE", 0, true},
        {"collection", true, false},  {"tahsilat", nullptr, true}, {"refund", false, false},
        {"installment_plan", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.showProductDetails.dump());
        ReceiptJobInput input = saleReceipt(58);
        input.document()["kind"] = c.kind;
        if (!c.showProductDetails.is_null()) input.design["showProductDetails"] = c.showProductDetails;
        // The column heading is printed once the table is, so it shows the table's presence
        // without depending on the items.
        EXPECT_EQ(input.render().contains("URUN ADI"), c.hasTable);
    }
}

TEST(EscPosReceiptRendererTest, BadInputFailsWithTheFieldNamed) {
    struct Case {
        const char* name;
        std::function<void(ReceiptJobInput&)> edit;
        const char* field;
    };
    // Each case spoils one field of a valid sale, so the error can come from nowhere else. A wrong
    // type has to raise ArgumentError with the field's name, and not be skipped or printed as if
    // it were empty.
    const Case cases[] = {
        {"business a list", [](ReceiptJobInput& p) { p.payload["business"] = Json::array(); }, "business"},
        {"document a text", [](ReceiptJobInput& p) { p.payload["document"] = "sale"; }, "document"},
        {"items an object", [](ReceiptJobInput& p) { p.payload["items"] = Json::object(); }, "items"},
        {"item a number", [](ReceiptJobInput& p) { p.payload["items"].push_back(3); }, "items"},
        {"installments an object", [](ReceiptJobInput& p) {
             p.document()["kind"] = "installment_plan";
             p.document()["installments"] = Json::object();
         }, "installments"},
        {"breakdown a list", [](ReceiptJobInput& p) { p.document()["paymentBreakdown"] = Json::array(); }, "paymentBreakdown"},
        {"document items a text", [](ReceiptJobInput& p) {
             // The document's own items serve to name the rate in the VAT row. The sale has no
             // VAT, so an amount is set to bring them into use.
             p.document()["vat"] = 5;
             p.document()["items"] = "x";
         }, "items"},
        {"logo not Base64", [](ReceiptJobInput& p) { p.payload["logoEscPosBase64"] = "***"; }, "logoEscPosBase64"},
        {"logo a number", [](ReceiptJobInput& p) { p.payload["logoEscPosBase64"] = 12; }, "logoEscPosBase64"},
        {"e-archive rate a text", [](ReceiptJobInput& p) {
             // The sale's items carry no rate, so this adds one as text. For the invoice kind a
             // rate must be a number.
             p.document()["kind"] = "gib_invoice";
             p.payload["items"][0]["vat_rate"] = "18";
         }, "vat_rate"},
        {"e-archive item not an object", [](ReceiptJobInput& p) {
             p.document()["kind"] = "gib_invoice";
             p.payload["items"].push_back("x");
         }, "items"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiptJobInput input = saleReceipt(58);
        c.edit(input);
        try {
            input.render();
            // Reached only if rendering returned, which means that the bad field was accepted.
            ADD_FAILURE() << "rendered";
        } catch (const ArgumentError& error) {
            EXPECT_TRUE(error.message().contains(QString::fromLatin1(c.field))) << error.message().toStdString();
        }
    }
    const QString good = dumpJson(saleReceipt().payload);
    // Each row breaks one of the three texts and leaves the others valid. The error must name that
    // parameter, whether its text is a list, empty or null.
    for (const auto& [payload, design, capabilities, field] :
         {std::tuple{"[]", "{}", "{}", "payloadJson"}, std::tuple{"{}", "", "{}", "designSnapshotJson"},
          std::tuple{"{}", "{}", "null", "capabilitySnapshotJson"}}) {
        SCOPED_TRACE(field);
        try {
            EscPosReceiptRenderer::renderBytes(QString::fromLatin1(payload), QString::fromLatin1(design),
                                               QString::fromLatin1(capabilities));
            ADD_FAILURE() << "rendered";
        } catch (const ArgumentError& error) {
            EXPECT_TRUE(error.message().contains(QString::fromLatin1(field)));
        }
    }
    // Missing fields never fail.
    EXPECT_FALSE(EscPosReceiptRenderer::renderBytes(QStringLiteral("{}"), QStringLiteral("{}"), QStringLiteral("{}")).isEmpty());
    // A full sale with no design and no capabilities still renders, using defaults for both.
    EXPECT_FALSE(EscPosReceiptRenderer::renderBytes(good, QStringLiteral("{}"), QStringLiteral("{}")).isEmpty());
}

TEST(EscPosReceiptRendererTest, RendersTheJobItIsGiven) {
    const ReceiptJobInput input = saleReceipt(80);
    // The record holds the same three texts that the fixture passes on itself, so the only
    // difference is the way into the renderer.
    PrintJobRecord job;
    job.kind = PrintDocumentKind::receipt;
    job.rendererVersion = QStringLiteral("escpos-v1");
    job.payloadJson = dumpJson(input.payload);
    job.designSnapshotJson = dumpJson(input.design);
    job.capabilitySnapshotJson = dumpJson(input.capabilities);
    const EscPosReceiptRenderer renderer;
    // Both ways in have to give identical bytes; otherwise the other tests, which go through the
    // fixture, would say nothing about real print jobs.
    EXPECT_EQ(renderer.render(job).bytes, input.render());
    // A job is matched by its kind and version text together, so the version written into the
    // record above must be one that the renderer accepts.
    EXPECT_TRUE(renderer.supports(PrintDocumentKind::receipt, QStringLiteral("escpos-v1")));
}

}  // namespace
}  // namespace korvala::testing
