#include <gtest/gtest.h>

#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>

#include "collection_page_fixture.h"
#include "config/router.h"
#include "infrastructure/migration/cutoff_maintenance_lock.h"
#include "presentation/pages/collection/collection_parts.h"
#include "presentation/widgets/pos_output_toggles.h"
#include "app/infrastructure/database/gate_support.h"

namespace korvala::testing {
namespace {

using Page = CollectionPageTest;

// At the counter without a mouse: the focus starts in the amount, the label follows each key,
// Enter collects, the page leaves with the green notice and the receipt is queued.
TEST_P(Page, AKeyboardOnlyCollection) {
    startPrinting(false);
    seedDebtor(25000);
    CollectionPage& page = open();
    ASSERT_EQ(QApplication::focusWidget(), page.amountField()->edit());
    EXPECT_FALSE(page.footer()->confirmButton()->isEnabled());
    EXPECT_EQ(page.footer()->confirmButton()->text(), QStringLiteral("Tutar Girin"));

    typeKeys(QStringLiteral("15a0,5"));
    EXPECT_EQ(page.amountField()->edit()->text(), QStringLiteral("150,5"));
    EXPECT_EQ(page.footer()->confirmButton()->text(), QStringLiteral("₺150,50 Nakit Al"));
    EXPECT_EQ(page.previewCard()->textLabel()->text(), QStringLiteral("Kalan borç: ₺99,50"));
    EXPECT_TRUE(page.previewCard()->isVisible());

    // Held down: the first press and its repeats.
    key(Qt::Key_Return, QStringLiteral("\r"));
    for (int i = 0; i < 5; ++i) key(Qt::Key_Return, QStringLiteral("\r"), true);
    settle();

    EXPECT_TRUE(hasLeft_);
    EXPECT_EQ(notices_, QStringList{QStringLiteral("green Tahsilat başarıyla kaydedildi.")});
    const std::vector<FinancialTransactionEntity> rows = ledger(QStringLiteral("collection"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rows[0].amount, 150.5);
    EXPECT_DOUBLE_EQ(balance(), -99.5);
    EXPECT_EQ(printJobs(), 1);
}

// The way out holds while anything was typed, the note alone included; an empty form closes
// at once, by "Vazgeç", the bar's button and Esc alike.
TEST_P(Page, TypedInputAsksBeforeClosing) {
    start(false);
    seedDebtor(10000);
    struct CloseCase {
        const char* name;
        const char* amount;
        const char* note;
        bool isAsked;
    };
    const CloseCase cases[] = {
        {"empty", "", "", false},
        {"note only", "", "elden", true},
        {"amount only", "40", "", true},
        {"blanks only", "", "   ", false},
    };
    for (const CloseCase& c : cases) {
        for (const int way : {0, 1, 2}) {
            SCOPED_TRACE(std::string(c.name) + " way " + std::to_string(way));
            CollectionPage& page = open();
            if (*c.amount) typeText(page.amountField()->edit(), QString::fromUtf8(c.amount));
            if (*c.note) typeText(page.noteField(), QString::fromUtf8(c.note));
            if (way == 0) page.footer()->cancelButton()->click();
            if (way == 1) page.closeButton()->click();
            if (way == 2) key(Qt::Key_Escape);
            QCoreApplication::processEvents();
            EXPECT_EQ(hasLeft_, !c.isAsked);
            EXPECT_EQ(page.guard()->question() != nullptr, c.isAsked);
            if (QDialog* question = page.guard()->question()) question->reject();
            QCoreApplication::processEvents();
        }
    }
}

// "Hayır" to the card question records nothing and keeps the form; "Evet" records the card.
TEST_P(Page, ACardWithoutATerminalWaitsForTheCashier) {
    start(false);
    seedDebtor(10000);
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer ? "Evet" : "Hayır");
        question_ = std::make_shared<LoggedAnswer>(answer, log_);
        CollectionPage& page = open();
        typeText(page.amountField()->edit(), QStringLiteral("40"));
        page.cardToggle()->click();
        EXPECT_EQ(page.footer()->confirmButton()->text(), QStringLiteral("₺40,00 Kartla Al"));
        page.footer()->confirmButton()->click();
        settle();
        EXPECT_EQ(hasLeft_, answer);
        EXPECT_EQ(ledger(QStringLiteral("collection")).size(), answer ? 1u : 0u);
        if (!answer) {
            EXPECT_EQ(page.amountField()->edit()->text(), QStringLiteral("40"));
            EXPECT_TRUE(page.footer()->confirmButton()->isEnabled());
            EXPECT_TRUE(notices_.isEmpty());
        }
    }
}

// A refused write is told in red; the input stays for a retry.
TEST_P(Page, AFailedCollectionKeepsTheInput) {
    start(false);
    seedDebtor(10000);
    CollectionPage& page = open();
    typeText(page.amountField()->edit(), QStringLiteral("40"));
    typeText(page.noteField(), QStringLiteral("elden"));
    DatabaseManager::setGlobalCutoffMaintenanceLock(makeLock(CutoffMaintenancePhase::locked));
    page.footer()->confirmButton()->click();
    settle();
    DatabaseManager::setGlobalCutoffMaintenanceLock(nullptr);
    EXPECT_FALSE(hasLeft_);
    ASSERT_EQ(notices_.size(), 1);
    EXPECT_TRUE(notices_[0].startsWith(QStringLiteral("red İşlem tamamlanamadı: "))) << notices_[0].toStdString();
    EXPECT_EQ(page.amountField()->edit()->text(), QStringLiteral("40"));
    EXPECT_EQ(page.noteField()->text(), QStringLiteral("elden"));
    EXPECT_TRUE(page.footer()->confirmButton()->isEnabled());
    EXPECT_TRUE(page.guard()->isDirty());
    EXPECT_TRUE(ledger(QStringLiteral("collection")).empty());
}

// A receipt that cannot be queued is told after the green notice, in amber; the collection stands.
TEST_P(Page, AReceiptThatCannotBeQueuedIsToldInAmber) {
    start(false);
    seedDebtor(10000);
    CollectionPage& page = open();
    typeText(page.amountField()->edit(), QStringLiteral("40"));
    page.footer()->confirmButton()->click();
    settle();
    EXPECT_TRUE(hasLeft_);
    EXPECT_EQ(notices_, (QStringList{QStringLiteral("green Tahsilat başarıyla kaydedildi."),
                                     QStringLiteral("amber Yazdırma kuyruğa alınamadı: Yazdırma veritabanı hazır değil.")}));
    EXPECT_DOUBLE_EQ(balance(), -60.0);
}

// The receipt chip starts as the shop's setting says, once; the cashier's choice then holds.
// Without a receipt printer the warning leads to the settings while the chip is on.
TEST_P(Page, TheReceiptChipAndThePrinterWarning) {
    startPrinting(false, false);
    seedDebtor(10000);
    setPrintReceiptSetting(false);
    CollectionPage& page = open();
    EXPECT_FALSE(page.isReceiptOn());
    EXPECT_FALSE(page.printerWarning()->isVisible());
    page.outputToggles()->receiptChip()->click();
    EXPECT_TRUE(page.isReceiptOn());
    EXPECT_TRUE(page.printerWarning()->isVisible());
    EXPECT_EQ(page.printerWarning()->text(), QStringLiteral("Yazıcı seçili değil — Ayarlar"));
    page.printerWarning()->click();
    EXPECT_EQ(notices_, QStringList{QStringLiteral("settings")});
    setPrintReceiptSetting(false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(page.isReceiptOn());
}

// Wider than 800 px the form floats as a panel of at most 520 × 720 (at least 480 high while the
// window has room); up to 800 it fills the window.
TEST_P(Page, ThePanelFloatsOnlyPastEightHundredPixels) {
    start(false);
    seedDebtor(10000);
    struct SizeCase {
        QSize window;
        bool isPanel;
        QSize panel;
    };
    const SizeCase cases[] = {
        {QSize(800, 600), false, QSize(800, 600)},
        {QSize(801, 600), true, QSize(520, 552)},
        {QSize(1024, 500), true, QSize(520, 480)},
        {QSize(1280, 720), true, QSize(520, 672)},
        {QSize(1920, 1080), true, QSize(520, 720)},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.window.width());
        CollectionPage& page = open(QString::fromLatin1(kCustomer), c.window);
        QCoreApplication::processEvents();
        EXPECT_EQ(page.frame()->isPanelShown(), c.isPanel);
        EXPECT_EQ(page.frame()->panel()->size(), c.panel);
        const QRect panel = page.frame()->panel()->geometry();
        // Centred, to the pixel an odd width leaves.
        EXPECT_LE(std::abs(panel.left() - (c.window.width() - panel.right() - 1)), 1);
        EXPECT_LE(std::abs(panel.top() - (c.window.height() - panel.bottom() - 1)), 1);
    }
}

// An id that names nobody: the text, no form, and the way out still open.
TEST_P(Page, AnUnknownCustomerShowsNoForm) {
    start(false);
    CollectionPage& page = open(QStringLiteral("yok"));
    EXPECT_EQ(page.statusText()->text(), QStringLiteral("Müşteri bulunamadı."));
    EXPECT_TRUE(page.statusText()->isVisible());
    EXPECT_FALSE(page.footer()->isVisible());
    page.closeButton()->click();
    EXPECT_TRUE(hasLeft_);
}

// Opened by a direct link, with nothing under it: a collection ends on the customers list.
TEST_P(Page, ADirectLinkEndsOnTheCustomers) {
    auto router = std::make_shared<Router>([](const QString&, const RouteGuard*) { return std::optional<QString>(); });
    start(false, {routerProvider.overrideWithValue(router)});
    seedDebtor(10000);
    router->registerPage(QStringLiteral("/customers"), [](const RouteState& state) { return new QLabel(state.location); });
    registerCollectionPage(*router, container());
    router->widget()->resize(1024, 600);
    router->widget()->show();
    router->go(QStringLiteral("/customers/C1/collect"));
    QCoreApplication::processEvents();
    auto* page = qobject_cast<CollectionPage*>(router->currentPage());
    ASSERT_TRUE(page);
    typeText(page->amountField()->edit(), QStringLiteral("100"));
    page->footer()->confirmButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&router] { return router->location() == QStringLiteral("/customers"); }, 60'000));
    EXPECT_DOUBLE_EQ(balance(), 0.0);
    router->widget()->hide();
}

INSTANTIATE_TEST_SUITE_P(Engines, Page, ::testing::Values(ListBackend::legacy), listBackendName);

}  // namespace
}  // namespace korvala::testing
