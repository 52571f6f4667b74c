/*
 * Checks the wording of the hazelnut receipts, first the number formatting and then whole
 * messages. Small builders supply a producer, a lot and a price cut with fixed values, and the
 * message case adjusts copies of them to reach blank, missing and near-zero input. The finished
 * texts go through one helper that compares them with stored golden files, or rewrites those files
 * when the environment asks for it. The moment passed in as now is a constant, so the advance
 * texts do not follow the calendar.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "presentation/controllers/hazelnut_receipt_service.h"
#include "support/test_paths.h"

namespace korvala::testing {
namespace {

// Compares with golden/<name>.txt beside this file, byte for byte; with
// KORVALA_UPDATE_GOLDENS=1 the file is written instead.
void expectTextGolden(const QString& name, const QString& text) {
    const QString path = testsPath(QStringLiteral("app/hazelnut/golden/%1.txt").arg(name));
    const QByteArray bytes = text.toUtf8();
    // Update mode returns before the comparison, so such a run says nothing about whether the old
    // text still matched. An unset or non-numeric variable reads as 0 and leaves the comparison
    // on.
    if (qEnvironmentVariableIntValue("KORVALA_UPDATE_GOLDENS") == 1) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        return;
    }
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << path.toStdString();
    // Both sides become std::string so that a mismatch prints as readable text.
    EXPECT_EQ(QString::fromUtf8(in.readAll()).toStdString(), text.toStdString()) << name.toStdString();
}

CustomerEntity producerWith(double balance) {
    CustomerEntity customer;
    customer.id = QStringLiteral("c1");
    customer.name = QStringLiteral("Hüseyin Çelik");
    customer.phone = QStringLiteral("0532 111 22 33");
    customer.balance = balance;
    return customer;
}

// The weights agree with each other: 1020 gross less 20 tare is 1000 net, of which 700 remain. The
// notes carry outer spaces on purpose of the trimming cases.
CustomerHazelnutEscrowEntity lot() {
    CustomerHazelnutEscrowEntity escrow;
    escrow.id = QStringLiteral("3f2a9c41-77aa-4c1e-9d0b-5e6f7a8b9c0d");
    escrow.customerId = QStringLiteral("c1");
    escrow.warehouseId = QStringLiteral("w1");
    escrow.warehouseName = QStringLiteral("Silo 1");
    escrow.grossKg = 1020;
    escrow.sackCount = 20;
    escrow.tareKg = 20;
    escrow.netKg = 1000;
    escrow.rendiment = 52.25;
    escrow.remainingKg = 700;
    escrow.notes = QStringLiteral("  Kuru teslim  ");
    escrow.createdAt = Timestamp::fromLocal(2025, 9, 12, 9, 5);
    escrow.updatedAt = Timestamp::fromLocal(2025, 10, 1, 16, 40);
    return escrow;
}

// The money follows from the inputs: 130 × 52.5 / 50 = 136.5, and 1234.5 kg at 136.5 is 168509.25.
// Changing one figure means recomputing the others. The escrow id equals the one in lot().
HazelnutPriceCutEntity cutOf(const QString& settlement) {
    HazelnutPriceCutEntity cut;
    cut.id = QStringLiteral("9a8b7c6d-0000-4000-8000-000000000001");
    cut.escrowId = QStringLiteral("3f2a9c41-77aa-4c1e-9d0b-5e6f7a8b9c0d");
    cut.cutKg = 1234.5;
    cut.rendiment = 52.5;
    cut.basePrice50 = 130;
    cut.effectivePrice = 136.5;
    cut.totalAmount = 168509.25;
    cut.settlementType = settlement;
    cut.notes = QStringLiteral(" Eylül fiyatı ");
    cut.createdAt = Timestamp::fromLocal(2025, 9, 20, 14, 30);
    return cut;
}

TEST(HazelnutReceiptTextsTest, NumbersAndYieldsReadTheShopsWay) {
    // Quantities take a dot for thousands and a comma for decimals, and trailing zeros are
    // dropped. 0.0004 is below the three decimals shown and ends as "0".
    const std::vector<std::pair<double, const char*>> quantities{
        {1234.5, "1.234,5"}, {2.0, "2"}, {1234567.891, "1.234.567,891"}, {0.5, "0,5"}, {-3.25, "-3,25"}, {0.0004, "0"}};
    for (const auto& [value, text] : quantities) {
        EXPECT_EQ(HazelnutReceiptService::quantityText(value), QString::fromUtf8(text)) << value;
    }
    // Yields keep one decimal behind a point, even for 50. 52.25 is exact in binary, so it is a
    // true tie and must go up to 52.3, while 52.24 goes down.
    const std::vector<std::pair<double, const char*>> yields{{52.5, "52.5"}, {50, "50.0"}, {52.25, "52.3"}, {52.24, "52.2"}};
    for (const auto& [value, text] : yields) {
        EXPECT_EQ(HazelnutReceiptService::rendimentText(value), QString::fromUtf8(text)) << value;
    }
}

TEST(HazelnutReceiptTextsTest, TheFourTextsAsTheProducerReadsThem) {
    // The ticket is made of spaces rather than absent, and nothing has been taken from the lot
    // yet.
    CustomerHazelnutEscrowEntity plain = lot();
    plain.receiptNo = QStringLiteral("   ");
    plain.warehouseName.reset();
    plain.remainingKg = plain.netKg;
    plain.notes.reset();
    CustomerHazelnutEscrowEntity numbered = lot();
    numbered.receiptNo = QStringLiteral("EM-12");
    numbered.remainingKg = 830;
    HazelnutPriceCutEntity direct = cutOf(QStringLiteral("CASH_PAID"));
    direct.isDirectPurchase = true;
    direct.notes.reset();
    CustomerHazelnutEscrowEntity bought = lot();
    bought.receiptNo.reset();
    const QDateTime now(QDate(2026, 3, 4), QTime(8, 15));

    struct Case {
        const char* golden;
        QString text;
    };
    // The three OFFSET_DEBT cases differ in their last two amounts: 200.5 with 300, 500 with 0,
    // and both left to the defaults. The balance of -0.005 probes a debt smaller than one
    // hundredth.
    const std::vector<Case> cases{
        {"intake_with_offset", HazelnutReceiptService::formatEscrowWhatsAppMessage(QStringLiteral("Yıldız Fındık"), producerWith(0), lot(), 1700.5)},
        {"intake_blank_ticket", HazelnutReceiptService::formatEscrowWhatsAppMessage(QString(), producerWith(0), plain, 0)},
        {"cut_debt_and_cash", HazelnutReceiptService::formatPriceCutWhatsAppMessage(QStringLiteral("Yıldız Fındık"), producerWith(-150.5), numbered,
                                                                                  cutOf(QStringLiteral("OFFSET_DEBT")), 830, 200.5, 300)},
        {"cut_cash_only_blank_ticket", HazelnutReceiptService::formatPriceCutWhatsAppMessage(QString(), producerWith(-0.005), plain,
                                                                                           cutOf(QStringLiteral("OFFSET_DEBT")), 0, 500, 0)},
        {"cut_offset_without_amounts", HazelnutReceiptService::formatPriceCutWhatsAppMessage(QStringLiteral("Yıldız Fındık"), producerWith(250), numbered,
                                                                                           cutOf(QStringLiteral("OFFSET_DEBT")), 830)},
        {"direct_purchase", HazelnutReceiptService::formatPriceCutWhatsAppMessage(QStringLiteral("Yıldız Fındık"), producerWith(250), bought, direct, 0)},
        {"advance_fixed_price", HazelnutReceiptService::formatAdvanceWhatsAppMessage(
                                    HazelnutAdvanceType::fixedKg, QStringLiteral("Yıldız Fındık"), 1000, producerWith(-5000), std::nullopt, 95.5,
                                    5000, QStringLiteral(" Ağustos sonu teslim "), QStringLiteral("cash"), QStringLiteral("2025 Hasat Dönemi"), now)},
        {"advance_free_by_bank", HazelnutReceiptService::formatAdvanceWhatsAppMessage(
                                     HazelnutAdvanceType::freeTl, QString(), std::nullopt, producerWith(-5000), 2.5, 95.5, 12500.75,
                                     std::nullopt, QStringLiteral("bank"), std::nullopt, now)},
        {"advance_discounted", HazelnutReceiptService::formatAdvanceWhatsAppMessage(
                                   HazelnutAdvanceType::discounted, QStringLiteral("Yıldız Fındık"), 0, producerWith(0), 2.5, std::nullopt,
                                   3000, QStringLiteral("   "), QStringLiteral("cash"), QStringLiteral("2026"), now)},
        {"return", HazelnutReceiptService::formatReturnWhatsAppMessage(QStringLiteral("Yıldız Fındık"), producerWith(0), numbered,
                                                                    QStringLiteral(" Kendi isteğiyle "), 150, 1230.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        // These two checks also run while goldens are being rewritten, so a text without its final
        // newline, or with a carriage return, still fails then.
        EXPECT_TRUE(c.text.endsWith(u'\n'));
        EXPECT_FALSE(c.text.contains(QStringLiteral("\r")));
        expectTextGolden(QString::fromLatin1(c.golden), c.text);
    }
}

}  // namespace
}  // namespace korvala::testing
