/*
 * Drives a collection from request to outcome: the payment is stored, a receipt is queued when
 * asked for, and the caller gets back whether it was recorded and why a receipt is missing. The
 * services come from the container, so ledger, balance and print queue can be read back
 * afterwards. Storing comes first and decides the result: a refusal by the ledger is thrown, while
 * trouble with the receipt is only reported in the outcome. The last test swaps two of the
 * services to hold the receipt queue back.
 */
#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QTimer>

#include "collection_page_fixture.h"
#include "providers/collection_providers.h"
#include "providers/customer_repository_providers.h"

namespace korvala::testing {
namespace {

using Submission = CollectionPageTest;

struct SubmissionCase {
    const char* name;
    const char* method = "cash";
    bool printReceipt = true;
    // When false, the container is started without the printing set-up, and the print jobs are
    // neither counted nor read.
    bool isPrintingReady = true;
    // The collection list searched for someone else, so it does not hold the customer.
    bool isListFiltered = false;
    std::optional<bool> cashierAnswer;
    // Outcome.
    bool isRecorded = true;
    int receipts = 1;
    // Empty means the outcome must carry no receipt error. That also holds when no receipt was
    // wanted or nothing was stored.
    const char* receiptError = "";
};

// A customer owing 100,00 pays 40,00: what is stored, what is queued for the printer and what
// the caller hears.
TEST_P(Submission, ACollectionIsCarriedToItsEnd) {
    // The rows differ mostly in one condition each. Only a missing print queue gives an error
    // text, and even there isRecorded stays true.
    const SubmissionCase cases[] = {
        {"cash with a receipt", "cash", true, true, false, std::nullopt},
        {"cash without a receipt", "cash", false, true, false, std::nullopt, true, 0},
        {"the list does not hold the customer", "cash", true, true, true, std::nullopt},
        {"card without a terminal, Hayır", "card", true, true, false, false, false, 0},
        {"card without a terminal, Evet", "card", true, true, false, true, true, 1},
        {"no print queue", "cash", true, false, false, std::nullopt, true, 0, "Yazdırma veritabanı hazır değil."},
    };
    for (const SubmissionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("S-") + QString::number(&c - cases);
        log_.clear();
        // Both branches start without a terminal, so a card goes by the cashier's answer. The
        // start comes before seeding, because the debtor must be created through the container the
        // case then uses.
        if (c.isPrintingReady) {
            startPrinting(false);
        } else {
            start(false);
        }
        seedDebtor(10000, id);
        // Şule Çelik does not match zzz, so the customer has to be found by some way other than
        // the list on screen.
        if (c.isListFiltered) container().read(collectionCustomerSearchQueryProvider.notifier)->setState(QStringLiteral("zzz"));
        // Jobs are counted as a difference, so those queued by earlier cases do not matter.
        const int jobsBefore = c.isPrintingReady ? printJobs() : 0;
        const auto submission = std::make_shared<CollectionSubmission>(collectionSubmissionServices(container()));
        // The customer is read before the payment and still carries a balance of -100,00. The
        // receipt is expected to show -60,00, so this copy must not be printed as it stands.
        CollectionRequest request{id, QString::fromLatin1(c.method), QStringLiteral("elden"), MoneyCents(4000),
                                  c.printReceipt, container().read(customerRepositoryProvider)->findById(id).value()};
        std::shared_ptr<CashierQuestion> question;
        if (c.cashierAnswer) question = std::make_shared<LoggedAnswer>(*c.cashierAnswer, log_);

        const CollectionOutcome outcome = runTask(submission->run(request, question));
        QCoreApplication::processEvents();

        EXPECT_EQ(outcome.isRecorded, c.isRecorded);
        EXPECT_EQ(outcome.receiptError.value_or(QString()), QString::fromUtf8(c.receiptError));
        EXPECT_EQ(ledger(QStringLiteral("collection"), id).size(), c.isRecorded ? 1u : 0u);
        EXPECT_DOUBLE_EQ(balance(id), c.isRecorded ? -60.0 : -100.0);
        if (!c.isPrintingReady) continue;
        ASSERT_EQ(printJobs() - jobsBefore, c.receipts);
        // With no new job the last receipt would not belong to this case.
        if (c.receipts == 0) continue;
        const Json receipt = lastReceipt();
        EXPECT_EQ(receipt.value("kind", ""), "collection");
        EXPECT_DOUBLE_EQ(receipt.value("total", 0.0), 40.0);
        // The balance printed is the one after the payment, whichever way the customer was found.
        EXPECT_DOUBLE_EQ(receipt.value("customerBalance", 0.0), -60.0);
        EXPECT_EQ(receipt.value("notes", ""), "elden");
        // The drawer is opened for cash only; the card receipt must leave it shut.
        EXPECT_EQ(receipt.value("openDrawer", false), QString::fromLatin1(c.method) == QLatin1String("cash"));
    }
}

// What the ledger refuses reaches the caller; nothing is stored or printed.
TEST_P(Submission, ARefusedCollectionStoresAndPrintsNothing) {
    startPrinting(false);
    seedDebtor(10000);
    const QString id = QString::fromLatin1(kCustomer);
    const auto submission = std::make_shared<CollectionSubmission>(collectionSubmissionServices(container()));
    // 120,00 against a debt of 100,00: more than is owed, which the ledger refuses.
    const CollectionRequest request{id, QStringLiteral("cash"), std::nullopt, MoneyCents(12000), true,
                                    container().read(customerRepositoryProvider)->findById(id).value()};
    // A refusal comes as an exception, not as an outcome with isRecorded false; that result is
    // kept for the cashier's Hayır.
    EXPECT_THROW(runTask(submission->run(request, {})), std::exception);
    EXPECT_TRUE(ledger(QStringLiteral("collection")).empty());
    EXPECT_EQ(printJobs(), 0);
}

// A print queue that does not answer within the limit: the collection stands, the caller hears
// why there is no receipt, and the refreshes still run.
TEST_P(Submission, AReceiptQueueThatDoesNotAnswerLeavesTheCollectionStanding) {
    start(false);
    seedDebtor(10000);
    const QString id = QString::fromLatin1(kCustomer);
    // Answers only once the test lets it go.
    QTimer release;
    // Single shot, so that the timer turns inactive once it has fired; the wait at the end relies
    // on this.
    release.setSingleShot(true);
    // Running, but not due within the test.
    release.start(std::chrono::hours(1));
    QTimer* const gate = &release;
    CollectionSubmissionServices services = collectionSubmissionServices(container());
    // Stands in for the print queue: the coroutine stays suspended until the timer fires, and the
    // submission has to give up on it by its own limit.
    services.queueReceipt = [gate](CustomerEntity, QString, std::optional<QString>, Settings, MoneyCents) -> QCoro::Task<> {
        co_await qCoro(gate).waitForTimeout();
    };
    // One millisecond against the timer's hour: the limit is reached first, without slowing the
    // test.
    services.receiptLimit = std::chrono::milliseconds(1);
    int refreshes = 0;
    // A copy of the real refresh, taken before the member is replaced; calling services.refresh
    // from inside the new one would call itself.
    const auto refresh = services.refresh;
    services.refresh = [&refreshes, refresh](const QString& customerId) {
        ++refreshes;
        refresh(customerId);
    };
    const auto submission = std::make_shared<CollectionSubmission>(std::move(services));
    const CollectionRequest request{id, QStringLiteral("cash"), std::nullopt, MoneyCents(4000), true,
                                    container().read(customerRepositoryProvider)->findById(id).value()};

    const CollectionOutcome outcome = runTask(submission->run(request, {}));

    EXPECT_TRUE(outcome.isRecorded);
    EXPECT_EQ(outcome.receiptError.value_or(QString()), QStringLiteral("Yazıcı kuyruğu yanıt vermedi."));
    // Exactly one refresh, although the receipt failed.
    EXPECT_EQ(refreshes, 1);
    EXPECT_DOUBLE_EQ(balance(), -60.0);
    // The queue's late answer is dropped.
    release.start(0);
    EXPECT_TRUE(QTest::qWaitFor([&release] { return !release.isActive(); }, 60'000));
    QCoreApplication::processEvents();
}

INSTANTIATE_TEST_SUITE_P(Engines, Submission, ::testing::Values(ListBackend::legacy, ListBackend::core), listBackendName);

}  // namespace
}  // namespace korvala::testing
