#include <gtest/gtest.h>

#include <QDir>
#include <QHostAddress>
#include <QImage>
#include <QTcpSocket>
#include <QTest>

#include "infrastructure/printing/escpos_receipt_renderer.h"
#include "support/standin_process.h"
#include "support/escpos_text.h"
#include "support/fake_tcp_printer.h"
#include "support/temp_dir.h"
#include "support/tspl_lines.h"

namespace korvala::testing {
namespace {

// A sale receipt as the counter prints it, in the Turkish page the design asks for.
QByteArray turkishReceipt(const char* turkishMode) {
    // The figures agree with each other: 2 x 60 + 40 = 160, and 200 in cash leaves 40 change. The
    // qrData value is looked for by the reader's test, which expects it not to show up as text.
    const Json payload = Json::parse(R"({
        "business": {"name": "Şirin Kuruyemiş", "address": "Çarşı Mah. Fındık Sok. No: 5", "phone": "0454 212 34 56"},
        "document": {"kind": "sale", "number": "A1B2C3D4", "date": "2026-12-19T14:03:22.000", "payment": "Nakit",
                     "paymentBreakdown": {"cash": 200, "card": 0, "debt": 0}, "cashier": "Ayşe",
                     "subtotal": 160, "discount": 0, "total": 160, "paid": 200, "change": 40, "remaining": 0,
                     "qrData": "sale|a1b2c3d4|160.0"},
        "items": [{"name": "Fındık İçi 1 kg", "quantity": 2, "unitPrice": 60, "total": 120},
                  {"name": "Çay Öğütülmüş", "quantity": 1, "unitPrice": 40, "total": 40}],
        "currency": "TL"
    })");
    // Barcode, cut and drawer are all switched on, here and in the capabilities below, so that the
    // job can carry commands as well as text for the reader to skip.
    Json design = Json::parse(R"({"showLogo": false, "showBarcode": true, "showProductDetails": true, "font": "a",
        "textSize": "normal", "itemLayout": "auto", "footerText": "Teşekkür ederiz, yine bekleriz!", "feedLines": 2,
        "autoCut": true, "openCashDrawer": true})");
    // The one setting that differs between calls, so the receipts of two modes have the same
    // content to be read back.
    design["turkishMode"] = turkishMode;
    const Json capabilities = Json::parse(R"({"cashDrawer": true, "cutter": true, "paperWidthMm": 80})");
    return EscPosReceiptRenderer::renderBytes(dumpJson(payload), dumpJson(design), dumpJson(capabilities));
}

TEST(EscPosTextTest, ReadsBackTheReceiptsTurkishLettersInEitherPage) {
    for (const char* mode : {"cp857", "cp1254", "cp857_xprinter"}) {
        const QByteArray job = turkishReceipt(mode);
        // The bytes really are the page's, not UTF-8.
        ASSERT_FALSE(job.contains(QByteArrayLiteral("Fındık").constData())) << mode;
        // The reader is given the bytes alone, not the mode, so it has to learn the code page from
        // the job itself.
        const QString text = escPosText(job);
        for (const char* expected : {"Şirin Kuruyemiş", "Çarşı Mah. Fındık Sok.", "Fındık İçi 1 kg", "Çay Öğütülmüş",
                                     "Teşekkür ederiz, yine bekleriz!", "Ayşe"}) {
            EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << mode << ": " << expected << "\n"
                                                                    << text.toStdString();
        }
        // No command byte or QR data leaks into the text.
        EXPECT_FALSE(text.contains(QChar(0xFFFD))) << mode << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("sale|a1b2c3d4"))) << mode;
        // Line feed and tab are the only control characters let through; anything else below 32
        // would be a piece of a command taken for text. The code is printed as a number because
        // such a character would not show in the message.
        for (const QChar c : text)
            EXPECT_TRUE(c == u'\n' || c == u'\t' || c.unicode() >= 32) << mode << " " << int(c.unicode());
    }
}

using PrinterStandinTest = TempDirTest;

