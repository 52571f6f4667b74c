/*
 * Drives the invoices page notifier without widgets, through search, filters, ticks, batch
 * signing, sharing and cancelling. Most tests feed it the hand-built list from shopList; the
 * cancel tests use receipts that pendingReceipt drafts through the fixture. Results are read from
 * the notifier's state, from the fixture's log of service calls and from the shown notices.
 * Reading the log or the notices also empties them, so a test drains them first when earlier steps
 * may have left entries behind. Nothing here survives from one test to the next except through the
 * fixture.
 */
#include <gtest/gtest.h>

#include "app/earsiv_screens/gib_documents_fixture.h"
#include "presentation/widgets/gib/create_gib_invoice_dialog.h"
#include "support/run_task.h"
#include "support/shown_notices.h"

namespace korvala::testing {
namespace {

// The identifier, phone and creation time are the same in every record, so tests can only tell
// records apart by what is passed in. A search for the identifier therefore matches the whole
// list.
GibInvoiceRecord record(const QString& id, GibInvoiceStatus status, double total, const QString& name,
                        std::optional<QString> ettn, bool isMustahsil = false) {
    GibInvoiceRecord r;
    r.id = id;
    r.status = status;
    r.totalAmount = total;
    r.gibUuid = std::move(ettn);
    r.invoiceType = isMustahsil ? QStringLiteral("MUSTAHSIL") : QStringLiteral("SATIS");
    GibInvoiceRecipient recipient;
    recipient.titleOrName = name;
    recipient.identifier = QStringLiteral("1234567890");
    recipient.phone = QStringLiteral("5320000000");
    // The record keeps its recipient as a map; recipientView() turns it back into a recipient,
    // which the sharing test uses to change the phone.
    r.recipient = recipient.toMap();
    r.createdAt = Timestamp::fromLocal(2026, 9, 14, 9, 5);
    return r;
}

// Two signable drafts, a draft, a pending one without ETTN, one signed e-MM and a cancelled one.
std::vector<GibInvoiceRecord> shopList() {
    // Names and ETTNs mix upper and lower case and the dotted and dotless I, which is what the
    // search cases rely on. Tests also address entries by position, such as list[4] for "e" and
    // list[5] for "f", so new records belong at the end, and even then the summaries and expected
    // id lists change.
    std::vector<GibInvoiceRecord> list{
        record("a", GibInvoiceStatus::pendingSms, 100.5, "ŞIRIN Gıda", "AB12-ETTN-1"),
        record("b", GibInvoiceStatus::pendingSms, 200, "İnci Tekstil", "cd34-ettn-2", true),
        record("c", GibInvoiceStatus::draft, 10, "Çınar Market", "ef56-ettn-3"),
        record("d", GibInvoiceStatus::pendingSms, 7, "Irmak Büfe", QStringLiteral("   ")),
        record("e", GibInvoiceStatus::signed_, 12.5, "Ilgaz Fındık", "gh78-ettn-4", true),
        record("f", GibInvoiceStatus::cancelled, 40, "Umut Kırtasiye", "ij90-ettn-5"),
    };
    // Only "e" has an invoice number; the number search and the card subtitle both depend on it.
    list[4].invoiceNumber = QStringLiteral("GIB2026000000042");
    return list;
}

// Keeps the order of the records, so comparing two id lists also checks their order.
QStringList ids(const std::vector<GibInvoiceRecord>& records) {
    QStringList out;
    for (const GibInvoiceRecord& r : records) out.append(r.id);
    return out;
}

class GibInvoicesPageNotifierTest : public GibDocumentsTest {
protected:
    // Builds a fresh notifier for each call, with the list handed over through setRecords. The
    // default argument is evaluated anew each time, so changes to one list never reach another.
    std::shared_ptr<GibInvoicesPageNotifier> page(std::vector<GibInvoiceRecord> records = shopList()) {
        auto notifier = std::make_shared<GibInvoicesPageNotifier>(loggedPageServices());
        notifier->setRecords(std::move(records));
        return notifier;
    }
};

TEST_P(GibInvoicesPageNotifierTest, FiltersAndSearchFoldBothSidesAndSummariesCountTheWholeList) {
    struct Case {
        const char* query;
        std::optional<GibInvoiceStatus> status;
        bool onlyMustahsil;
        QStringList visible;
    };
    const Case cases[] = {
        {"", std::nullopt, false, {"a", "b", "c", "d", "e", "f"}},
        {"   ", std::nullopt, false, {"a", "b", "c", "d", "e", "f"}},
        {"Şirin", std::nullopt, false, {"a"}},
        {"şırın", std::nullopt, false, {"a"}},
        {"inci", std::nullopt, false, {"b"}},
        {"ILGAZ", std::nullopt, false, {"e"}},
        {"ETTN-3", std::nullopt, false, {"c"}},
        {"gib2026000000042", std::nullopt, false, {"e"}},
        {"1234567890", GibInvoiceStatus::pendingSms, false, {"a", "b", "d"}},
        {"", GibInvoiceStatus::pendingSms, true, {"b"}},
        {"", std::nullopt, true, {"b", "e"}},
        {"yok böyle", std::nullopt, false, {}},
    };
    const auto notifier = page();
    // One notifier serves all rows, so each row sets the query, the status and the switch again; a
    // row that left one out would inherit it from the row before. The pending total is 100.50 +
    // 200 = 300.50 for two records: the 7 of "d" is left out because its ETTN is blank.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        notifier->setSearchQuery(QString::fromUtf8(c.query));
        notifier->setStatusFilter(c.status);
        notifier->setOnlyMustahsil(c.onlyMustahsil);
        EXPECT_EQ(ids(notifier->visible()), c.visible);
        // The summary ignores the search and the filters.
        EXPECT_EQ(notifier->pendingTotals().text(), QStringLiteral("2 Adet  •  ₺300,50"));
        EXPECT_EQ(notifier->signedTotals().text(), QStringLiteral("1 Adet  •  ₺12,50"));
    }
}

TEST_P(GibInvoicesPageNotifierTest, CardsFollowTheRecordsStatusEttnAndPhone) {
    struct Case {
        const char* id;
        bool signable;
        bool hasEttn;
        bool mayCancel;
        const char* status;
    };
    // Signable needs both the pendingSms status and an ETTN, so "c" fails on the first and "d" on
    // the second. Cancelling needs an ETTN and a record not yet cancelled: the signed "e" may
    // still be cancelled, while "f" may not.
    const Case cases[] = {
        {"a", true, true, true, "SMS Onayı Bekliyor"}, {"c", false, true, true, "Taslak"},
        {"d", false, false, false, "SMS Onayı Bekliyor"}, {"e", false, true, true, "İmzalandı (Resmi)"},
        {"f", false, true, false, "İptal Edildi"},
    };
    const std::vector<GibInvoiceRecord> list = shopList();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Each id in the table has to exist in shopList, because the iterator is dereferenced
        // directly.
        const auto found = std::find_if(list.begin(), list.end(), [&c](const auto& r) { return r.id == c.id; });
        const GibInvoiceCardTexts texts = GibInvoicesPageNotifier::cardTexts(*found);
        EXPECT_EQ(texts.isSignable, c.signable);
        EXPECT_EQ(texts.hasEttn, c.hasEttn);
        EXPECT_EQ(texts.mayCancel, c.mayCancel);
        EXPECT_EQ(texts.statusLabel, QString::fromUtf8(c.status));
        EXPECT_TRUE(texts.hasPhone);
    }
    // "e" is the one record that fills every part of the subtitle, including the invoice number
    // between the identifier and the date.
    const GibInvoiceCardTexts signedCard = GibInvoicesPageNotifier::cardTexts(list[4]);
    EXPECT_EQ(signedCard.subtitle, QStringLiteral("TCKN/VKN: 1234567890  •  Fatura No: GIB2026000000042  •  14.09.2026 09:05"));
    EXPECT_EQ(signedCard.amount, QStringLiteral("₺12,50"));
    EXPECT_TRUE(signedCard.isMustahsil);

