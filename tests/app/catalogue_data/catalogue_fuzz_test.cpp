/*
 * Damages valid archives and workbooks at random and checks that the catalogue import either
 * accepts the result or refuses it with a readable AppError. Each round takes one of three seeds
 * in turn, changes it with mutated() and runs it through three routes: straight to the parser,
 * through excelOnlyArchive(), and from a file through prepareFile(). Any other standard exception
 * is a failure. One generator serves the whole run, so a round can be repeated only by starting
 * from the first with the same seed.
 */
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QtEndian>

#include "app/catalogue_data/catalogue_fixtures.h"
#include "domain/services/dataset_import_archive_ops.h"
#include "domain/services/dataset_import_parser.h"
#include "platform/errors.h"
#include "support/temp_dir.h"

namespace korvala::testing {
namespace {

// CI runs a fixed number of rounds; a long run by hand sets KORVALA_CATALOGUE_FUZZ_ROUNDS (and
// KORVALA_CATALOGUE_FUZZ_SEED to replay one).
int fuzzRounds() {
    // Unset, unreadable, zero and negative values all fall back to 150 rounds.
    bool isNumber = false;
    const int rounds = qEnvironmentVariableIntValue("KORVALA_CATALOGUE_FUZZ_ROUNDS", &isNumber);
    return isNumber && rounds > 0 ? rounds : 150;
}

// Any integer is accepted, 0 included; a negative one wraps, so -1 becomes 4294967295. The fixed
// default makes ordinary runs repeatable.
quint32 fuzzSeed() {
    bool isNumber = false;
    const int seed = qEnvironmentVariableIntValue("KORVALA_CATALOGUE_FUZZ_SEED", &isNumber);
    return isNumber ? static_cast<quint32>(seed) : 20261228u;
}

// Works on its own copy, so the seeds stay intact. Empty input is returned at once because there
// is no position to pick in it.
QByteArray mutated(QByteArray bytes, QRandomGenerator& random) {
    if (bytes.isEmpty()) return bytes;
    switch (random.bounded(4)) {
    case 0: {  // bit flips
        const int flips = 1 + static_cast<int>(random.bounded(8));
        for (int flip = 0; flip < flips; ++flip) {
            const qsizetype at = random.bounded(static_cast<int>(bytes.size()));
            bytes[at] = static_cast<char>(bytes[at] ^ (1 << random.bounded(8)));
        }
        return bytes;
    }
    case 1:  // cut short
        // The new length runs from 0 to one less than the old, so at least one byte is lost and
        // the result may be empty.
        return bytes.left(random.bounded(static_cast<int>(bytes.size())));
    case 2: {  // sizes and offsets of the directory made up
        qsizetype at = bytes.indexOf("PK\x01\x02");
        while (at >= 0) {
            // The last of the three fields starts at offset 24 and ends at 28, so this check keeps
            // the write inside the data even for a header cut off by the end.
            if (random.bounded(2) == 0 && at + 28 <= bytes.size()) {
                const int field = 16 + 4 * static_cast<int>(random.bounded(3));  // crc, compressed, size
                // One value in three is all ones, which ZIP uses to say that the real size is in a
                // ZIP64 record. The random shift spreads the others over small and large numbers;
                // unshifted they would nearly all be huge.
                const quint32 value = random.bounded(3) == 0 ? 0xFFFFFFFFu : random.generate() >> random.bounded(32);
                qToLittleEndian(value, bytes.data() + at + field);
            }
            at = bytes.indexOf("PK\x01\x02", at + 4);
        }
        return bytes;
    }
    default: {  // a run of bytes overwritten
        const qsizetype at = random.bounded(static_cast<int>(bytes.size()));
        // Between 1 and 64 bytes, shortened where the data ends earlier.
        const qsizetype length = std::min<qsizetype>(1 + random.bounded(64), bytes.size() - at);
        for (qsizetype index = 0; index < length; ++index) bytes[at + index] = static_cast<char>(random.bounded(256));
        return bytes;
    }
    }
}

// A refusal a person can read: Turkish, never a machine code or a bare library error.
void expectReadableRefusal(const AppError& error) {
    // One letter that English lacks is taken as the sign of a Turkish text: "Görsel dosyası
    // çözümlenemedi." passes by its ö. A Turkish refusal that happens to have none of these
    // letters would fail here, so word new messages accordingly.
    static const QString turkishLetters = QStringLiteral("çğıöşüÇĞİÖŞÜ");
    const QString& message = error.message();
    EXPECT_TRUE(std::any_of(message.begin(), message.end(), [](QChar c) { return turkishLetters.contains(c); }))
        << message.toStdString();
}

class CatalogueFuzzTest : public TempDirTest {};

TEST_F(CatalogueFuzzTest, MutatedArchivesAndWorkbooksFailOnlyWithReadableTexts) {
    const QByteArray workbook = workbookOfRows(file(QStringLiteral("exports")),
                                               {{"Barkod", "Ürün Adı", "Fiyat", "KDV", "Stok"},
                                                {"8690001", "Fındık", "₺1.234,56", "%8", "2,5"},
                                                {"8690002", "Ceviz", "12", "18", "3"}});
    // These cells carry no reference of their own, so the reader has to place them by their order
    // in the row.
    const QByteArray handMade = handWorkbook(
        R"(<row r="1"><c t="inlineStr"><is><t>barkod</t></is></c><c t="inlineStr"><is><t>ürün</t></is></c></row>
<row r="2"><c><v>8690003</v></c><c t="inlineStr"><is><t>Badem</t></is></c></row>)");
    const QByteArray archive = zipOf({{QStringLiteral("katalog.xlsx"), workbook},
                                      {QStringLiteral("8690001.png"), pictureOf(Qt::red)},
                                      {QStringLiteral("gorseller/8690002.jpg"), pictureOf(Qt::blue, "JPEG")},
                                      {QStringLiteral("8690003.webp"), encodedPicture(filledImage(20, 20, Qt::green), "WEBP")}});
    const std::vector<QByteArray> seeds{archive, workbook, handMade};

    QRandomGenerator random(fuzzSeed());
    const QString imagesRoot = file(QStringLiteral("product_images"));
    int refused = 0;
    for (int round = 0; round < fuzzRounds(); ++round) {
        // With three seeds the archive comes up in rounds 0, 3, 6 and so on, the same rounds that
        // pass an images folder below. Adding a seed would break that pairing.
        const QByteArray& seed = seeds[static_cast<size_t>(round) % seeds.size()];
        const QByteArray input = mutated(seed, random);
        SCOPED_TRACE("round " + std::to_string(round) + " of seed " + std::to_string(fuzzSeed()));
        // Each route gets its own try block, so a refusal in one does not keep the same input from
        // the others.
        const auto attempt = [&](const std::function<void()>& step) {
            try {
                step();
            } catch (const AppError& error) {
                ++refused;
                expectReadableRefusal(error);
            } catch (const std::exception& error) {
                ADD_FAILURE() << "not an application error: " << error.what();
            }
        };
        attempt([&] { DatasetImportParser::parseArchive(input, {}); });
        attempt([&] { DatasetImportParser::parseArchive(DatasetImportArchiveOps::excelOnlyArchive(input), {}); });
        // The name alternates regardless of content. Over six rounds each seed is seen under both
        // extensions, so workbooks named .zip and archives named .xlsx are covered too.
        const QString path = file(round % 2 == 0 ? QStringLiteral("fuzz.zip") : QStringLiteral("fuzz.xlsx"));
        ASSERT_TRUE(writeFile(path, input));
        attempt([&] {
            const std::optional<QString> root = round % 3 == 0 ? std::optional<QString>(imagesRoot) : std::nullopt;
            const PreparedCatalogFile prepared = DatasetImportArchiveOps::prepareFile(path, root, {});
            DatasetImportParser::parseArchive(DatasetImportArchiveOps::excelOnlyArchive(prepared.excelBytes), {});
        });
    }
    EXPECT_GT(refused, 0);  // the mutations did reach the refusals
}

}  // namespace
}  // namespace korvala::testing
