/*
 * Runs CreateGibInvoiceNotifier without a dialog, through its two roads: saving a draft only, or
 * sending a draft, asking for an SMS code and signing with it. Each test opens a notifier on a
 * sale, runs its tasks to the end with runTask() and then reads the state. Two records are
 * compared alongside: takeLog() holds the service calls made through loggedServices(), and portal_
 * holds what reached the fake portal. The take functions also empty their record, so an
 * expectation covers only what happened since the last take, and reordering them changes the
 * results.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "app/earsiv_screens/earsiv_screen_fixture.h"
#include "platform/documents/document_opener.h"
#include "providers/sale_invoice_providers.h"
#include "support/run_task.h"
#include "support/shown_notices.h"

namespace korvala::testing {
namespace {

// These are the names under which the portal's calls are recorded and compared. kCreate and kSms
// are also used to script a failing, lost or slow answer.
const QString kCreate = QStringLiteral("EARSIV_PORTAL_FATURA_OLUSTUR");
const QString kSms = QStringLiteral("EARSIV_PORTAL_SMSSIFRE_GONDER");
const QString kPhone = QStringLiteral("EARSIV_PORTAL_TELEFONNO_SORGULA");

// Two lines whose naive rounding (unit price first) misses the sale by a kuruş.
SaleEntity counterSale(const QString& id = QStringLiteral("S-92")) {
    SaleEntity sale;
    sale.id = id;
    sale.totalAmount = 11.06;
    // With 20% VAT taken out of the unit price first, the nets are 0,88 and 7 × 1,19 = 8,33,
    // together 9,21. Adding 1,84 VAT gives 11,05 instead of 11,06. Taking VAT out of each line's
    // total gives 0,88 + 8,34 = 9,22 net and 1,84 VAT, which adds up. Neither line has a "vat", so
    // both follow the account's default rate.
    sale.items = {{{"product_name", "Sakız"}, {"quantity", 1}, {"unit_price", 1.05}, {"total", 1.05}},
                  {{"product_name", "Kalem"}, {"quantity", 7}, {"unit_price", 1.43}, {"total", 10.01}}};
    return sale;
}

CustomerEntity buyer(std::optional<QString> taxNumber) {
    CustomerEntity customer;
    customer.id = QStringLiteral("C-1");
    customer.name = QStringLiteral("Şule Çelik");
    customer.phone = QStringLiteral("5321234567");
    customer.taxNumber = std::move(taxNumber);
    // The padded tax office must reach the form trimmed, and the address made of blanks must
    // arrive empty.
    customer.taxOffice = QStringLiteral("  Giresun  ");
    customer.address = QStringLiteral("   ");
    return customer;
}

class CreateGibInvoiceRoadsTest : public EArsivScreenTest {
protected:
    // Each call stands for one opening of the dialog and yields a notifier with an ETTN of its
    // own. The default sale is S-92 each time, so two calls in one test meet over the same sale,
    // which the tests for refusal and for reuse depend on.
    std::shared_ptr<CreateGibInvoiceNotifier> open(std::optional<CustomerEntity> customer = std::nullopt,
                                                   SaleEntity sale = counterSale()) {
        return std::make_shared<CreateGibInvoiceNotifier>(loggedServices(), std::move(sale), std::move(customer));
    }
};

TEST_P(CreateGibInvoiceRoadsTest, TheBuyerFormStartsFromTheCustomerAndFollowsTheIdentifier) {
    struct Case {
        const char* title;
        std::optional<CustomerEntity> customer;
        const char* identifier;
        const char* name;
        GibRecipientType type;
    };
    // The type follows the identifier after its spaces are removed: eleven ones is the consumer,
    // ten digits a company, and anything else, even an empty field, an individual. A customer
    // without a tax number keeps the field empty and is not turned into the anonymous consumer.
    const Case cases[] = {
        {"a walk-in sale", std::nullopt, "11111111111", "Nihai Tüketici", GibRecipientType::consumer},
        {"a company's ten digits", buyer(QStringLiteral("123 456 7890")), "1234567890", "Şule Çelik",
         GibRecipientType::corporate},
        {"a person's eleven digits", buyer(QStringLiteral("10000000146")), "10000000146", "Şule Çelik",
         GibRecipientType::individual},
        {"a customer without a tax number", buyer(std::nullopt), "", "Şule Çelik", GibRecipientType::individual},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const auto notifier = open(c.customer);
        const CreateGibInvoiceState& state = notifier->state();
        EXPECT_EQ(state.form.identifier, QString::fromUtf8(c.identifier));
        EXPECT_EQ(state.form.name, QString::fromUtf8(c.name));
        EXPECT_EQ(state.recipientType, c.type);
        EXPECT_EQ(state.form.city, QString()) << "a country is no city";
        EXPECT_EQ(state.form.taxOffice, c.customer ? QStringLiteral("Giresun") : QString());
        EXPECT_EQ(state.form.address, QString());
    }
    const auto notifier = open(buyer(QStringLiteral("1234567890")));
    CreateGibInvoiceForm form = notifier->state().form;
    form.identifier = QStringLiteral("11111111111");
    // Only the identifier changes here, and the type is worked out again from it.
    // useConsumerDefaults() goes further and clears the tax office, yet keeps the phone, which is
    // still needed for sharing.
    notifier->setForm(form);
    EXPECT_EQ(notifier->state().recipientType, GibRecipientType::consumer);
    notifier->useConsumerDefaults();
    EXPECT_EQ(notifier->state().form.taxOffice, QString());
    EXPECT_EQ(notifier->state().form.phone, QStringLiteral("5321234567"));  // the phone stays
}

TEST_P(CreateGibInvoiceRoadsTest, ABadBuyerIsRefusedWithTheValidatorsTextAndNothingIsSent) {
    struct Case {
        const char* identifier;
        const char* name;
        const char* identifierError;
        const char* nameError;
    };
    // A nullptr means that field must show no error. The third number differs from the valid
    // 10000000146 in its last digit alone: the first ten digits add up to 1 + 1 + 4 = 6, so a
    // closing 7 fails the check.
    const Case cases[] = {
        {"", "Ali", "TCKN veya VKN zorunludur", nullptr},
        {"123456789", "Ali", "TC Kimlik No 11, Vergi No 10 haneli olmalıdır", nullptr},
        {"10000000147", "Ali", "Geçersiz TC Kimlik Numarası", nullptr},
        {"1234567890", "   ", nullptr, "Ad Soyad / Unvan zorunludur"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        // A notifier opened without a customer starts with valid consumer values, so each case
        // overwrites both identifier and name to isolate the one error it wants.
        const auto notifier = open();
        CreateGibInvoiceForm form = notifier->state().form;
        form.identifier = QString::fromUtf8(c.identifier);
        form.name = QString::fromUtf8(c.name);
        notifier->setForm(form);
        runTask(notifier->submitDraftAndSign());
        runTask(notifier->submitDraftOnly());
        // Turns nullptr into an absent optional, so that "no error" is told apart from an error
        // with an empty text.
        const auto message = [](const char* text) {
            return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
        };
        EXPECT_EQ(notifier->state().identifierError, message(c.identifierError));
        EXPECT_EQ(notifier->state().nameError, message(c.nameError));
        EXPECT_EQ(notifier->state().step, CreateGibInvoiceStep::form);
    }
    // Nothing is taken inside the loop, so these two checks cover both roads of all four cases at
    // once.
    EXPECT_TRUE(takeLog().isEmpty());
    EXPECT_TRUE(portal_.calls().isEmpty());
}

// A sale brought back whole has nothing left to invoice: the dialog says so, and neither road
// reaches the portal.
TEST_P(CreateGibInvoiceRoadsTest, ASaleRefundedInFullIsRefused) {
    SaleEntity sale = counterSale();
    // Refunding as much as was sold leaves each line with a quantity of zero to invoice, and such
    // lines are dropped.
    for (Json& line : sale.items) line["refunded_quantity"] = line["quantity"];
    const auto notifier = open(buyer(QStringLiteral("1234567890")), sale);
    EXPECT_TRUE(notifier->state().lines.lines.empty());
    // The refusal is already in the state when the notifier opens, before any button is pressed.
    // Both roads then leave it standing and stay on the form.
    EXPECT_EQ(notifier->state().error, CreateGibInvoiceNotifier::fullyRefundedText);
    runTask(notifier->submitDraftOnly());
    runTask(notifier->submitDraftAndSign());
    EXPECT_EQ(notifier->state().error, CreateGibInvoiceNotifier::fullyRefundedText);
    EXPECT_EQ(notifier->state().step, CreateGibInvoiceStep::form);
    EXPECT_TRUE(takeLog().isEmpty());
    EXPECT_TRUE(portal_.calls().isEmpty());
}

TEST_P(CreateGibInvoiceRoadsTest, TheDraftOnlyRoadSendsOneDraftThatAddsUpToTheSale) {
    const auto notifier = open(buyer(QStringLiteral("1234567890")));
    runTask(notifier->submitDraftOnly());
    // This road creates straight away. The signing road logs a "find" first, because it may take
    // over a draft that is already pending.
    EXPECT_EQ(takeLog(), QStringList{QStringLiteral("create")});
    EXPECT_EQ(takePortalCommands(), QStringList{kCreate});
    const CreateGibInvoiceState& state = notifier->state();
    ASSERT_EQ(state.step, CreateGibInvoiceStep::draftSaved) << state.error.value_or(QString()).toStdString();
    ASSERT_TRUE(state.record);
    EXPECT_EQ(state.record->status, GibInvoiceStatus::pendingSms);
    // The stored record carries the notifier's own ETTN, which is also the key under which the
    // portal keeps the document.
    EXPECT_EQ(state.record->gibUuid, notifier->ettn());
    EXPECT_EQ(state.record->totalAmount, 11.06);
    const std::optional<EArsivPortalDocument> sent = portal_.document(notifier->ettn());
    ASSERT_TRUE(sent);
    // The amounts travel as text with a dot. The nets are 1,05 ÷ 1,20 = 0,88 and 10,01 ÷ 1,20 =
    // 8,34, together 9.22, and the rest up to 11.06 is the VAT of 1.84.
    EXPECT_EQ(sent->draft.value("vergilerDahilToplamTutar", ""), "11.06");
    EXPECT_EQ(sent->draft.value("matrah", ""), "9.22");
    EXPECT_EQ(sent->draft.value("hesaplanankdv", ""), "1.84");
    EXPECT_EQ(sent->draft.value("vknTckn", ""), "1234567890");
    // The sale's details page follows at once.
    EXPECT_EQ((*container().read(saleInvoiceProvider.of(QStringLiteral("S-92"))))->id, state.record->id);

    // Pressing again in this dialog is refused by the document flow and sends nothing.
    const auto second = open();
    // The second attempt comes from a fresh notifier with another ETTN, so the refusal rests on
    // the draft already stored for S-92 and not on anything this notifier remembers.
    runTask(second->submitDraftOnly());
    EXPECT_EQ(second->state().error, QStringLiteral("Bu satış için zaten aktif bir GİB belgesi/taslağı mevcut."));
    EXPECT_TRUE(takePortalCommands().isEmpty());
}

// The shop sets the account's default rate while the dialog is open (from its own prompt): the
// lines without a rate of their own and the draft take it; once a draft is out nothing moves.
TEST_P(CreateGibInvoiceRoadsTest, ARateSavedWhileTheDialogIsOpenReachesTheLinesAndTheDraft) {
    const auto notifier = open(buyer(QStringLiteral("1234567890")));
    ASSERT_EQ(notifier->state().lines.lines.size(), 2u);
    EXPECT_EQ(notifier->state().lines.lines[0].item.vatRate, 20);
    // No refresh is called by hand: submitting reads the account again, so the new rate is in the
    // lines before the draft is built.
    storeAccount(FakeEArsivPortal::kTestPassword, 10);
    runTask(notifier->submitDraftOnly());
    ASSERT_EQ(notifier->state().step, CreateGibInvoiceStep::draftSaved) << notifier->state().error.value_or(QString()).toStdString();
    // 1,05 ÷ 1,10 = 0,95 and 10,01 ÷ 1,10 = 9,10: 10,05 net, 1,01 VAT, 11,06 as paid.
    const GibInvoiceLines& lines = notifier->state().lines;
    EXPECT_EQ(lines.lines[0].item.vatRate, 10);
    EXPECT_EQ(lines.lines[1].item.vatRate, 10);
    EXPECT_EQ(lines.totalWithoutVat, MoneyCents(1005));
    EXPECT_EQ(lines.totalVat, MoneyCents(101));
    const std::optional<EArsivPortalDocument> sent = portal_.document(notifier->ettn());
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->draft.value("matrah", ""), "10.05");
    EXPECT_EQ(sent->draft.value("hesaplanankdv", ""), "1.01");

    storeAccount(FakeEArsivPortal::kTestPassword, 20);
    // Once a draft is out, the lines on screen must match what the portal holds, so a refresh
    // leaves them alone. Recalculated at 20% the VAT would be 1,84 and no longer the 1,01 that was
    // sent.
    notifier->refreshDefaultRate();
    EXPECT_EQ(notifier->state().lines.totalVat, MoneyCents(101)) << "the sent draft's lines stay";
}

TEST_P(CreateGibInvoiceRoadsTest, SigningReusesThePendingDraftAndRefusesBadCodes) {
    // Leaves a pending draft behind for S-92. The temporary notifier lives until the end of this
    // statement, which is long enough because runTask() returns only when the task is done.
    runTask(open()->submitDraftOnly());
    takeLog();
    takePortalCommands();

    const auto notifier = open();
    runTask(notifier->submitDraftAndSign());
    // There is no "create" here: the pending draft is found and only a code is requested. The
    // portal is asked for the registered phone before it sends the SMS, and the state shows that
    // number masked.
    EXPECT_EQ(takeLog(), (QStringList{QStringLiteral("find"), QStringLiteral("sms")}));
    EXPECT_EQ(takePortalCommands(), (QStringList{kPhone, kSms}));
    ASSERT_EQ(notifier->state().step, CreateGibInvoiceStep::smsCode);
    EXPECT_EQ(notifier->state().phoneShown, QStringLiteral("5XX XXX 12 34"));

    struct Refused {
        const char* code;
        bool reachesPortal;
    };
    // A code with a letter, one too short and one too long are refused locally, without a service
    // call. Six zeros have the right form, so the portal itself must refuse them. That case has to
    // stay last, because it leaves a call in the portal's record and the others expect the record
    // to be empty.
    for (const Refused& c : {Refused{"12a456", false}, Refused{"1234", false}, Refused{"1234567", false},
                             Refused{"000000", true}}) {
        SCOPED_TRACE(c.code);
        runTask(notifier->verifySmsAndSign(QString::fromUtf8(c.code)));
        ASSERT_TRUE(notifier->state().error);
        if (c.reachesPortal) {
            EXPECT_TRUE(notifier->state().error->startsWith(QStringLiteral("İmzalama Başarısız: ")));
            EXPECT_EQ(takeLog(), QStringList{QStringLiteral("sign ") + QString::fromUtf8(c.code)});
        } else {
            EXPECT_EQ(*notifier->state().error, QStringLiteral("Lütfen geçerli bir SMS onay kodu giriniz."));
            EXPECT_TRUE(takeLog().isEmpty());
            EXPECT_TRUE(portal_.calls().isEmpty());
        }
        // A refused code leaves the step as it was, so another one can be entered against the same
        // draft.
        EXPECT_EQ(notifier->state().step, CreateGibInvoiceStep::smsCode);
    }
    takePortalCommands();
    // The leading blank is deliberate: the code is trimmed before its form is checked, so a pasted
    // code with a space still signs.
    runTask(notifier->verifySmsAndSign(QStringLiteral(" ") + portal_.smsCode()));
    ASSERT_EQ(notifier->state().step, CreateGibInvoiceStep::signed_) << notifier->state().error->toStdString();
    EXPECT_FALSE(notifier->state().error);
    EXPECT_EQ(notifier->state().record->status, GibInvoiceStatus::signed_);
    // One document in the portal shows that the first notifier's draft was signed and no second
    // one was made.
    EXPECT_EQ(portal_.documents().size(), 1u);
    EXPECT_TRUE(portal_.documents().begin()->second.isSigned);
    // The provider behind the sale's page must give the signed status as well, not the pending one
    // it would have given after the draft.
    EXPECT_EQ((*container().read(saleInvoiceProvider.of(QStringLiteral("S-92"))))->status, GibInvoiceStatus::signed_);
}

TEST_P(CreateGibInvoiceRoadsTest, AFailedCodeRequestKeepsTheDraftSoTheRetryOnlyAsksAgain) {
    // The scripted answer serves a single call. The first code request gets the 500, and the retry
    // below gets the portal's normal answer.
    portal_.script(kSms, EArsivPortalScript{500, QByteArray("boom")});
    const auto notifier = open();
    runTask(notifier->submitDraftAndSign());
    EXPECT_EQ(notifier->state().step, CreateGibInvoiceStep::form);
    ASSERT_TRUE(notifier->state().error);
    EXPECT_FALSE(notifier->state().error->contains(QStringLiteral("Exception:")));
    // The draft went through before the code request failed. Keeping its record in the state is
    // what lets the retry continue from there.
    ASSERT_TRUE(notifier->state().record);
    EXPECT_FALSE(notifier->state().isBusy);

    runTask(notifier->submitDraftAndSign());
    // The log covers both presses: find, create and sms from the first, and only sms from the
    // second.
    EXPECT_EQ(takeLog(), (QStringList{QStringLiteral("find"), QStringLiteral("create"), QStringLiteral("sms"),
                                      QStringLiteral("sms")}));
    EXPECT_EQ(notifier->state().step, CreateGibInvoiceStep::smsCode);
    EXPECT_FALSE(notifier->state().error);
    EXPECT_EQ(portal_.documents().size(), 1u);
}

TEST_P(CreateGibInvoiceRoadsTest, ALostAnswerIsReconciledUnderTheDialogsOneEttn) {
    EArsivPortalScript lost;
    // The portal stores the document but its answer never arrives, so the caller sees an error
    // although the draft exists.
    lost.dropAnswerAfterStoring = true;
    portal_.script(kCreate, lost);
    const auto notifier = open();
    runTask(notifier->submitDraftOnly());
    ASSERT_TRUE(notifier->state().error);
    EXPECT_EQ(notifier->state().step, CreateGibInvoiceStep::form);
    EXPECT_EQ(portal_.documents().size(), 1u);

    // The retry finds the stored document under the same ETTN and adopts it. A new ETTN for each
    // press would leave two invoices for one sale, so the count of create calls must still be one
    // at the end.
    runTask(notifier->submitDraftOnly());
    ASSERT_EQ(notifier->state().step, CreateGibInvoiceStep::draftSaved) << notifier->state().error->toStdString();
    // The portal holds the one document, under the ETTN the dialog opened with.
    EXPECT_EQ(portal_.documents().size(), 1u);
    EXPECT_EQ(portal_.documents().begin()->first, notifier->ettn());
    EXPECT_EQ(notifier->state().record->gibUuid, notifier->ettn());
    EXPECT_EQ(portal_.callsTo(kCreate).size(), 1);
}

TEST_P(CreateGibInvoiceRoadsTest, MissingSettingsPromptAndSendNothing) {
    storeAccount(QString());
    const auto notifier = open();
    runTask(notifier->submitDraftOnly());
    runTask(notifier->submitDraftAndSign());
    // Each road asks for the settings once and stops there, so two presses give two prompts and no
    // portal call.
    EXPECT_EQ(takeLog(), (QStringList{QStringLiteral("prompt"), QStringLiteral("prompt")}));
    EXPECT_TRUE(portal_.calls().isEmpty());
    // The credentials are read anew: once stored, the same dialog sends.
    storeAccount(FakeEArsivPortal::kTestPassword);
    runTask(notifier->submitDraftOnly());
    EXPECT_EQ(notifier->state().step, CreateGibInvoiceStep::draftSaved);
}

TEST_P(CreateGibInvoiceRoadsTest, AnswersAfterTheDialogClosedChangeNothingOnScreen) {
    EArsivPortalScript slow;
    // The delay keeps the create call waiting while close() is called, so the remaining answers
    // come in after the dialog has gone.
    slow.delay = std::chrono::milliseconds(300);
    portal_.script(kCreate, slow);
    takeShownNotices();
    const auto notifier = open();
    // The task starts running at the call and returns at its first wait, so the busy flag is
    // already set on the next line.
    QCoro::Task<> running = notifier->submitDraftAndSign();
    ASSERT_TRUE(notifier->state().isBusy);
    // This has to be a copy: a reference would follow later changes, and the comparison after the
    // run would prove nothing.
    const CreateGibInvoiceState atClose = notifier->state();
    notifier->close();
    runTask(std::move(running));
    EXPECT_EQ(notifier->state(), atClose);
    EXPECT_TRUE(takeShownNotices().isEmpty());
    // The road itself runs on: the draft is stored and the code asked for, as the portal saw.
    EXPECT_EQ(takeLog(), (QStringList{QStringLiteral("find"), QStringLiteral("create"), QStringLiteral("sms")}));
    EXPECT_EQ(portal_.callsTo(kSms).size(), 1);
    // The draft is in storage as pending although the closed dialog never showed it, so the sale
    // can be taken up from there later.
    EXPECT_EQ(container().read(gibInvoiceServiceProvider)->getInvoiceForSale(QStringLiteral("S-92"))->status,
              GibInvoiceStatus::pendingSms);
}

TEST_P(CreateGibInvoiceRoadsTest, TheSignedStepOpensPrintsAndShares) {
    const auto notifier = open(buyer(QStringLiteral("1234567890")));
    runTask(notifier->submitDraftAndSign());
    runTask(notifier->verifySmsAndSign(portal_.smsCode()));
    ASSERT_EQ(notifier->state().step, CreateGibInvoiceStep::signed_);
    takeLog();
    takeShownNotices();

    const QByteArray previousTemp = qgetenv("TMPDIR");
    // Qt takes its temporary folder from TMPDIR on Unix, so the PDF lands in the test's own
    // folder. The earlier value is put back right after openPdf().
    qputenv("TMPDIR", path().toUtf8());
    QList<QUrl> opened;
    // The hook keeps the URL instead of starting a viewer, and true reports that opening worked.
    // It refers to a local list, so it must be removed again before the test ends.
    DocumentOpener::setOpenUrlForTesting([&opened](const QUrl& url) {
        opened.append(url);
        return true;
    });
    notifier->openPdf();
    DocumentOpener::setOpenUrlForTesting({});
    qputenv("TMPDIR", previousTemp);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.first().toLocalFile().endsWith(QStringLiteral(".pdf")));
    EXPECT_FALSE(notifier->state().error);

    // The message is checked line by line, with the amount in Turkish form, 11,06 with a comma.
    // The draft text also has six lines but words the second and the last differently.
    const QStringList text = notifier->whatsAppText().split(QLatin1Char('\n'));
    ASSERT_EQ(text.size(), 6);
    EXPECT_EQ(text[0], QStringLiteral("Sayın Şule Çelik,"));
    EXPECT_EQ(text[1], QStringLiteral("11,06 ₺ tutarındaki e-Arşiv Faturanız Gelir İdaresi Başkanlığı (GİB) sisteminde "
                                      "onaylanarak düzenlenmiştir."));
    EXPECT_EQ(text[2], QStringLiteral("Fatura Takip / ETTN No: ") + notifier->ettn());
    EXPECT_TRUE(text[5].startsWith(QStringLiteral("\u2139\uFE0F _Bildirimlerin")));

    // A phone of blanks sends nothing and the sender says why.
    CreateGibInvoiceForm form = notifier->state().form;
    form.phone = QStringLiteral("   ");
    notifier->setForm(form);
    runTask(notifier->shareWhatsApp());
    // The sender is still called when the phone is blank, which is why the log has an entry. The
    // refusal reaches the user as a notice from the sender.
    EXPECT_EQ(takeLog(), QStringList{QStringLiteral("whatsapp gib_invoice_shared")});
    const auto notices = takeShownNotices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].first, QStringLiteral("Müşterinin kayıtlı telefon numarası bulunmuyor."));

    // The receipt goes to the print queue or says why not, in the dialog's own words.
    runTask(notifier->printThermal());
    const auto printed = takeShownNotices();
    // Whether a printer queue is available depends on the machine running the test, so both
    // outcomes pass. What is fixed is that the user hears of it one way only: an error in the
    // dialog with no notice, or exactly one notice with no error.
    if (notifier->state().error) {
        EXPECT_TRUE(notifier->state().error->startsWith(QStringLiteral("Yazdırma hatası: ")));
        EXPECT_TRUE(printed.isEmpty());
    } else {
        ASSERT_EQ(printed.size(), 1);
        EXPECT_EQ(printed[0].first, QStringLiteral("Termal GİB bilgi fişi yazıcı kuyruğuna eklendi."));
        EXPECT_EQ(printed[0].second, QColor(0x11, 0x87, 0x5D));
    }
}

TEST_P(CreateGibInvoiceRoadsTest, TheDraftStepSharesTheDraftText) {
    const auto notifier = open(buyer(QStringLiteral("1234567890")));
    runTask(notifier->submitDraftOnly());
    takeLog();
    // The text follows the step: after a draft it speaks of a draft and closes with thanks, and
    // the share is logged under a name of its own, apart from that of a signed invoice.
    const QStringList text = notifier->whatsAppText().split(QLatin1Char('\n'));
    ASSERT_EQ(text.size(), 6);
    EXPECT_TRUE(text[1].startsWith(QStringLiteral("11,06 ₺ tutarındaki alışverişinize ait e-Arşiv Fatura taslağınız")));
    EXPECT_EQ(text[5], QStringLiteral("Bizi tercih ettiğiniz için teşekkür ederiz."));
    runTask(notifier->shareWhatsApp());
    EXPECT_EQ(takeLog(), QStringList{QStringLiteral("whatsapp gib_invoice_draft_shared")});
}

// Every road runs once on each of the two list backends, while the dialog tests run on the legacy
// one alone.
INSTANTIATE_TEST_SUITE_P(Engines, CreateGibInvoiceRoadsTest,
                         ::testing::Values(ListBackend::legacy, ListBackend::core), listBackendName);

}  // namespace
}  // namespace korvala::testing
