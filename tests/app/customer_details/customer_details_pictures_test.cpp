/*
 * Builds a customer details page for each of three seeded customers and saves what it draws as PNG
 * files, in both themes and at two window sizes. The fixture fills the customer, plan and ledger
 * stores first, so each page loads its data through the container as it opens. The test then sets
 * the theme, shows the page, lets events run until it has loaded, checks for cut labels and grabs
 * it. The application object stays alive throughout because the pages are drawn under its style.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QScrollArea>
#include <QScrollBar>

#include "config/theme/my_app.h"
#include "config/theme/theme_providers.h"
#include "customer_money_fixture.h"
#include "domain/repositories/i_financial_transaction_repository.h"
#include "presentation/pages/customer_details_page.h"
#include "providers/customer_repository_providers.h"
#include "providers/ledger_repository_providers.h"
#include "support/dialog_picture.h"
#include "support/test_paths.h"

namespace korvala::testing {
namespace {

// The page in its three header colours, light and dark, at the counter's two sizes, under the
// application's style: long Turkish names and addresses, a ledger over three months, a plan.
// Pictures under <build>/screens/customer_details_page; no label is cut.
class CustomerDetailsPictures : public CustomerMoneyTest {
protected:
    void SetUp() override {
        CustomerMoneyTest::SetUp();
        // C3 gets no ledger rows; its balance comes from this override alone, 250.0 paid against
        // 0.0 owed, which gives the credit header.
        auto credit = std::make_shared<std::map<QString, double>>(
            std::map<QString, double>{{"balance", 250.0}, {"totalDebt", 0.0}, {"totalPaid", 250.0}});
        start(false, {user(true), customerBalanceDetailsProvider.of(QStringLiteral("C3")).overrideWithValue(credit)});
        notices_ = std::make_unique<AppNotificationHost>(std::make_unique<QtNoticeTimer>());
        // The application object keeps a raw pointer to the notice host, so the host has to be
        // created first.
        root_ = std::make_unique<MyApp>(container(), nullptr, notices_.get());
        const auto customers = container().read(customerRepositoryProvider);
        CustomerEntity debtor = customer(QStringLiteral("C1"),
                                         QStringLiteral("Şükrü Çağlayan Gümüşoğlu İnşaat Taahhüt ve Ticaret Limited Şirketi"),
                                         QStringLiteral("+905321112233"));
        debtor.taxNumber = QStringLiteral("12345678901");
        debtor.taxOffice = QStringLiteral("Giresun Vergi Dairesi");
        debtor.address = QStringLiteral("Çarşı Mahallesi, Atatürk Bulvarı No: 144/3, Bulancak / Giresun");
        customers->create(debtor);
        customers->create(customer(QStringLiteral("C2"), QStringLiteral("İğneada Öğretmenevi Işıklı Çiçekçilik")));
        customers->create(customer(QStringLiteral("C3"), QStringLiteral("Gülşah Ünal Yıldırım"), QStringLiteral("+905441234567")));
        addDebt(1250050, QStringLiteral("C1"));
        // Amounts are in hundredths: 6000.00 in total with 500.00 down leaves 5500.00 over four
        // instalments, 1375.00 each.
        runTask(installments().createPlan(QStringLiteral("C1"), QStringLiteral("Çeyiz Paketi — Yatak Odası Takımı"),
                                          QStringLiteral("cash"), Timestamp::fromLocal(2026, 4, 15, 12, 0, 0), 4,
                                          MoneyCents(50000), MoneyCents(600000)));
        const auto ledger = container().read(financialTransactionRepositoryProvider);
        // Writes straight to the repository, so each entry keeps the id, amounts and local time
        // given here and no other bookkeeping is asked for.
        const auto row = [&ledger](const char* id, const char* type, double amount, double paid, double debt, Timestamp at,
                                   Json metadata) {
            FinancialTransactionEntity entry;
            entry.id = QString::fromUtf8(id);
            entry.type = QString::fromUtf8(type);
            entry.customerId = QStringLiteral("C1");
            entry.amount = amount;
            entry.paidAmount = paid;
            entry.debtAmount = debt;
            entry.createdAt = at;
            entry.metadata = std::move(metadata);
            ledger->create(entry);
        };
        // This sale and the next collection are one hour apart but fall in different local months,
        // 31 January and 1 February. In a zone three hours ahead of UTC both are still 31 January
        // in UTC, so grouping by UTC date would put them together.
        row("p1", "sale", 4280.75, 0.0, 4280.75, Timestamp::fromLocal(2026, 1, 31, 23, 30, 0),
            Json{{"description", "Veresiye satış: çay, şeker, fındık ezmesi [pm:credit] | META: x"},
                 {"notes", "Hafta sonu teslim edilecek, kapıya bırakılsın"}});
        row("p2", "collection", 1500.0, 1500.0, 0.0, Timestamp::fromLocal(2026, 2, 1, 0, 30, 0), Json{});
        row("p3", "collection", 820.0, 820.0, 0.0, Timestamp::fromLocal(2026, 2, 12, 14, 5, 0),
            Json{{"source", "hazelnut_direct_purchase"}});
        row("p4", "refund", 120.0, 0.0, 0.0, Timestamp::fromLocal(2026, 2, 20, 9, 15, 0), Json{});
        row("p5", "sale", 65.5, 65.5, 0.0, Timestamp::fromLocal(2026, 3, 2, 11, 0, 0), Json{});
    }
    // Tears down in reverse order of creation: the application object goes while the notice host
    // it points to still exists, and the container both rely on goes last.
    void TearDown() override {
        root_.reset();
        notices_.reset();
        CustomerMoneyTest::TearDown();
    }
    void setDark(bool isDark) {
        container().read(themeModeProvider.notifier)->setThemeMode(isDark ? ThemeMode::dark : ThemeMode::light);
        QCoreApplication::processEvents();
    }
    // Work handled in one round can queue more for the next, so several rounds run. Nothing is
    // waited for by time or condition, which is why the test checks the loaded state afterwards.
    static void settle() {
        for (int round = 0; round < 12; ++round) QCoreApplication::processEvents();
    }

    // Declared before root_ so that plain member destruction, which runs backwards, also drops the
    // application object first.
    std::unique_ptr<AppNotificationHost> notices_;
    std::unique_ptr<MyApp> root_;
};

// Two themes, two sizes and three customers give 12 pictures; C1 adds a scrolled one for each
// theme and size, so 16 in all.
TEST_P(CustomerDetailsPictures, ThreeHeadersLightAndDarkAtBothSizes) {
    const std::vector<std::pair<QString, const char*>> customers{{"C1", "debt"}, {"C2", "clear"}, {"C3", "credit"}};
    for (const bool isDark : {false, true}) {
        setDark(isDark);
        for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
            for (const auto& [id, tone] : customers) {
                const QString name = QStringLiteral("customer_details_page/%1_%2_%3x%4")
                                         .arg(QString::fromLatin1(tone), isDark ? "dark" : "light")
                                         .arg(size.width())
                                         .arg(size.height());
                SCOPED_TRACE(name.toStdString());
                CustomerDetailsPage page(container(), id);
                page.resize(size);
                page.show();
                settle();
                // A page that has not loaded would give a meaningless picture, so the run stops
                // here. A cut label below only records a failure, and the picture showing it is
                // still saved.
                ASSERT_EQ(page.view(), CustomerDetailsPage::View::loaded);
                EXPECT_TRUE(clippedLabels(page).isEmpty()) << clippedLabels(page).join(", ").toStdString();
                const QString path = buildPath(QStringLiteral("screens/") + name + QStringLiteral(".png"));
                // Saving a pixmap does not create folders, so the path must exist first.
                QDir().mkpath(QFileInfo(path).path());
                ASSERT_TRUE(page.grab().save(path));
                if (id == QLatin1String("C1")) {
                    // Scrolled to the ledger: the header down to its bar.
                    page.scrollArea()->verticalScrollBar()->setValue(page.scrollArea()->verticalScrollBar()->maximum());
                    settle();
                    ASSERT_TRUE(page.grab().save(buildPath(QStringLiteral("screens/") + name + QStringLiteral("_scrolled.png"))));
                }
            }
        }
    }
}

// File names do not carry the backend, so a second one here would overwrite the pictures of the
// first.
INSTANTIATE_TEST_SUITE_P(Engines, CustomerDetailsPictures, ::testing::Values(ListBackend::legacy), listBackendName);

}  // namespace
}  // namespace korvala::testing
