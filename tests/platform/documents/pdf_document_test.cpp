/*
 * Checks PDF output in two stages. The layout tests read the positioned items of each page
 * directly, to judge wrapping, page breaks and alignment. The sample tests turn a document into
 * bytes, write them to the temporary folder and let the Poppler tools read them back as page
 * facts, fonts, text and pictures. Both stages share one sample report, and a plain painter
 * routine serves as the reference that the document's own drawing must match pixel for pixel. A
 * last test looks at the QR code picture by itself.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include "platform/documents/pdf_document.h"
#include "platform/documents/qr_code_image.h"
#include "platform/worker_thread.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "platform/documents/poppler_tools.h"

namespace korvala::testing {
namespace {

// The regular face goes first and the bold one second. Taking both from the build folder keeps
// text widths, and with them the line and page breaks, independent of the fonts installed on the
// machine.
PdfFontPair bundledFonts() {
    return {buildPath(QStringLiteral("data/assets/fonts/DejaVuSans.ttf")),
            buildPath(QStringLiteral("data/assets/fonts/DejaVuSans-Bold.ttf"))};
}

// The pointers lead into the page's own items, so they must not be used after the layout has been
// added to or destroyed. They keep the order of the items, which the tests rely on when they index
// the result.
std::vector<const PdfText*> textsOf(const PdfPage& page) {
    std::vector<const PdfText*> texts;
    for (const PdfItem& item : page.items) {
        if (const auto* text = std::get_if<PdfText>(&item)) texts.push_back(text);
    }
    return texts;
}

std::vector<const PdfBox*> boxesOf(const PdfPage& page) {
    std::vector<const PdfBox*> boxes;
    for (const PdfItem& item : page.items) {
        if (const auto* box = std::get_if<PdfBox>(&item)) boxes.push_back(box);
    }
    return boxes;
}

// Three columns, so the rows given to this table carry three cells. The check of page two finds
// the headings by this order, with the product at 0 and the amount at 2.
const QList<PdfColumn> kSaleColumns = {
    {QStringLiteral("Ürün"), 4, PdfAlign::left},
    {QStringLiteral("Miktar"), 1, PdfAlign::right},
    {QStringLiteral("Tutar (₺)"), 1.5, PdfAlign::right},
};

// Row 0 is the 100 gr product with quantity 1 and amount 24,50; row 69 is the 169 gr one with
// quantity 2 and amount 93,50. The weight differs from row to row, so a lost, doubled or swapped
// row can be told by its name.
QStringList saleRow(int index) {
    return {QStringLiteral("Kavrulmuş Fındık İçi Şekerli Çıtır %1 gr").arg(100 + index), QString::number(1 + index % 4),
            QStringLiteral("%1,50").arg(24 + index)};
}

// The sample: Turkish headings and text, a table of 70 sales lines over two pages, a QR code.
void writeSample(PdfLayout& layout) {
    layout.paragraph(QStringLiteral("Günlük Satış Raporu — Çarşı Şubesi"), {16, true});
    layout.paragraph(QStringLiteral("Ağaçlı yolda ışıklı vitrin: ĞÜŞİÖÇ ğüşıöç, toplam 12.345,67 ₺."));
    layout.space(6);
    layout.beginTable(kSaleColumns);
    for (int index = 0; index < 70; ++index) layout.tableRow(saleRow(index));
    layout.tableRow({QStringLiteral("Genel Toplam"), QStringLiteral("175"), QStringLiteral("4.291,00")}, true);
    layout.endTable();
    layout.space(10);
    layout.image(qrCodeImage(QStringLiteral("https://korvala.example/rapor?şube=Çarşı&gün=2026-12-19"), QrErrorLevel::medium),
                 QSizeF(96, 96), PdfAlign::right);
    layout.paragraph(QStringLiteral("Raporu doğrulamak için kodu okutun."), {8, false, PdfAlign::right});
}

// These tests look at laid-out items and need no Poppler tool, so they also run where
// PdfSampleTest skips.
class PdfDocumentTest : public TempDirTest {};

TEST_F(PdfDocumentTest, ParagraphsWrapInsideTheContentWidthAndCutAWordTooLongForALine) {
    PdfLayout layout(loadPdfFonts({}, bundledFonts(), QStringLiteral("[test]")));
    const QRectF content = layout.contentRect();
    const QString words = QStringLiteral("Şu çığ gibi büyüyen ödeme listesi İzmir ve Iğdır şubelerinde ");
    layout.paragraph(words.repeated(8).trimmed());
    // 400 letters without a blank leave no place to break, so the word has to be cut.
    const QString unbroken = QStringLiteral("Ç").repeated(400);
    layout.paragraph(unbroken);
    ASSERT_EQ(layout.pages().size(), 1u);
    const std::vector<const PdfText*> lines = textsOf(layout.pages().front());
    ASSERT_GT(lines.size(), 4u);
    // The lines are sorted back into the two paragraphs. No word of the first one starts with a
    // capital Ç, so that letter marks the pieces of the cut word. The pieces are joined directly,
    // the other lines with one blank.
    QStringList rejoined;
    QString cut;
    double lastBaseline = 0;
    for (const PdfText* line : lines) {
        EXPECT_LE(line->width, content.width() + 0.01) << line->text.toStdString();
        EXPECT_DOUBLE_EQ(line->baseline.x(), content.left());
        EXPECT_GT(line->baseline.y(), lastBaseline);
        lastBaseline = line->baseline.y();
        (line->text.startsWith(u'Ç') ? cut : rejoined.emplaceBack()) += line->text;
    }
    rejoined.removeAll(QString());
    // Equality shows that a break takes the place of exactly one blank and that no word is lost or
    // doubled.
    EXPECT_EQ(rejoined.join(u' '), words.repeated(8).trimmed());
    EXPECT_EQ(cut, unbroken);
    // The line before a break would not have taken the next word.
    EXPECT_GT(layout.textWidth(lines[0]->text + u' ' + lines[1]->text.section(u' ', 0, 0), 10, false), content.width());
}

// Widths swept in small steps put many breaks right at a line's end, where a width added up
// from words could differ from the line measured whole.
TEST_F(PdfDocumentTest, EachLineTakesTheNextWordExactlyWhenTheWholeLineFits) {
    PdfLayout layout(loadPdfFonts({}, bundledFonts(), QStringLiteral("[test]")));
    const QStringList texts = {
        QStringLiteral("Kavrulmuş Fındık İçi Şekerli Çıtır 250 gr"),
        QStringLiteral("AVATAR Yeni Tavuk WAWA Tüy VAT Yayla AT VA LT"),
        QStringLiteral("Ağaçlı yolda ışıklı vitrin: ĞÜŞİÖÇ ğüşıöç, toplam 12.345,67 ₺."),
        QStringLiteral("  iki  boşluklu   metin ve sonda boşluk  "),
    };
    for (const bool isBold : {false, true}) {
        for (const QString& text : texts) {
            const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
            double widest = 0;
            // The sweep starts just above the widest single word. Any narrower and words would be
            // cut, and the comparison with the word list further down would no longer hold.
            for (const QString& word : words) widest = std::max(widest, layout.textWidth(word, 9, isBold));
            // The end lies a little beyond the full width, so the last steps also cover the text
            // that fits on one line.
            for (double width = widest + 0.01; width < layout.textWidth(text, 9, isBold) + 3; width += 0.37) {
                const QStringList lines = layout.wrap(text, 9, isBold, width);
                const QString where = QStringLiteral("%1 at %2%3").arg(text).arg(width).arg(isBold ? " bold" : "");
                ASSERT_FALSE(lines.isEmpty()) << where.toStdString();
                // A text given back whole keeps its own blanks and has no break to judge.
                if (lines.size() == 1 && lines.front() == text) continue;
                // Words are compared, not strings, because the last text has runs of blanks whose
                // length is not judged here.
                EXPECT_EQ(lines.join(u' ').split(u' ', Qt::SkipEmptyParts), words) << where.toStdString();
                for (qsizetype at = 0; at < lines.size(); ++at) {
                    EXPECT_LE(layout.textWidth(lines[at], 9, isBold), width) << where.toStdString();
                    if (at + 1 == lines.size()) continue;
                    // The first word of the next line is put back behind this one. If the result
                    // still fitted, the line was broken too early; the check above catches a line
                    // broken too late.
                    const QString taken = lines[at] + u' ' + lines[at + 1].section(u' ', 0, 0);
                    EXPECT_GT(layout.textWidth(taken, 9, isBold), width) << where.toStdString() << " line " << at;
                }
            }
        }
    }
}

TEST_F(PdfDocumentTest, ATableFlowsOntoPageTwoWithItsHeaderAndRightAlignedAmounts) {
    PdfLayout layout(loadPdfFonts({}, bundledFonts(), QStringLiteral("[test]")));
    writeSample(layout);
    ASSERT_EQ(layout.pages().size(), 2u);
    const QRectF content = layout.contentRect();
    // Right-aligned cells end one cell padding inside the table's right edge, which is the edge of
    // the content here.
    const double amountRight = content.right() - PdfLayout::kCellPadding;
    int rows = 0;
    for (size_t pageIndex = 0; pageIndex < layout.pages().size(); ++pageIndex) {
        SCOPED_TRACE(pageIndex);
        const PdfPage& page = layout.pages()[pageIndex];
        for (const PdfBox* box : boxesOf(page)) {
            EXPECT_GE(box->rect.top(), content.top() - 0.01);
            EXPECT_LE(box->rect.bottom(), content.bottom() + 0.01);
            EXPECT_GE(box->rect.left(), content.left() - 0.01);
            EXPECT_LE(box->rect.right(), content.right() + 0.01);
        }
        const std::vector<const PdfText*> texts = textsOf(page);
        // Page two opens with the header again.
        if (pageIndex == 1) {
            ASSERT_GE(texts.size(), 3u);
            EXPECT_EQ(texts[0]->text, QStringLiteral("Ürün"));
            EXPECT_EQ(texts[2]->text, QStringLiteral("Tutar (₺)"));
            EXPECT_TRUE(texts[0]->bold);
            // Baseline minus font size is roughly the top of the letters. The 12 points leave room
            // for cell padding while still proving that the header sits at the top of the page.
            EXPECT_NEAR(texts[0]->baseline.y() - texts[0]->size, content.top(), 12);
        }
        for (const PdfText* text : texts) {
            // Matches cells that are an amount and nothing else, such as 24,50 or 4.291,00. The
            // anchors keep out the paragraph that has an amount in its middle, and quantities have
            // no comma.
            static const QRegularExpression amount(QStringLiteral("^[0-9.]+,[0-9]{2}$"));
            if (!amount.match(text->text).hasMatch()) continue;
            EXPECT_NEAR(text->baseline.x() + text->width, amountRight, 0.01) << text->text.toStdString();
            ++rows;
        }
    }
    // 70 sales lines and the total.
    EXPECT_EQ(rows, 71);
    // Every sales line is drawn once, whole, in order.
    QStringList names;
    for (const PdfPage& page : layout.pages()) {
        for (const PdfText* text : textsOf(page)) {
            if (text->text.startsWith(QStringLiteral("Kavrulmuş"))) names << text->text;
        }
    }
    ASSERT_EQ(names.size(), 70);
    // The full name is compared, so a name wrapped inside its cell would fail here even though its
    // first line passed the filter above.
    for (int index = 0; index < 70; ++index) EXPECT_EQ(names[index], saleRow(index)[0]);
}

class PdfSampleTest : public TempDirTest {
protected:
    // A skip during set-up keeps the test body from running, so the tests below can call the tools
    // without asking again. One missing tool skips a test even if that test would not have used
    // it.
    void SetUp() override {
        TempDirTest::SetUp();
        for (const char* tool : {"pdfinfo", "pdffonts", "pdftotext", "pdftoppm"}) {
            if (!hasPopplerTool(QString::fromLatin1(tool))) GTEST_SKIP() << tool << " missing (poppler-utils)";
        }
    }
    // Gives back the path so that it can go straight into a tool's arguments. A failed write is
    // recorded but does not end the test, as ASSERT cannot be used in a function that returns a
    // value.
    QString written(const QByteArray& bytes, const QString& name) {
        const QString at = file(name);
        EXPECT_TRUE(writeFile(at, bytes));
        return at;
    }
};

TEST_F(PdfSampleTest, TheSampleIsA4WithTheFontsEmbeddedAndItsTurkishTextReadable) {
    PdfDocument document(loadPdfFonts({}, bundledFonts(), QStringLiteral("[test]")));
    // Without a font that has the Turkish letters, the text checks below would say nothing about
    // the document.
    ASSERT_TRUE(document.layout().fonts().supportsUnicode);
    document.setTitle(QStringLiteral("Günlük Satış Raporu"));
    writeSample(document.layout());
    const QString pdf = written(document.toBytes(), QStringLiteral("sample.pdf"));

    bool ok = false;
    const QString info = runPopplerTool(QStringLiteral("pdfinfo"), {pdf}, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595 x 842 pts \\(A4\\)"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Günlük Satış Raporu"))) << info.toStdString();

    const QString fonts = runPopplerTool(QStringLiteral("pdffonts"), {pdf}, &ok);
    ASSERT_TRUE(ok);
    // The first two lines of the listing are the column titles and the dashes under them.
    const QStringList fontLines = fonts.split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(fontLines.isEmpty()) << fonts.toStdString();
    bool hasRegular = false;
    bool hasBold = false;
    for (const QString& line : fontLines) {
        SCOPED_TRACE(line.toStdString());
        // name type encoding emb sub uni object ID
        const QStringList columns = line.split(u' ', Qt::SkipEmptyParts);
        ASSERT_GE(columns.size(), 7);
        // Counted from the end because the type may itself contain a blank, as in CID TrueType.
        // The last five columns are emb, sub, uni and the two numbers of the object ID.
        EXPECT_EQ(columns[columns.size() - 5], QStringLiteral("yes")) << "not embedded";
        // An embedded subset carries a tag before its name, as in ABCDEF+DejaVuSans; the part
        // after the plus sign is the font's own name. A name without a tag stays as it is.
        const QString name = columns[0].section(u'+', -1);
        hasRegular = hasRegular || name == QStringLiteral("DejaVuSans");
        hasBold = hasBold || name == QStringLiteral("DejaVuSans-Bold");
    }
    EXPECT_TRUE(hasRegular && hasBold) << fonts.toStdString();

    // The -layout option keeps the cells of a table row on one line, and the final dash sends the
    // text to standard output.
    const QString text = runPopplerTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &ok);
    ASSERT_TRUE(ok);
    for (const QString& expected :
         {QStringLiteral("Günlük Satış Raporu — Çarşı Şubesi"), QStringLiteral("ĞÜŞİÖÇ ğüşıöç, toplam 12.345,67 ₺."),
          QStringLiteral("Kavrulmuş Fındık İçi Şekerli Çıtır 100 gr"), QStringLiteral("Kavrulmuş Fındık İçi Şekerli Çıtır 169 gr"),
          QStringLiteral("Tutar (₺)"), QStringLiteral("Genel Toplam"), QStringLiteral("Raporu doğrulamak için kodu okutun.")}) {
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString();
    }
    // pdftotext ends a page with a form feed, so index 1 is the second page.
    const QStringList pages = text.split(u'\f');
    ASSERT_GE(pages.size(), 2);
    EXPECT_EQ(pages[1].count(QStringLiteral("Tutar (₺)")), 1) << "header on page two";

    // The pages as pictures, kept to be looked at.
    const QString screens = buildPath(QStringLiteral("screens/documents"));
    ASSERT_TRUE(QDir().mkpath(screens));
    // The last argument is a prefix: the tool adds the page number and the extension, which gives
    // sample-1.png and sample-2.png.
    runPopplerTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("110"), QStringLiteral("-png"), pdf,
                                                QDir(screens).filePath(QStringLiteral("sample"))},
                   &ok);
    ASSERT_TRUE(ok);
    const QImage first(QDir(screens).filePath(QStringLiteral("sample-1.png")));
    const QImage second(QDir(screens).filePath(QStringLiteral("sample-2.png")));
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    // A4 at 110 dpi.
    EXPECT_EQ(first.size(), QSize(910, 1287));
}

TEST_F(PdfSampleTest, LettersComeBackAsTypedWithoutLigaturesSoACopiedCodeStaysTheSame) {
    // An ETTN is copied out of the document and typed into the portal: "ff" must stay two letters.
    const QString ettn = QStringLiteral("ETTN: 3ffa0c2e-9b1f-4fff-a0ff-6e2bdf00ff1c");
    PdfDocument document(loadPdfFonts({}, bundledFonts(), QStringLiteral("[test]")));
    document.layout().paragraph(ettn);
    // The same check for the bold face, with both fi and ff, since ligatures belong to the font
    // file and the two faces are separate files.
    document.layout().paragraph(QStringLiteral("Ofis fiyatı: affetmek, fiş"), {11, true});
    const QString pdf = written(document.toBytes(), QStringLiteral("codes.pdf"));
    bool ok = false;
    const QString text = runPopplerTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(text.contains(ettn)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Ofis fiyatı: affetmek, fiş"))) << text.toStdString();
}

TEST_F(PdfSampleTest, WithoutAUnicodeFontTheApplicationFontIsUsedAndSaidSo) {
    // The one candidate pair is missing and the bundled pair is empty, so nothing is left but the
    // application font. Its bold variant must still be bold.
    const PdfFontSet fallback = loadPdfFonts({{file(QStringLiteral("missing.ttf")), file(QStringLiteral("missing-bold.ttf"))}},
                                             PdfFontPair{}, QStringLiteral("[test]"));
    EXPECT_FALSE(fallback.supportsUnicode);
    EXPECT_EQ(fallback.regular.family(), QGuiApplication::font().family());
    EXPECT_TRUE(fallback.bold.bold());
    // A file that is no font, and a font without the Turkish letters, are passed over.
    ASSERT_TRUE(writeFile(file(QStringLiteral("broken.ttf")), "not a font"));
    const PdfFontSet chosen = loadPdfFonts({{file(QStringLiteral("broken.ttf")), bundledFonts().bold},
                                            {QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), QString()}},
                                           bundledFonts(), QStringLiteral("[test]"));
    EXPECT_TRUE(chosen.supportsUnicode);
    // The family is the same whether the installed DejaVu Sans or the bundled one was taken, so
    // this holds on machines without the installed file too.
    EXPECT_EQ(QFontInfo(chosen.regular).family(), QStringLiteral("DejaVu Sans"));
    // Still draws a readable document.
    PdfDocument document(fallback);
    // Kept to plain letters, because a fallback font is not promised to have the Turkish ones.
    document.layout().paragraph(QStringLiteral("Satis Raporu 12,50 TL"));
    const QString pdf = written(document.toBytes(), QStringLiteral("fallback.pdf"));
    bool ok = false;
    EXPECT_TRUE(runPopplerTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &ok).contains(QStringLiteral("Satis Raporu 12,50 TL")));
    EXPECT_TRUE(ok);
}

TEST_F(PdfSampleTest, TheSameDocumentIsBuiltOnAWorkerThread) {
    // Captures nothing and loads its own fonts, so the worker and the calling thread share neither
    // a document nor a layout.
    const auto build = [] {
        PdfDocument document(loadPdfFonts({}, bundledFonts(), QStringLiteral("[worker]")));
        writeSample(document.layout());
        return document.toBytes();
    };
    const QByteArray onWorker = runTask(runOnWorkerThread<QByteArray>(build));
    const QByteArray here = build();
    bool ok = false;
    const QString workerText = runPopplerTool(QStringLiteral("pdftotext"), {written(onWorker, QStringLiteral("w.pdf")), QStringLiteral("-")}, &ok);
    ASSERT_TRUE(ok);
    const QString hereText = runPopplerTool(QStringLiteral("pdftotext"), {written(here, QStringLiteral("h.pdf")), QStringLiteral("-")}, &ok);
    ASSERT_TRUE(ok);
    // Two empty texts would be equal as well, so this has to be ruled out for the comparison to
    // mean something. Text is compared instead of bytes because a PDF also records things like its
    // creation time.
    EXPECT_FALSE(workerText.isEmpty());
    EXPECT_EQ(workerText, hereText);
}

// Every item drawn on its own with the painter set afresh for it, text from its characters: the
// page PdfDocument must match however it shares state or reuses the layout's shaping.
QByteArray drawnItemByItem(const PdfLayout& layout) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // At 72 dots per inch one painter unit is one point, so the layout's coordinates can be used
    // as they are. The margins of zero below put the origin at the corner of the page for the same
    // reason.
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(layout.setup().size, QPageSize::Point), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    QPainter painter(&writer);
    for (size_t index = 0; index < layout.pages().size(); ++index) {
        // The writer starts with its first page open; a call before page 0 would put a blank page
        // in front.
        if (index > 0) writer.newPage();
        for (const PdfItem& item : layout.pages()[index].items) {
            if (const auto* text = std::get_if<PdfText>(&item)) {
                painter.setFont(layout.font(text->size, text->bold));
                painter.setPen(text->color);
                painter.drawText(text->baseline, text->text);
            } else if (const auto* box = std::get_if<PdfBox>(&item)) {
                // Width 0 must mean no outline. Passed on to QPen it would give a cosmetic pen,
                // which still draws a thin line.
                painter.setPen(box->strokeWidth > 0 ? QPen(Qt::black, box->strokeWidth) : QPen(Qt::NoPen));
                painter.setBrush(box->fill.isValid() ? QBrush(box->fill) : QBrush(Qt::NoBrush));
                painter.drawRect(box->rect);
            } else if (const auto* rule = std::get_if<PdfRule>(&item)) {
                painter.setPen(QPen(Qt::black, rule->width));
                painter.drawLine(rule->line);
            } else if (const auto* image = std::get_if<PdfImage>(&item)) {
                painter.drawImage(image->rect, image->image);
            }
        }
    }
    // Ending the painter completes the file; until then the bytes are not a whole PDF.
    painter.end();
    return bytes;
}

TEST_F(PdfSampleTest, PagesDrawAsThePainterDrawsTheirItemsOneByOne) {
    PdfDocument document(loadPdfFonts({}, bundledFonts(), QStringLiteral("[test]")));
    PdfLayout& layout = document.layout();
    ASSERT_TRUE(layout.fonts().supportsUnicode);
    // Texts QTextLayout shapes as the painter does, and texts it would not (tabs, right to left,
    // outside the basic plane), which the painter draws from their characters.
    struct Case {
        const char* name;
        QString text;
        PdfTextStyle style;
    };
    const QColor red(200, 30, 30);
    const std::vector<Case> cases = {
        {"turkish", QStringLiteral("Kavrulmuş Fındık İçi Şekerli Çıtır 100 gr"), {8}},
        {"bold, coloured", QStringLiteral("Genel Toplam ĞÜŞİÖÇ ğüşıöç"), {9, true, PdfAlign::left, red}},
        {"dash and lira", QStringLiteral("12.345,67 ₺ — toplam"), {10, false, PdfAlign::right}},
        {"trailing blank, centred", QStringLiteral("Toplam "), {10, false, PdfAlign::center}},
        {"kerned pairs", QStringLiteral("AVATAR Tolga Yavuz WAVE"), {14}},
        {"tab", QStringLiteral("Adet\t4"), {10}},
        {"right to left", QStringLiteral("שלום 42"), {10}},
        {"outside the basic plane", QStringLiteral("Fındık 🌰 kavanoz"), {10}},
    };
    // The cases go in first and each stays on one line, so the text at an index belongs to the
    // case at that index.
    for (const Case& row : cases) layout.paragraph(row.text, row.style);
    layout.rule();
    layout.beginTable(kSaleColumns);
    for (int index = 0; index < 3; ++index) layout.tableRow(saleRow(index));
    layout.tableRow({QStringLiteral("Genel Toplam"), QStringLiteral("10"), QStringLiteral("76,50")}, true);
    layout.endTable();
    // Red text after a bold table row, then a picture, then a plain paragraph: a font or colour
    // carried over from one item to the next would show in the pixels.
    layout.paragraph(QStringLiteral("Teslim alan: Ayşe Yılmaz"), {10, false, PdfAlign::left, red});
    layout.image(qrCodeImage(QStringLiteral("S-2026-0042"), QrErrorLevel::low), QSizeF(48, 48));
    layout.paragraph(QStringLiteral("İmza"));

    // One page is also what the rendering below needs, because -singlefile draws a single page.
    ASSERT_EQ(layout.pages().size(), 1u);
    const std::vector<const PdfText*> texts = textsOf(layout.pages().front());
    ASSERT_GE(texts.size(), cases.size());
    // Stands in for the page when measuring. Font metrics depend on the device's resolution, and
    // 72 / 0.0254 gives the 2835 dots per metre that make a pixel one point.
    QImage device(1, 1, QImage::Format_Mono);
    device.setDotsPerMeterX(qRound(72.0 / 0.0254));
    device.setDotsPerMeterY(qRound(72.0 / 0.0254));
    for (size_t index = 0; index < cases.size(); ++index) {
        const Case& row = cases[index];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(texts[index]->text, row.text);
        // The width must be that of the whole string, kerning and the trailing blank of the
        // centred case included, or aligned text would be shifted.
        EXPECT_DOUBLE_EQ(texts[index]->width,
                         QFontMetricsF(layout.font(row.style.size, row.style.bold), &device).horizontalAdvance(row.text));
    }

    const QString drawn = written(document.toBytes(), QStringLiteral("drawn.pdf"));
    const QString reference = written(drawnItemByItem(layout), QStringLiteral("reference.pdf"));
    bool ok = false;
    EXPECT_EQ(runPopplerTool(QStringLiteral("pdftotext"), {drawn, QStringLiteral("-")}, &ok),
              runPopplerTool(QStringLiteral("pdftotext"), {reference, QStringLiteral("-")}));
    ASSERT_TRUE(ok);
    for (const QString& pdf : {drawn, reference}) {
        // Cutting the four characters of .pdf leaves the output name, and -singlefile leaves out
        // the page number, so drawn.pdf becomes drawn.png beside it.
        runPopplerTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-png"),
                                                    QStringLiteral("-singlefile"), pdf, pdf.chopped(4)},
                       &ok);
        ASSERT_TRUE(ok) << pdf.toStdString();
    }
    const QImage page = QImage(file(QStringLiteral("drawn.png"))).convertToFormat(QImage::Format_RGB32);
    const QImage expected = QImage(file(QStringLiteral("reference.png"))).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(page.isNull());
    // Has to hold before the loop, which reads both pictures at the same coordinates.
    ASSERT_EQ(page.size(), expected.size());
    // Counted instead of checked pixel by pixel, so a mismatch gives one failure that tells how
    // large it is.
    int differing = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) differing += page.pixel(x, y) != expected.pixel(x, y) ? 1 : 0;
    }
    EXPECT_EQ(differing, 0);
}

TEST(QrCodeImageTest, SymbolsGrowWithTheLevelAndKeepTheirQuietZone) {
    const QString text = QStringLiteral("order|S-2026-0042|4321.50|Ayşe Yılmaz");
    const QImage low = qrCodeImage(text, QrErrorLevel::low, 4);
    const QImage high = qrCodeImage(text, QrErrorLevel::high, 4);
    ASSERT_FALSE(low.isNull());
    ASSERT_FALSE(high.isNull());
    // The same text needs more modules at the higher level, as more of the symbol goes to error
    // correction.
    EXPECT_GT(high.width(), low.width());
    EXPECT_EQ(low.width(), low.height());
    // At 4 pixels a module the side is a multiple of 4, so no module is cut or stretched.
    EXPECT_EQ(low.width() % 4, 0);
    // White around, the finder's black corner just inside the four quiet modules.
    EXPECT_EQ(qGray(low.pixel(0, 0)), 255);
    EXPECT_EQ(qGray(low.pixel(15, 15)), 255);
    // Four quiet modules of 4 pixels are 16, so pixels 0 to 15 are white and 16 is the first of
    // the symbol. From the right, the last column of the symbol is width - 1 - 16, hence the 17
    // below.
    EXPECT_EQ(qGray(low.pixel(16, 16)), 0);
    EXPECT_EQ(qGray(low.pixel(low.width() - 17, 16)), 0);
    // Text that cannot become a symbol gives a null image, not an exception: here an empty one,
    // and below one of 5000 characters, more than the largest QR code can hold.
    EXPECT_TRUE(qrCodeImage(QString(), QrErrorLevel::low).isNull());
    EXPECT_TRUE(qrCodeImage(QStringLiteral("x").repeated(5000), QrErrorLevel::high).isNull());
}

}  // namespace
}  // namespace korvala::testing
