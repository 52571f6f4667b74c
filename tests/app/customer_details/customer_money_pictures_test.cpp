/*
 * Renders the customer's money dialogs to PNG files and checks their layout on the way. The
 * fixture stores one customer with a debt and a four-part plan, its first instalment paid and its
 * second paid in part. The test then goes through both themes and two window sizes, building a
 * fresh page with the instalment section and showing each dialog over it. Events are processed
 * before each picture, and apart from the busy sheet each one follows a check for clipped labels.
 * The busy state is held by an exporter that waits on a timer, which the test restarts to let the
 * export finish.
 */
#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/theme/my_app.h"
#include "config/theme/theme_providers.h"
#include "customer_money_fixture.h"
#include "domain/services/customer_statement_exporter.h"
#include "presentation/pages/customer_details/customer_installment_section.h"
#include "presentation/pages/customer_details/manual_debt_dialog.h"
#include "presentation/widgets/export_bottom_sheet.h"
#include "providers/customer_repository_providers.h"
#include "providers/hazelnut_providers.h"
#include "support/dialog_picture.h"
#include "support/test_paths.h"

namespace korvala::testing {
namespace {

// Writes nothing; each export waits until `gate` fires, so the sheet can be pictured busy.
class HeldPictureExporter final : public CustomerStatementExporter {
public:
    QCoro::Task<QString> exportCustomerStatementExcel(CustomerEntity, std::vector<FinancialTransactionEntity>,
                                                      QString) override {
        co_return co_await hold();
    }
    QCoro::Task<QString> exportCustomerStatementPdf(CustomerEntity, std::vector<FinancialTransactionEntity>,
                                                    QString) override {
        co_return co_await hold();
    }
    QCoro::Task<> shareFile(QString, QString) override { co_return; }
    // Public so that the test can end the wait by restarting it; the coroutine resumes on the next
    // timeout.
    QTimer gate;

private:
    QCoro::Task<QString> hold() {
        gate.setSingleShot(true);
        // The timer has to run before the co_await, since QCoro does not suspend on an inactive
        // one. An hour is far longer than the pictures take, so the export stays pending until the
        // test cuts it short.
        gate.start(std::chrono::hours(1));
        co_await gate;
        co_return QString();
    }
};

// The debt dialog in both modes, the pay dialog, the instalment section and the export sheet,
// idle and busy, under the application's style, light and dark, at the counter's two sizes;
// pictures under <build>/screens/customer_details. Long Turkish names, nothing cut.
class CustomerMoneyPictures : public CustomerMoneyTest {
protected:
    void SetUp() override {
        CustomerMoneyTest::SetUp();
        start(false, {user(true)});
        // Made before MyApp, which is handed a raw pointer to it.
        notices_ = std::make_unique<AppNotificationHost>(std::make_unique<QtNoticeTimer>());
        root_ = std::make_unique<MyApp>(container(), nullptr, notices_.get());
        // The phone number matters: the test expects the reminder on the open row to be shown and
        // enabled.
        container().read(customerRepositoryProvider)
            ->create(customer(QString::fromLatin1(kCustomer),
                              QStringLiteral("Şükrü Çağlayan Gümüşoğlu İnşaat Taahhüt ve Ticaret Limited Şirketi"),
                              QStringLiteral("+905321112233")));
        addDebt(1250050);
        // Amounts are in kuruş: 12.500,50 lira in all with 500 paid down, which leaves 12.000,50
        // for four instalments, about 3.000 each.
        const CustomerInstallmentPlanEntity plan = runTask(installments().createPlan(
            QString::fromLatin1(kCustomer), QStringLiteral("Çeyiz Paketi — Yatak Odası Takımı ve Gardırop"),
            QStringLiteral("cash"), Timestamp::fromLocal(2026, 1, 15, 12, 0, 0), 4, MoneyCents(50000),
            MoneyCents(1250050)));
        // Read back from the store because the payments need the ids the rows were given there.
        const std::vector<CustomerInstallmentEntity> rows = planRows(plan.id);
        runTask(installments().payInstallment(QString::fromLatin1(kCustomer), rows[0].id, QString(),
                                              QStringLiteral("cash"), MoneyCents::fromLira(rows[0].amount)));
        // 1.000 lira of about 3.000, so this row stays open and part-paid. It is the row the test
        // later picks with at(1).
        runTask(installments().payInstallment(QString::fromLatin1(kCustomer), rows[1].id, QString(),
                                              QStringLiteral("cash"), MoneyCents(100000)));
    }
    void TearDown() override {
        // The reverse of the order in SetUp: MyApp goes before the host it points to, and both go
        // before the base fixture is torn down.
        root_.reset();
        notices_.reset();
        CustomerMoneyTest::TearDown();
    }
    void setDark(bool isDark) {
        container().read(themeModeProvider.notifier)->setThemeMode(isDark ? ThemeMode::dark : ThemeMode::light);
        // Lets the theme change be handled before the next page is built.
        QCoreApplication::processEvents();
    }
    // Gives for example customer_details/section_dark_1280x720; callers add the folder and the
    // extension. With an empty `what` it serves as the trace label of a pass.
    static QString name(const QString& what, bool isDark, QSize size) {
        return QStringLiteral("customer_details/%1_%2_%3x%4")
            .arg(what, isDark ? "dark" : "light")
            .arg(size.width())
            .arg(size.height());
    }
    static void settle() {
        // Several passes, because handling one event can post others, as when a resize leads to a
        // new layout and then a repaint.
        for (int round = 0; round < 10; ++round) QCoreApplication::processEvents();
    }
    // The sheet along the window's bottom edge, as the cashier sees it.
    static bool saveSheet(QWidget& window, QWidget& sheet, const QString& what) {
        // grab() renders only the window's own widgets, and the sheet is a separate top-level one,
        // so the two are put together by hand: the window, a translucent black veil, then the
        // sheet centred on the bottom edge. A sheet of 600x400 on a window of 1280x720 lands at x
        // 340, y 320.
        QPixmap picture = window.grab();
        const QPixmap shown = sheet.grab();
        QPainter painter(&picture);
        painter.fillRect(picture.rect(), QColor(0, 0, 0, 90));
        painter.drawPixmap((picture.width() - shown.width()) / 2, picture.height() - shown.height(), shown);
        // The painter has to let go of the pixmap before it is saved.
        painter.end();
        const QString path = buildPath(QStringLiteral("screens/") + what + QStringLiteral(".png"));
        // QPixmap::save() does not create folders.
        QDir().mkpath(QFileInfo(path).path());
        return picture.save(path);
    }

