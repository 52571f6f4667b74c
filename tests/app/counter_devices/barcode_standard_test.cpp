/*
 * Pins down the barcode rules with tables of input and expected output: normalization, the paired
 * 12 and 13 digit forms, EAN-13 check digits, weight labels and generated internal codes. The last
 * test ties the two classes together by passing the generator's output to the parser's own checks.
 */
#include <gtest/gtest.h>

#include "domain/services/barcode_standard.h"
#include "domain/services/scale_barcode_parser.h"
#include "platform/timestamp.h"

namespace korvala {
namespace {

TEST(BarcodeStandardTest, NormalizeAndReadyCatalogForms) {
    struct Case {
        QString code;
        QString normalized;
        QString readyCatalog;
    };
    // Surrounding white space goes first, then one ".0" after digits, then the leading zero of a
    // 13 digit code: 0869000000001.0 becomes 869000000001. Text such as ABC.0, 12.00 or a code
    // with inner spaces or dashes stays as it is. The ready-catalog form differs only for seven
    // digits, which get a zero in front.
    const std::vector<Case> cases{
        {"0869000000001", "869000000001", "869000000001"},
        {"8690000000011", "8690000000011", "8690000000011"},
        {"  8690000000011\t", "8690000000011", "8690000000011"},
        {"8690000000011.0", "8690000000011", "8690000000011"},
        {"0869000000001.0", "869000000001", "869000000001"},
        {"ABC.0", "ABC.0", "ABC.0"},
        {".0", ".0", ".0"},
        {"12.00", "12.00", "12.00"},
        {"1234567", "1234567", "01234567"},
        {"1234567.0", "1234567", "01234567"},
        {"123456A", "123456A", "123456A"},
        {"869 000", "869 000", "869 000"},
        {"869-000-0000-01", "869-000-0000-01", "869-000-0000-01"},
        {QStringLiteral("\u00a0 0869000000001\u2003"), "869000000001", "869000000001"},
        // Arabic-Indic digits are no digits here.
        {QStringLiteral("\u0660869000000001"), QStringLiteral("\u0660869000000001"), QStringLiteral("\u0660869000000001")},
        {"", "", ""},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.code.toStdString());
        EXPECT_EQ(BarcodeStandard::normalize(item.code), item.normalized);
        EXPECT_EQ(BarcodeStandard::normalizeReadyCatalog(item.code), item.readyCatalog);
    }
}

TEST(BarcodeStandardTest, EquivalentAndLookupCandidates) {
    struct Case {
        QString code;
        std::optional<QString> equivalent;
        QStringList candidates;
    };
    // The equivalent adds a zero to 12 digits or drops the leading zero of 13. It trims spaces but
    // does not strip ".0", hence no value for 869000000001.0. Candidates start with the normalized
    // code, followed by other forms without duplicates; an empty code still yields one empty
    // candidate.
    const std::vector<Case> cases{
        {"0869000000001", "869000000001", {"869000000001", "0869000000001"}},
        {"869000000001", "0869000000001", {"869000000001", "0869000000001"}},
        {"8690000000011", std::nullopt, {"8690000000011"}},
        {" 869000000001 ", "0869000000001", {"869000000001", "0869000000001"}},
        {"869000000001.0", std::nullopt, {"869000000001", "869000000001.0", "0869000000001"}},
        {"12345", std::nullopt, {"12345"}},
        {"869 00000001", std::nullopt, {"869 00000001"}},
        {"", std::nullopt, {""}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.code.toStdString());
        EXPECT_EQ(BarcodeStandard::equivalent(item.code), item.equivalent);
        EXPECT_EQ(BarcodeStandard::lookupCandidates(item.code), item.candidates);
    }
}

TEST(BarcodeStandardTest, CheckDigitsAndChecksums) {
    struct Case {
        QString code;
        int checkDigit;
    };
    // Digits are weighted 1, 3, 1, 3 from the left and the sum is filled up to a multiple of ten:
    // 869000000001 gives 8 + 18 + 9 + 3 = 38, so 2. Input that is not exactly 12 digits gives -1.
    const std::vector<Case> cases{
        {"869000000001", 2}, {"400638133393", 1}, {"200000000000", 8}, {"212345001257", 2},
        {"86900000000", -1}, {"8690000000011", -1}, {"86900000000A", -1}, {"", -1},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.code.toStdString());
        EXPECT_EQ(ScaleBarcodeParser::calculateEan13CheckDigit(item.code), item.checkDigit);
    }
    EXPECT_TRUE(ScaleBarcodeParser::verifyEan13Checksum(QStringLiteral("4006381333931")));
    EXPECT_FALSE(ScaleBarcodeParser::verifyEan13Checksum(QStringLiteral("4006381333932")));
    // Unlike tryParse(), the checksum test does not trim, so a leading space fails an otherwise
    // good code.
    EXPECT_FALSE(ScaleBarcodeParser::verifyEan13Checksum(QStringLiteral(" 4006381333931")));
    EXPECT_FALSE(ScaleBarcodeParser::verifyEan13Checksum(QStringLiteral("400638133393")));
}

