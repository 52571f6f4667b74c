/*
 * Takes the notifier behind the e-MM receipt dialog along its road from draft form to SMS step to
 * signed step, against the fake portal. openReceipt builds a notifier for one producer and one
 * price cut, and the step it starts in depends on what is already stored for that cut. From the
 * form, submitDraft creates the document, requestSms asks for the code and signWithSms finishes,
 * in that order. The tests compare the notifier's state with what the portal holds, what the log
 * recorded and which notices appeared.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include "app/earsiv_screens/gib_documents_fixture.h"
#include "support/run_task.h"
#include "support/shown_notices.h"

namespace korvala::testing {
namespace {

using GibMustahsilRoadsTest = GibDocumentsTest;

TEST_P(GibMustahsilRoadsTest, TheFormStartsFromTheProducerAndTheCutsStoredFigures) {
    struct Case {
        const char* title;
        std::optional<QString> address;
        std::optional<QString> producerTax;
        std::optional<QString> cutTax;
        std::optional<QString> notes;
        const char* city;
        const char* tax;
        const char* note;
    };
    // The city is the last part of the address after a comma or slash: "Merkez, Giresun /
    // Bulancak" gives "Bulancak", and " , / " gives nothing. The producer's tax number comes
    // first, then the cut's, trimmed. A blank note is replaced by the weight and "52.5 Randıman",
    // the weight with a decimal point and two decimals.
    const Case cases[] = {
        {"district after the slash", QStringLiteral("Merkez, Giresun / Bulancak"), QStringLiteral("10000000146"),
         std::nullopt, std::nullopt, "Bulancak", "10000000146", "250.00 kg, 52.5 Randıman"},
        {"no address, the cut's tax number", std::nullopt, std::nullopt, QStringLiteral(" 10000000146 "),
         QStringLiteral("  Bahçe teslim  "), "", "10000000146", "Bahçe teslim"},
        {"only separators", QStringLiteral(" , / "), QStringLiteral("   "), std::nullopt, QStringLiteral("   "),
         "", "", "250.00 kg, 52.5 Randıman"},
        {"a comma last", QStringLiteral("Çarşı Mah. 5, Giresun"), std::nullopt, std::nullopt, std::nullopt, "Giresun",
         "", "250.00 kg, 52.5 Randıman"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        CustomerEntity producer = hazelnutProducer();
        producer.address = c.address;
        producer.taxNumber = c.producerTax;
        HazelnutPriceCutEntity cut = hazelnutCut();
        cut.customerTaxNumber = c.cutTax;
        cut.notes = c.notes;
        const auto notifier = openReceipt(producer, cut);
        const GibMustahsilForm& form = notifier->state().form;
        EXPECT_EQ(form.city, QString::fromUtf8(c.city));
        EXPECT_EQ(form.taxNumber, QString::fromUtf8(c.tax));
        EXPECT_EQ(form.product, QStringLiteral("Kabuklu Fındık (52.5 Randıman)"));
        EXPECT_EQ(form.note, QString::fromUtf8(c.note));
        // No draft exists for the cut in these rows, so the dialog opens on the form.
        EXPECT_EQ(notifier->state().step, GibMustahsilStep::draftForm);
    }
}

TEST_P(GibMustahsilRoadsTest, TheSummaryShowsOnlyTheDeductionsTheCutCarries) {
    struct Case {
        const char* title;
        double gross;
        double stopaj;
        double borsa;
        QStringList rows;
    };
    // In the first row 250 x 131.25 = 32812.50; 2% of it is 656.25 and 0.2% is 65.625, stored as
    // 65.63, which leaves 32090.62 net. In the second row the gross is 0, so the net amount takes
    // its place, and deductions of 0 get no row.
    const Case cases[] = {
        {"both deductions", 32812.5, 656.25, 65.63,
         {"Miktar / Birim Fiyat:=250 kg x ₺131,25", "Brüt Alım Tutarı:=₺32.812,50", "Stopaj (%2):=-₺656,25",
          "Borsa Tescil (%0,2):=-₺65,63", "Net Ödenecek:=₺32.090,62"}},
        {"none, and an old row without gross", 0, 0, 0,
         {"Miktar / Birim Fiyat:=250 kg x ₺131,25", "Brüt Alım Tutarı:=₺32.090,62", "Net Ödenecek:=₺32.090,62"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        HazelnutPriceCutEntity cut = hazelnutCut();
        cut.grossAmount = c.gross;
        cut.stopajAmount = c.stopaj;
        cut.borsaAmount = c.borsa;
        const auto notifier = openReceipt(hazelnutProducer(), cut);
        QStringList shown;
        for (const GibMustahsilSummaryRow& row : notifier->summary()) shown.append(row.label + "=" + row.value);
        EXPECT_EQ(shown, c.rows);
        // The request uses the same fallback as the summary, so the amount sent agrees with the
        // one shown.
        EXPECT_EQ(notifier->request().grossAmount, c.gross > 0 ? c.gross : 32090.62);
    }
}

TEST_P(GibMustahsilRoadsTest, ABadProducerIsRefusedWithTheDialogsTextsBeforeAnyRequest) {
    struct Case {
        const char* tax;
        const char* name;
        const char* product;
        const char* taxError;
        bool nameRefused;
        bool productRefused;
    };
    // Eleven equal digits get a text of their own, and a ten-digit number is refused for its
    // length. 10000000147 has the right length but a wrong check digit: the first ten digits add
    // up to 1 + 1 + 4 = 6, so it would have to end in 6, as 10000000146 does. That valid number in
    // the last row leaves only the name and product to refuse, and both errors appear together.
    const Case cases[] = {
        {"", "Ali", "Fındık", "Üretici TCKN zorunludur.", false, false},
        {"11111111111", "Ali", "Fındık", "e-Müstahsil için gerçek üretici TCKN zorunludur.", false, false},
        {"1234567890", "Ali", "Fındık",
         "e-Müstahsil Makbuzu sadece gerçek kişi üreticiler (11 haneli geçerli TCKN) için kesilebilir.", false, false},
        {"10000000147", "Ali", "Fındık",
         "e-Müstahsil Makbuzu sadece gerçek kişi üreticiler (11 haneli geçerli TCKN) için kesilebilir.", false, false},
        {"10000000146", "  ", " ", nullptr, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tax);
        const auto notifier = openReceipt();
        GibMustahsilForm form = notifier->state().form;
        form.taxNumber = QString::fromUtf8(c.tax);
        form.name = QString::fromUtf8(c.name);
        form.product = QString::fromUtf8(c.product);
        // setForm takes the whole form, so the test changes a copy and leaves the city and note as
        // they were prefilled.
        notifier->setForm(form);
        runTask(notifier->submitDraft());
        const GibMustahsilState& state = notifier->state();
        // A null text in the table stands for no error at all, which is not the same as an empty
        // error text.
        EXPECT_EQ(state.taxError, c.taxError ? std::optional<QString>(QString::fromUtf8(c.taxError)) : std::nullopt);
        EXPECT_EQ(state.nameError.has_value(), c.nameRefused);
        EXPECT_EQ(state.productError.has_value(), c.productRefused);
        if (c.nameRefused) {
            EXPECT_EQ(*state.nameError, QStringLiteral("Üretici adı zorunludur."));
        }
        EXPECT_EQ(state.step, GibMustahsilStep::draftForm);
    }
    // Checked once after the loop: the log and the portal's calls would have gathered anything
    // sent by any of the five rows.
    EXPECT_TRUE(takeLog().isEmpty());
    EXPECT_TRUE(portal_.calls().isEmpty());

    // A blank city is no refusal: the receipt goes to "Türkiye".
    const auto notifier = openReceipt();
    GibMustahsilForm form = notifier->state().form;
    form.city = QStringLiteral("  ");
    notifier->setForm(form);
    EXPECT_EQ(notifier->request().recipient.city, QStringLiteral("Türkiye"));
    EXPECT_EQ(notifier->request().recipient.type, GibRecipientType::individual);
}

TEST_P(GibMustahsilRoadsTest, ANewReceiptSignedNow) {
    takeShownNotices();
    const auto notifier = openReceipt();
    runTask(notifier->submitDraft());
    ASSERT_EQ(notifier->state().step, GibMustahsilStep::sms) << notifier->state().error.value_or("").toStdString();
    // Reaching the SMS step does not ask for a code; that takes the separate requestSms call
    // below.
    EXPECT_FALSE(notifier->state().isSmsRequested);
    const GibInvoiceRecord draft = *notifier->state().record;
    // The record, the notifier and the portal's document all share one ETTN, which is how the test
    // finds the document on the portal.
    EXPECT_EQ(draft.gibUuid, notifier->ettn());
    // The sale id ties the record to its price cut, with the cut's id after the prefix.
    EXPECT_EQ(draft.saleId, QStringLiteral("hazelnut_cut:CUT-1"));
    EXPECT_EQ(draft.totalAmount, 32090.62);
    const std::optional<EArsivPortalDocument> sent = portal_.document(notifier->ettn());
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->belgeTuru, QStringLiteral("MÜSTAHSİL MAKBUZU"));
    EXPECT_EQ(sent->recipientIdentifier, QStringLiteral("10000000146"));

    // The ETTN of the pending draft goes to the clipboard.
    notifier->copyEttn();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), notifier->ettn());

    runTask(notifier->requestSms());
    EXPECT_TRUE(notifier->state().isSmsRequested);
    EXPECT_EQ(notifier->state().phoneShown, QStringLiteral("5XX XXX 12 34"));
    // Four digits are refused; five and six would be sent.
    runTask(notifier->signWithSms(QStringLiteral("4829")));
    EXPECT_EQ(notifier->state().error, QStringLiteral("Lütfen 6 haneli GİB SMS kodunu giriniz."));
    // Six digits pass the length check, so this code does reach the portal and is refused there.
    // The error has a different opening, and the dialog can try again with another code.
    runTask(notifier->signWithSms(QStringLiteral("000000")));
    ASSERT_TRUE(notifier->state().error);
    EXPECT_TRUE(notifier->state().error->startsWith(QStringLiteral("SMS imzalama başarısız: ")));
    runTask(notifier->signWithSms(portal_.smsCode()));
    ASSERT_EQ(notifier->state().step, GibMustahsilStep::signed_) << notifier->state().error.value_or("").toStdString();
    // A successful signature also clears the error left by the refused code.
    EXPECT_FALSE(notifier->state().error);
    EXPECT_EQ(notifier->state().record->status, GibInvoiceStatus::signed_);
    EXPECT_TRUE(portal_.document(notifier->ettn())->isSigned);
    // "4829" is absent from the log, which shows that the short code was refused before any
    // request.
    EXPECT_EQ(takeLog(), (QStringList{"create CUT-1", "sms", "sign 000000", "sign " + portal_.smsCode()}));

    sentTexts().clear();
    runTask(notifier->shareWhatsApp());
    EXPECT_EQ(takeLog(), QStringList{"whatsapp gib_mustahsil_signed 5321112233"});
    ASSERT_EQ(sentTexts().size(), 1);
    EXPECT_EQ(sentTexts()[0], QStringLiteral("Sayın Şirin Işıkoğlu,\n250 kg fındık alımına ait Net ₺32.090,62 "
                                             "tutarındaki GİB e-Müstahsil Makbuzunuz (e-MM) resmi olarak "
                                             "onaylanmıştır.\nBelge Takip / ETTN: ") +
                                  notifier->ettn());
    // Copying the ETTN is the only step on this whole road that shows a notice; drafting, signing
    // and sharing show none.
    const auto notices = takeShownNotices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].first, QStringLiteral("ETTN panoya kopyalandı."));
}

TEST_P(GibMustahsilRoadsTest, OneSignedLaterIsReopenedAtItsStep) {
    takeShownNotices();
    const auto first = openReceipt();
    runTask(first->submitDraft());
    // Leaving keeps the pending record, closes the notifier and tells the user where the draft can
    // be signed later.
    first->leaveAsDraft();
    EXPECT_TRUE(first->isClosed());
    const auto notices = takeShownNotices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].first, QStringLiteral("e-MM taslağı kaydedildi. Ayarlar > GİB Faturaları ekranından gün "
                                               "sonunda toplu imzalayabilirsiniz."));

    // The pending record is reused: the SMS step, code not yet asked, and no second draft.
    const auto again = openReceipt();
    EXPECT_EQ(again->state().step, GibMustahsilStep::sms);
    EXPECT_FALSE(again->state().isSmsRequested);
    EXPECT_EQ(again->state().record->id, first->state().record->id);
    // Submitting again at the SMS step must not create a second document. The count of create
    // calls below stays at 1 for both dialogs together.
    runTask(again->submitDraft());
    runTask(again->requestSms());
    runTask(again->signWithSms(portal_.smsCode()));
    EXPECT_EQ(again->state().step, GibMustahsilStep::signed_);
    EXPECT_EQ(portal_.callsTo(kMustahsilCreate).size(), 1);

    // Signed: straight to the signed step, to print or share again.
    EXPECT_EQ(openReceipt()->state().step, GibMustahsilStep::signed_);
}

TEST_P(GibMustahsilRoadsTest, ARetryAfterADroppedAnswerKeepsOneDraftForTheCut) {
    EArsivPortalScript lost;
    // The portal stores the document but its answer is lost, so the notifier sees a failure
    // although the draft exists.
    lost.dropAnswerAfterStoring = true;
    portal_.script(kMustahsilCreate, lost);
    const auto notifier = openReceipt();
    runTask(notifier->submitDraft());
    ASSERT_TRUE(notifier->state().error);
    EXPECT_TRUE(notifier->state().error->startsWith(QStringLiteral("e-MM taslağı oluşturulamadı: ")));
    EXPECT_EQ(notifier->state().step, GibMustahsilStep::draftForm);
    EXPECT_FALSE(notifier->state().isBusy);

    // The retry reaches the SMS step without a second create call: one document and one call in
    // total, under the ETTN the notifier already had. A new ETTN on each try would leave two
    // drafts for one cut.
    runTask(notifier->submitDraft());
    ASSERT_EQ(notifier->state().step, GibMustahsilStep::sms) << notifier->state().error.value_or("").toStdString();
    EXPECT_EQ(portal_.documents().size(), 1u);
    EXPECT_EQ(portal_.documents().begin()->first, notifier->ettn());
    EXPECT_EQ(portal_.callsTo(kMustahsilCreate).size(), 1);
    EXPECT_EQ(notifier->state().record->gibUuid, notifier->ettn());
}

TEST_P(GibMustahsilRoadsTest, AnswersAfterTheDialogClosedChangeNothing) {
    EArsivPortalScript slow;
    // Holds the create request open so that the dialog can close while it is running.
    slow.delay = std::chrono::milliseconds(300);
    portal_.script(kMustahsilCreate, slow);
    takeShownNotices();
    const auto notifier = openReceipt();
    // The task runs up to its first suspension at the call, so the busy flag can be checked before
    // anything waits on it.
    QCoro::Task<> running = notifier->submitDraft();
    ASSERT_TRUE(notifier->state().isBusy);
    const GibMustahsilState atClose = notifier->state();
    notifier->close();
    runTask(std::move(running));
    // The snapshot was taken while busy, so equality means the late answer did not even move the
    // step or clear the flag.
    EXPECT_EQ(notifier->state(), atClose);
    EXPECT_TRUE(takeShownNotices().isEmpty());
    // The draft itself is kept for the batch.
    EXPECT_EQ(container().read(gibInvoiceControllerProvider)->getMustahsilForPriceCut("CUT-1")->status,
              GibInvoiceStatus::pendingSms);
}

// Runs each test on both list backends.
INSTANTIATE_TEST_SUITE_P(Engines, GibMustahsilRoadsTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
