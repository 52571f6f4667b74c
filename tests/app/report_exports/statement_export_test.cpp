/*
 * Checks the customer statement from the rule for a single entry up to the finished workbook and
 * PDF. The plain rule tests work on text dates and kurus, while the export tests start from
 * customers and ledger entries in lira, which the service turns into a statement record. The PDF
 * is checked twice: as a layout, where texts, colours and positions can be read directly, and as a
 * written file read back with the poppler tools. The last tests cover sharing and the customer
 * page's export sheet. Tests that replace the URL opener must put it back, because the replacement
 * outlives them.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QRegularExpression>

#include "domain/repositories/product_entity.h"
#include "platform/documents/document_opener.h"
#include "platform/documents/poppler_tools.h"
#include "platform/errors.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/statement_export_sheet.h"
#include "providers/customer_statement_exporter_provider.h"
#include "app/report_exports/report_exports_fixture.h"

namespace korvala::testing {
namespace {

// Amounts are in kurus. The date goes through UTF-8 because one test passes Turkish words as a
// date; the type codes are plain ASCII.
StatementEntry entry(const char* date, const char* type, std::int64_t amount, std::int64_t paid, std::int64_t debt) {
    return {QString::fromUtf8(date), QString::fromLatin1(type), MoneyCents(amount), MoneyCents(paid), MoneyCents(debt)};
}

// A negative change means the customer owes more, a positive one that the debt shrinks or credit
// grows.
TEST(StatementRuleTest, EachTypeCodeGivesItsLabelsColumnsAndBalanceChange) {
    // `plain` is the spelling the workbook uses and `turkish` the one in the PDF; both are read as
    // UTF-8.
    struct Case {
        StatementEntry entry;
        const char* plain;
        const char* turkish;
        std::int64_t debit, credit, change;
    };
    // A sale is labelled by its debt field but changes the balance by paid less amount: the third
    // case counts as paid up and still moves it by 9'000 - 10'000 = -1'000. Manual debt takes the
    // debt field and a collection the paid field, each falling back to the amount when that field
    // is 0. A cancellation gives back the debt, or else amount less paid: 10'000 - 4'000 = 6'000.
    // A refund paid in cash fills both columns and leaves the balance alone; an unpaid one is
    // credited.
    const Case cases[] = {
        {entry("", "sale", 10'000, 4'000, 6'000), "Vadeli Satis", "Vadeli Satış", 10'000, 4'000, -6'000},
        {entry("", "sale", 10'000, 10'000, 0), "Pesin Satis", "Peşin Satış", 10'000, 10'000, 0},
        {entry("", "sale", 10'000, 9'000, 0), "Pesin Satis", "Peşin Satış", 10'000, 9'000, -1'000},
        {entry("", "manual_debt", 5'000, 0, 0), "Elle Eklenen Borc", "Elle Eklenen Borç", 5'000, 0, -5'000},
        {entry("", "manual_debt", 5'000, 0, 3'000), "Elle Eklenen Borc", "Elle Eklenen Borç", 5'000, 0, -3'000},
        {entry("", "collection", 6'000, 0, 0), "Tahsilat", "Tahsilat", 0, 6'000, 6'000},
        {entry("", "collection", 6'000, 2'500, 0), "Tahsilat", "Tahsilat", 0, 2'500, 2'500},
        {entry("", "payment", 7'000, 0, 0), "Odeme", "Ödeme", 0, 7'000, 7'000},
        {entry("", "cancellation", 10'000, 4'000, 0), "Satis Iptali", "Satış İptali", 0, 6'000, 6'000},
        {entry("", "cancellation", 10'000, 4'000, 5'000), "Satis Iptali", "Satış İptali", 0, 5'000, 5'000},
        {entry("", "refund", 5'000, 5'000, 0), "Iade (Nakit)", "İade (Nakit)", 5'000, 5'000, 0},
        {entry("", "refund", 5'000, 0, 0), "Iade (Bakiyeye)", "İade (Bakiyeye)", 0, 5'000, 5'000},
        // Codes compare exactly; anything else is labelled with its code.
        {entry("", "Sale", 3'000, 1'000, 0), "Sale", "Sale", 3'000, 1'000, -2'000},
        {entry("", "hazelnut_cut", 3'000, 4'000, 0), "hazelnut_cut", "hazelnut_cut", 3'000, 4'000, 1'000},
        {entry("", "", 3'000, 0, 0), "", "", 3'000, 0, -3'000},
    };
    for (const Case& c : cases) {
        // The label is added to the type because several cases share a code.
        SCOPED_TRACE(c.entry.type.toStdString() + " " + c.plain);
        const StatementStep step = statementStep(c.entry);
        // The type code is passed along with the kind because an unknown code serves as its own
        // label.
        EXPECT_EQ(statementLabel(step.kind, c.entry.type, false), QString::fromUtf8(c.plain));
        EXPECT_EQ(statementLabel(step.kind, c.entry.type, true), QString::fromUtf8(c.turkish));
        EXPECT_EQ(step.debit, MoneyCents(c.debit));
        EXPECT_EQ(step.credit, MoneyCents(c.credit));
        EXPECT_EQ(step.change, MoneyCents(c.change));
    }
}

TEST(StatementRuleTest, RowsAreInDateOrderWithARunningBalanceFromZero) {
    StatementRecord record;
    record.customerBalance = MoneyCents(-99'999);  // the stored balance is not the start
    // Given out of order, so the rows must be sorted before the balance is summed: -6'000 after
    // the sale, 0 after the collection and -1'500 after the manual debt.
    record.transactions = {entry("2025-03-05T09:00:00.000", "collection", 6'000, 6'000, 0),
                           entry("2025-03-01T12:00:00.000", "sale", 10'000, 4'000, 6'000),
                           entry("2025-03-07T18:45:00.000", "manual_debt", 1'500, 0, 0)};
    const std::vector<StatementRow> rows = statementRows(record);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].dateText, QStringLiteral("01.03.2025 12:00"));
    EXPECT_EQ(rows[0].balance, MoneyCents(-6'000));
    EXPECT_EQ(rows[1].dateText, QStringLiteral("05.03.2025 09:00"));
    EXPECT_EQ(rows[1].balance, MoneyCents(0));
    EXPECT_EQ(rows[2].balance, MoneyCents(-1'500));
}

// Adds customers and ledger entries in the form the service takes them, with money as lira in
// doubles and not yet in kurus.
class StatementExportTest : public ReportExportTest {
protected:
    static CustomerEntity customer(const QString& name, double balance) {
        CustomerEntity customer;
        customer.id = QStringLiteral("c1");
        customer.name = name;
        customer.phone = QStringLiteral("0532 444 55 66");
        // Turkish letters on both sides of the sign, so the contact line also tests the PDF's
        // text.
        customer.email = QStringLiteral("ayşe@örnek.com.tr");
        customer.balance = balance;
        return customer;
    }
    static FinancialTransactionEntity ledger(const char* type, double amount, double paid, double debt, Timestamp at) {
        FinancialTransactionEntity entry;
        entry.type = QString::fromLatin1(type);
        entry.amount = amount;
        entry.paidAmount = paid;
        entry.debtAmount = debt;
        entry.createdAt = at;
        return entry;
    }
    // Newest first, so a statement has to turn them round. The sale leaves 100 - 40 = 60 owing and
    // the collection of 60 brings the balance to 0, an hour later but on the next day.
    static std::vector<FinancialTransactionEntity> creditSaleThenCollection() {
        return {ledger("collection", 60, 60, 0, Timestamp::fromLocal(2025, 3, 12, 0, 30)),
                ledger("sale", 100, 40, 60, Timestamp::fromLocal(2025, 3, 11, 23, 30))};
    }
};

TEST_F(StatementExportTest, StatementWorkbookShowsTheHeaderBalanceAndTheWalkedEntries) {
    DocumentExportService exports = service();
    const QString written = runTask(exports.exportCustomerStatementExcel(customer(QStringLiteral("Merkez Büfe"), -150),
                                                                         creditSaleThenCollection(), QStringLiteral("₺")));
    // The space in the customer's name becomes an underscore while the Turkish letters stay.
    EXPECT_EQ(QFileInfo(written).fileName(), QStringLiteral("korvala_ekstre_Merkez_Büfe_20250314.xlsx"));
    const ReadSheet sheet = readWorkbook(written);
    EXPECT_EQ(sheet.names, QStringList{QStringLiteral("Cari Ekstre")});
    EXPECT_EQ(sheet.text(0, 0), QStringLiteral("CARI HESAP EKSTRESI"));
    EXPECT_EQ(sheet.text(1, 0), QStringLiteral("Musteri: Merkez Büfe"));
    EXPECT_EQ(sheet.text(2, 0), QStringLiteral("Telefon: 0532 444 55 66"));
    // The header shows the customer's stored balance, which here differs from the 0 the entries
    // lead to. The sign is dropped and told by the word in brackets: a balance below zero is a
    // debt.
    EXPECT_EQ(sheet.text(4, 0), QStringLiteral("Mevcut Bakiye: 150.00 ₺ (Borclu)"));
    EXPECT_EQ(sheet.text(6, 2), QStringLiteral("Borc (₺)"));
    EXPECT_EQ(sheet.text(6, 3), QStringLiteral("Alacak / Tahsilat (₺)"));
    const QStringList labels{sheet.text(7, 1), sheet.text(8, 1)};
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Vadeli Satis"), QStringLiteral("Tahsilat")}));
    // Column titles are in row 6 and the entries follow from row 7, oldest first.
    EXPECT_EQ(sheet.text(7, 0), QStringLiteral("11.03.2025 23:30"));
    EXPECT_EQ(sheet.number(7, 2), 100.0);
    EXPECT_EQ(sheet.number(7, 3), 40.0);
    // The running balance is -60 but its cell holds 60; the side stands in the next column.
    EXPECT_EQ(sheet.number(7, 4), 60.0);
    EXPECT_EQ(sheet.text(7, 5), QStringLiteral("Borclu"));
    EXPECT_EQ(sheet.number(8, 2), 0.0);
    EXPECT_EQ(sheet.number(8, 3), 60.0);
    EXPECT_EQ(sheet.number(8, 4), 0.0);
    // A balance of exactly zero belongs to neither side and has a word of its own.
    EXPECT_EQ(sheet.text(8, 5), QStringLiteral("Dengede"));
}

TEST_F(StatementExportTest, HeaderBalanceStateFollowsTheStoredBalance) {
    struct Case {
        double balance;
        const char* line;
    };
    // A balance of 0.004 is less than half a kurus and comes out as 0.00, so it must count as no
    // balance and not as credit.
    for (const Case& c : {Case{0, "Mevcut Bakiye: 0.00 TL (Bakiye Yok)"}, Case{0.004, "Mevcut Bakiye: 0.00 TL (Bakiye Yok)"},
                          Case{250, "Mevcut Bakiye: 250.00 TL (Alacakli)"}}) {
        SCOPED_TRACE(c.line);
        const StatementRecord record =
            DocumentExportService::statementRecord(customer(QStringLiteral("A"), c.balance), {}, QStringLiteral("TL"));
        // Builds the bytes without the export task, so the test writes them to the folder itself
        // before reading them back.
        const QByteArray bytes = DocumentExportService::buildCustomerStatementExcel(record, folder(), now());
        const QString written = folder().writeFile(QStringLiteral("state.xlsx"), bytes);
        EXPECT_EQ(readWorkbook(written).text(4, 0), QString::fromLatin1(c.line));
    }
}

TEST_F(StatementExportTest, NamesThatAreNoFileNameStayInsideTheExportFolder) {
    struct Case {
        const char* name;
        const char* file;
    };
    // A slash becomes an underscore, a name of blanks shrinks to nothing, and inner spaces turn
    // into underscores while dots stay. So "/" gives three underscores in a row: the prefix's, its
    // own and the one before the date. Dots left in ".." are only part of a longer name, with no
    // slash to make them a path.
    const Case cases[] = {{"/", "korvala_ekstre___20250314.xlsx"},
                          {"..", "korvala_ekstre_.._20250314.xlsx"},
                          {"   ", "korvala_ekstre__20250314.xlsx"},
                          {"../../etc/passwd", "korvala_ekstre_.._.._etc_passwd_20250314.xlsx"},
                          {"A/B Ltd. Şti.", "korvala_ekstre_A_B_Ltd._Şti._20250314.xlsx"}};
    DocumentExportService exports = service();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString written = runTask(
            exports.exportCustomerStatementExcel(customer(QString::fromUtf8(c.name), 0), {}, QStringLiteral("TL")));
        // The path is checked apart from the name, since a slash that got through would move the
        // file to another folder.
        EXPECT_EQ(QFileInfo(written).absolutePath(), folder().path());
        EXPECT_EQ(QFileInfo(written).fileName(), QString::fromUtf8(c.file));
        EXPECT_TRUE(QFileInfo(written).isFile());
    }
    // Five names gave five files, so none of them replaced another.
    EXPECT_EQ(exportedFiles().size(), 5);
}

TEST_F(StatementExportTest, UnreadableLedgerDateFailsTheStatementWithItsText) {
    StatementRecord record;
    record.currency = QStringLiteral("TL");
    record.transactions = {entry("dün akşam", "sale", 100, 100, 0)};
    // Both outputs parse the date text and must fail with the same message.
    for (const bool isPdf : {false, true}) {
        SCOPED_TRACE(isPdf ? "pdf" : "workbook");
        try {
            if (isPdf) {
                // Laying out the pages already reads the dates, so no PDF has to be written to see
                // the failure.
                DocumentExportService::layoutCustomerStatementPdf(record, now(), DocumentExportService::loadFonts());
            } else {
                DocumentExportService::buildCustomerStatementExcel(record, folder(), now());
            }
            FAIL() << "built";
        } catch (const StateError& error) {
            EXPECT_EQ(error.userMessage(), QStringLiteral("Tarih okunamadı: \"dün akşam\""));
        }
    }
}

// Collects the text items in page order and passes over boxes and other items; a negative
// `pageIndex` takes all pages. The items are copied, so the result does not depend on the layout.
std::vector<PdfText> textsOf(const PdfLayout& layout, int pageIndex = -1) {
    std::vector<PdfText> texts;
    for (size_t page = 0; page < layout.pages().size(); ++page) {
        if (pageIndex >= 0 && static_cast<int>(page) != pageIndex) continue;
        for (const PdfItem& item : layout.pages()[page].items) {
            if (const auto* text = std::get_if<PdfText>(&item)) texts.push_back(*text);
        }
    }
    return texts;
}

// Matches the whole text and returns the first hit, so a repeated text yields its earliest place.
// The pointer leads into `texts`: keep that vector in a variable and unchanged while the pointer
// is in use.
const PdfText* find(const std::vector<PdfText>& texts, const QString& text) {
    for (const PdfText& item : texts) {
        if (item.text == text) return &item;
    }
    return nullptr;
}

TEST_F(StatementExportTest, PdfRowsCarryTheBalanceSideAndRightAlignedAmounts) {
    const PdfFontSet fonts = DocumentExportService::loadFonts();
    // Fatal, because the Turkish letters and the lira sign looked for below depend on this font.
    ASSERT_TRUE(fonts.supportsUnicode) << "the bundled font did not load";
    const StatementRecord record = DocumentExportService::statementRecord(
        customer(QStringLiteral("Şeyma Doğan İnce"), 250), creditSaleThenCollection(), QStringLiteral("₺"));
    const PdfLayout layout = DocumentExportService::layoutCustomerStatementPdf(record, now(), fonts);
    ASSERT_EQ(layout.pages().size(), 1u);
    const std::vector<PdfText> texts = textsOf(layout);
    // Each entry must be a complete text item, not part of one. The collection has no debit, which
    // prints as "-", whereas its zero running balance is written out as "0.00 ₺". The side of a
    // balance is a letter in the same cell, (B) after the sale.
    for (const QString& expected :
         {QStringLiteral("CARİ HESAP EKSTRESİ"), QStringLiteral("14.03.2025 10:30"), QStringLiteral("Müşteri Bilgileri:"),
          QStringLiteral("Ad Soyad: Şeyma Doğan İnce"), QStringLiteral("Telefon: 0532 444 55 66"),
          QStringLiteral("E-posta: ayşe@örnek.com.tr"), QStringLiteral("İşlem Geçmişi:"), QStringLiteral("İşlem Tipi"),
          QStringLiteral("Borç"), QStringLiteral("Vadeli Satış"), QStringLiteral("100.00 ₺"), QStringLiteral("40.00 ₺"),
          QStringLiteral("60.00 ₺ (B)"), QStringLiteral("-"), QStringLiteral("60.00 ₺"), QStringLiteral("0.00 ₺")}) {
        EXPECT_NE(find(texts, expected), nullptr) << expected.toStdString();
    }
    // The stored 250 gives this line its amount, side and green colour, though the entries end at
    // zero.
    const PdfText* balance = find(texts, QStringLiteral("Mevcut Bakiye: 250.00 ₺ (Alacaklı)"));
    ASSERT_NE(balance, nullptr);
    EXPECT_TRUE(balance->bold);
    EXPECT_EQ(balance->color, QColor(0x4C, 0xAF, 0x50));
    // The balance column's title, a text of its own; the line above it with "Mevcut Bakiye" does
    // not match because the comparison is exact.
    const PdfText* header = find(texts, QStringLiteral("Bakiye"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->color, QColor(Qt::white));
    EXPECT_TRUE(header->bold);

    // The amount columns end at their cells' right edges: the header's and the rows' alike.
    const PdfText* debit = find(texts, QStringLiteral("100.00 ₺"));
    const PdfText* debitTitle = find(texts, QStringLiteral("Borç"));
    ASSERT_NE(debit, nullptr);
    ASSERT_NE(debitTitle, nullptr);
    // An item's right edge is its baseline start plus its width. Title and amount differ in width,
    // so equal right edges mean right alignment; the tolerance absorbs rounding in the
    // floating-point sums.
    EXPECT_NEAR(debit->baseline.x() + debit->width, debitTitle->baseline.x() + debitTitle->width, 0.01);
    const PdfText* runningDebt = find(texts, QStringLiteral("60.00 ₺ (B)"));
    ASSERT_NE(runningDebt, nullptr);
    EXPECT_NEAR(runningDebt->baseline.x() + runningDebt->width, header->baseline.x() + header->width, 0.01);
    // Balance is the last column, so its text ends one cell padding inside the page's content
    // area.
    EXPECT_NEAR(runningDebt->baseline.x() + runningDebt->width, layout.contentRect().right() - PdfLayout::kCellPadding,
                0.01);

    // The green header cells.
    int greenCells = 0;
    for (const PdfItem& item : layout.pages()[0].items) {
        if (const auto* box = std::get_if<PdfBox>(&item); box && box->fill == QColor(0x38, 0x8E, 0x3C)) ++greenCells;
    }
    // One box for each column. The PDF has five where the workbook has six, since the side of the
    // balance shares the amount's cell.
    EXPECT_EQ(greenCells, 5);
}

TEST_F(StatementExportTest, PdfInCreditAndCustomerWithoutContactsAndTheColoursOfEachState) {
    struct Case {
        double balance;
        const char* line;
        QColor color;
    };
    // Contacts are cleared so that both lines must still appear, with "-" in place of the value.
    CustomerEntity bare = customer(QStringLiteral("Ali"), 0);
    bare.phone.clear();
    bare.email.clear();
    // Debt is red and no balance grey; the green of a credit is checked in the test before. 0.004
    // rounds to 0.00 and so takes the grey.
    for (const Case& c : {Case{-250, "Mevcut Bakiye: 250.00 TL (Borçlu)", QColor(0xF4, 0x43, 0x36)},
                          Case{0.004, "Mevcut Bakiye: 0.00 TL (Bakiye Yok)", QColor(0x61, 0x61, 0x61)}}) {
        SCOPED_TRACE(c.line);
        bare.balance = c.balance;
        // A refund with nothing paid out goes to the balance, so the walk from zero ends at +50
        // and the row shows "50.00 TL (A)", whatever the stored balance in the header says.
        const StatementRecord record = DocumentExportService::statementRecord(
            bare, {ledger("refund", 50, 0, 0, Timestamp::fromLocal(2025, 3, 2, 10, 0))}, QStringLiteral("TL"));
        const PdfLayout layout =
            DocumentExportService::layoutCustomerStatementPdf(record, now(), DocumentExportService::loadFonts());
        const std::vector<PdfText> texts = textsOf(layout);
        const PdfText* line = find(texts, QString::fromUtf8(c.line));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->color, c.color);
        EXPECT_NE(find(texts, QStringLiteral("Telefon: -")), nullptr);
        EXPECT_NE(find(texts, QStringLiteral("E-posta: -")), nullptr);
        EXPECT_NE(find(texts, QStringLiteral("İade (Bakiyeye)")), nullptr);
        EXPECT_NE(find(texts, QStringLiteral("50.00 TL (A)")), nullptr);
    }
}

// For tests that read a finished PDF with outside programs. They are skipped, not failed, on a
// machine without them.
class StatementPdfFileTest : public StatementExportTest {
protected:
    void SetUp() override {
        // The base set-up comes first, so it has run even when the loop below skips the test.
        StatementExportTest::SetUp();
        for (const char* tool : {"pdftotext", "pdftoppm", "pdffonts"}) {
            // The skip returns from `SetUp`, and the test body is then not run.
            if (!hasPopplerTool(QString::fromLatin1(tool))) GTEST_SKIP() << tool << " missing (poppler-utils)";
        }
    }
    // The pages as pictures, to be looked at; KORVALA_PICTURES names where they go.
    void keepPages(const QString& pdf, const QString& name) {
        // Without the variable the pictures go to the test's own temporary folder. The local
        // `folder` hides the fixture's method of that name inside this function.
        const QString folder = qEnvironmentVariable("KORVALA_PICTURES", path());
        bool ok = false;
        // Renders at 80 dots per inch. The last argument is only the start of a file name: the
        // tool adds the page number and the extension.
        runPopplerTool(QStringLiteral("pdftoppm"),
                       {QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-png"), pdf, QDir(folder).filePath(name)},
                       &ok);
        EXPECT_TRUE(ok);
    }
};

TEST_F(StatementPdfFileTest, EmptyStatementIsOnePageWithTheHeaderRowOnly) {
    DocumentExportService exports = service();
    const QString pdf = runTask(exports.exportCustomerStatementPdf(customer(QStringLiteral("Gülşen Ağaoğlu İşcan"), 0), {},
                                                                   QStringLiteral("₺")));
    EXPECT_EQ(QFileInfo(pdf).fileName(), QStringLiteral("korvala_ekstre_Gülşen_Ağaoğlu_İşcan_20250314.pdf"));
    bool ok = false;
    // The closing "-" sends the text to standard output, and `-layout` keeps the columns of a row
    // on one line.
    const QString text = runPopplerTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &ok);
    ASSERT_TRUE(ok);
    for (const QString& expected :
         {QStringLiteral("CARİ HESAP EKSTRESİ"), QStringLiteral("Ad Soyad: Gülşen Ağaoğlu İşcan"),
          QStringLiteral("Mevcut Bakiye: 0.00 ₺ (Bakiye Yok)"), QStringLiteral("İşlem Geçmişi:"),
          QStringLiteral("İşlem Tipi")}) {
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    }
    // The tool ends each page with a form feed, so counting them counts the pages.
    EXPECT_EQ(text.count(u'\f'), 1) << "one page";
    const QString fonts = runPopplerTool(QStringLiteral("pdffonts"), {pdf}, &ok);
    // Searched as a part of the output because the tool prints a table, in which an embedded
    // subset's name also has a prefix.
    EXPECT_TRUE(fonts.contains(QStringLiteral("DejaVuSans"))) << fonts.toStdString();
    keepPages(pdf, QStringLiteral("statement-empty"));
}

TEST_F(StatementPdfFileTest, FiveHundredEntriesFlowOverPagesWithTheHeaderOnEach) {
    std::vector<FinancialTransactionEntity> entries;
    for (int index = 0; index < 500; ++index) {
        // One entry an hour, so no two share a time and their order is fixed. The cast makes the
        // product 64 bits wide; a 32-bit int would overflow from index 597 on.
        const Timestamp at = Timestamp::fromLocal(2024, 1, 1, 9, 0).plusMilliseconds(std::int64_t(index) * 3'600'000);
        // Even entries are sales that leave 120.5 - 20.5 = 100 owing and odd ones collect 75, so
        // each pair adds 25 to the debt.
        entries.push_back(index % 2 == 0 ? ledger("sale", 120.5, 20.5, 100, at) : ledger("collection", 75, 75, 0, at));
    }
    DocumentExportService exports = service();
    const QString pdf = runTask(exports.exportCustomerStatementPdf(customer(QStringLiteral("Kuruyemişçi Şükrü"), -6250),
                                                                   entries, QStringLiteral("₺")));
    bool ok = false;
    const QString text = runPopplerTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &ok);
    ASSERT_TRUE(ok);
    // The text ends with a form feed, and skipping empty parts drops the empty piece after it.
    const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
    ASSERT_GT(pages.size(), 10);
    for (const QString& page : pages) {
        if (page.trimmed().isEmpty()) continue;
        // The table's titles have to be drawn again after each page break, not only where the
        // table starts.
        EXPECT_TRUE(page.contains(QStringLiteral("İşlem Tipi"))) << "a page without the table header";
    }
    EXPECT_EQ(text.count(QStringLiteral("Vadeli Satış")), 250);
    // The word also stands in the credit column's title, which is repeated with the header, so
    // those hits are taken off before comparing.
    EXPECT_EQ(text.count(QStringLiteral("Tahsilat")) - text.count(QStringLiteral("Alacak / Tahsilat")), 250);
    // 250 credit sales leave 100 each, 250 collections take 75 back.
    EXPECT_TRUE(text.contains(QStringLiteral("6250.00 ₺ (B)"))) << "the last running balance";
    keepPages(pdf, QStringLiteral("statement-500"));
}

TEST_F(StatementExportTest, ShareRefusesAMissingFileAndShowsAWrittenOne) {
    QList<QUrl> shown;
    // The stub holds a reference to the local list, so it must not stay set after this function
    // returns.
    DocumentOpener::setOpenUrlForTesting([&shown](const QUrl& url) {
        shown << url;
        return true;
    });
    DocumentExportService exports = service();
    try {
        runTask(exports.shareFile(folder().path() + QStringLiteral("/never.xlsx"), QStringLiteral("Stok Raporu")));
        // Records the failure and goes on, where `FAIL()` would return and leave the stub in
        // place.
        ADD_FAILURE() << "shared";
    } catch (const StateError& error) {
        EXPECT_EQ(error.userMessage(), QStringLiteral("Paylasilacak dosya bulunamadı."));
    }
    // A refused file must not reach the opener at all.
    EXPECT_TRUE(shown.isEmpty());
    const QString written = runTask(exports.exportStockReportExcel({}));
    runTask(exports.shareFile(written, QStringLiteral("Stok Raporu")));
    // What is opened is the folder that holds the file, not the file itself.
    EXPECT_EQ(shown, QList<QUrl>{QUrl::fromLocalFile(folder().path())});
    DocumentOpener::setOpenUrlForTesting({});
}

}  // namespace
}  // namespace korvala::testing

namespace korvala::testing {
namespace {

// The customer page's export sheet over the exporter its slot hands out.
TEST_F(StatementExportTest, CustomerSheetWritesBothFilesThroughTheWiredExporterAndShowsThem) {
    ProviderContainer container;
    // Checks only which exporter the provider hands out. The sheet below gets one of its own, so
    // that its files land in the temporary folder and carry the fixture's date.
    ASSERT_NE(std::dynamic_pointer_cast<DocumentExportService>(container.read(customerStatementExporterProvider)), nullptr);

    QList<QUrl> shown;
    DocumentOpener::setOpenUrlForTesting([&shown](const QUrl& url) {
        shown << url;
        return true;
    });
    StatementExportServices services;
    services.exporter = std::make_shared<DocumentExportService>(folder(), clock_);
    // The sheet keeps the customer and entries for both exports, so one instance is used twice.
    StatementExportSheet sheet(customer(QStringLiteral("Merkez Büfe"), -40), creditSaleThenCollection(), services);
    for (const auto action : {StatementExportSheet::Action::excel, StatementExportSheet::Action::pdf}) {
        const StatementExportSheet::Outcome outcome = runTask(sheet.exportFile(action));
        // An outcome that does not close may carry a notice, which is printed to tell why the
        // export failed.
        EXPECT_TRUE(outcome.closes) << outcome.notice.value_or(QString()).toStdString();
    }
    // The listing is sorted by name, so the PDF comes first although the workbook was written
    // before it. The two share a base name and differ in extension only, so neither replaces the
    // other.
    EXPECT_EQ(exportedFiles(), (QStringList{QStringLiteral("korvala_ekstre_Merkez_Büfe_20250314.pdf"),
                                            QStringLiteral("korvala_ekstre_Merkez_Büfe_20250314.xlsx")}));
    // Each export shows its result once, without a separate call to share it.
    EXPECT_EQ(shown.size(), 2);
    DocumentOpener::setOpenUrlForTesting({});
}

}  // namespace
}  // namespace korvala::testing
