/*
 * Drives the two ways to the invoice dialog: the action on the notice of a saved sale, and the
 * button on the sale details page, which gives way to a card once a live document exists. The
 * first half submits a sale through SalesPageController, keeps its notice and clicks it in a
 * banner. The second half stores invoice records, invalidates the sale's provider and looks at
 * what the page shows. Changes to user_ likewise take effect through an invalidated
 * currentUserProvider. Dialogs are found and cleared through the two helpers at the top, so that
 * one step's dialog is not counted in the next.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/checkout/sales_page_fixture.h"
#include "platform/documents/document_opener.h"
#include "presentation/pages/sale_details_page.h"
#include "presentation/widgets/app_notification_banner.h"
#include "presentation/widgets/gib/create_gib_invoice_dialog.h"
#include "presentation/widgets/gib/sale_invoice_card.h"
#include "providers/customer_repository_providers.h"
#include "providers/gib_invoice_providers.h"
#include "providers/sale_invoice_providers.h"
#include "support/dialog_picture.h"

namespace korvala::testing {
namespace {

// Every invoice dialog on screen (a dialog is a window of its own, whatever its parent).
QList<CreateGibInvoiceDialog*> invoiceDialogs() {
    QList<CreateGibInvoiceDialog*> found;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // The cast gives null for other kinds of window, and a dialog that is hidden but not yet
        // deleted is passed over.
        if (auto* dialog = qobject_cast<CreateGibInvoiceDialog*>(top); dialog && dialog->isVisible()) found.append(dialog);
    }
    return found;
}

// A banner's notice stays until the test ends it.
class HeldNoticeTimer final : public NoticeTimer {
public:
    // Dropping the callback means no timeout can take the banner away while it is being pictured
    // and clicked.
    void schedule(std::chrono::milliseconds, std::function<void()>) override {}
};

// Deletes at once instead of closing, so nothing waits for the event loop. The loop runs over a
// list of its own, which the deletions do not disturb.
void closeInvoiceDialogs() {
    for (CreateGibInvoiceDialog* dialog : invoiceDialogs()) delete dialog;
}

// The derived name makes a suite of its own: the instantiation below runs the test written for it
// here, not those registered under SalesPageControllerTest.
class CounterInvoiceOfferTest : public SalesPageControllerTest {};

TEST_P(CounterInvoiceOfferTest, TheSavedSaleBannerOpensTheInvoiceForTheSalesCustomer) {
    withoutTerminal();
    flow().selectCustomer(container().read(customerRepositoryProvider)->findById(QStringLiteral("C1")));
    cartOfOneTea(QStringLiteral("cash"), 87.40);
    std::optional<AppNotice> saved;
    SalesPageController::Options options;
    // Other notices pass unrecorded. The lambda writes to a local declared before the controller,
    // which therefore outlives it.
    options.notify = [&saved](AppNotice notice) {
        if (notice.text.startsWith(QStringLiteral("Satış kaydedildi"))) saved = std::move(notice);
    };
    options.playSaleSuccess = [] {};
    options.queueReceipt = [](SaleEntity, std::vector<Json>, std::optional<CustomerEntity>, Settings,
                              std::optional<Json>) -> QCoro::Task<> { co_return; };
    SalesPageController counter(salesPageServices(container()), options);
    counter.setPageShown(true);
    runTask(counter.submitSale());
    settle();
    ASSERT_TRUE(saved);
    ASSERT_TRUE(saved->action);
    EXPECT_EQ(saved->action->label, QStringLiteral("Fatura Kes"));
    // The cart is gone by now; the dialog still belongs to the sale and its customer.
    EXPECT_TRUE(flow().state().cartQuantities.empty());

    for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
        SCOPED_TRACE(size.width());
        QWidget window;
        window.resize(size);
        window.show();
        // Locals are destroyed in reverse order, so the banner goes before the host and the window
        // it was given.
        AppNotificationHost host(std::make_unique<HeldNoticeTimer>());
        AppNotificationBanner banner(&window, host);
        // The same notice is posted for both sizes, so its action has to work a second time, long
        // after the cart was emptied.
        host.post(*saved);
        QCoreApplication::processEvents();
        ASSERT_TRUE(banner.isVisible());
        EXPECT_TRUE(clippedLabels(banner).isEmpty());
        const QString folder = buildPath(QStringLiteral("screens"));
        EXPECT_TRUE(banner.grab().save(folder + QStringLiteral("/gib_sale_banner_%1x%2.png").arg(size.width()).arg(size.height())));
        QTest::mouseClick(banner.actionButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        const QList<CreateGibInvoiceDialog*> dialogs = invoiceDialogs();
        // Exactly one also depends on closeInvoiceDialogs at the end of the pass; a dialog left
        // from the first size would make two.
        ASSERT_EQ(dialogs.size(), 1);
        EXPECT_EQ(dialogs.first()->nameField()->text(), QStringLiteral("Şule Çelik"));
        EXPECT_EQ(dialogs.first()->notifier().state().lines.totalAmount, MoneyCents(8740));
        closeInvoiceDialogs();
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, CounterInvoiceOfferTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

// The details page over a real legacy file, its invoice read from the real store.
class SaleDetailsInvoiceTest : public SalesFlowTest {
protected:
    void SetUp() override {
        SalesFlowTest::SetUp();
        addProduct(QStringLiteral("TEA"), QStringLiteral("Çay"), 12.5, 100);
        addCustomer(QStringLiteral("C1"), QStringLiteral("Şule Çelik"));
        user_->role = UserRole::owner;
    }
    // Dialogs are windows of their own and do not go away with the page, so they are deleted
    // before the base fixture is taken down, also after an ASSERT has ended a test early.
    void TearDown() override {
        closeInvoiceDialogs();
        SalesFlowTest::TearDown();
    }
    // Four teas at 12.50 make 50.00, paid in full; the dialog is later expected to show 5000
    // cents.
    SaleEntity recordedSale() {
        TestSale input;
        input.idempotencyKey = QStringLiteral("invoice-1");
        input.customerId = QStringLiteral("C1");
        input.items = {cartLine(QStringLiteral("TEA"), 4, 12.5)};
        input.paymentMethod = QStringLiteral("cash");
        input.paidAmount = tl(50.0);
        return sell(input);
    }
    // A document of the sale as the invoice flow stores it; the page hears of it as it would.
    void storeInvoice(const QString& saleId, GibInvoiceStatus status) {
        // Adds a record on each call instead of changing an earlier one. The counter feeds the id,
        // the padded end of the UUID (3 gives 000000000003) and the seconds of createdAt, so a
        // later call is also the newer document.
        GibInvoiceRecord record;
        record.id = QStringLiteral("inv-%1").arg(++stored_);
        record.gibUuid = QStringLiteral("6f1c2b9e-0d4a-4e8f-9b7a-%1").arg(stored_, 12, 10, QLatin1Char('0'));
        record.saleId = saleId;
        record.totalAmount = 50;
        record.status = status;
        record.createdAt = Timestamp::fromLocal(2026, 12, 29, 9, 0, stored_);
        container().read(gibInvoiceRepositoryProvider)->saveInvoice(record);
        // The record was saved straight to the repository, so the provider is told to read again.
        // The second round of events picks up what the first leaves queued.
        container().invalidate(saleInvoiceProvider.of(saleId));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // The page has no parent and belongs to the caller. Events are processed before it is
    // returned, so its first build is done when children are looked up.
    std::unique_ptr<SaleDetailsPage> pageFor(const QString& saleId, QSize size = QSize(1280, 720)) {
        auto page = std::make_unique<SaleDetailsPage>(container(), saleId);
        page->resize(size);
        page->show();
        QCoreApplication::processEvents();
        return page;
    }
    int stored_ = 0;
};

TEST_F(SaleDetailsInvoiceTest, TheButtonShowsForNoDocumentOrACancelledOneAndTheCardOtherwise) {
    const SaleEntity sale = recordedSale();
    auto page = pageFor(sale.id);
    // A null pill stands for the button being expected, any other value for the card with that
    // text. A missing status stores nothing.
    struct Step {
        std::optional<GibInvoiceStatus> stored;
        const char* pill;
    };
    const Step steps[] = {{std::nullopt, nullptr},
                          {GibInvoiceStatus::pendingSms, "SMS Onayı Bekliyor"},
                          {GibInvoiceStatus::cancelled, nullptr},
                          {GibInvoiceStatus::failed, "Hata Oluştu"},
                          {GibInvoiceStatus::signed_, "İmzalandı (Resmi)"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.pill ? step.pill : "button");
        if (step.stored) storeInvoice(sale.id, *step.stored);
        // Looked up afresh in each step: button and card replace each other on the same open page,
        // and a pointer kept from the step before could dangle.
        auto* issue = page->findChild<QPushButton*>(QStringLiteral("issueInvoice"));
        auto* card = page->findChild<SaleInvoiceCard*>();
        if (!step.pill) {
            ASSERT_NE(issue, nullptr);
            EXPECT_TRUE(issue->isEnabled());
            EXPECT_EQ(card, nullptr);
            continue;
        }
        EXPECT_EQ(issue, nullptr);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("invoiceStatusPill"))->text(), QString::fromUtf8(step.pill));
    }
    for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
        // The last step left a signed document, so a new page must show the card from its first
        // build, without a change to react to.
        auto shown = pageFor(sale.id, size);
        SaleInvoiceCard* card = shown->findChild<SaleInvoiceCard*>();
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(clippedLabels(*card).isEmpty()) << clippedLabels(*card).join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(shown->grab().save(buildPath(QStringLiteral("screens")) +
                                       QStringLiteral("/gib_sale_card_%1x%2.png").arg(size.width()).arg(size.height())));
    }
}

TEST_F(SaleDetailsInvoiceTest, TheIssueButtonOpensTheDialogForTheSaleAndItsCustomer) {
    const SaleEntity sale = recordedSale();
    auto page = pageFor(sale.id);
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("issueInvoice")), Qt::LeftButton);
    QCoreApplication::processEvents();
    const QList<CreateGibInvoiceDialog*> dialogs = invoiceDialogs();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs.first()->notifier().sale().id, sale.id);
    EXPECT_EQ(dialogs.first()->nameField()->text(), QStringLiteral("Şule Çelik"));
    EXPECT_EQ(dialogs.first()->notifier().state().lines.totalAmount, MoneyCents(5000));

    // Without the right to record payments the refusal shows instead.
    closeInvoiceDialogs();
    user_->role = UserRole::cashier;
    user_->permissions = {QStringLiteral("sales:view"), QStringLiteral("sales:print")};
    // user_ was changed in place, which the provider does not notice by itself.
    container().invalidate(currentUserProvider);
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("issueInvoice")), Qt::LeftButton);
    EXPECT_TRUE(invoiceDialogs().isEmpty());
    auto* refusal = page->findChild<QDialog*>(QStringLiteral("accessDeniedDialog"));
    ASSERT_NE(refusal, nullptr);
    EXPECT_TRUE(refusal->findChild<QLabel*>(QStringLiteral("accessDeniedBody"))
                    ->text()
                    .endsWith(QStringLiteral("(İşlem: GİB e-Arşiv Fatura Kesme)")));
}

TEST_F(SaleDetailsInvoiceTest, TheCardsReceiptAndPdfNeedThePrintRight) {
    const SaleEntity sale = recordedSale();
    storeInvoice(sale.id, GibInvoiceStatus::signed_);
    const QByteArray previousTemp = qgetenv("TMPDIR");
    // Qt takes its temporary folder from TMPDIR on Unix, so temporary files land in the test's own
    // folder.
    qputenv("TMPDIR", path().toUtf8());
    int opened = 0;
    // Counts the call and reports success in one expression; no viewer is started.
    DocumentOpener::setOpenUrlForTesting([&opened](const QUrl&) { return ++opened > 0; });
    struct Case {
        const char* title;
        UserRole role;
        QStringList permissions;
        bool mayPrint;
    };
    // The first cashier may record payments but not print, the second the reverse, so the outcome
    // hangs on the print right alone.
    const Case cases[] = {
        {"a cashier who may not print", UserRole::cashier, {QStringLiteral("sales:view"), QStringLiteral("payments:record")},
         false},
        {"a cashier who may", UserRole::cashier, {QStringLiteral("sales:view"), QStringLiteral("sales:print")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        user_->role = c.role;
        user_->permissions = c.permissions;
        container().invalidate(currentUserProvider);
        opened = 0;
        auto page = pageFor(sale.id);
        SaleInvoiceCard* card = page->findChild<SaleInvoiceCard*>();
        ASSERT_NE(card, nullptr);
        for (QPushButton* button : {card->pdfButton(), card->thermalButton()}) {
            QTest::mouseClick(button, Qt::LeftButton);
            QCoreApplication::processEvents();
            auto* refusal = page->findChild<QDialog*>(QStringLiteral("accessDeniedDialog"));
            EXPECT_EQ(refusal != nullptr, !c.mayPrint);
            if (refusal) {
                EXPECT_TRUE(refusal->findChild<QLabel*>(QStringLiteral("accessDeniedBody"))
                                ->text()
                                .endsWith(QStringLiteral("(İşlem: Fiş Yazdırma)")));
                // Without this the second button's lookup would find the first button's refusal
                // and pass even if its own click showed none.
                delete refusal;
            }
        }
        // Two buttons are clicked but one document is opened: the PDF goes through the opener, the
        // thermal slip does not.
        EXPECT_EQ(opened, c.mayPrint ? 1 : 0);
    }
    DocumentOpener::setOpenUrlForTesting({});
    qputenv("TMPDIR", previousTemp);
}

}  // namespace
}  // namespace korvala::testing