TEST(ScaleBarcodeParserTest, CandidatesAndParses) {
    struct Case {
        QString code;
        bool isCandidate;
        std::optional<ScaleBarcodeResult> result;
    };
    auto valid = [](std::int64_t grams, QStringList candidates) {
        ScaleBarcodeResult result;
        result.weightGrams = grams;
        result.lookupCandidates = std::move(candidates);
        result.isValid = true;
        return result;
    };
    // The label 2812345012505 splits into 28, item 12345, weight 01250 in grams and check digit 5.
    // Lookup tries the item, the item without leading zeros if that differs, then the first seven
    // digits; item 00000 shortens to 0, not to nothing. A wrong check digit still makes a
    // candidate but gives a default result, while a wrong shape or prefix gives no result at all.
    const std::vector<Case> cases{
        {"2812345012505", true, valid(1250, {"12345", "2812345"})},
        {"2800123012502", true, valid(1250, {"00123", "123", "2800123"})},
        {" 2800123012502 ", true, valid(1250, {"00123", "123", "2800123"})},
        {"2000000000008", true, valid(0, {"00000", "0", "2000000"})},
        {"2312345000002", true, valid(0, {"12345", "2312345"})},
        {"2912345999995", true, valid(99999, {"12345", "2912345"})},
        {"2812345012506", true, ScaleBarcodeResult{}},
        {"1912345012505", false, std::nullopt},
        {"3012345012505", false, std::nullopt},
        {"281234501250", false, std::nullopt},
        {"28123450125050", false, std::nullopt},
        {"28123A5012505", false, std::nullopt},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.code.toStdString());
        EXPECT_EQ(ScaleBarcodeParser::isScaleBarcodeCandidate(item.code), item.isCandidate);
        EXPECT_EQ(ScaleBarcodeParser::tryParse(item.code), item.result);
    }
}

TEST(BarcodeStandardTest, InternalCodesPassTheirOwnCheck) {
    const std::vector<std::int64_t> clocks{0, 5, 123'456'789, 1'735'000'000'123'456, -1'735'000'000'123'456};
    const std::vector<QString> expected{"2000000000008", "2000000000053", "2001234567893", "2000001234563",
                                        "2000001234563"};
    for (std::size_t index = 0; index < clocks.size(); ++index) {
        SCOPED_TRACE(clocks[index]);
        // The code is 20, the last ten digits of the absolute microseconds, padded with zeros, and
        // the check digit: 123456789 gives 20 0123456789 3. The sign is dropped, so the last two
        // clocks give the same code.
        const QString code = BarcodeStandard::generateInternalEan13(ManualClock(Timestamp::fromMicroseconds(clocks[index])));
        EXPECT_EQ(code, expected[index]);
        // Generated codes also have the shape of a weight label, so this test alone cannot tell
        // the two apart.
        EXPECT_TRUE(ScaleBarcodeParser::isScaleBarcodeCandidate(code));
        EXPECT_TRUE(ScaleBarcodeParser::verifyEan13Checksum(code));
    }
}

}  // namespace
}  // namespace korvala
