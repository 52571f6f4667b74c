/*
 * Drives the invoice flow, from draft through SMS signing to cancelling, against a fake portal, a
 * SQLite store and a preferences file that remembers unfinished creations. Scripts make the portal
 * fail, wait or drop an answer, and the tests then compare the commands it received, the documents
 * it holds and the records stored locally. The central rule is that a creation whose answer was
 * lost is looked up on the portal before anything new is created there. Time comes from a manual
 * clock, so creation and signing times move just when a test advances it. One test starts this
 * same program as a child process and kills it halfway.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include "app/infrastructure/repositories/repository_fixture.h"
#include "infrastructure/network/gib_earsiv_client.h"
#include "infrastructure/repositories/sqlite_invoice_repository.h"
#include "infrastructure/services/gib_draft_attempts.h"
#include "infrastructure/services/gib_invoice_service.h"
#include "platform/shared_preferences.h"
#include "support/fake_earsiv_portal/fake_earsiv_portal.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

// A real legacy file and preferences file, the fake portal, and the flow over them.
class GibInvoiceFlowTest : public RepositoryTest {
protected:
    // The order matters: the store needs the gateway of the base fixture, the client needs the
    // address of a portal that is already listening, and the service is built last from all of
    // them.
    void SetUp() override {
        RepositoryTest::SetUp();
        ASSERT_TRUE(portal_.listen());
        portal_.addAccount(FakeEArsivPortal::kTestUser, FakeEArsivPortal::kTestPassword, true);
        preferences_ = std::make_shared<SharedPreferences>(file(QStringLiteral("shared_preferences.json")));
        attempts_ = std::make_shared<GibDraftAttempts>(preferences_);
        store_ = std::make_shared<SqliteInvoiceRepository>(gateway(), clock_);
        service_ = makeService();
    }
    // The service shares ownership of the store, and the store works on the base fixture's
    // gateway. Both are let go before the base takes its part down.
    void TearDown() override {
        service_.reset();
        store_.reset();
        RepositoryTest::TearDown();
    }

    // Replaces client_ along with the service, so a test that talks to client_ directly uses the
    // same client as the current service. Store and attempts are carried over, so a new service
    // still knows the creations an earlier one left unfinished. A short limit makes a slow portal
    // answer count as lost.
    std::unique_ptr<GibInvoiceService> makeService(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        client_ = std::make_shared<GibEArsivClient>(true, portal_.baseUrl(), limit, clock_);
        return std::make_unique<GibInvoiceService>(client_, store_, attempts_, clock_);
    }

    static GibPortalLogin account() { return {FakeEArsivPortal::kTestUser, FakeEArsivPortal::kTestPassword}; }

    // The net amount is 2 × 50 = 100, so the rate in percent is also the VAT amount: 20 gives a
    // VAT of 20 and a total of 120. No ETTN is set; tests that need to recognise the document set
    // one themselves.
    static GibInvoiceDraft saleDraft(const QString& saleId, double vatRate = 20) {
        GibInvoiceItem line;
        line.name = QStringLiteral("Çay");
        line.quantity = 2;
        line.unitPrice = 50;
        line.vatRate = vatRate;
        GibInvoiceDraft draft;
        draft.items = {line};
        draft.recipient.titleOrName = QStringLiteral("Ayşe Yılmaz");
        draft.totalWithoutVat = 100;
        draft.totalVat = vatRate;
        draft.totalAmount = 100 + vatRate;
        draft.saleId = saleId;
        return draft;
    }

    // Both deductions are percentages of the gross of 15000. With 2 and 0.1 they come to 300 and
    // 15, which leaves 14685 to be paid.
    static GibMustahsilDraftRequest purchase(double stopaj, double borsa) {
        GibMustahsilDraftRequest request;
        request.recipient.identifier = QStringLiteral("12345678901");
        request.recipient.titleOrName = QStringLiteral("Hasan Öztürk");
        request.productName = QStringLiteral("Kabuklu Fındık");
        request.quantityKg = 100;
        request.unitPrice = 150;
        request.grossAmount = 15000;
        request.stopajRate = stopaj;
        request.stopajAmount = 15000 * stopaj / 100;
        request.borsaRate = borsa;
        request.borsaAmount = 15000 * borsa / 100;
        request.netAmount = 15000 - request.stopajAmount - request.borsaAmount;
        request.deliveryDate = clockStart();
        return request;
    }

    static Timestamp clockStart() { return Timestamp::fromLocal(2026, 3, 14, 11, 0); }

    // The portal commands since the last look, without the logins.
    QStringList portalLog() {
        QStringList commands;
        for (const EArsivPortalCall& call : portal_.calls()) {
            if (call.command != u"login") commands.append(call.command);
        }
        // Reading the log empties it, so each call reports what happened since the one before. The
        // logins are dropped from the recorded calls as well.
        portal_.clearCalls();
        return commands;
    }

    // Creates a sale draft and forgets the calls this took, so the next look at the log starts
    // after the creation.
    GibInvoiceRecord issue(const QString& saleId) {
        GibInvoiceRecord record = runTask(service_->createAndSubmitDraft(saleDraft(saleId), account()));
        portal_.clearCalls();
        return record;
    }

    // The code exists on the portal only after it was requested, so the request has to finish
    // before smsCode() is read. The record must already have its portal UUID.
    GibInvoiceRecord sign(const GibInvoiceRecord& record) {
        runTask(service_->requestSmsCode(account()));
        return runTask(service_->verifySmsAndSign(*record.gibUuid, record.id, portal_.smsCode(), account()));
    }

    // Members are destroyed in reverse order, so the clock and the portal outlive the client, the
    // store and the service that were given them.
    ManualClock clock_{clockStart()};
    FakeEArsivPortal portal_;
    std::shared_ptr<SharedPreferences> preferences_;
    std::shared_ptr<GibDraftAttempts> attempts_;
    std::shared_ptr<SqliteInvoiceRepository> store_;
    std::shared_ptr<GibEArsivClient> client_;
    std::unique_ptr<GibInvoiceService> service_;
};

const QString kCreate = QStringLiteral("EARSIV_PORTAL_FATURA_OLUSTUR");
const QString kList = QStringLiteral("EARSIV_PORTAL_TASLAKLARI_GETIR");
const QString kSign = QStringLiteral("0lhozfib5410mp");
const QString kHtml = QStringLiteral("EARSIV_PORTAL_FATURA_GOSTER");
const QString kSmsPhone = QStringLiteral("EARSIV_PORTAL_TELEFONNO_SORGULA");
const QString kSmsCode = QStringLiteral("EARSIV_PORTAL_SMSSIFRE_GONDER");

TEST_F(GibInvoiceFlowTest, anActiveDocumentRefusesAnotherBeforeAnyRequest) {
    struct Case {
        GibInvoiceStatus newest;
        bool isRefused;
    };
    // A draft, a pending and a signed document block a second one for the same sale. A cancelled
    // or failed one leaves the sale free.
    const Case cases[] = {
        {GibInvoiceStatus::pendingSms, true}, {GibInvoiceStatus::signed_, true}, {GibInvoiceStatus::draft, true},
        {GibInvoiceStatus::cancelled, false}, {GibInvoiceStatus::failed, false},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(gibInvoiceStatusCode(c.newest).toStdString());
        const QString saleId = QStringLiteral("sale-%1").arg(++number);
        const GibInvoiceRecord first = issue(saleId);
        // Sets the status in the store directly, without the portal, since the refusal is decided
        // from the local record alone.
        store_->updateStatus(first.id, {c.newest, {}, {}, {}});
        // Gives the second document a later creation time than the first, so that the lookup by
        // sale has a clear newest record to return.
        clock_.advanceMilliseconds(1000);
        portal_.clearCalls();
        try {
            // The sale id now has a blank in front and must still be recognised as the same sale,
            // both here and in the lookup below.
            const GibInvoiceRecord second =
                runTask(service_->createAndSubmitDraft(saleDraft(QStringLiteral(" ") + saleId), account()));
            EXPECT_FALSE(c.isRefused);
            EXPECT_EQ(portalLog(), QStringList({kCreate}));
            EXPECT_EQ(service_->getInvoiceForSale(QStringLiteral(" ") + saleId)->id, second.id);
        } catch (const StateError& refusal) {
            EXPECT_TRUE(c.isRefused);
            EXPECT_EQ(refusal.message(), QStringLiteral("Bu satış için zaten aktif bir GİB belgesi/taslağı mevcut."));
            // Looks at the raw calls and not at the filtered log, so even a login before the
            // refusal would be noticed.
            EXPECT_TRUE(portal_.calls().isEmpty());
        }
    }
    // A sale id of blanks is no sale: nothing to refuse, stored as given.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(runTask(service_->createAndSubmitDraft(saleDraft(QStringLiteral("  ")), account())).saleId, "  ");

    // The cut id is trimmed before the prefix is added, so " 42 " and the later "42" lead to the
    // same stored id, and the second receipt is refused.
    const GibInvoiceRecord receipt = runTask(
        service_->createAndSubmitMustahsilDraft(std::nullopt, QStringLiteral(" 42 "), purchase(2, 0), account()));
    EXPECT_EQ(receipt.saleId, "hazelnut_cut:42");
    portal_.clearCalls();
    try {
        runTask(service_->createAndSubmitMustahsilDraft(std::nullopt, QStringLiteral("42"), purchase(2, 0), account()));
        ADD_FAILURE() << "a second producer receipt for the cut";
    } catch (const StateError& refusal) {
        EXPECT_EQ(refusal.message(),
                  QStringLiteral("Bu fındık kesimi/alımı için zaten aktif bir GİB e-MM kaydı mevcut."));
    }
    EXPECT_TRUE(portal_.calls().isEmpty());
    // A blank cut id is stored as no sale id at all, unlike the blank sale id above, which is kept
    // as given. The second round shows that such receipts do not block each other.
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(runTask(service_->createAndSubmitMustahsilDraft(std::nullopt, QStringLiteral(" "), purchase(2, 0),
                                                                     account()))
                         .saleId);
    }
}

TEST_F(GibInvoiceFlowTest, theExemptionRuleAndTheProducerReceiptLine) {
    EXPECT_EQ(runTask(service_->createAndSubmitDraft(saleDraft(QStringLiteral("s-vat")), account())).invoiceType,
              "SATIS");
    // A line with a rate of zero turns the sale into an exempt invoice, both in the stored record
    // and in the type sent to the portal.
    const GibInvoiceRecord exempt =
        runTask(service_->createAndSubmitDraft(saleDraft(QStringLiteral("s-0"), 0), account()));
    EXPECT_EQ(exempt.invoiceType, "ISTISNA");
    EXPECT_EQ(portal_.callsTo(kCreate).last().jp["faturaTipi"], "ISTISNA");
    EXPECT_EQ(exempt.status, GibInvoiceStatus::pendingSms);
    EXPECT_EQ(exempt.createdAt, clockStart());
    // The returned record must equal the stored row in all fields, so callers can use it without
    // reading it again.
    EXPECT_EQ(exempt, *store_->findById(exempt.id));

    struct Case {
        double borsa;
        std::optional<QString> code;
        const char* reason;
    };
    // The exemption code carries the borsa rate behind "8001:" with one decimal and is left out
    // when the rate is zero. The reason is written in all cases, with one decimal for the stopaj
    // and two for the borsa: 0.1 gives "8001:0.1" and "%0.10".
    const Case cases[] = {
        {0.1, QStringLiteral("8001:0.1"), "Stopaj %2.0 / Borsa %0.10"},
        {1, QStringLiteral("8001:1.0"), "Stopaj %2.0 / Borsa %1.00"},
        {0, std::nullopt, "Stopaj %2.0 / Borsa %0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const GibMustahsilDraftRequest request = purchase(2, c.borsa);
        const GibInvoiceRecord receipt =
            runTask(service_->createAndSubmitMustahsilDraft(QStringLiteral("c-1"), {}, request, account()));
        ASSERT_EQ(receipt.itemViews().size(), 1u);
        const GibInvoiceItem line = receipt.itemViews().front();
        EXPECT_EQ(line.exemptionCode, c.code);
        EXPECT_EQ(line.exemptionReason, QString::fromUtf8(c.reason));
        EXPECT_EQ(line.unit, QStringLiteral("KGM"));
        // On a producer receipt the line's rate is the stopaj rate and not a VAT rate.
        EXPECT_EQ(line.vatRate, 2.0);
        // The VAT total holds the sum of the deductions: at a borsa rate of 0.1 that is 300 + 15 =
        // 315, against a payable total of 14685. The gross of 15000 goes into the total without
        // VAT.
        EXPECT_EQ(receipt.totalVat, request.stopajAmount + request.borsaAmount);
        EXPECT_EQ(receipt.totalAmount, request.netAmount);
        EXPECT_EQ(receipt.totalWithoutVat, 15000.0);
        EXPECT_EQ(receipt.type(), GibInvoiceType::mustahsil);
        // The UUID sent in the creation request must be the one that is stored; signing,
        // cancelling and looking up the document all depend on it.
        EXPECT_EQ(receipt.gibUuid, portal_.callsTo(QStringLiteral("EARSIV_PORTAL_MUSTAHSIL_OLUSTUR"))
                                       .last()
                                       .jp["uuid"]
                                       .get<std::string>()
                                       .c_str());
    }
}

TEST_F(GibInvoiceFlowTest, signingStoresTheNumberAndTheHtmlOrGoesOnWithout) {
    const GibInvoiceRecord record = issue(QStringLiteral("sale-sign"));
    // Moves the clock by a minute so that the signing time can be told apart from the creation
    // time.
    clock_.advanceMilliseconds(60'000);
    const GibInvoiceRecord signedRecord = sign(record);
    // The draft list is read twice: before signing, to see whether the portal already shows the
    // document as signed, and afterwards to learn its number. The HTML comes last.
    EXPECT_EQ(portalLog(), QStringList({kSmsPhone, kSmsCode, kList, kSign, kList, kHtml}));
    const EArsivPortalDocument onPortal = *portal_.document(*record.gibUuid);
    EXPECT_EQ(signedRecord.status, GibInvoiceStatus::signed_);
    EXPECT_EQ(signedRecord.invoiceNumber, onPortal.number);
    EXPECT_TRUE(signedRecord.htmlContent->contains(onPortal.number));
    EXPECT_EQ(signedRecord.signedAt, clockStart().plusMilliseconds(60'000));

    struct Case {
        const char* name;
        QString failing;
        int failures;
        bool hasNumber;
        bool hasHtml;
    };
    const Case cases[] = {
        {"the HTML fails", kHtml, 1, true, false},
        // Both the look before signing and the one after.
        {"the number fails", kList, 2, false, true},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GibInvoiceRecord pending = issue(QStringLiteral("sale-fail-%1").arg(++number));
        EArsivPortalScript failing;
        failing.status = 500;
        // One script is used up per call, so the number of failures decides how many calls in a
        // row go wrong before the portal answers normally again.
        for (int i = 0; i < c.failures; ++i) portal_.script(c.failing, failing);
        const GibInvoiceRecord done = sign(pending);
        // Once the portal has signed, the record must become signed even if the number or the HTML
        // cannot be fetched. The part that failed stays unset, and the other is still stored.
        EXPECT_EQ(done.status, GibInvoiceStatus::signed_);
        EXPECT_TRUE(done.signedAt);
        EXPECT_EQ(done.invoiceNumber.has_value(), c.hasNumber);
        EXPECT_EQ(done.htmlContent.has_value(), c.hasHtml);
    }

    // A refused code changes nothing.
    const GibInvoiceRecord refused = issue(QStringLiteral("sale-refused"));
    runTask(service_->requestSmsCode(account()));
    EXPECT_THROW(runTask(service_->verifySmsAndSign(*refused.gibUuid, refused.id, QStringLiteral("000000"), account())),
                 GibInvoiceException);
    // Compares the complete record, so a refused code may not leave a changed status, time or
    // number behind.
    EXPECT_EQ(*store_->findById(refused.id), refused);
}

TEST_F(GibInvoiceFlowTest, aBatchWithARecordGoneAndAnOldDraft) {
    const GibInvoiceRecord old = issue(QStringLiteral("sale-old"));
    // Five days in milliseconds. The first draft is now older than the other two, which matters
    // when the portal's list is searched by date.
    clock_.advanceMilliseconds(5LL * 86'400'000);
    const GibInvoiceRecord gone = issue(QStringLiteral("sale-gone"));
    const GibInvoiceRecord receipt = runTask(
        service_->createAndSubmitMustahsilDraft(std::nullopt, QStringLiteral("7"), purchase(2, 0.1), account()));
    // Removes the local row behind the service's back, while the portal still holds the draft.
    db().execute(QStringLiteral("DELETE FROM gib_invoices WHERE id = ?"), {gone.id});
    runTask(service_->requestSmsCode(account()));
    portal_.clearCalls();

    const std::vector<GibInvoiceRecord> signedRecords = runTask(service_->verifySmsAndSignBatch(
        {{*old.gibUuid, old.id}, {*gone.gibUuid, gone.id}, {*receipt.gibUuid, receipt.id}}, portal_.smsCode(),
        account()));
    const QList<EArsivPortalCall> signing = portal_.callsTo(kSign);
    ASSERT_EQ(signing.size(), 1);
    // One request carries all three documents in the order given. The kind comes from the local
    // record; for the deleted one it cannot be read, and "FATURA" is used.
    EXPECT_EQ(dumpJson(signing.first().jp["DATA"]),
              QStringLiteral(R"([{"belgeTuru":"FATURA","ettn":"%1"},{"belgeTuru":"FATURA","ettn":"%2"},)"
                             R"({"belgeTuru":"MÜSTAHSİL MAKBUZU","ettn":"%3"}])")
                  .arg(*old.gibUuid, *gone.gibUuid, *receipt.gibUuid));
    // The document without a local row is signed on the portal but has no record to update, so the
    // result is shorter than the request. A caller must match by id and not by position.
    ASSERT_EQ(signedRecords.size(), 2u);
    EXPECT_EQ(signedRecords[0].id, old.id);
    EXPECT_EQ(signedRecords[1].id, receipt.id);
    // The five-day-old draft's number is found around its own day.
    EXPECT_EQ(signedRecords[0].invoiceNumber, portal_.document(*old.gibUuid)->number);
    EXPECT_EQ(signedRecords[1].invoiceNumber, portal_.document(*receipt.gibUuid)->number);
    EXPECT_EQ(signedRecords[0].signedAt, signedRecords[1].signedAt);

    // An empty batch is no error and gives an empty result.
    EXPECT_TRUE(runTask(service_->verifySmsAndSignBatch({}, QStringLiteral("1"), account())).empty());
}

TEST_F(GibInvoiceFlowTest, cancellingADraftDeletesItAndASignedOneAsksToCancel) {
    const GibInvoiceRecord draft = issue(QStringLiteral("sale-c1"));
    runTask(service_->cancelInvoice(*draft.gibUuid, draft.id, QStringLiteral("Vazgeçildi"), account()));
    // The list is read first to make sure that the portal does not show the draft as signed; the
    // deletion follows only then. Locally the row is kept and marked as cancelled.
    EXPECT_EQ(portalLog(), QStringList({kList, QStringLiteral("EARSIV_PORTAL_FATURA_SIL")}));
    EXPECT_FALSE(portal_.document(*draft.gibUuid));
    EXPECT_EQ(store_->findById(draft.id)->status, GibInvoiceStatus::cancelled);

    const GibInvoiceRecord signedRecord = sign(issue(QStringLiteral("sale-c2")));
    portal_.clearCalls();
    runTask(service_->cancelInvoice(*signedRecord.gibUuid, signedRecord.id, QStringLiteral("İade"), account()));
    // A signed document cannot be deleted, so a cancellation is requested instead. The local
    // record counts as cancelled once that request is accepted, and it keeps its number, HTML and
    // signing time.
    EXPECT_EQ(portalLog(), QStringList({QStringLiteral("EARSIV_PORTAL_IPTAL_TALEBI_OLUSTUR")}));
    const GibInvoiceRecord cancelled = *store_->findById(signedRecord.id);
    EXPECT_EQ(cancelled.status, GibInvoiceStatus::cancelled);
    EXPECT_EQ(cancelled.invoiceNumber, signedRecord.invoiceNumber);
    EXPECT_EQ(cancelled.htmlContent, signedRecord.htmlContent);
    EXPECT_EQ(cancelled.signedAt, signedRecord.signedAt);

    // An answer that says nothing leaves the record as it was.
    const GibInvoiceRecord unclear = issue(QStringLiteral("sale-c3"));
    portal_.script(QStringLiteral("EARSIV_PORTAL_FATURA_SIL"), EArsivPortalScript::answering(""));
    EXPECT_THROW(runTask(service_->cancelInvoice(*unclear.gibUuid, unclear.id, QStringLiteral("x"), account())),
                 GibInvoiceException);
    EXPECT_EQ(*store_->findById(unclear.id), unclear);
}

TEST_F(GibInvoiceFlowTest, aRetryAfterALostAnswerStoresTheOneDraftThePortalKept) {
    struct Case {
        const char* name;
        EArsivPortalScript lost;
        bool isSameEttnGiven;
    };
    // Here the portal stores the draft and then gives no answer. The slow answer below arrives
    // after 1500 ms, well past the limit of 400 ms this test gives its client. To the caller the
    // two look alike: the draft exists, but nobody was told.
    EArsivPortalScript dropped;
    dropped.dropAnswerAfterStoring = true;
    EArsivPortalScript late;
    late.delay = std::chrono::milliseconds(1500);
    const Case cases[] = {
        {"dropped answer, retried with the action's ETTN", dropped, true},
        {"dropped answer, retried as a new action", dropped, false},
        {"answer after the time limit", late, true},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new client and service for each round; the noted attempt lives in attempts_, which
        // stays the same.
        service_ = makeService(std::chrono::milliseconds(400));
        const QString saleId = QStringLiteral("sale-lost-%1").arg(++number);
        GibInvoiceDraft draft = saleDraft(saleId);
        // A fixed ETTN lets the test recognise which document the portal kept.
        draft.ettn = QStringLiteral("ettn-lost-%1").arg(number);
        portal_.script(kCreate, c.lost);
        try {
            runTask(service_->createAndSubmitDraft(draft, account()));
            ADD_FAILURE() << "the lost answer passed";
        } catch (const AppError& failure) {
            // A dropped connection and an exceeded limit are reported with different codes, and
            // either is right here. A refusal by the portal would not be.
            EXPECT_TRUE(failure.errorCode() == AppErrorCode::network || failure.errorCode() == AppErrorCode::timeout)
                << failure.message().toStdString();
        }
        EXPECT_FALSE(store_->findBySaleId(saleId));
        portal_.clearCalls();
        clock_.advanceMilliseconds(30'000);
        // The noted attempt wins over a new ETTN from the caller: in round two the record still
        // gets "ettn-lost-2" and not "a-new-ettn-2".
        if (!c.isSameEttnGiven) draft.ettn = QStringLiteral("a-new-ettn-%1").arg(number);
        const GibInvoiceRecord record = runTask(service_->createAndSubmitDraft(draft, account()));
        // The retry asks for the list, finds the draft and stores it without sending another
        // creation.
        EXPECT_EQ(portalLog(), QStringList({kList}));
        EXPECT_EQ(record.gibUuid, QStringLiteral("ettn-lost-%1").arg(number));
        EXPECT_EQ(store_->getAllInvoices().size(), static_cast<std::size_t>(number));
        // The attempt is kept under "sale:" and the sale id and must be gone once the record is
        // stored; otherwise a later creation would look for a draft that is already settled.
        EXPECT_FALSE(attempts_->find(QStringLiteral("sale:") + saleId));
    }
    std::size_t drafts = 0;
    // startsWith gives true or false, which adds one or zero. Three matches among three documents
    // in all mean that no retry created a document of its own.
    for (const auto& [ettn, document] : portal_.documents()) drafts += ettn.startsWith(QLatin1String("ettn-lost-"));
    EXPECT_EQ(drafts, 3u);
    EXPECT_EQ(portal_.documents().size(), 3u);

    // A refusal kept nothing on the portal, so the next try creates without asking.
    EArsivPortalScript refused = EArsivPortalScript::answering("Fatura oluşturulamadı");
    portal_.script(kCreate, refused);
    EXPECT_THROW(runTask(service_->createAndSubmitDraft(saleDraft(QStringLiteral("sale-refused")), account())),
                 GibInvoiceException);
    portal_.clearCalls();
    runTask(service_->createAndSubmitDraft(saleDraft(QStringLiteral("sale-refused")), account()));
    EXPECT_EQ(portalLog(), QStringList({kCreate}));
}

TEST_F(GibInvoiceFlowTest, oneCreationAtATimePerSale) {
    EArsivPortalScript slow;
    slow.delay = std::chrono::milliseconds(300);
    portal_.script(kCreate, slow);
    bool isFirstDone = false;
    // Without captures, everything the coroutine uses is passed as a parameter and lives in its
    // frame. Captures would belong to the lambda object instead. The service and the flag are
    // references and have to outlive the task.
    auto first = [](GibInvoiceService& service, GibInvoiceDraft draft, bool& done) -> QCoro::Task<> {
        co_await service.createAndSubmitDraft(std::move(draft), account());
        done = true;
    };
    // A QCoro task starts running at once and returns at its first suspension, so the first
    // creation is already under way when the second one is tried.
    QCoro::Task<> running = first(*service_, saleDraft(QStringLiteral("sale-twice")), isFirstDone);
    try {
        runTask(service_->createAndSubmitDraft(saleDraft(QStringLiteral("sale-twice")), account()));
        ADD_FAILURE() << "a second creation ran beside the first";
    } catch (const StateError& refusal) {
        // The message differs from the one for an active document, because nothing is stored yet:
        // the refusal comes from the creation still in progress.
        EXPECT_EQ(refusal.message(),
                  QStringLiteral("Bu belge için GİB işlemi zaten sürüyor; lütfen bitmesini bekleyin."));
    }
    // The first task writes to a local variable, so it has to be finished before the test returns.
    runTask(std::move(running));
    EXPECT_TRUE(isFirstDone);
    EXPECT_EQ(portal_.callsTo(kCreate).size(), 1);
    EXPECT_EQ(store_->getAllInvoices().size(), 1u);
}

TEST_F(GibInvoiceFlowTest, aSigningWhoseLocalUpdateFailedIsStoredWithoutSigningAgain) {
    const GibInvoiceRecord record = issue(QStringLiteral("sale-local"));
    // The trigger makes each UPDATE on the table fail while reads go on working. This puts the
    // failure exactly between the portal's signature and the local save.
    db().exec(
        QStringLiteral("CREATE TRIGGER refuse_update BEFORE UPDATE ON gib_invoices "
                       "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    runTask(service_->requestSmsCode(account()));
    try {
        runTask(service_->verifySmsAndSign(*record.gibUuid, record.id, portal_.smsCode(), account()));
        ADD_FAILURE() << "the failed update passed";
    } catch (const StateError& failure) {
        // The text after the prefix comes from the failure underneath and is not pinned.
        EXPECT_TRUE(
            failure.message().startsWith(QStringLiteral("Belge GİB'de imzalandı, ancak yerel kayıt güncellenemedi: ")))
            << failure.message().toStdString();
    }
    // The two sides now disagree: signed on the portal, still pending in the store. The second
    // attempt has to settle this.
    EXPECT_TRUE(portal_.document(*record.gibUuid)->isSigned);
    EXPECT_EQ(store_->findById(record.id)->status, GibInvoiceStatus::pendingSms);

    db().exec(QStringLiteral("DROP TRIGGER refuse_update"));
    portal_.clearCalls();
    // The code is wrong on purpose and is not needed: the list already shows the document as
    // signed, so no signing command is sent, and just the number and the HTML are fetched and
    // stored.
    const GibInvoiceRecord stored =
        runTask(service_->verifySmsAndSign(*record.gibUuid, record.id, QStringLiteral("bir daha"), account()));
    EXPECT_EQ(portalLog(), QStringList({kList, kHtml}));
    EXPECT_EQ(stored.status, GibInvoiceStatus::signed_);
    EXPECT_EQ(stored.invoiceNumber, portal_.document(*record.gibUuid)->number);
}

TEST_F(GibInvoiceFlowTest, aPendingDraftThePortalShowsSignedIsStoredSignedNeverDeleted) {
    const GibInvoiceRecord record = issue(QStringLiteral("sale-behind"));
    // Signed from another computer, or by a signing whose answer was lost.
    runTask(
        client_->requestSmsCode(runTask(client_->login(FakeEArsivPortal::kTestUser, FakeEArsivPortal::kTestPassword))));
    runTask(client_->verifySmsCodeAndSign(
        std::nullopt, *record.gibUuid, portal_.smsCode(),
        runTask(client_->login(FakeEArsivPortal::kTestUser, FakeEArsivPortal::kTestPassword))));
    portal_.clearCalls();
    // The list read before a deletion shows the signature. The cancellation is then refused, and
    // the local record is brought up to date instead of the document being deleted.
    EXPECT_THROW(runTask(service_->cancelInvoice(*record.gibUuid, record.id, QStringLiteral("Vazgeçildi"), account())),
                 StateError);
    EXPECT_EQ(portalLog(), QStringList({kList, kHtml}));
    EXPECT_TRUE(portal_.document(*record.gibUuid));
    const GibInvoiceRecord stored = *store_->findById(record.id);
    EXPECT_EQ(stored.status, GibInvoiceStatus::signed_);
    EXPECT_EQ(stored.invoiceNumber, portal_.document(*record.gibUuid)->number);
}

TEST_F(GibInvoiceFlowTest, theConnectionTestUsesAClientOfItsOwn) {
    const std::optional<QString> oid = client_->smsOid();
    // The password comes before the user name here, the reverse of the order login() takes.
    EXPECT_TRUE(runTask(GibInvoiceService::testConnection(true, FakeEArsivPortal::kTestPassword, FakeEArsivPortal::kTestUser,
                                                          portal_.baseUrl())));
    EXPECT_THROW(runTask(GibInvoiceService::testConnection(false, FakeEArsivPortal::kTestPassword,
                                                           FakeEArsivPortal::kTestUser, portal_.baseUrl())),
                 GibAuthException);
    // Both tries reached the portal, so the refusal with the flag set to false is the portal's
    // answer. The unchanged SMS id below shows that the fixture's client was not touched.
    EXPECT_EQ(portal_.callsTo(QStringLiteral("login")).size(), 2);
    EXPECT_EQ(client_->smsOid(), oid);
}

// The child side of the kill test: the flow on the parent's files, killed by the parent while
// the portal holds its answer. Skipped unless the parent started it.
TEST(GibInvoiceFlowChild, createsADraftUntilKilled) {
    const QString folder = qEnvironmentVariable("KORVALA_EARSIV_CHILD_FOLDER");
    // The variable is set by the parent alone, so an ordinary run of all tests skips this one.
    if (folder.isEmpty()) GTEST_SKIP() << "run by the kill test only";
    DatabaseManagerOptions options;
    options.applicationSupportFolder = [folder] { return folder; };
    // The database has to be a file in the shared folder, since the parent checks afterwards what
    // the child left behind.
    options.inMemory = false;
    DatabaseManager manager(std::move(options));
    EventPublisher events;
    DbGatewayImpl gateway(manager, events);
    auto store = std::make_shared<SqliteInvoiceRepository>(gateway);
    auto preferences =
        std::make_shared<SharedPreferences>(QDir(folder).filePath(QStringLiteral("shared_preferences.json")));
    auto client = std::make_shared<GibEArsivClient>(true, qEnvironmentVariable("KORVALA_EARSIV_CHILD_PORTAL"));
    GibInvoiceService service(client, store, std::make_shared<GibDraftAttempts>(preferences));
    GibInvoiceDraft draft;
    // One default item and a sale id are enough, as the parent looks at the sale id and the ETTN
    // and not at the amounts.
    draft.items.resize(1);
    draft.saleId = QStringLiteral("sale-killed");
    runTask(service.createAndSubmitDraft(draft, {FakeEArsivPortal::kTestUser, FakeEArsivPortal::kTestPassword}));
    ADD_FAILURE() << "the parent should have killed this process by now";
}

TEST_F(GibInvoiceFlowTest, aProcessKilledBeforeTheSaveIsFinishedByTheNextAttempt) {
    EArsivPortalScript held;
    // Holds the answer long enough for the parent to see the request and kill the child before it
    // hears anything.
    held.delay = std::chrono::seconds(20);
    portal_.script(kCreate, held);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KORVALA_EARSIV_CHILD_FOLDER"), path());
    environment.insert(QStringLiteral("KORVALA_EARSIV_CHILD_PORTAL"), portal_.baseUrl());
    // Replaces an inherited value for the child and turns off the leak check of AddressSanitizer
    // there.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Starts this same test program again, with a filter that runs the child test and nothing
    // else.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=GibInvoiceFlowChild.createsADraftUntilKilled")});
    ASSERT_TRUE(child.waitForStarted());
    // Waits for the creation to show up on the portal for up to 30 seconds and handles events
    // meanwhile, so the fake portal can go on serving the child.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !portal_.callsTo(kCreate).isEmpty(); }, 30'000));
    // The portal has stored the draft; the child never hears of it.
    child.kill();
    ASSERT_TRUE(child.waitForFinished());
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    // The child's ETTN was never told to the parent, so it is read from the request the portal
    // recorded.
    const QString ettn = jsonString(portal_.callsTo(kCreate).first().jp, "faturaUuid");
    ASSERT_TRUE(portal_.document(ettn));
    EXPECT_FALSE(store_->findBySaleId(QStringLiteral("sale-killed")));

    // Opens the preferences file afresh, so the attempt is found through what the child wrote to
    // disk and not through anything this process had in memory. The service is built afterwards
    // because it is given these attempts.
    preferences_ = std::make_shared<SharedPreferences>(file(QStringLiteral("shared_preferences.json")));
    attempts_ = std::make_shared<GibDraftAttempts>(preferences_);
    service_ = makeService();
    portal_.clearCalls();
    // The draft has other contents than the child's; the sale id alone connects the two. The
    // creation is finished with the document the portal already holds, under the child's ETTN.
    const GibInvoiceRecord record =
        runTask(service_->createAndSubmitDraft(saleDraft(QStringLiteral("sale-killed")), account()));
    EXPECT_EQ(portalLog(), QStringList({kList}));
    EXPECT_EQ(record.gibUuid, ettn);
    EXPECT_EQ(portal_.documents().size(), 1u);
    EXPECT_EQ(store_->getAllInvoices().size(), 1u);
}

}  // namespace
}  // namespace korvala::testing