    // A pulled record with codes this version does not know shows as a draft sale invoice.
    Json pulled = list[0].toMap();
    // The map comes from "a", which is signable and keeps its ETTN here. Falling back to draft
    // therefore also takes it out of signing, which the last check below confirms.
    pulled["status"] = "archived_v9";
    pulled["invoice_type"] = "KONSINYE";
    const GibInvoiceCardTexts odd = GibInvoicesPageNotifier::cardTexts(GibInvoiceRecord::fromMap(pulled));
    EXPECT_EQ(odd.statusLabel, QStringLiteral("Taslak"));
    EXPECT_FALSE(odd.isMustahsil);
    EXPECT_FALSE(odd.isSignable);
}

TEST_P(GibInvoicesPageNotifierTest, SelectAllKeepsHiddenSelectionsAndTheButtonFollowsTheTicks) {
    const auto notifier = page();
    // Nothing is ticked yet, so the batch targets are all signable records in view and the button
    // offers to sign all. "d" is missing because of its blank ETTN.
    EXPECT_EQ(ids(notifier->batchable()), (QStringList{"a", "b"}));
    EXPECT_EQ(notifier->batchButtonText(), QStringLiteral("Tümünü Tek SMS İle İmzala"));
    EXPECT_EQ(notifier->batchCountText(), QStringLiteral("2 taslak tek SMS ile imzalanabilir"));
    EXPECT_EQ(ids(notifier->batchTargets()), (QStringList{"a", "b"}));

    notifier->toggleSelectOne("b", true);
    notifier->setOnlyMustahsil(false);
    // The search hides "b" but leaves its tick in the state. chosen() reports only ticked records
    // that are in view, so it is empty although selectedIds still holds "b".
    notifier->setSearchQuery("şirin");
    EXPECT_EQ(ids(notifier->chosen()), QStringList{});
    // Ticking the bar takes every shown draft; unticking leaves the hidden "b" ticked.
    notifier->toggleSelectAll(notifier->batchable(), true);
    // Only "a" is in view, so its tick alone makes the bar count as fully selected; the hidden "b"
    // plays no part in it.
    EXPECT_TRUE(notifier->isAllBatchSelected());
    // The ids stand in the order they were ticked, "b" before "a". batchTargets() further down
    // returns the same two in list order instead.
    EXPECT_EQ(notifier->state().selectedIds, (std::vector<QString>{"b", "a"}));
    notifier->toggleSelectAll(notifier->batchable(), false);
    EXPECT_EQ(notifier->state().selectedIds, std::vector<QString>{"b"});
    notifier->clearSearch();
    // As soon as one record is ticked, the button changes from signing everything to signing the
    // ticked ones with their count.
    EXPECT_EQ(notifier->batchButtonText(), QStringLiteral("Seçili (1) İmzala"));
    notifier->toggleSelectOne("a", true);
    EXPECT_EQ(notifier->batchButtonText(), QStringLiteral("Seçili (2) İmzala"));
    EXPECT_EQ(notifier->batchCountText(), QStringLiteral("2 taslak seçildi"));
    EXPECT_EQ(ids(notifier->batchTargets()), (QStringList{"a", "b"}));

    // A dialog closed with 0 or without a number keeps the selection and says nothing.
    takeShownNotices();
    notifier->batchSignFinished(std::nullopt);
    notifier->batchSignFinished(0);
    EXPECT_EQ(notifier->state().selectedIds.size(), 2u);
    EXPECT_TRUE(takeShownNotices().isEmpty());
    // The number in the notice is the one passed in by the dialog, and a positive number clears
    // the ticks.
    notifier->batchSignFinished(2);
    EXPECT_TRUE(notifier->state().selectedIds.empty());
    const auto notices = takeShownNotices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].first, QStringLiteral("2 adet GİB e-Arşiv fatura resmi olarak imzalandı."));
}

