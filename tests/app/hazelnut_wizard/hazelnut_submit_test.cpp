/*
 * Presses the wizard's final button in its intake, direct purchase, price cut and advance modes
 * and checks what reached the shop's database, the printer, the cloud and the ordered log. The
 * TEST_P bodies share one path: make a producer, open and load a wizard, edit its state in place
 * of typing, submit, compare. Where a body loops over cases, each case gets its own customer id,
 * because stored rows and cloud texts carry over from one round to the next. The closing TEST
 * needs no container and works out rights from a bare state.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <array>

#include "domain/models/permission.h"
#include "hazelnut_submit_fixture.h"
#include "presentation/widgets/rbac_guard.h"
#include "domain/repositories/i_financial_transaction_repository.h"
#include "presentation/controllers/hazelnut_receipt_service.h"
#include "providers/customer_repository_providers.h"
#include "providers/ledger_repository_providers.h"

namespace korvala::testing {
namespace {

using HazelnutSubmitLogTest = HazelnutSubmitTest;

// Notice colours as QColor::name() writes them, in lower case, because the log entries are
// compared as text. Green marks success, orange a stored operation with a print warning, red a
// failed store.
const QString kGreen = QStringLiteral("#086b48");
const QString kOrange = QStringLiteral("#ef6c00");
const QString kRed = QStringLiteral("#dc2626");

CustomerEntity withoutPhone(CustomerEntity customer) {
    // Blanks rather than an empty string, so the code under test has to trim before it decides
    // that there is no phone. Only this copy changes; a caller that needs it stored updates the
    // repository.
    customer.phone = QStringLiteral("   ");
    return customer;
}

// An intake from the weighing step to the closing notice: the escrow is stored under the
// opening's key with a number of the store's, the receipt goes to the printer, the text to the
// cloud, and the wizard closes green before its notice.
TEST_P(HazelnutSubmitLogTest, AnIntakeIsStoredPrintedSentAndClosedInThatOrder) {
    const CustomerEntity grower = producer(QStringLiteral("c1"), QStringLiteral("Şükrü Öztürk"));
    HazelnutWizardState& wizard = openLoaded(grower, HazelnutWizardMode::intakeEscrow);
    wizard.edit([](HazelnutWizardDialogState& s) {
        s.grossWeightText = QStringLiteral("510");
        // With no sacks there are no labels to print, which is why a single print job is expected
        // further down.
        s.sackCountText = QStringLiteral("0");
        s.noteText = QStringLiteral("  Çakıldak  ");
        s.sendWhatsApp = true;
    });
    // Taken before the press, so the row is looked up by the key the opening was given and not by
    // one made during the submission.
    const QString key = wizard.state().operationKey;

    submit(wizard);

    ASSERT_EQ(rows(QStringLiteral("customer_hazelnut_escrow"), QStringLiteral("id = '%1'").arg(key)), 1);
    const auto stored = shopFile().queryOne(
        QStringLiteral("SELECT receipt_no, net_kg, notes FROM customer_hazelnut_escrow WHERE id = ?"), {key});
    const QString receipt = stored->textOr(QStringLiteral("receipt_no"));
    // No ticket number was typed, so the number comes from the store: EM- and eight digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^EM-\\d{8}$")).match(receipt).hasMatch()) << receipt.toStdString();
    // The blanks typed around the note are trimmed before it is stored.
    EXPECT_EQ(stored->textOr(QStringLiteral("notes")), QStringLiteral("Çakıldak"));
    EXPECT_TRUE(outputs_.receipts.waitForBytes(1));
    EXPECT_EQ(printJobs(), 1);
    EXPECT_EQ(texts(), QStringList{QStringLiteral("hazelnut_escrow_created 0532 111 22 33")});
    // The wizard sends the text itself: no automatic notice on top of it.
    EXPECT_FALSE(publishedEvents().contains(QStringLiteral("HazelnutEscrowCreatedEvent")));
    // The whole list is compared, so a step too many fails as well as a wrong order. The stored
    // receipt number is put into the expected text because it is not known beforehand.
    EXPECT_EQ(log_, (QStringList{QStringLiteral("close"),
                                 QStringLiteral("notice ") + kGreen + QStringLiteral(" Ana Depo: ") + receipt +
                                     QStringLiteral(" ile 510 kg emanet fındık kaydedildi.")}))
        << log_.join(u'\n').toStdString();
    EXPECT_TRUE(wizard.state().isSubmitting) << "a stored operation keeps the final button off";
}

// 500 kg net against a fixed advance that takes 300 kg: the offset and the escrow are named; with
// the switch off the advance stays open and all 500 kg go into escrow.
TEST_P(HazelnutSubmitLogTest, AnIntakeNamesWhatItTookOffTheAdvance) {
    for (const bool isOffset : {true, false}) {
        SCOPED_TRACE(isOffset ? "offset" : "escrow only");
        const QString id = isOffset ? QStringLiteral("c1") : QStringLiteral("c2");
        const CustomerEntity grower = producer(id, QStringLiteral("Nurhan Çetin"));
        HazelnutAdvanceRequest advance;
        advance.advanceType = HazelnutAdvanceType::fixedKg;
        // 3,900,000 cents are 39,000 lira, which is the 300 kg commitment at 130 lira per kg.
        advance.amount = MoneyCents(3900000);
        advance.fixedPricePerKg = 130;
        advance.commitmentKg = 300;
        advance.customerId = id;
        advance.customerName = grower.name;
        advance.season = QStringLiteral("2025 Hasat Dönemi");
        // The advance is recorded before the wizard opens, because the load inside openLoaded is
        // what brings open advances into the state.
        container().read(hazelnutControllerProvider)->recordAdvancePayment(advance);
        HazelnutWizardState& wizard = openLoaded(grower, HazelnutWizardMode::intakeEscrow);
        ASSERT_EQ(wizard.state().openAdvances.size(), 1u);
        wizard.edit([isOffset](HazelnutWizardDialogState& s) {
            s.grossWeightText = QStringLiteral("500");
            // The blanks around the ticket number must not reach the notice, which is expected to
            // say KNT-7.
            s.ticketNumberText = QStringLiteral(" KNT-7 ");
            s.isAdvanceOffset = isOffset;
            s.printReceipt = false;
        });
        // Drops the entries of the round before, so the log holds this press alone.
        log_.clear();

        submit(wizard);

        // With the offset, 300 of the 500 kg repay the advance, worth 300 x 130 = 39,000 lira, and
        // 200 kg are left for escrow. Without it nothing is deducted and the notice has the plain
        // intake wording.
        const QString expected = isOffset ? QStringLiteral("Ana Depo: KNT-7 ile 300 kg avanstan düşüldü (") + lira(39000) +
                                                QStringLiteral("), 200 kg emanete alındı.")
                                          : QStringLiteral("Ana Depo: KNT-7 ile 500 kg emanet fındık kaydedildi.");
        EXPECT_EQ(log_.last(), QStringLiteral("notice ") + kGreen + QStringLiteral(" ") + expected);
        // The 300 kg cover the commitment in full, so the offset leaves no active advance. With
        // the switch off the advance is still there.
        EXPECT_EQ(container().read(hazelnutControllerProvider)->getActiveCustomerAdvances(id).size(), isOffset ? 0u : 1u);
    }
}

// A direct purchase offers its documents after the store and before the close: the A4 receipt,
// then the e-producer-receipt dialog; the notice carries the PDF action.
TEST_P(HazelnutSubmitLogTest, ADirectPurchaseOpensItsDocumentsBeforeClosing) {
    // Set before submit, because ports() looks at this flag when it builds the dialog port.
    hasGibDialog_ = true;
    const CustomerEntity grower = producer(QStringLiteral("c1"), QStringLiteral("İsmail Güneş"));
    HazelnutWizardState& wizard = openLoaded(grower, HazelnutWizardMode::intakeDirect);
    wizard.edit([](HazelnutWizardDialogState& s) {
        // One sack takes 1 kg off the gross weight: 101 - 1 = 100 kg net, and at 100 lira per kg
        // that makes the 10,000 lira expected below.
        s.grossWeightText = QStringLiteral("101");
        s.sackCountText = QStringLiteral("1");
        s.basePriceText = QStringLiteral("100");
        s.settlementType = QStringLiteral("CASH_PAID");
        s.openA4ProducerReceipt = true;
        s.openEProducerReceiptDialog = true;
    });

    submit(wizard);

    // A direct purchase is stored as a price cut under the opening's key, so it is counted in that
    // table.
    EXPECT_EQ(rows(QStringLiteral("hazelnut_price_cuts"), QStringLiteral("id = '%1'").arg(wizard.state().operationKey)), 1);
    EXPECT_EQ(log_, (QStringList{QStringLiteral("pdf pdf"), QStringLiteral("e-müstahsil İsmail Güneş 10000.00"), QStringLiteral("close"),
                                 QStringLiteral("notice ") + kGreen + QStringLiteral(" 100 kg doğrudan alım kaydedildi. Net: ") +
                                     lira(10000)}));
    // Checked before the action is used, since reading an empty optional would be undefined.
    ASSERT_TRUE(notices_.back().action.has_value());
    EXPECT_EQ(notices_.back().action->label, QStringLiteral("Müstahsil PDF"));
    // The last log entry was the notice, so a new "pdf pdf" entry shows that the action opened the
    // document again after the wizard had closed.
    notices_.back().action->onPressed();
    EXPECT_EQ(log_.last(), QStringLiteral("pdf pdf"));
}

// A dialog that cannot open ends its own stage only: the purchase stands and the wizard closes.
TEST_P(HazelnutSubmitLogTest, AFailingEProducerDialogStillClosesTheStoredPurchase) {
    hasGibDialog_ = true;
    // The dialog port logs its entry and then throws, so entry 0 is the attempt and entry 1 has to
    // be the close.
    isGibFailing_ = true;
    const CustomerEntity grower = producer(QStringLiteral("c1"), QStringLiteral("İsmail Güneş"));
    HazelnutWizardState& wizard = openLoaded(grower, HazelnutWizardMode::intakeDirect);
    wizard.edit([](HazelnutWizardDialogState& s) {
        s.grossWeightText = QStringLiteral("100");
        s.basePriceText = QStringLiteral("100");
        s.openEProducerReceiptDialog = true;
        s.printReceipt = false;
    });

    submit(wizard);

    // mid gives a shorter list when the log is too short, so a missing close fails the comparison
    // instead of indexing out of range.
    EXPECT_EQ(log_.mid(1, 1), QStringList{QStringLiteral("close")});
    EXPECT_TRUE(log_.last().startsWith(QStringLiteral("notice ") + kGreen));
    // The error goes to the debug log, while the notice to the user stays green.
    EXPECT_TRUE(debug_.join(u'\n').contains(QStringLiteral("GİB oturumu açılamadı")));
}

// A producer owing 1000 lira, a cut worth 1500: the receipt's text names 1000 against the debt and
// 500 in cash, as the cut booked them, even when another payment lands before the documents.
TEST_P(HazelnutSubmitLogTest, ASingleCutDocumentsWhatTheCutBooked) {
    for (const bool isAnotherWrite : {false, true}) {
        SCOPED_TRACE(isAnotherWrite ? "a payment in between" : "alone");
        const QString id = isAnotherWrite ? QStringLiteral("c2") : QStringLiteral("c1");
        // A negative balance is a debt here: -1000 means that the producer owes 1000 lira.
        const CustomerEntity grower = producer(id, QStringLiteral("Gülşen Aydın"), -1000);
        const CustomerHazelnutEscrowEntity lot = escrow(QStringLiteral("e-") + id, id, 100, 50);
        HazelnutWizardState& wizard = openLoaded(grower, HazelnutWizardMode::priceCut, lot);
        wizard.edit([](HazelnutWizardDialogState& s) {
            s.cutKgText = QStringLiteral("100");
            // 100 kg at 15 lira are 1500 lira: 1000 cover the debt and the remaining 500 are paid
            // in cash.
            s.basePriceText = QStringLiteral("15");
            s.sendWhatsApp = true;
        });
        // The test does not choose the settlement. It relies on the wizard proposing an offset for
        // a producer in debt, so a changed default stops the test here.
        ASSERT_EQ(wizard.state().settlementType, QStringLiteral("OFFSET_DEBT"));
        HazelnutWizardSubmitPorts submitPorts = ports();
        if (isAnotherWrite) {
            // A copy of the original port. The replacement calls this copy, as calling the member
            // would lead back to itself.
            const auto read = submitPorts.ledgerAmount;
            // The submission reads the booked amount through this port after the store, so a
            // payment written here lands exactly between the cut and its documents.
            submitPorts.ledgerAmount = [this, read, id](const QString& customerId, const QString& transactionId) {
                FinancialTransactionEntity payment;
                payment.id = QStringLiteral("other-payment");
                payment.customerId = id;
                payment.type = QStringLiteral("payment");
                // A split worked out from the balance at this point could be moved by the 250
                // lira. The expected text keeps 1,000 and 500 because the amount belongs to the
                // cut's own transaction.
                payment.amount = 250;
                payment.createdAt = clock_.now();
                container().read(financialTransactionRepositoryProvider)->create(payment);
                return read(customerId, transactionId);
            };
        }

        submit(wizard, std::move(submitPorts));

        EXPECT_TRUE(lastTextBody().contains(QStringLiteral("Borca Mahsup (₺1.000) + Nakit (₺500)"))) << lastTextBody().toStdString();
        EXPECT_TRUE(log_.last().startsWith(QStringLiteral("notice ") + kGreen + QStringLiteral(" 100 kg fındık kesildi. Net: ")));
    }
}

// A pool cut labels its documents with the one escrow's number, or with the count of escrows.
TEST_P(HazelnutSubmitLogTest, APoolCutLabelsItsDocumentsByTheEscrowsItCut) {
    struct Case {
        const char* name;
        int escrows;
        QString label;
    };
    // The single escrow is labelled EM- plus its id, a1. For three escrows the label gives their
    // number instead.
    const Case cases[] = {{"one escrow", 1, QStringLiteral("EM-a1")}, {"three escrows", 3, QStringLiteral("3 Parti Toplu Kesim")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("c%1").arg(c.escrows);
        const CustomerEntity grower = producer(id, QStringLiteral("Hüsnü Çakır"));
        // The letter follows the case: one escrow gives a1, three give c1, c2 and c3. The ids stay
        // distinct although both cases share a database.
        for (int i = 1; i <= c.escrows; ++i) escrow(QStringLiteral("%1%2").arg(QChar(u'a' + c.escrows - 1)).arg(i), id, 10, 50, i);
        // No target escrow is passed, which makes this a cut over the producer's pool and not of
        // one lot.
        HazelnutWizardState& wizard = openLoaded(grower, HazelnutWizardMode::priceCut);
        wizard.edit([&c](HazelnutWizardDialogState& s) {
            // Each escrow holds 10 kg, so 10 or 30 kg use up every one of them.
            s.cutKgText = QString::number(c.escrows * 10);
            s.basePriceText = QStringLiteral("100");
            s.settlementType = QStringLiteral("ACCOUNT_CREDIT");
            s.sendWhatsApp = true;
            s.printReceipt = false;
        });

        submit(wizard);

        EXPECT_TRUE(lastTextBody().contains(QStringLiteral("*Emanet Fiş No:* ") + c.label)) << lastTextBody().toStdString();
        // The pool cut writes one row for each escrow it touched, so the count equals the number
        // of escrows.
        EXPECT_EQ(rows(QStringLiteral("hazelnut_price_cuts"), QStringLiteral("customer_id = '%1'").arg(id)), c.escrows);
    }
}

// An advance with its season left empty is stored for the current harvest; the text goes with the
// advance's own key and the notice names the producer and the amount.
TEST_P(HazelnutSubmitLogTest, AnAdvanceIsStoredSentAndNamed) {
    const CustomerEntity grower = producer(QStringLiteral("c1"), QStringLiteral("Ayşe Yılmaz"));
    HazelnutWizardState& wizard = openLoaded(grower, HazelnutWizardMode::advance);
    wizard.edit([](HazelnutWizardDialogState& s) {
        s.advanceType = HazelnutAdvanceType::freeTl;
        // The dot groups thousands in the Turkish way: the text stands for 5000 lira, not for 5.
        s.advanceAmountText = QStringLiteral("5.000");
        // Blanks count as an empty season, so the submission has to fill in the current one; the
        // text is checked for 2025 below.
        s.seasonText = QStringLiteral("  ");
        s.advancePaymentMethod = QStringLiteral("bank");
        s.sendWhatsApp = true;
    });

    submit(wizard);

    // Read back through the controller, so the test sees the advance as a later intake would,
    // still open with its full amount.
    const std::vector<HazelnutAdvanceSummary> open = container().read(hazelnutControllerProvider)->getActiveCustomerAdvances(QStringLiteral("c1"));
    ASSERT_EQ(open.size(), 1u);
    EXPECT_DOUBLE_EQ(open.front().remainingAmount, 5000);
    EXPECT_EQ(open.front().paymentMethod, QStringLiteral("bank"));
    EXPECT_EQ(texts(), QStringList{QStringLiteral("debt_created 0532 111 22 33")});
    EXPECT_TRUE(lastTextBody().contains(QStringLiteral("2025"))) << lastTextBody().toStdString();
    EXPECT_EQ(log_.last(), QStringLiteral("notice ") + kGreen + QStringLiteral(" Ayşe Yılmaz adına ") + lira(5000) +
                               QStringLiteral(" hasat avansı kaydedildi."));
}

// Sack labels with no label printer: the intake stands, the receipt prints, the notice turns
// orange and names the label's failure.
TEST_P(HazelnutSubmitLogTest, APrintFailureKeepsTheOperationAndTurnsTheNoticeOrange) {
    const CustomerEntity grower = producer(QStringLiteral("c1"), QStringLiteral("Şükrü Öztürk"));
    HazelnutWizardState& wizard = openLoaded(grower, HazelnutWizardMode::intakeEscrow);
    wizard.edit([](HazelnutWizardDialogState& s) {
        s.grossWeightText = QStringLiteral("510");
        // The sacks ask for labels and the shop has only a receipt printer, so the label stage
        // fails while the receipt stage succeeds.
        s.sackCountText = QStringLiteral("10");
        // A typed ticket number takes the place of the store's own, so the row and the notice are
        // both found by KNT-9.
        s.ticketNumberText = QStringLiteral("KNT-9");
    });

    submit(wizard);

    EXPECT_EQ(rows(QStringLiteral("customer_hazelnut_escrow"), QStringLiteral("receipt_no = 'KNT-9'")), 1);
    EXPECT_TRUE(outputs_.receipts.waitForBytes(1));
    // Two entries, close and notice: a print failure neither keeps the wizard open nor adds a
    // notice of its own.
    ASSERT_EQ(log_.size(), 2);
    EXPECT_EQ(log_[0], QStringLiteral("close"));
    EXPECT_TRUE(log_[1].startsWith(QStringLiteral("notice ") + kOrange + QStringLiteral(" KNT-9 kaydedildi ancak yazdırma uyarısı: Etiket: ")))
        << log_[1].toStdString();
    // The warning names the stage that failed. The receipt's prefix would mean that the receipt
    // had failed too.
    EXPECT_FALSE(log_[1].contains(QStringLiteral("Makbuz: ")));
}

// A refused store leaves everything typed and the wizard open; pressing again stores once.
TEST_P(HazelnutSubmitLogTest, AStoreFailureIsRedKeepsTheTypedValuesAndCanBeRetried) {
    const CustomerEntity grower = producer(QStringLiteral("c1"), QStringLiteral("Gülşen Aydın"));
    const CustomerHazelnutEscrowEntity lot = escrow(QStringLiteral("e1"), QStringLiteral("c1"), 100, 50);
    HazelnutWizardState& wizard = openLoaded(grower, HazelnutWizardMode::priceCut, lot);
    // More than the escrow holds: the store refuses it.
    wizard.edit([](HazelnutWizardDialogState& s) {
        s.cutKgText = QStringLiteral("150");
        s.basePriceText = QStringLiteral("15");
        s.noteText = QStringLiteral("ilk deneme");
    });
    // A copy by value, so the later edits and the submission cannot change what is compared
    // against.
    const HazelnutWizardDialogState typed = wizard.state();

    submit(wizard);

    // One red notice and no close: the wizard stays open for another try.
    EXPECT_EQ(log_, QStringList{QStringLiteral("notice ") + kRed + QStringLiteral(" ") + HazelnutWizardSubmitOps::kFailureText});
    // The comparison covers the whole state, not just the typed texts, so the submitting flag has
    // to be back where it was or the final button would stay off.
    EXPECT_EQ(wizard.state(), typed);
    // The refused cut leaves no row behind, so the single row counted after the retry comes from
    // the second press.
    EXPECT_EQ(rows(QStringLiteral("hazelnut_price_cuts")), 0);

    // Only the weight is corrected, to the 100 kg the escrow holds. The wizard and its operation
    // key stay the same.
    wizard.edit([](HazelnutWizardDialogState& s) { s.cutKgText = QStringLiteral("100"); });
    submit(wizard);
    EXPECT_EQ(rows(QStringLiteral("hazelnut_price_cuts")), 1);
    // Entry 0 is the red notice of the first press, so the close of the second one is entry 1.
    EXPECT_EQ(log_.mid(1, 1), QStringList{QStringLiteral("close")});
}

// Once stored, a failing read afterwards (the shop's name, the cut's booking) only falls back:
// the wizard closes with its green notice and nothing invites a second store.
TEST_P(HazelnutSubmitLogTest, AReadFailingAfterTheStoreStillCloses) {
    const CustomerEntity grower = producer(QStringLiteral("c1"), QStringLiteral("Gülşen Aydın"), -1000);
    const CustomerHazelnutEscrowEntity lot = escrow(QStringLiteral("e1"), QStringLiteral("c1"), 100, 50);
    HazelnutWizardState& wizard = openLoaded(grower, HazelnutWizardMode::priceCut, lot);
    wizard.edit([](HazelnutWizardDialogState& s) {
        s.cutKgText = QStringLiteral("100");
        s.basePriceText = QStringLiteral("15");
        s.sendWhatsApp = true;
    });
    HazelnutWizardSubmitPorts submitPorts = ports();
    // The return type is written out because a body that only throws would be deduced as void and
    // would not fit the port.
    submitPorts.ledgerAmount = [](const QString&, const QString&) -> std::optional<double> {
        throw StateError(QStringLiteral("database is locked"));
    };
    submitPorts.businessName = []() -> QString { throw StateError(QStringLiteral("database is locked")); };

    submit(wizard, std::move(submitPorts));

    // The row is there although both reads failed, because they happen after the store.
    EXPECT_EQ(rows(QStringLiteral("hazelnut_price_cuts")), 1);
    ASSERT_EQ(log_.size(), 2);
    EXPECT_EQ(log_[0], QStringLiteral("close"));
    EXPECT_TRUE(log_[1].startsWith(QStringLiteral("notice ") + kGreen));
    // The flag stays on after a stored operation, so a failed read cannot bring the final button
    // back.
    EXPECT_TRUE(wizard.state().isSubmitting);
    // The estimate stands in for the booking: the whole debt, the rest in cash.
    EXPECT_TRUE(lastTextBody().contains(QStringLiteral("Borca Mahsup (₺1.000) + Nakit (₺500)"))) << lastTextBody().toStdString();
    // With the shop's name unreadable, the text is signed with the default business name.
    EXPECT_TRUE(lastTextBody().contains(HazelnutReceiptService::kDefaultBusiness));
}

// The same opening pressed twice (a retry after a lost answer) stores every kind of operation once.
TEST_P(HazelnutSubmitLogTest, ARetryWithTheSameKeyStoresOnce) {
    struct Case {
        const char* name;
        HazelnutWizardMode mode;
        // Tells the two cuts apart: a target makes a cut of one lot, no target a cut over the
        // pool.
        bool isTargeted;
        QString table;
    };
    const Case cases[] = {
        {"intake", HazelnutWizardMode::intakeEscrow, false, QStringLiteral("customer_hazelnut_escrow")},
        {"direct purchase", HazelnutWizardMode::intakeDirect, false, QStringLiteral("hazelnut_price_cuts")},
        {"single cut", HazelnutWizardMode::priceCut, true, QStringLiteral("hazelnut_price_cuts")},
        {"pool cut", HazelnutWizardMode::priceCut, false, QStringLiteral("hazelnut_price_cuts")},
    };
    int customerNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("c%1").arg(++customerNumber);
        const CustomerEntity grower = producer(id, QStringLiteral("Üretici"), -100);
        // Each case gets an escrow of 100 kg, needed by the cuts. The intake and the purchase
        // simply have it beside their own rows.
        const CustomerHazelnutEscrowEntity lot = escrow(QStringLiteral("e") + id, id, 100, 50);
        HazelnutWizardState& wizard =
            openLoaded(grower, c.mode, c.isTargeted ? std::optional(lot) : std::nullopt);
        wizard.edit([](HazelnutWizardDialogState& s) {
            s.grossWeightText = QStringLiteral("100");
            // 40 of 100 kg leaves enough for a second cut. If the retry stores nothing, it is the
            // key that stops it and not a lack of stock.
            s.cutKgText = QStringLiteral("40");
            s.basePriceText = QStringLiteral("10");
            s.printReceipt = false;
        });
        const QString where = QStringLiteral("customer_id = '%1'").arg(id);
        // Counted after the setup, because the seeded escrow already sits in the table the intake
        // writes to.
        const int before = rows(c.table, where);
        // The ledger is watched as well as the main table, since an operation can leave its row
        // alone and still book money twice.
        const auto ledger = [this, &id] { return container().read(financialTransactionRepositoryProvider)->getByCustomerId(id).size(); };

        submit(wizard);
        const std::size_t ledgerAfterFirst = ledger();
        const double stockAfterFirst = container().read(hazelnutControllerProvider)->getWarehouses().front().currentStockKg;
        // The first submission leaves the flag on, which would turn the next press away. Clearing
        // it lets the second press through to the store with the same operation key.
        wizard.setSubmitting(false);
        submit(wizard);

        // One row more than before, after two presses.
        EXPECT_EQ(rows(c.table, where), before + 1);
        EXPECT_EQ(ledger(), ledgerAfterFirst);
        // Stock is compared with its value after the first press and not with a fixed number,
        // because the cases share the warehouse.
        EXPECT_DOUBLE_EQ(container().read(hazelnutControllerProvider)->getWarehouses().front().currentStockKg, stockAfterFirst);
    }
    // An advance: one ledger row however often it is pressed.
    const CustomerEntity grower = producer(QStringLiteral("c9"), QStringLiteral("Üretici"));
    HazelnutWizardState& wizard = openLoaded(grower, HazelnutWizardMode::advance);
    wizard.edit([](HazelnutWizardDialogState& s) {
        s.advanceType = HazelnutAdvanceType::freeTl;
        s.advanceAmountText = QStringLiteral("750");
        s.printReceipt = false;
    });
    submit(wizard);
    // As in the loop above, the flag is cleared so that the second press reaches the store.
    wizard.setSubmitting(false);
    submit(wizard);
    EXPECT_EQ(container().read(hazelnutControllerProvider)->getActiveCustomerAdvances(QStringLiteral("c9")).size(), 1u);
}

// The controller's own notice is held back only when the wizard sends the text itself: with the
// WhatsApp chip on but no phone, the automatic notice still goes and nothing is sent.
TEST_P(HazelnutSubmitLogTest, WithoutAPhoneTheAutomaticNoticeStillGoes) {
    struct Case {
        const char* name;
        bool hasPhone;
        // The WhatsApp chip on the final step; it has an effect only together with a phone.
        bool isWhatsApp;
        // Texts this one submission should add at the cloud.
        int texts;
        // Whether the controller should publish its own HazelnutEscrowCreatedEvent. In each case
        // exactly one of the two ways is expected: a text from the wizard or the event.
        bool isEventPublished;
    };
    const Case cases[] = {
        {"phone, chip on", true, true, 1, false},
        {"no phone, chip on", false, true, 0, true},
        {"phone, chip off", true, false, 0, true},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("c%1").arg(++number);
        CustomerEntity grower = producer(id, QStringLiteral("Sevgül Kılıç"));
        if (!c.hasPhone) {
            grower = withoutPhone(grower);
            // The stored customer is changed along with the local copy, so code that reads the
            // producer again finds no phone either.
            container().read(customerRepositoryProvider)->update(grower);
        }
        // Texts and events pile up over the cases, so both are counted before the press and
        // compared as differences.
        const std::size_t sentBefore = outputs_.cloud.whatsappEvents().size();
        const int eventsBefore = int(publishedEvents().count(QStringLiteral("HazelnutEscrowCreatedEvent")));
        HazelnutWizardState& wizard = openLoaded(grower, HazelnutWizardMode::intakeEscrow);
        wizard.edit([&c](HazelnutWizardDialogState& s) {
            s.grossWeightText = QStringLiteral("100");
            s.sendWhatsApp = c.isWhatsApp;
            s.printReceipt = false;
        });

        submit(wizard);

        EXPECT_EQ(int(outputs_.cloud.whatsappEvents().size() - sentBefore), c.texts);
        EXPECT_EQ(publishedEvents().count(QStringLiteral("HazelnutEscrowCreatedEvent")) > eventsBefore, c.isEventPublished);
        EXPECT_TRUE(log_.last().startsWith(QStringLiteral("notice ") + kGreen));
    }
}

// The suite name here has to match the one used by the TEST_P lines above, or those tests would
// have no backends to run with.
INSTANTIATE_TEST_SUITE_P(Backends, HazelnutSubmitLogTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

// Who may press the final button: escrow intake is stock work; buying, cutting, advancing and an
// intake that pays advances back move money.
TEST(HazelnutSubmitRights, TheFinalButtonAsksTheRightOfItsOperation) {
    struct Case {
        const char* name;
        HazelnutWizardMode mode;
        bool isOffset;
        QString label;
        // owner, admin, manager, cashier
        std::array<bool, 4> granted;
    };
    // The cashier's column tells the rights apart: refused for a plain intake, granted as soon as
    // the same intake offsets an advance. The four flags follow the order of the roles array
    // below.
    const Case cases[] = {
        {"intake", HazelnutWizardMode::intakeEscrow, false, QStringLiteral("Emanet Fındık Girişi"), {true, true, true, false}},
        {"offsetting intake", HazelnutWizardMode::intakeEscrow, true, QStringLiteral("Avans Mahsuplu Giriş"), {true, true, true, true}},
        {"direct purchase", HazelnutWizardMode::intakeDirect, false, QStringLiteral("Fındık Alımı"), {true, true, true, true}},
        {"price cut", HazelnutWizardMode::priceCut, false, QStringLiteral("Fiyat Kesimi"), {true, true, true, true}},
        {"advance", HazelnutWizardMode::advance, false, QStringLiteral("Hasat Avansı"), {true, true, true, true}},
    };
    const UserRole roles[] = {UserRole::owner, UserRole::admin, UserRole::manager, UserRole::cashier};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HazelnutWizardDialogState state;
        state.mode = c.mode;
        state.isAdvanceOffset = c.isOffset;
        // The offsetting case gets an open advance as well as the switch, so there is something
        // for the intake to repay. An empty summary is enough for choosing the right.
        if (c.isOffset) state.openAdvances.push_back(HazelnutAdvanceSummary{});
        const HazelnutSubmitRight right = HazelnutWizardSubmitOps::requiredRight(state);
        EXPECT_EQ(right.label, c.label);
        for (std::size_t r = 0; r < 4; ++r) {
            AuthUser user;
            user.role = roles[r];
            // The codes are filled in from the role, so the check sees the permissions a user of
            // that role has by default.
            user.permissions = Permissions::codesForRole(roles[r]);
            EXPECT_EQ(isPermissionGranted(&user, right.permission), c.granted[r]) << "role " << int(roles[r]);
        }
        // A null user, meaning no session, is refused for every operation, even those a cashier
        // may do.
        EXPECT_FALSE(isPermissionGranted(nullptr, right.permission)) << "nobody signed in";
    }
}

}  // namespace
}  // namespace korvala::testing
