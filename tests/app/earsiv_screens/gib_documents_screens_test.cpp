/*
 * Drives the producer receipt dialog, its opener, the batch SMS dialog and the invoices page as
 * real widgets, with keys and clicks, against the fake portal. Most steps follow one pattern: act,
 * let events run or wait until the notifier is no longer busy, then check the widgets, the
 * notifier state and what reached the portal. Three of the tests share `window_`, made by
 * windowOf(), as the parent of what they open, and picture() measures dialogs against it. Expected
 * counts and sums follow from the fixture's cut and from the index arithmetic in
 * storeFiveHundred().
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/earsiv_screens/gib_documents_fixture.h"
#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/i_gib_invoice_repository.h"
#include "presentation/pages/gib_invoices_page.h"
#include "presentation/widgets/gib/gib_batch_sms_dialog.h"
#include "presentation/widgets/gib/gib_mustahsil_dialog.h"
#include "presentation/widgets/gib/gib_settings_dialog.h"
#include "providers/customer_repository_providers.h"
#include "providers/hazelnut_providers.h"
#include "support/dialog_picture.h"
#include "support/run_task.h"
#include "support/shown_notices.h"
#include "support/typed_text.h"

namespace korvala::testing {
namespace {

const QSize kSizes[] = {QSize(1280, 720), QSize(1024, 600)};

// QSize(1024, 600) becomes "_1024x600", which keeps the pictures of the two sizes apart.
QString sizeTag(QSize size) { return QStringLiteral("_%1x%2").arg(size.width()).arg(size.height()); }

class GibDocumentsScreensTest : public GibDocumentsTest {
protected:
    void TearDown() override {
        // Dialogs and pages left under the window may still use the container, so they are
        // destroyed before the base class tears down.
        window_.reset();
        GibDocumentsTest::TearDown();
    }
    QWidget& windowOf(QSize size) {
        // Replaces the window of the previous size and destroys whatever was still parented to it;
        // a reference from an earlier call is dead afterwards.
        window_ = std::make_unique<QWidget>();
        window_->resize(size);
        window_->show();
        return *window_;
    }
    void picture(QWidget& dialog, const QString& name) {
        // Lets pending layout and show events run, so the sizes measured are the final ones.
        // windowOf() must have been called before, because `window_` is dereferenced.
        QCoreApplication::processEvents();
        EXPECT_LE(dialog.height(), window_->height()) << name.toStdString();
        EXPECT_LE(dialog.width(), window_->width()) << name.toStdString();
        EXPECT_TRUE(clippedLabels(dialog).isEmpty()) << clippedLabels(dialog).join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(saveOverWindow(*window_, dialog, name));
    }
    static void waitFor(const std::function<bool()>& done) {
        // A failed ASSERT leaves just this helper, not the test that called it. That is why
        // callers check the state again after waiting. The extra round of events lets the widgets
        // catch up with the notifier.
        ASSERT_TRUE(QTest::qWaitFor(done, 60'000));
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QWidget> window_;
};

TEST_P(GibDocumentsScreensTest, TheProducerReceiptWalksEveryStepByKeyboard) {
    int cut = 0;
    for (const QSize size : kSizes) {
        SCOPED_TRACE(size.width());
        QWidget& window = windowOf(size);
        // A new cut for each size, CUT-K1 and then CUT-K2; with the same id the second pass would
        // find the signed record and not start at the form.
        const QString cutId = QStringLiteral("CUT-K%1").arg(++cut);
        portal_.clearCalls();
        auto* dialog = new GibMustahsilDialog(&window, openReceipt(hazelnutProducer(), hazelnutCut(cutId)));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialog->nameField()->hasFocus());
        EXPECT_EQ(dialog->cityField()->text(), QStringLiteral("Bulancak"));
        // The cut's 32.812,50 less 656,25 withholding and 65,63 exchange fee.
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("gibMmNet"))->text(), QStringLiteral("₺32.090,62"));
        picture(*dialog, QStringLiteral("gib_mm_form") + sizeTag(size));

        // Digits only in the TCKN; a bad one is refused under the field and nothing goes out.
        dialog->taxField()->selectAll();
        // The letter is dropped, and so is the 9, which would be the twelfth digit. The eleven
        // ones left fail the TCKN rule: the first ten sum to 10, which asks for a last digit 0,
        // not 1.
        QTest::keyClicks(dialog->taxField(), QStringLiteral("1111a11111119"));
        EXPECT_EQ(dialog->taxField()->text(), QStringLiteral("11111111111"));
        QTest::keyClick(dialog->taxField(), Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog->notifier().state().taxError, QStringLiteral("e-Müstahsil için gerçek üretici TCKN zorunludur."));
        EXPECT_TRUE(portal_.callsTo(kMustahsilCreate).isEmpty());
        // Changed: Esc asks first.
        QTest::keyClick(dialog->taxField(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        ASSERT_TRUE(dialog->isVisible());
        // The question is removed without an answer, so the form stays open with its input. The
        // dialog is made active again because the later hasFocus() check needs an active window.
        delete dialog->findChild<QDialog*>(QStringLiteral("posFormGuardQuestion"));
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));

        // The field already holds its full eleven digits, so the new number can be typed only over
        // a selection.
        dialog->taxField()->selectAll();
        QTest::keyClicks(dialog->taxField(), QStringLiteral("10000000146"));
        QTest::keyClick(dialog->taxField(), Qt::Key_Return);
        // Checked before events run again: the button has to be off as soon as the submission
        // starts, so a second Return cannot create a second draft.
        EXPECT_FALSE(dialog->draftButton()->isEnabled());
        waitFor([dialog] { return !dialog->notifier().state().isBusy; });
        ASSERT_EQ(dialog->notifier().state().step, GibMustahsilStep::sms) << dialog->errorBox()->text().toStdString();
        EXPECT_EQ(dialog->smsButton()->text(), QStringLiteral("SMS Kodu Gönder"));
        picture(*dialog, QStringLiteral("gib_mm_draft") + sizeTag(size));
        // Return goes to the dialog itself, not to a field, so this also checks that the SMS
        // button is what it triggers in this step.
        QTest::keyClick(dialog, Qt::Key_Return);
        waitFor([dialog] { return !dialog->notifier().state().isBusy; });
        ASSERT_TRUE(dialog->notifier().state().isSmsRequested) << dialog->errorBox()->text().toStdString();
        EXPECT_TRUE(dialog->codeField()->hasFocus());
        // The letter and the seventh digit are dropped. The 482915 that remains is what the fake
        // portal has to accept for the signing below to succeed.
        QTest::keyClicks(dialog->codeField(), QStringLiteral("48x29157"));
        EXPECT_EQ(dialog->codeField()->text(), QStringLiteral("482915"));
        picture(*dialog, QStringLiteral("gib_mm_sms") + sizeTag(size));
        QTest::keyClick(dialog->codeField(), Qt::Key_Return);
        waitFor([dialog] { return !dialog->notifier().state().isBusy; });
        ASSERT_EQ(dialog->notifier().state().step, GibMustahsilStep::signed_) << dialog->errorBox()->text().toStdString();
        EXPECT_TRUE(dialog->whatsAppButton()->isVisible());
        picture(*dialog, QStringLiteral("gib_mm_signed") + sizeTag(size));
        QTest::keyClick(dialog, Qt::Key_Return);
        QCoreApplication::processEvents();
        // The dialog deletes itself on close, so the list of children is tested first and the
        // pointer is used only if a receipt dialog still exists.
        EXPECT_TRUE(window.findChildren<GibMustahsilDialog*>().isEmpty() || !dialog->isVisible());
    }
}

TEST_P(GibDocumentsScreensTest, TheOpenerPromptsForSettingsOrOpensTheCutsDialogAndFillsTheWizardSlot) {
    QWidget& window = windowOf(QSize(1024, 600));
    // The empty password is written through the current container, which useUser() then replaces,
    // so the opener has to find the account incomplete in a newly built one.
    storeAccount(QString());
    useUser(earsivUser(UserRole::owner));
    bool isDone = false;
    // The coroutine uses the lambda's captures after it suspends, so the lambda has to be a named
    // local that outlives the task. Called as a temporary, it would leave them dangling.
    const auto open = [&]() -> QCoro::Task<> {
        co_await showCreateGibMustahsilDialog(&window, container(), hazelnutProducer(), hazelnutCut("CUT-O"));
        isDone = true;
    };
    QCoro::Task<> running = open();
    QCoreApplication::processEvents();
    auto* alert = window.findChild<QMessageBox*>(QStringLiteral("gibMmSettingsMissing"));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("GİB Portal Ayarları Eksik"));
    EXPECT_TRUE(alert->text().startsWith(QStringLiteral("GİB e-Müstahsil Makbuzu (e-MM) kesebilmek için")));
    // The opener is suspended on the question until a button is pressed.
    EXPECT_FALSE(isDone);
    QTest::mouseClick(alert->findChild<QPushButton*>(QStringLiteral("gibMmOpenSettings")), Qt::LeftButton);
    runTask(std::move(running));
    EXPECT_TRUE(isDone);
    // The task has already ended while this dialog is still there: the opener shows the settings
    // but does not wait for them.
    auto* settings = window.findChild<GibSettingsDialog*>();
    ASSERT_NE(settings, nullptr);
    settings->reject();
    EXPECT_TRUE(portal_.calls().isEmpty());

    // With the account stored the slot opens the dialog at the cut's existing record.
    storeAccount(FakeEArsivPortal::kTestPassword);
    const GibInvoiceRecord pending = pendingReceipt("CUT-O");
    // A separate container with just this override, to check that the slot is filled. The dialog
    // below is opened through the function directly, not through the slot.
    ProviderContainer filled({gibMustahsilDialogOnScreens()});
    const std::shared_ptr<HazelnutGibMustahsilDialog> slot = filled.read(gibMustahsilDialogProvider);
    ASSERT_TRUE(slot && slot->show);
    isDone = false;
    const auto reopen = [&]() -> QCoro::Task<> {
        co_await showCreateGibMustahsilDialog(&window, container(), hazelnutProducer(), hazelnutCut("CUT-O"));
        isDone = true;
    };
    QCoro::Task<> again = reopen();
    QCoreApplication::processEvents();
    auto* dialog = window.findChild<GibMustahsilDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->notifier().state().step, GibMustahsilStep::sms);
    // The same id shows that the dialog took up the stored draft and did not begin another one.
    EXPECT_EQ(dialog->notifier().state().record->id, pending.id);
    QTest::mouseClick(dialog->leaveButton(), Qt::LeftButton);
    runTask(std::move(again));
    EXPECT_TRUE(isDone);
}

// The page that asks for the receipt may hold the producer as he was before his TCKN and address
// were entered: the dialog takes him as stored now.
TEST_P(GibDocumentsScreensTest, TheReceiptTakesTheProducerAsStoredNow) {
    QWidget window;
    window.resize(1280, 720);
    window.show();
    container().read(customerRepositoryProvider)->create(hazelnutProducer());
    // Same id P-7 as the stored producer but without tax number and address, so the values
    // expected in the fields can come only from the repository.
    CustomerEntity stale = hazelnutProducer();
    stale.taxNumber.reset();
    stale.address.reset();
    QCoro::Task<> running = showCreateGibMustahsilDialog(&window, container(), stale, hazelnutCut("CUT-S"));
    QCoreApplication::processEvents();
    auto* dialog = window.findChild<GibMustahsilDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->taxField()->text(), QStringLiteral("10000000146"));
    EXPECT_EQ(dialog->cityField()->text(), QStringLiteral("Bulancak"));
    QTest::mouseClick(dialog->leaveButton(), Qt::LeftButton);
    runTask(std::move(running));
}

TEST_P(GibDocumentsScreensTest, BatchSigningAsksAgainAndSignsAllInOneCall) {
    const GibInvoiceRecord first = pendingReceipt("CUT-B1");
    const GibInvoiceRecord second = pendingReceipt("CUT-B2");
    // The first is signed elsewhere meanwhile: the batch stores it without signing it again.
    {
        const auto elsewhere = openReceipt(hazelnutProducer(), hazelnutCut("CUT-B1"));
        // openReceipt() finds the pending record of CUT-B1 and goes on from the SMS step. `first`
        // is a copy and still says pending, which is the outdated state the batch is given.
        runTask(elsewhere->requestSms());
        runTask(elsewhere->signWithSms(portal_.smsCode()));
        ASSERT_EQ(elsewhere->state().step, GibMustahsilStep::signed_);
    }
    // Removes the "sms" and "sign" entries of that signing, so the log checks below see the batch
    // alone.
    takeLog();
    for (const QSize size : kSizes) {
        SCOPED_TRACE(size.width());
        QWidget& window = windowOf(size);
        auto notifier = std::make_shared<GibBatchSmsNotifier>(loggedPageServices(), std::vector{first, second}, account());
        auto* dialog = new GibBatchSmsDialog(&window, notifier);
        dialog->open();
        QCoreApplication::processEvents();
        // Twice the net of one cut: 2 × 32.090,62 = 64.181,24.
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("gibBatchIntro"))->text(),
                  QStringLiteral("2 adet taslak fatura (Toplam ₺64.181,24) tek bir SMS onay şifresi ile resmi olarak "
                                 "imzalanacaktır."));
        EXPECT_FALSE(dialog->signButton()->isEnabled());
        EXPECT_FALSE(dialog->codeField()->isVisible());
        picture(*dialog, QStringLiteral("gib_batch_start") + sizeTag(size));
        // The larger size comes first and signs the drafts, so at this size just the opening state
        // is pictured.
        if (size.width() == 1024) {
            delete dialog;
            continue;
        }
        QTest::keyClick(dialog, Qt::Key_Return);
        waitFor([&] { return !notifier->state().sendingSms; });
        ASSERT_TRUE(notifier->state().codeSent) << notifier->state().error.value_or("").toStdString();
        EXPECT_EQ(dialog->phoneBox()->text(), QStringLiteral("Onay şifresi 5XX XXX 12 34 gönderildi."));
        // The letter is dropped and 1245 stays, four digits where six are needed.
        QTest::keyClicks(dialog->codeField(), QStringLiteral("12a45"));
        // Too short: refused, nothing sent.
        QTest::keyClick(dialog->codeField(), Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog->errorLine()->text(), QStringLiteral("Lütfen 6 haneli SMS onay kodunu giriniz."));
        // Taking the log here also removes the first SMS request; the "sms" expected at the end
        // belongs to the resend.
        EXPECT_EQ(takeLog(), QStringList{"sms"});
        // With no phone from the portal the text has to fall back to wording without a number. The
        // resend must also leave the typed digits alone.
        portal_.setPhone(QString());
        QTest::mouseClick(dialog->resendButton(), Qt::LeftButton);
        waitFor([&] { return !notifier->state().sendingSms; });
        EXPECT_EQ(dialog->phoneBox()->text(), QStringLiteral("Onay şifresi yetkili telefona gönderildi."));
        EXPECT_EQ(dialog->codeField()->text(), QStringLiteral("1245"));
        picture(*dialog, QStringLiteral("gib_batch_code") + sizeTag(size));
        // setText() does not go through key input, so this checks that the six-character limit
        // holds for it too.
        dialog->codeField()->setText(QStringLiteral("4829157"));
        EXPECT_EQ(dialog->codeField()->text().size(), 6);
        dialog->codeField()->setText(portal_.smsCode());
        // Cleared just before signing, so the count of `kSign` calls below covers the batch alone.
        portal_.clearCalls();
        QTest::keyClick(dialog->codeField(), Qt::Key_Return);
        EXPECT_FALSE(dialog->cancelButton()->isEnabled());
        waitFor([&] { return !dialog->isVisible(); });
        // Both count as signed although the portal had to sign just the second. The dialog was not
        // set to delete itself on close, so it can still be read here and is deleted by hand.
        EXPECT_EQ(dialog->signedCount(), 2);
        EXPECT_EQ(takeLog(), (QStringList{"sms", "batch 2 " + portal_.smsCode()}));
        ASSERT_EQ(portal_.callsTo(kSign).size(), 1);
        EXPECT_TRUE(portal_.document(*second.gibUuid)->isSigned);
        delete dialog;
    }
    // Covers CUT-B1 as well, which was handed to the batch as a pending copy.
    const std::vector<GibInvoiceRecord> stored = *container().read(gibInvoiceListProvider);
    EXPECT_TRUE(std::all_of(stored.begin(), stored.end(),
                            [](const GibInvoiceRecord& r) { return r.status == GibInvoiceStatus::signed_; }));
}

// 500 documents of every kind, newest first, written straight into the store.
void storeFiveHundred(ProviderContainer& container) {
    const std::shared_ptr<IGibInvoiceRepository> store = container.read(gibInvoiceRepositoryProvider);
    const GibInvoiceStatus statuses[] = {GibInvoiceStatus::pendingSms, GibInvoiceStatus::signed_,
                                         GibInvoiceStatus::draft, GibInvoiceStatus::cancelled,
                                         GibInvoiceStatus::failed};
    const QString names[] = {QStringLiteral("Şirin Işıkoğlu"), QStringLiteral("Gülşen Öztürk Gıda Ltd. Şti."),
                             QStringLiteral("İnci Çağlayan"), QStringLiteral("Ilgaz Fındıkçılık San. ve Tic. A.Ş.")};
    // Status repeats every 5 records, name every 4 and type every 3. These have no common factor,
    // so all combinations occur. That gives 100 of each status, 125 of each name and 167 receipts
    // (i = 0, 3, … 498).
    for (int i = 0; i < 500; ++i) {
        GibInvoiceRecord record;
        record.id = QStringLiteral("rec-%1").arg(i, 3, 10, QLatin1Char('0'));
        record.gibUuid = QStringLiteral("a1b2c3d4-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
        record.status = statuses[i % 5];
        record.invoiceType = i % 3 == 0 ? QStringLiteral("MUSTAHSIL") : QStringLiteral("SATIS");
        if (record.status == GibInvoiceStatus::signed_) record.invoiceNumber = QStringLiteral("GIB2026%1").arg(i, 9, 10, QLatin1Char('0'));
        GibInvoiceRecipient recipient;
        recipient.titleOrName = names[i % 4];
        recipient.identifier = i % 2 ? QStringLiteral("1234567890") : QStringLiteral("10000000146");
        // Every fourth record, the ones with the last name, has no phone.
        if (i % 4 != 3) recipient.phone = QStringLiteral("5321234567");
        record.recipient = recipient.toMap();
        // The totals expected on the page follow from this. Pending records are i = 0, 5, … 495,
        // which sum to 24750: 100 × 100 + 24750 × 12.5 = 319375. Signed ones are each one higher,
        // 24850 in all, which gives 320625.
        record.totalAmount = 100 + i * 12.5;
        // Record 0 is the newest, 500 minutes after 08:00, so 16:20, and record 499 the oldest at
        // 08:01. Row 0 of the page is therefore rec-000: pending, a receipt, with a total of 100.
        record.createdAt = Timestamp::fromLocal(2026, 9, 1, 8, 0).plusMilliseconds(qint64(500 - i) * 60000);
        store->saveInvoice(record);
    }
}

TEST_P(GibDocumentsScreensTest, TheInvoicesPageWithFiveHundredDocuments) {
    // Stored once for both sizes. The loop must leave the records unchanged, which is why the
    // cancel question and the batch dialog are both dismissed.
    storeFiveHundred(container());
    for (const QSize size : kSizes) {
        SCOPED_TRACE(size.width());
        QWidget& window = windowOf(size);
        auto* page = new GibInvoicesPage(container(), {}, &window);
        page->resize(size);
        page->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(page->model()->rowCount(), 500);
        EXPECT_EQ(page->pendingValue()->text(), QStringLiteral("100 Adet  •  ₺319.375,00"));
        EXPECT_EQ(page->signedValue()->text(), QStringLiteral("100 Adet  •  ₺320.625,00"));
        EXPECT_TRUE(page->batchBar()->isVisible());
        EXPECT_EQ(page->batchButton()->text(), QStringLiteral("✉  Tümünü Tek SMS İle İmzala"));
        EXPECT_TRUE(clippedLabels(*page).isEmpty()) << clippedLabels(*page).join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(window.grab().save(buildPath(QStringLiteral("screens")) + QStringLiteral("/gib_invoices_page") +
                                       sizeTag(size) + QStringLiteral(".png")));

        // Keyboard: into the list, Space ticks the first (pending) card, the button counts it.
        page->listView()->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClick(page->listView(), Qt::Key_Space);
        EXPECT_EQ(page->batchButton()->text(), QStringLiteral("✉  Seçili (1) İmzala"));
        EXPECT_EQ(page->batchText()->text(), QStringLiteral("1 taslak seçildi"));

        // Search with another letter case and the e-MM chip.
        typeText(page->searchField(), QStringLiteral("ŞIRIN"));
        EXPECT_EQ(page->model()->rowCount(), 125);
        EXPECT_TRUE(page->clearButton()->isVisible());
        page->mustahsilChip()->click();
        // Name and type together leave i divisible by 12: 0, 12, … 492, which is 42 records.
        EXPECT_EQ(page->model()->rowCount(), 42);
        page->statusChips()[3]->click();
        EXPECT_TRUE(page->statusChips()[3]->isChecked());
        EXPECT_FALSE(page->statusChips()[0]->isChecked());
        // Of those 42, pending and draft have 9 each and the other three statuses 8 each. The
        // batch bar has to go because no pending draft is listed.
        EXPECT_EQ(page->model()->rowCount(), 8);
        EXPECT_FALSE(page->batchBar()->isVisible());
        page->statusChips()[4]->click();
        page->searchField()->setText(QStringLiteral("yok böyle bir alıcı"));
        EXPECT_TRUE(page->emptyView()->isVisible());
        EXPECT_TRUE(window.grab().save(buildPath(QStringLiteral("screens")) + QStringLiteral("/gib_invoices_empty") +
                                       sizeTag(size) + QStringLiteral(".png")));
        // Each filter is undone on its own: this clears the search, the second click on the
        // receipt chip switches it off, and the first status chip lifts the status filter.
        page->clearButton()->click();
        page->mustahsilChip()->click();
        page->statusChips()[0]->click();
        EXPECT_EQ(page->model()->rowCount(), 500);
        // The earlier tick stays.
        EXPECT_EQ(page->batchButton()->text(), QStringLiteral("✉  Seçili (1) İmzala"));

        // Cancelling asks with the default reason; Esc sends nothing.
        portal_.clearCalls();
        // Row 0 is rec-000, so the question has to name 100,00 ₺. It opens without blocking, and
        // the test goes on to inspect it.
        page->runCardAction(0, GibCardAction::cancel);
        QCoreApplication::processEvents();
        QDialog* question = page->cancelDialog();
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->findChild<QLineEdit*>(QStringLiteral("gibCancelReason"))->text(),
                  QStringLiteral("Hatalı İşlem"));
        EXPECT_TRUE(question->findChild<QLabel*>(QStringLiteral("gibCancelText"))->text().endsWith(
            QStringLiteral("(100,00 ₺) belgesi için GİB portalında iptal işlemi uygulanacaktır.")));
        picture(*question, QStringLiteral("gib_cancel_question") + sizeTag(size));
        QTest::keyClick(question, Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_TRUE(portal_.calls().isEmpty());

        // The batch button opens the SMS dialog with the ticked draft.
        page->batchButton()->click();
        QCoreApplication::processEvents();
        ASSERT_NE(page->batchDialog(), nullptr);
        // Just the ticked record is handed over, not all 100 pending ones.
        EXPECT_EQ(page->batchDialog()->notifier().drafts().size(), 1u);
        page->batchDialog()->reject();
        QCoreApplication::processEvents();
        delete page;
    }
}

// Each TEST_P above runs once per value listed here, with listBackendName supplying the suffix of
// the test name.
INSTANTIATE_TEST_SUITE_P(Engines, GibDocumentsScreensTest, ::testing::Values(ListBackend::legacy), listBackendName);

}  // namespace
}  // namespace korvala::testing