TEST_P(GibInvoicesPageNotifierTest, WhatsAppTextsAndAmountsWithAPoint) {
    const std::vector<GibInvoiceRecord> list = shopList();
    const auto [signedKey, signedText] = GibInvoicesPageNotifier::whatsAppMessage(list[4]);
    EXPECT_EQ(signedKey, QStringLiteral("gib_invoice_shared"));
    // The message writes the amount with a decimal comma, two decimals and the lira sign after it,
    // whereas the card puts the sign in front. The e-MM wording comes from the invoice type of
    // "e".
    EXPECT_EQ(signedText, QStringLiteral("Sayın Ilgaz Fındık,\n12,50 ₺ tutarındaki e-Müstahsil Makbuzunuz Gelir İdaresi "
                                         "Başkanlığı (GİB) sisteminde onaylanarak düzenlenmiştir.\nBelge Takip / ETTN "
                                         "No: gh78-ettn-4\nBizi tercih ettiğiniz için teşekkür ederiz."));
    const auto [cancelledKey, cancelledText] = GibInvoicesPageNotifier::whatsAppMessage(list[5]);
    EXPECT_EQ(cancelledKey, QStringLiteral("gib_invoice_draft_shared"));
    EXPECT_EQ(cancelledText, QStringLiteral("Sayın Umut Kırtasiye,\n40,00 ₺ tutarındaki işleminize ait e-Arşiv Fatura "
                                            "taslağınız GİB portalına iletilmiştir.\nBelge Takip / ETTN No: "
                                            "ij90-ettn-5\nBelgeniz gün sonunda resmen mühürlenecektir."));
    // A copy without an ETTN falls back to the record id, so the customer message names "b" in
    // that place.
    GibInvoiceRecord noEttn = list[1];
    noEttn.gibUuid.reset();
    EXPECT_TRUE(GibInvoicesPageNotifier::whatsAppMessage(noEttn).second.contains("ETTN No: b\n"));

    const auto notifier = page();
    sentTexts().clear();
    runTask(notifier->shareWhatsApp(list[5]));
    EXPECT_EQ(takeLog(), QStringList{"whatsapp gib_invoice_draft_shared 5320000000"});
    takeShownNotices();
    // The phone is blanked on a copy by reading the recipient, changing it and writing the map
    // back. A phone of blanks counts as missing: no message is logged and the user gets a notice
    // instead.
    GibInvoiceRecord silent = list[0];
    GibInvoiceRecipient recipient = silent.recipientView();
    recipient.phone = QStringLiteral("  ");
    silent.recipient = recipient.toMap();
    runTask(notifier->shareWhatsApp(silent));
    EXPECT_TRUE(takeLog().isEmpty());
    EXPECT_EQ(takeShownNotices().value(0).first, QStringLiteral("Alıcı telefon numarası kayıtlı değil."));
}

