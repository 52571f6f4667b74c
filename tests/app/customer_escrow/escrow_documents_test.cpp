#include <gtest/gtest.h>

#include "customer_escrow_fixture.h"
#include "presentation/controllers/customer_escrow_movement_view.h"
#include "presentation/controllers/hazelnut_controller.h"

namespace korvala::testing {
namespace {

const QString kDocGreen = QStringLiteral("#11875d");
const QString kDocAmber = QStringLiteral("#d97706");
const QString kDocRed = QStringLiteral("#dc2626");

CustomerEscrowMovementEntity reissuedLine(escrow_history::MovementKind kind) {
    CustomerEscrowMovementEntity line;
    line.customerId = QStringLiteral("c1");
    line.escrowId = QStringLiteral("e1");
    line.createdAt = Timestamp::fromLocal(2025, 9, 12, 11, 15);
    line.rendiment = 52;
    line.receiptNo = QStringLiteral("KNT-1");
    line.warehouseId = QStringLiteral("w1");
    line.warehouseName = QStringLiteral("Ana Depo");
    switch (kind) {
        case escrow_history::MovementKind::intake:
            line.id = QStringLiteral("e1");
            line.type = CustomerEscrowMovementType::escrowIn;
            line.kg = 980;
            line.grossKg = 1000;
            line.tareKg = 20;
            line.sackCount = 3;
            line.balanceAfterKg = 980;
            break;
        case escrow_history::MovementKind::giveBack:
            line.id = QStringLiteral("r1");
            line.type = CustomerEscrowMovementType::returnOut;
            line.kg = 80;
            line.balanceAfterKg = 900;
            line.notes = QStringLiteral("ıslak çuval");
            break;
        case escrow_history::MovementKind::directPurchase:
        case escrow_history::MovementKind::automaticOffset:
        case escrow_history::MovementKind::cut:
            line.id = QStringLiteral("k1");
            line.type = CustomerEscrowMovementType::priceCut;
            line.isDirectPurchase = kind == escrow_history::MovementKind::directPurchase;
            line.kg = 100;
            line.basePrice50 = 80;
            line.effectivePrice = 83.2;
            line.totalAmount = 8320;
            line.settlementType = line.isDirectPurchase ? QStringLiteral("CASH_PAID") : QStringLiteral("ACCOUNT_CREDIT");
            line.balanceAfterKg = 800;
            if (kind == escrow_history::MovementKind::automaticOffset) line.notes = QStringLiteral("otomatik avans mahsubu");
            break;
    }
    return line;
}

class EscrowDocumentsTest : public CustomerEscrowTest {};

// Each kind of line prints its own document, sends its own text and, for purchases, offers the
// producer receipt PDF and the e-receipt; all from the line alone, with nothing stored.
TEST_P(EscrowDocumentsTest, EachHistoryLineReissuesItsDocumentsFromTheLine) {
    const CustomerEntity grower = producer(QStringLiteral("c1"), QStringLiteral("Gülsüm Karaağaçlı"));
    hasGibDialog_ = true;
    EscrowDocumentActions actions(grower, documentPorts());
    ASSERT_TRUE(actions.hasGibDialog());
    struct Case {
        const char* name;
        escrow_history::MovementKind kind;
        QString notice;
        QString printed;
        QString eventKey;
    };
    const std::vector<Case> cases{
        {"intake", escrow_history::MovementKind::intake, kDocGreen + QStringLiteral(" Emanet teslim makbuzu yazıcıya gönderildi."),
         QStringLiteral("KNT-1"), QStringLiteral("hazelnut_escrow_created")},
        {"return", escrow_history::MovementKind::giveBack, kDocGreen + QStringLiteral(" Emanet iade tutanağı yazıcıya gönderildi."),
         QStringLiteral("IADE"), QStringLiteral("hazelnut_escrow_created")},
        {"cut", escrow_history::MovementKind::cut, kDocAmber + QStringLiteral(" Fiyat kesim fişi yazıcıya gönderildi."),
         QStringLiteral("FIYAT KESIM & MAHSUP BORDROSU"), QStringLiteral("hazelnut_price_cut")},
        {"direct purchase", escrow_history::MovementKind::directPurchase,
         kDocAmber + QStringLiteral(" Fiyat kesim fişi yazıcıya gönderildi."), QStringLiteral("MUSTAHSIL FISI"),
         QStringLiteral("hazelnut_price_cut")},
    };
    const int storedJobs = rows(QStringLiteral("customer_hazelnut_escrow"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.clear();
        const CustomerEscrowMovementEntity line = reissuedLine(c.kind);
        const qsizetype before = outputs_.receipts.allReceived().size();
        runTask(actions.printLine(line), 10000);
        ASSERT_EQ(log_.value(0), QStringLiteral("notice ") + c.notice);
        ASSERT_TRUE(QTest::qWaitFor([&] { return outputs_.receipts.allReceived().size() > before; }, 60'000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return unsettledPrintJobs(db()) == 0; }, 60'000));
        const QString job = escPosText(outputs_.receipts.allReceived().mid(before));
        EXPECT_TRUE(job.contains(c.printed)) << job.toStdString();
        // Every document is rebuilt from the line's own figures.
        EXPECT_TRUE(job.contains(escrow_history::isCutKind(c.kind) ? QStringLiteral("8320.00") : QStringLiteral("KNT-1")))
            << job.toStdString();

        const qsizetype sent = outputs_.cloud.whatsappEvents().size();
        runTask(actions.sendLineText(line), 10000);
        ASSERT_TRUE(QTest::qWaitFor([&] { return outputs_.cloud.whatsappEvents().size() > sent; }, 60'000));
        EXPECT_EQ(texts().last(), c.eventKey + QStringLiteral(" 0532 111 22 33"));
        EXPECT_TRUE(lastTextBody().contains(QStringLiteral("Karadeniz Fındık"))) << lastTextBody().toStdString();

        if (escrow_history::isCutKind(c.kind)) {
            log_.clear();
            actions.openLinePdf(line);
            runTask(actions.openLineGibDialog(line), 5000);
            EXPECT_EQ(log_, (QStringList{QStringLiteral("pdf pdf"), QStringLiteral("e-müstahsil Gülsüm Karaağaçlı k1 8320.00")}));
        }
    }
    // The return text names the cleaned reason; the stored rows stay as they were.
    runTask(actions.sendLineText(reissuedLine(escrow_history::MovementKind::giveBack)), 10000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastTextBody().contains(QStringLiteral("ıslak çuval")); }, 60'000));
    EXPECT_EQ(rows(QStringLiteral("customer_hazelnut_escrow")), storedJobs);
    EXPECT_EQ(rows(QStringLiteral("hazelnut_price_cuts")), 0);

    log_.clear();
    runTask(actions.printLineLabels(reissuedLine(escrow_history::MovementKind::intake)), 10000);
    EXPECT_EQ(log_, QStringList{QStringLiteral("notice ") + kDocGreen + QStringLiteral(" 3 adet çuval etiketi yazıcıya gönderildi.")});
    EXPECT_TRUE(labels_.waitForBytes(1));
}

// Without printers the reissues end as red notices; nothing throws.
TEST_P(EscrowDocumentsTest, APrintFailureEndsAsARedNotice) {
    const CustomerEntity grower = producer(QStringLiteral("c1"), QStringLiteral("Gülsüm Karaağaçlı"));
    breakPrintQueue();
    EscrowDocumentActions actions(grower, documentPorts());
    runTask(actions.printLine(reissuedLine(escrow_history::MovementKind::cut)), 10000);
    runTask(actions.printLineLabels(reissuedLine(escrow_history::MovementKind::intake)), 10000);
    CustomerHazelnutEscrowEntity lot = escrow_history::rebuiltEscrowOf(reissuedLine(escrow_history::MovementKind::intake));
    runTask(actions.printEscrowReceipt(lot, 980), 10000);
    runTask(actions.printEscrowLabels(lot), 10000);
    mendPrintQueue();
    ASSERT_EQ(log_.size(), 4) << log_.join(u'\n').toStdString();
    EXPECT_TRUE(log_[0].startsWith(QStringLiteral("notice ") + kDocRed + QStringLiteral(" Yazdırma hatası: "))) << log_[0].toStdString();
    EXPECT_EQ(log_[1], QStringLiteral("notice ") + kDocRed + QStringLiteral(" Etiket yazdırılamadı. Lütfen yazıcıyı kontrol edin."));
    EXPECT_TRUE(log_[2].startsWith(QStringLiteral("notice ") + kDocRed + QStringLiteral(" Yazdırma hatası: "))) << log_[2].toStdString();
    EXPECT_TRUE(log_[3].startsWith(QStringLiteral("notice ") + kDocRed + QStringLiteral(" Etiket yazdırma hatası: ")))
        << log_[3].toStdString();
    EXPECT_EQ(outputs_.receipts.connectionCount(), 0);
}

// An escrow card's receipt, its text, and the producer's workbook with nothing to list.
TEST_P(EscrowDocumentsTest, ACardPrintsAndSendsAndAnEmptyWorkbookOpensNothing) {
    const CustomerEntity grower = producer(QStringLiteral("c1"), QStringLiteral("Gülsüm Karaağaçlı"));
    const CustomerHazelnutEscrowEntity lot = escrow(QStringLiteral("e1"), QStringLiteral("c1"), 640, 52);
    EscrowDocumentActions actions(grower, documentPorts());
    runTask(actions.printEscrowReceipt(lot, 640), 10000);
    runTask(actions.sendEscrowText(lot, 640), 10000);
    actions.exportProducerWorkbook();
    EXPECT_EQ(log_, (QStringList{QStringLiteral("notice ") + kDocGreen + QStringLiteral(" Emanet makbuzu yazıcıya gönderildi."),
                                 QStringLiteral("notice ") + kDocAmber + QStringLiteral(" Bu üretici için kesim kaydı bulunmuyor.")}));
    EXPECT_TRUE(outputs_.receipts.waitForBytes(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !outputs_.cloud.whatsappEvents().empty(); }, 60'000));
    EXPECT_EQ(texts(), QStringList{QStringLiteral("hazelnut_escrow_created 0532 111 22 33")});
}

INSTANTIATE_TEST_SUITE_P(Backends, EscrowDocumentsTest, ::testing::Values(ListBackend::legacy, ListBackend::core), listBackendName);

}  // namespace
}  // namespace korvala::testing
