/*
 * Checks how contacts are read from CSV text, vCard text and Excel workbooks, and how a file on
 * disk finds its parser by its extension. The text tests give strings straight to the parser and
 * compare whole lists, so order and duplicates count. Workbooks are built in memory by the
 * application's own writer and handed over as bytes. Parsing a workbook directly reports trouble
 * through a failure text, while the loading functions turn the same text into a StateError; the
 * last tests tie the two together.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/documents/export_folder.h"
#include "platform/documents/xlsx_workbook_writer.h"
#include "presentation/pages/data_transfer/contact_file_parser.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

namespace korvala {
namespace {

using testing::runTask;
using Records = std::vector<ContactRecord>;

// The e-mail defaults to empty because that is what a record holds when its source has no e-mail
// column or line. The texts are UTF-8, as the names hold Turkish letters.
ContactRecord rec(const char* name, const char* phone, const char* email = "") {
    return {QString::fromUtf8(name), QString::fromUtf8(phone), QString::fromUtf8(email)};
}

std::string describe(const Records& records) {
    std::string out;
    for (const ContactRecord& r : records) out += (r.name + "|" + r.phone + "|" + r.email + "\n").toStdString();
    return out;
}

// The first line is matched against keywords for name, phone and e-mail. If none matches, as in
// "x;y;z", columns 0, 1 and 2 are taken in that order and the line is still skipped as a header.
// If a name is found but no phone, as in "İsim;E-posta", there is no fall-back and the result is
// empty.
TEST(ContactCsv, HeadersPickTheColumnsAndTheFallBackTakesTheFirstThree) {
    struct Case {
        const char* label;
        const char* text;
        Records expected;
    };
    // Spaces inside a phone go but a leading plus stays: "+1 555" becomes "+1555". A row without a
    // phone is dropped, while a row without a name is kept as "İsimsiz". Quotes are removed
    // without grouping anything: the row "Veli;Can";0552 has the cells Veli, Can and 0552, so Can
    // lands in the phone column.
    const std::vector<Case> cases{
        {"semicolon header", "Ad Soyad;Telefon;E-posta\nAli Veli;0532 123 45 67;ali@ornek.com\n",
         {rec("Ali Veli", "05321234567", "ali@ornek.com")}},
        {"phone first, comma", "Telefon,Ad\n0555 000 00 00,Ayşe\n", {rec("Ayşe", "05550000000")}},
        {"isim and gsm", "Müşteri İsim;GSM\nZeynep;0533\n", {rec("Zeynep", "0533")}},
        {"name and phone in English", "Full Name,Mobile Phone,Email\nJohn,+1 555,j@x.io\n", {rec("John", "+1555", "j@x.io")}},
        {"adı and mail", "Müşteri adı;Cep Tel;Mail\nMert;0544;m@x.io\n", {rec("Mert", "0544", "m@x.io")}},
        {"ad_soyad and eposta", "ad_soyad;tel;eposta\nCan;0545;c@x.io\n", {rec("Can", "0545", "c@x.io")}},
        {"ad exactly", "ad;telefon\nSu;0546\n", {rec("Su", "0546")}},
        // "Adres Adı" holds "adı" but is an address; "E-posta Adresi" is the e-mail.
        {"address is no name", "Adres Adı;Telefon;E-posta Adresi;İsim\nEv;0547;e@x.io;Deniz\n",
         {rec("Deniz", "0547", "e@x.io")}},
        {"no keyword: columns 0 1 2", "x;y;z\nNur;0548;n@x.io\n", {rec("Nur", "0548", "n@x.io")}},
        {"no keyword, two columns", "a,b\nNur,0548\n", {rec("Nur", "0548")}},
        {"the first name column wins", "İsim;Name;Tel\nBirinci;İkinci;0549\n", {rec("Birinci", "0549")}},
        {"a name without a phone column gives nothing", "İsim;E-posta\nAli;a@x.io\n", {}},
        {"blank phone dropped, blank name unnamed", "İsim;Tel\nAli;\n;0550\n\n   \n",
         {rec("İsimsiz", "0550")}},
        {"quotes removed, separator inside quotes splits", "İsim;Tel\n\"Ali\";\" 0551 \"\n\"Veli;Can\";0552\n",
         {rec("Ali", "0551"), rec("Veli", "Can")}},
        {"a byte-order mark and CRLF", "\xEF\xBB\xBFTelefon;Ad\r\n0553;Ece\r\n", {rec("Ece", "0553")}},
        {"a short row lacks the phone cell", "İsim;Tel\nYalnız\nTam;0554\n", {rec("Tam", "0554")}},
        {"duplicates stay", "İsim;Tel\nA;1\nA;1\n", {rec("A", "1"), rec("A", "1")}},
        {"empty text", "", {}},
        {"header only", "İsim;Tel", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Records got = ContactFileParser::parseCsv(QString::fromUtf8(c.text));
        // EXPECT and not ASSERT, so one wrong case doesn't hide the ones after it; the trace names
        // the case and describe() prints what was read.
        EXPECT_EQ(got, c.expected) << describe(got);
    }
}

// A card becomes a record at its END line, and then only if a TEL was seen. Later lines overwrite
// earlier ones: a second TEL replaces the first, and FN replaces a name put together from N, where
// "Soyad;Ad;;;" gives "Soyad Ad".
TEST(ContactVcf, NamesPhonesAndMailsFollowTheirLines) {
    struct Case {
        const char* label;
        const char* text;
        Records expected;
    };
    // The value starts after the first colon, so "TEL;VALUE=uri:tel:+90 1" yields "tel:+90 1" and,
    // without the space, "tel:+901". TEL and EMAIL may carry parameters before that colon, but FN
    // must be followed by it directly. Lines are read one by one: the " 7" after "TEL:6" adds
    // nothing to the number.
    const std::vector<Case> cases{
        {"vCard 3.0", "BEGIN:VCARD\nVERSION:3.0\nN:Yılmaz;Ayşe;;;\nFN:Ayşe Yılmaz\nTEL;TYPE=CELL:+90 555 000 00 00\n"
                      "EMAIL;TYPE=INTERNET:ayse@ornek.com\nEND:VCARD\n",
         {rec("Ayşe Yılmaz", "+905550000000", "ayse@ornek.com")}},
        {"vCard 2.1 with N only", "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Soyad;Ad;;;\r\nTEL;CELL:0532\r\nEND:VCARD\r\n",
         {rec("Soyad Ad", "0532")}},
        {"FN after N replaces it", "BEGIN:VCARD\nN:Eski;Ad\nFN:Yeni Ad\nTEL:1\nEND:VCARD\n", {rec("Yeni Ad", "1")}},
        {"the second TEL and EMAIL win", "BEGIN:VCARD\nFN:X\nTEL:1\nTEL;HOME:2\nEMAIL:a@x\nEMAIL:b@x\nEND:VCARD\n",
         {rec("X", "2", "b@x")}},
        {"colons after the first stay", "BEGIN:VCARD\nFN:X\nTEL;VALUE=uri:tel:+90 1\nEND:VCARD\n",
         {rec("X", "tel:+901")}},
        {"FN with parameters is no name", "BEGIN:VCARD\nFN;CHARSET=UTF-8:Ali\nTEL:3\nEND:VCARD\n",
         {rec("İsimsiz", "3")}},
        {"no TEL drops the card", "BEGIN:VCARD\nFN:Telsiz\nEND:VCARD\nBEGIN:VCARD\nFN:Var\nTEL:4\nEND:VCARD\n",
         {rec("Var", "4")}},
        {"a card without END is ignored", "önsöz\nBEGIN:VCARD\nFN:Yarım\nTEL:5\n", {}},
        {"folded lines are not joined", "BEGIN:VCARD\nFN:Uzun\n  Ad\nTEL:6\n 7\nEND:VCARD\n", {rec("Uzun", "6")}},
        {"lower-case prefixes are not read", "BEGIN:VCARD\nfn:x\ntel:8\nEND:VCARD\n", {}},
        {"empty text", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Records got = ContactFileParser::parseVcf(QString::fromUtf8(c.text));
        EXPECT_EQ(got, c.expected) << describe(got);
    }
}

// The key makes different spellings of one number equal. "0532 123 45 67" has eleven digits and
// "+90 532 123 45 67" twelve, and the last ten of both are 5321234567. Numbers of ten digits or
// fewer are kept whole. Text without digits gives an empty key, which can't tell two contacts
// apart.
TEST(ContactPhoneKey, KeepsDigitsAndTheLastTenOfLongerNumbers) {
    const std::vector<std::pair<const char*, const char*>> cases{
        {"0532 123 45 67", "5321234567"}, {"+90 532 123 45 67", "5321234567"}, {"(0212) 555-00-00", "2125550000"},
        {"5321234567", "5321234567"},      {"12345", "12345"},                   {"yok", ""},
        {"", ""},                          {"00905321234567", "5321234567"},
    };
    for (const auto& [phone, key] : cases) EXPECT_EQ(ContactFileParser::normPhone(QString::fromUtf8(phone)), key) << phone;
}

class ContactWorkbookTest : public testing::TempDirTest {
protected:
    // Each sheet a table of rows of texts; a cell "#123" is written as the number 123.
    QByteArray workbook(const std::vector<std::pair<QString, std::vector<QStringList>>>& sheets) {
        XlsxWorkbookWriter writer{ExportFolder(file(QStringLiteral("out")))};
        for (const auto& [name, rows] : sheets) {
            const int sheet = writer.addSheet(name);
            for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
                for (int c = 0; c < static_cast<int>(rows[r].size()); ++c) {
                    const QString& cell = rows[r][c];
                    // A blank cell is left out of the sheet, not written as empty text. The reader
                    // therefore has to place cells by their column: in the row with a blank name,
                    // "0533 111" must still count as column 1.
                    if (cell.isEmpty()) continue;
                    if (cell.startsWith(QLatin1Char('#'))) {
                        // Goes through a double, which holds whole numbers exactly up to 2^53. A
                        // ten-digit phone such as 5321234567 fits there but not in a 32-bit int.
                        writer.writeNumber(sheet, r, c, cell.mid(1).toDouble());
                    } else {
                        writer.writeText(sheet, r, c, cell);
                    }
                }
            }
        }
        return writer.toBytes();
    }
};

// Column choice starts afresh on each sheet, and the records follow the order of the sheets.
// "Ters" has its phone first, "Başlıksız" has no keyword and falls back to columns 0, 1 and 2, and
// "Tek satır" has a header with nothing under it. The numeric cell must come back as "5321234567",
// without an exponent or a decimal part.
TEST_F(ContactWorkbookTest, EverySheetWithItsOwnHeaderNumbersKeepEveryDigit) {
    const QByteArray bytes = workbook({
        {QStringLiteral("Rehber"),
         {{"İsim", "Telefon", "E-posta"}, {"Ali", "#5321234567", "ali@x.io"}, {"", "0533 111", ""}, {"Boş", "", ""}}},
        {QStringLiteral("Tek satır"), {{"İsim", "Tel"}}},
        {QStringLiteral("Ters"), {{"GSM", "Ad Soyad"}, {"0544", "Şule Öztürk"}}},
        {QStringLiteral("Başlıksız"), {{"x", "y", "z"}, {"Nur", "0548", "n@x.io"}}},
    });
    QString failure;
    const Records got = ContactFileParser::parseExcel(bytes, {}, &failure);
    // The failure text has to stay empty on success, because an empty record list alone doesn't
    // tell a refused file from one without contacts.
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    const Records expected{rec("Ali", "5321234567", "ali@x.io"), rec("İsimsiz", "0533111"), rec("Şule Öztürk", "0544"),
                           rec("Nur", "0548", "n@x.io")};
    EXPECT_EQ(got, expected) << describe(got);
}

// "x" is no keyword, so the fall-back would look for the phone in column 1, which this sheet
// doesn't have.
TEST_F(ContactWorkbookTest, ASheetOfOneColumnHasNoPhoneColumnToRead) {
    const QByteArray bytes = workbook({{QStringLiteral("A"), {{"x"}, {"Yalnız"}}}});
    EXPECT_TRUE(ContactFileParser::parseExcel(bytes).empty());
}

TEST_F(ContactWorkbookTest, RefusedFilesEndTheParseAndFailTheLoadWithTheReadersText) {
    // Shared strings that inflate far past what they take in the archive.
    std::vector<QStringList> rows{{"İsim", "Tel"}};
    // The number at the end makes each text different, so they can't be shared as a single string.
    // Together they come to about six million characters, against a limit of 1 << 20 = 1,048,576
    // bytes set below, yet runs of one letter compress to very little.
    for (int i = 0; i < 200; ++i) rows.push_back({QString(30000, QLatin1Char('a')) + QString::number(i), "1"});
    const QByteArray bomb = workbook({{QStringLiteral("A"), rows}});
    XlsxReadLimits tight;
    tight.maxPartBytes = 1 << 20;
    struct Case {
        const char* label;
        QString name;
        QByteArray bytes;
        XlsxReadLimits limits;
    };
    const std::vector<Case> cases{
        {"not a workbook", QStringLiteral("rehber.xlsx"), QByteArray("PK not really"), {}},
        {"an old .xls file", QStringLiteral("rehber.xls"), QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(512, '\0'), {}},
        {"empty file", QStringLiteral("rehber.xlsx"), QByteArray(), {}},
        {"past the size limit", QStringLiteral("rehber.xlsx"), bomb, tight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QString failure;
        EXPECT_TRUE(ContactFileParser::parseExcel(c.bytes, c.limits, &failure).empty());
        // Has to be checked here: with two empty texts the comparison of messages further down
        // would pass without showing anything.
        EXPECT_FALSE(failure.isEmpty());
        ContactFileLimits limits;
        limits.workbook = c.limits;
        try {
            parseContactBytes(c.name, c.bytes, limits);
            // Reached only when nothing was thrown. It records a failure and lets the next case
            // run.
            ADD_FAILURE() << "loaded";
        } catch (const StateError& error) {
            EXPECT_EQ(error.message(), failure);
        }
    }
}

// The extension decides which parser runs, whatever its case: "Kişiler.XLSX" is read as a
// workbook. "rehber.txt" holds text that would parse as CSV and is refused all the same.
TEST_F(ContactWorkbookTest, LoadingReadsOnAWorkerByExtensionAndRefusesOthers) {
    const QString book = file(QStringLiteral("Kişiler.XLSX"));
    ASSERT_TRUE(testing::writeFile(book, workbook({{QStringLiteral("A"), {{"Ad", "Tel"}, {"Ece", "1"}}}})));
    const QString card = file(QStringLiteral("k.vcf"));
    ASSERT_TRUE(testing::writeFile(card, "BEGIN:VCARD\nFN:G\xC3\xBCl\nTEL:2\nEND:VCARD\n"));
    // Latin-5 bytes are no UTF-8: the letters are replaced, the contact still comes.
    const QString latin = file(QStringLiteral("eski.csv"));
    // The plain letters are written as escapes because \x takes in all hex digits that follow, so
    // an "e" typed after \xDE would become part of that number; "r" is no hex digit and can stand
    // as it is. In UTF-8 the byte DE needs a continuation byte, and 65 is none, so U+FFFD takes
    // its place.
    ASSERT_TRUE(testing::writeFile(latin, "Ad;Tel\n\xDE\x65\x6B\x65r;3\n"));
    const QString other = file(QStringLiteral("rehber.txt"));
    ASSERT_TRUE(testing::writeFile(other, "Ad;Tel\nA;1\n"));

    const LoadedContacts fromBook = runTask(loadContactFile(book));
    EXPECT_EQ(fromBook.fileName, QStringLiteral("Kişiler.XLSX"));
    EXPECT_EQ(fromBook.records, Records{rec("Ece", "1")});
    EXPECT_EQ(runTask(loadContactFile(card)).records, Records{rec("Gül", "2")});
    const Records fromLatin = runTask(loadContactFile(latin)).records;
    ASSERT_EQ(fromLatin.size(), 1u);
    EXPECT_EQ(fromLatin[0].phone, QStringLiteral("3"));
    EXPECT_TRUE(fromLatin[0].name.contains(QChar(0xFFFD)));

    // Only the start of the message is compared, since the text for an unreadable file goes on
    // after the colon. "yok.csv" is never created.
    for (const auto& [path, text] : std::vector<std::pair<QString, QString>>{
             {other, QStringLiteral("Desteklenmeyen dosya formatı.")},
             {file(QStringLiteral("yok.csv")), QStringLiteral("Dosya okunamadı: ")}}) {
        try {
            runTask(loadContactFile(path));
            ADD_FAILURE() << path.toStdString();
        } catch (const StateError& error) {
            EXPECT_TRUE(error.message().startsWith(text)) << error.message().toStdString();
        }
    }
    ContactFileLimits small;
    small.maxFileBytes = 4;
    // The same card loaded without trouble above, so the four-byte limit is the one thing that can
    // make it fail here.
    EXPECT_THROW(runTask(loadContactFile(card, small)), StateError);
}

}  // namespace
}  // namespace korvala