    // Declared before root_, so that by member order too the host outlives the MyApp that points
    // to it.
    std::unique_ptr<AppNotificationHost> notices_;
    std::unique_ptr<MyApp> root_;
};

TEST_P(CustomerMoneyPictures, DialogsSectionAndSheet) {
    for (const bool isDark : {false, true}) {
        setDark(isDark);
        for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
            SCOPED_TRACE(name(QString(), isDark, size).toStdString());
            QWidget page;
            page.resize(size);
            // The page owns its layout and the section as Qt children, so both go with it at the
            // end of each pass.
            auto* layout = new QVBoxLayout(&page);
            auto* section = new CustomerInstallmentSection(container(), storedCustomer(), &page);
            layout->addWidget(section);
            // Takes up the spare height, so the section stays at the top instead of being
            // stretched over the page.
            layout->addStretch(1);
            page.show();
            settle();
            EXPECT_TRUE(clippedLabels(page).isEmpty()) << clippedLabels(page).join(", ").toStdString();
            // A customer with a phone: the reminder is shown and goes through the shop's one sender.
            const InstallmentRowView* openRow = section->rowView(section->cards().front().installments.at(1).id);
            ASSERT_NE(openRow, nullptr);
            EXPECT_TRUE(openRow->showsReminder());
            EXPECT_TRUE(openRow->canRemind());
            EXPECT_EQ(openRow->reminderTooltip(), QStringLiteral("WhatsApp ile Hatırlat"));
            const QString sectionPath =
                buildPath(QStringLiteral("screens/") + name("section", isDark, size) + QStringLiteral(".png"));
            QDir().mkpath(QFileInfo(sectionPath).path());
            ASSERT_TRUE(page.grab().save(sectionPath));

            // The dialogs are locals with the page as parent. Being declared after it they are
            // destroyed first and leave its child list; declared before it, they would be deleted
            // by the page as well.
            ManualDebtDialog debt(&page, container(), storedCustomer(), debtServices());
            debt.show();
            settle();
            EXPECT_TRUE(clippedLabels(debt).isEmpty()) << clippedLabels(debt).join(", ").toStdString();
            ASSERT_TRUE(saveOverWindow(page, debt, name("debt_one_off", isDark, size)));
            // Switches to the plan mode, in which the dialog grows. The height and position checks
            // below are about this larger form.
            debt.planSegment()->click();
            debt.amountField()->setText(QStringLiteral("12500,50"));
            debt.downPaymentField()->setText(QStringLiteral("500"));
            settle();
            // Never taller than the window with its title bar, and inside it once grown for the plan:
            // the fields scroll, the buttons stay in view.
            EXPECT_LE(debt.height(), size.height() - 24 - ManualDebtDialog::kTitleBarAllowance);
            // frameGeometry() includes the dialog's window frame while geometry() leaves out the
            // page's, so the dialog has to fit, frame and all, into the page's client area.
            EXPECT_TRUE(page.geometry().contains(debt.frameGeometry()))
                << debt.frameGeometry().x() << "," << debt.frameGeometry().y() << " " << debt.frameGeometry().width() << "x"
                << debt.frameGeometry().height() << " in " << page.geometry().x() << "," << page.geometry().y() << " "
                << page.geometry().width() << "x" << page.geometry().height();
            // visibleRegion() leaves out what parents clip, so a button pushed partly out of view
            // fails even though its own height is unchanged.
            EXPECT_TRUE(debt.confirmButton()->visibleRegion().boundingRect().height() >= 40);
            EXPECT_TRUE(clippedLabels(debt).isEmpty()) << clippedLabels(debt).join(", ").toStdString();
            ASSERT_TRUE(saveOverWindow(page, debt, name("debt_plan", isDark, size)));
            // The object lives to the end of the pass, so it is hidden before the next dialog goes
            // up.
            debt.hide();

            const CustomerInstallmentEntity open = section->cards().front().installments.at(1);
            InstallmentPaymentDialog pay(&page, container(), storedCustomer(), open, paymentServices());
            pay.show();
            settle();
            EXPECT_TRUE(clippedLabels(pay).isEmpty()) << clippedLabels(pay).join(", ").toStdString();
            ASSERT_TRUE(saveOverWindow(page, pay, name("pay_installment", isDark, size)));
            pay.hide();

            // Shared, so the test keeps a handle on the gate after the services have taken the
            // exporter.
            const auto exporter = std::make_shared<HeldPictureExporter>();
            StatementExportServices services;
            services.exporter = exporter;
            services.settings = [] { return std::optional<Settings>(); };
            ExportBottomSheet sheet(&page, storedCustomer(), {}, services);
            sheet.place();
            // The qualified call runs the plain show inherited through QDialog, which returns at
            // once, so the test goes on while the sheet is up. The position was set by place()
            // just before.
            sheet.QDialog::show();
            settle();
            EXPECT_TRUE(clippedLabels(sheet).isEmpty()) << clippedLabels(sheet).join(", ").toStdString();
            ASSERT_TRUE(saveSheet(page, sheet, name("export_sheet_idle", isDark, size)));
            sheet.optionButton(StatementExportSheet::Action::pdf)->click();
            settle();
            // Without this check an export that ended early would be pictured as busy.
            ASSERT_TRUE(sheet.sheet().isBusy());
            ASSERT_TRUE(saveSheet(page, sheet, name("export_sheet_busy", isDark, size)));
            // Restarting replaces the hour with zero, so the gate fires as soon as events run. The
            // wait runs them and lets the export end before the sheet and the exporter are
            // destroyed; the minute is only a ceiling.
            exporter->gate.start(0);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.sheet().isBusy(); }, 60'000));
        }
    }
}

// The picture names do not carry the backend, so a second one here would overwrite the first one's
// files.
INSTANTIATE_TEST_SUITE_P(Engines, CustomerMoneyPictures, ::testing::Values(ListBackend::legacy), listBackendName);

}  // namespace
}  // namespace korvala::testing