TEST_P(GibInvoicesPageNotifierTest, CancellingAsksWithTheDefaultReasonAndChecksTheRightFirst) {
    // Two real documents: a pending invoice and a pending e-MM.
    const GibInvoiceRecord receipt = pendingReceipt("CUT-C");
    auto notifier = page();
    // Replaces the shopList records that page() loaded with the list the provider holds, which
    // contains just the receipt drafted above.
    notifier->setRecords(container().read(gibInvoiceListProvider));
    ASSERT_EQ(notifier->state().records->size(), 1u);
    takeShownNotices();

    // Cancelling has two halves. beginCancel runs the checks and returns the question to show, or
    // nothing when a check fails; confirmCancel then sends the cancellation.
    const std::optional<GibCancelQuestion> question = notifier->beginCancel(receipt);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->text, QStringLiteral("Şirin Işıkoğlu (32.090,62 ₺) belgesi için GİB portalında iptal işlemi "
                                             "uygulanacaktır."));
    EXPECT_EQ(question->defaultReason, QStringLiteral("Hatalı İşlem"));
    // Ticked first, so that the empty selection below shows that a cancelled record loses its
    // tick.
    notifier->toggleSelectOne(receipt.id, true);
    portal_.clearCalls();
    // A reason of blanks is replaced by the default one, as the logged "Hatalı İşlem" shows.
    runTask(notifier->confirmCancel(receipt, QStringLiteral("   ")));
    EXPECT_EQ(takeLog(), QStringList{"cancel Hatalı İşlem"});
    EXPECT_TRUE(notifier->state().selectedIds.empty());
    EXPECT_FALSE(notifier->state().isBusy);
    EXPECT_EQ(takeShownNotices().value(0).first, QStringLiteral("Fatura GİB portalından iptal edildi."));
    // The controller refreshed the list the page reads.
    EXPECT_EQ(container().read(gibInvoiceListProvider)->front().status, GibInvoiceStatus::cancelled);

    // No ETTN: nothing to cancel.
    GibInvoiceRecord bare = receipt;
    // An ETTN of a single blank is treated like a missing one.
    bare.gibUuid = QStringLiteral(" ");
    EXPECT_FALSE(notifier->beginCancel(bare));
    EXPECT_EQ(takeShownNotices().value(0).first, QStringLiteral("Fatura ETTN bilgisi bulunamadı."));

    // A user without the reversal right hears the refusal before the question; nothing is sent.
    useUser(earsivUser(UserRole::staff, {QStringLiteral("sales:print"), QStringLiteral("payments:record")}));
    storeAccount(FakeEArsivPortal::kTestPassword);
    const GibInvoiceRecord other = pendingReceipt("CUT-D");
    notifier = page();
    portal_.clearCalls();
    EXPECT_FALSE(notifier->beginCancel(other));
    const auto refusal = takeShownNotices();
    ASSERT_EQ(refusal.size(), 1);
    EXPECT_TRUE(refusal[0].first.startsWith(QStringLiteral("İptal hatası: Bu e-Arşiv işlemi için")));
    EXPECT_EQ(refusal[0].second, QColor(0xDC, 0x26, 0x26));
    // Calls the second half directly, without a question having been granted. The right is checked
    // here again, so the portal receives nothing and the receipt stays pending.
    runTask(notifier->confirmCancel(other, QStringLiteral("Yanlış alıcı")));
    EXPECT_TRUE(portal_.calls().isEmpty());
    EXPECT_EQ(container().read(gibInvoiceControllerProvider)->getMustahsilForPriceCut("CUT-D")->status,
              GibInvoiceStatus::pendingSms);

    // Missing settings: the prompt, nothing else.
    storeAccount(QString());
    // Drops what drafting CUT-D and the steps since have logged, leaving only the two prompts to
    // compare. The staff user is still active, so beginCancel asks for the settings even from
    // someone without the reversal right.
    takeLog();
    EXPECT_FALSE(notifier->beginCancel(other));
    EXPECT_FALSE(notifier->beginBatchSign());
    EXPECT_EQ(takeLog(), (QStringList{"prompt", "prompt"}));
}