TEST_F(PrinterStandinTest, WritesEachJobAndTheTextItPrints) {
    StandinProcess printer(QStringLiteral("korvala-printer-standin"),
                           {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--out"), file("jobs")});
    ASSERT_TRUE(printer.start()) << printer.errors().toStdString();
    // Port 0 lets the system pick a free port, so the real one is read from after the last colon
    // of the address. toUShort gives 0 for text that is no number, which the ASSERT catches.
    const quint16 port = printer.address().section(QLatin1Char(':'), -1).toUShort();
    ASSERT_NE(port, 0);

    const QByteArray job = turkishReceipt("cp857");
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(client.waitForConnected(5000));
    client.write(job);
    ASSERT_TRUE(client.waitForBytesWritten(5000));
    client.disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return printer.output().contains("job "); }, 60'000))
        << printer.errors().toStdString();

    const QStringList written = QDir(file("jobs")).entryList(QDir::Files, QDir::Name);
    // ASSERT, because written[0] and written[1] are indexed below. Sorting by name puts the .bin
    // first and the text second.
    ASSERT_EQ(written.size(), 2) << written.join(u',').toStdString();
    EXPECT_TRUE(written[0].endsWith(QLatin1String(".bin")));
    EXPECT_EQ(readFile(file("jobs/" + written[0])), job);
    const QString text = QString::fromUtf8(readFile(file("jobs/" + written[1])));
    // The expected text comes from the same reader, so this shows only that the file holds its
    // result; the next line ties it to a known item.
    EXPECT_EQ(text, escPosText(job));
    EXPECT_TRUE(text.contains(QStringLiteral("Fındık İçi 1 kg")));
}

// Sends one job as the application's TCP transport does: a connection per job.
void sendJob(quint16 port, const QByteArray& job) {
    // A failed ASSERT leaves only this function, not the test that called it; the caller then
    // stops at its own wait for "job ".
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(client.waitForConnected(5000));
    client.write(job);
    ASSERT_TRUE(client.waitForBytesWritten(5000));
    client.disconnectFromHost();
}

// A label whose picture rows hold CR LF and quote bytes: the dump must take them by the
// BITMAP's size, not as line ends, and the picture must show the dots the printer prints.
TEST_F(PrinterStandinTest, AsALabelPrinterWritesTheCommandsAndEachLabelsPicture) {
    StandinProcess printer(QStringLiteral("korvala-printer-standin"),
                           {QStringLiteral("--language"), QStringLiteral("tspl"), QStringLiteral("--port"),
                            QStringLiteral("0"), QStringLiteral("--out"), file("labels")});
    ASSERT_TRUE(printer.start()) << printer.errors().toStdString();
    const quint16 port = printer.address().section(QLatin1Char(':'), -1).toUShort();

    // 16 dots by 2 rows; a 0 bit is a printed dot. Row 1: dots 0-7 blank, then "\r" and "\n"
    // bytes' patterns; row 2: all printed.
    const QByteArray rows = QByteArray("\xff\x0d", 2) + QByteArray("\x00\x00", 2);
    // BITMAP's third and fourth numbers are the width in bytes and the height in rows: 2 x 2 = 4
    // bytes of picture follow the last comma, exactly the size of rows.
    const QByteArray job = QByteArrayLiteral("SIZE 50 mm,30 mm\r\nGAP 2 mm,0 mm\r\nCLS\r\nBITMAP 0,0,2,2,0,") + rows +
                           QByteArrayLiteral("\r\nPRINT 1,1\r\n");
    sendJob(port, job);
    ASSERT_TRUE(QTest::qWaitFor([&] { return printer.output().contains("job "); }, 60'000))
        << printer.errors().toStdString();

    const QStringList written = QDir(file("labels")).entryList(QDir::Files, QDir::Name);
    const QStringList bins = written.filter(QStringLiteral(".bin"));
    ASSERT_EQ(bins.size(), 1) << written.join(u',').toStdString();
    // chopped(4) takes off ".bin"; the rest is the stem that the job's other files must share.
    const QString name = bins[0].chopped(4);
    // The whole list is compared, so an extra or missing file fails too; "-" sorts before ".",
    // which puts the picture first. The outer parentheses keep the commas in the braces from
    // splitting the macro's arguments.
    EXPECT_EQ(written, (QStringList{name + "-1.png", name + ".bin", name + ".txt"}));
    const QString base = file("labels/" + name);
    EXPECT_EQ(readFile(base + ".bin"), job);
    // CR LF becomes a single line feed, and the four picture bytes are left out after the BITMAP's
    // last comma.
    EXPECT_EQ(QString::fromUtf8(readFile(base + ".txt")),
              QStringLiteral("SIZE 50 mm,30 mm\nGAP 2 mm,0 mm\nCLS\nBITMAP 0,0,2,2,0,\nPRINT 1,1\n"));
    const QImage picture(base + "-1.png");
    // A picture that failed to load has size 0 x 0, so this also guards the pixel reads below.
    ASSERT_EQ(picture.size(), QSize(16, 2));
    QString dots;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 16; ++x) dots += qGray(picture.pixel(x, y)) < 128 ? u'#' : u'.';
        dots += u'|';
    }
    // First row: 0xff is eight blank dots, and 0x0d is 00001101, which with 0 as printed gives
    // "####..#.". Second row: two zero bytes, sixteen printed dots.
    EXPECT_EQ(dots, QStringLiteral("........####..#.|################|"));
}

TEST_F(PrinterStandinTest, RefusesALanguageItDoesNotSpeakAndGivesWayOnATakenPort) {
    StandinProcess unknown(QStringLiteral("korvala-printer-standin"),
                           {QStringLiteral("--language"), QStringLiteral("zpl"), QStringLiteral("--out"), file("x")});
    EXPECT_FALSE(unknown.start());
    EXPECT_TRUE(unknown.errors().contains("--language needs escpos or tspl")) << unknown.errors().toStdString();

    // The holder must outlive the second printer's start, or the port would be free again.
    FakeTcpPrinter holder;
    ASSERT_TRUE(holder.listen());
    StandinProcess second(QStringLiteral("korvala-printer-standin"),
                          {QStringLiteral("--port"), QString::number(holder.port()), QStringLiteral("--out"), file("y")});
    ASSERT_TRUE(second.start()) << second.errors().toStdString();
    // The notice has to be the only line before the address, and it must name the port really in
    // use.
    EXPECT_EQ(second.linesBefore(), QStringList{QStringLiteral("port %1 is taken; using %2")
                                                    .arg(holder.port())
                                                    .arg(second.address().section(u':', -1))});
    EXPECT_NE(second.address().section(u':', -1).toUShort(), holder.port());
}

}  // namespace
}  // namespace korvala::testing