TEST_P(GibInvoicesPageNotifierTest, DocumentFailuresSayWhichOperationFailedAndFreeTheButtons) {
    GibInvoicesServices services = loggedPageServices();
    services.openInvoicePdf = [](const GibInvoiceRecord&) { throw StateError(QStringLiteral("Klasör yazılamadı.")); };
    services.shareInvoicePdf = [](const GibInvoiceRecord&) { throw StateError(QStringLiteral("Paylaşım yok.")); };
    // The co_return is never reached, but it makes the lambda a coroutine. The error then travels
    // through the task and surfaces when it is awaited, instead of being thrown at the call.
    services.printThermalReceipt = [](GibInvoiceRecord) -> QCoro::Task<> {
        throw StateError(QStringLiteral("Yazıcı bulunamadı."));
        co_return;
    };
    // Built by hand and not through page(), because the three failing services have to be in place
    // when the notifier is constructed.
    const auto notifier = std::make_shared<GibInvoicesPageNotifier>(services);
    notifier->setRecords(shopList());
    const GibInvoiceRecord shown = shopList()[5];
    takeShownNotices();
    notifier->openPdf(shown);
    notifier->sharePdf(shown);
    runTask(notifier->printThermal(shown));
    const auto notices = takeShownNotices();
    ASSERT_EQ(notices.size(), 3);
    EXPECT_EQ(notices[0].first, QStringLiteral("PDF açma hatası: Klasör yazılamadı."));
    EXPECT_EQ(notices[1].first, QStringLiteral("PDF paylaşım hatası: Paylaşım yok."));
    EXPECT_EQ(notices[2].first, QStringLiteral("Yazdırma hatası: Yazıcı bulunamadı."));
    // All three failures use the same red, and the text of the thrown error follows the name of
    // the operation.
    for (const auto& notice : notices) EXPECT_EQ(notice.second, QColor(0xDC, 0x26, 0x26));
    EXPECT_FALSE(notifier->state().isBusy);
}

TEST_P(GibInvoicesPageNotifierTest, ResultsAfterThePageClosedAreDropped) {
    const GibInvoiceRecord receipt = pendingReceipt("CUT-E");
    EArsivPortalScript slow;
    // The delay keeps the cancellation in flight long enough for the page to close before the
    // answer arrives.
    slow.delay = std::chrono::milliseconds(300);
    portal_.script(QStringLiteral("EARSIV_PORTAL_FATURA_SIL"), slow);
    const auto notifier = page({receipt});
    takeShownNotices();
    notifier->toggleSelectOne(receipt.id, true);
    // A QCoro task starts running at the call and stops at its first suspension, so the busy flag
    // is already set before runTask waits for the rest.
    QCoro::Task<> running = notifier->confirmCancel(receipt, QString());
    ASSERT_TRUE(notifier->state().isBusy);
    // The snapshot is taken while busy and with the receipt ticked. Staying equal to it means the
    // late answer neither cleared the busy flag nor removed the tick.
    const GibInvoicesPageState atClose = notifier->state();
    notifier->close();
    runTask(std::move(running));
    EXPECT_EQ(notifier->state(), atClose);
    EXPECT_TRUE(takeShownNotices().isEmpty());
}

// Runs every test above twice, once on each list backend.
INSTANTIATE_TEST_SUITE_P(Engines, GibInvoicesPageNotifierTest,
                         ::testing::Values(ListBackend::legacy, ListBackend::core), listBackendName);

}  // namespace
}  // namespace korvala::testing
