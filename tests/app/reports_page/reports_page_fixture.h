/*
 * Sets up a reports page whose clock, cloud, export folder, sharing and notices are all under the
 * test's control. SetUp() starts the fake cloud, points a client at it and rebuilds the container
 * with overrides(); a test then opens the page alone with openReports() or inside the routed
 * application with routedWindow(). Exports reach the share callback, which records them in shares_
 * and sharedPaths_, while notices go to shown_. Rows or tokens changed behind the providers' back
 * are followed by an invalidate, so that they are read again.
 */
#pragma once

#include <QFile>
#include <QFileInfo>
#include <QLayout>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include "app/end_of_day_cash/page_fixture.h"
#include "app/report_exports/report_exports_fixture.h"
#include "config/router.h"
#include "infrastructure/network/api_client.h"
#include "infrastructure/network/cloud_analytics_repository.h"
#include "platform/guarded_task_runner.h"
#include "presentation/controllers/report_controller.h"
#include "presentation/controllers/report_export.h"
#include "presentation/pages/reports_page.h"
#include "providers/app_pages.h"
#include "providers/network_providers.h"
#include "support/fake_cloud/fake_cloud.h"

namespace korvala::testing {

// The shared report element of that object name under `root` (they carry no meta-object of
// their own, so findChild by type would take any frame).
template <class T>
T* element(QWidget* root, const char* name) {
    // The cast is unchecked: T must be the real class of the widget with that name. A name that is
    // not found gives null.
    return static_cast<T*>(root->findChild<QWidget*>(QString::fromLatin1(name)));
}

// The reports page over the end-of-day page's files (10 March 2025, Istanbul), its clock pinned
// to the morning of 11 March, the fake cloud on 127.0.0.1 behind the shared client, workbooks
// written into a temporary export folder and every share caught as "subject|file name".
class ReportsPageTest : public EndOfDayPageTest {
protected:
    // The order counts: the cloud must listen before its base URL is read, and the client and the
    // clock must be ready before the overrides hand them out.
    void SetUp() override {
        EndOfDayPageTest::SetUp();
        ASSERT_TRUE(cloud_.listen());
        client_ = std::make_shared<ApiClient>(cloud_.baseUrl());
        clock_.set(Timestamp::fromLocal(2025, 3, 11, 10, 30));
        rebuild(overrides());
    }
    void TearDown() override {
        window_.reset();
        router_.reset();
        page_.reset();
        settle();
        EndOfDayPageTest::TearDown();
    }
    // The application's pages in a shown window of 1280×720, on "/reports".
    Router& routedWindow() {
        router_ = std::make_unique<Router>([](const QString&, const RouteGuard*) { return std::optional<QString>(); });
        registerAppPages(container(), *router_);
        window_ = std::make_unique<QWidget>();
        // Built with the window as parent, the layout belongs to it, and addWidget() makes the
        // router's widget a child of the window too.
        auto* column = new QVBoxLayout(window_.get());
        column->addWidget(router_->widget());
        window_->resize(1280, 720);
        window_->show();
        router_->go(QStringLiteral("/reports"));
        settle();
        return *router_;
    }
    // The order of this list is relied on: a test that swaps the cloud repository erases it by its
    // index, 2. New entries belong at the end.
    std::vector<ProviderOverride> overrides() {
        std::vector<ProviderOverride> extra;
        // The empty deleter makes this a non-owning pointer; clock_ is a member of the fixture and
        // must not be deleted through it.
        extra.push_back(reportClockProvider.overrideWithValue(std::shared_ptr<const Clock>(&clock_, [](const Clock*) {})));
        extra.push_back(apiClientProvider.overrideWithValue(client_));
        extra.push_back(cloudAnalyticsRepositoryProvider.overrideWith([this](Ref&) {
            return std::make_shared<CloudAnalyticsRepository>(client_, folder(), clock_);
        }));
        extra.push_back(reportExportSeamsProvider.overrideWith([this](Ref&) {
            auto seams = std::make_shared<ReportExportSeams>();
            seams->folder = folder();
            seams->clock = &clock_;
            // The co_return makes this lambda a coroutine, so the exception surfaces where the
            // task is awaited. The file check comes first: a missing file leaves no trace in
            // either list.
            seams->share = [this](QString path, QString subject) -> QCoro::Task<> {
                if (!QFileInfo(path).isFile()) throw StateError(QStringLiteral("Paylasilacak dosya bulunamadı."));
                shares_.append(subject + u'|' + QFileInfo(path).fileName());
                sharedPaths_.append(path);
                co_return;
            };
            return std::shared_ptr<const ReportExportSeams>(seams);
        }));
        return extra;
    }
    ExportFolder folder() const { return ExportFolder(QDir(path()).filePath(QStringLiteral("exports"))); }
    void signInToCloud() {
        client_->setJwtToken(cloud_.issueToken());
        container().invalidate(authProvider);
        settle();
    }

    ReportsPageOptions pageOptions() {
        ReportsPageOptions options;
        // Only the exact danger red is recorded as "red"; a notice of another colour, or with
        // none, counts as "green".
        options.notify = [this](AppNotice notice) {
            const bool isRed = notice.backgroundColor == std::optional<QColor>(PosFixedColors::dangerRed);
            shown_.append((isRed ? QStringLiteral("red ") : QStringLiteral("green ")) + notice.text);
        };
        options.openMessages = [this] { ++messagesOpened_; };
        options.endOfDay = EndOfDayPageTest::options();
        // Replaces the base fixture's callback, so the end-of-day tab's notices land in the same
        // list as the page's own.
        options.endOfDay.notify = options.notify;
        return options;
    }
    // The old page is destroyed before the new one is built, so two never live side by side. The
    // returned reference ends with the next call or with reports_.reset().
    ReportsPage& openReports(QSize size = QSize(1280, 720), Router* router = nullptr) {
        page_.reset();
        reports_.reset();
        reports_ = std::make_unique<ReportsPage>(container(), router, pageOptions());
        reports_->resize(size);
        reports_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(reports_.get()));
        settle();
        return *reports_;
    }
    // Gives up after 60 seconds with false. With no export running it returns true at once, so
    // call it after exportReport().
    bool waitExported(ReportsPage& page) {
        return QTest::qWaitFor([&] { return !page.isExporting(); }, 60'000);
    }

    // A debtor named `name` owing the sum of `debts` (kuruş, age in days before now), each a
    // sale left on account.
    void owes(const QString& id, const QString& name, const std::vector<std::pair<std::int64_t, int>>& debts) {
        // A debt is a negative balance in the core file: debts of 5000 and 2500 kuruş are stored
        // as −7500.
        std::int64_t total = 0;
        for (const auto& debt : debts) total += debt.first;
        if (isCore()) {
            shop().execute(QStringLiteral("INSERT INTO customers (id, name, balance_cents, updated_at) VALUES (?, ?, ?, 0)"),
                           {id, name, -total});
        } else {
            // The ledger's triggers book each debt below into the balance.
            shop().execute(QStringLiteral("INSERT INTO customers (id, name, balance, created_at, updated_at) VALUES (?, ?, 0, "
                                          "'2025-01-01T00:00:00.000', '2025-01-01T00:00:00.000')"),
                           {id, name});
        }
        int n = 0;
        // Ages count back from the system clock, not from the pinned clock_. Each entry lies one
        // hour beyond its whole days, so an age of 3 is 73 hours ago.
        const Timestamp now = SystemClock::instance().now();
        for (const auto& [cents, ageDays] : debts) {
            // Noon of the day, so the age in whole days is the same by either file's rule.
            const Timestamp when = now.plusMicroseconds(-std::int64_t(ageDays) * 86'400'000'000LL - 3'600'000'000LL);
            const QString entry = id + QStringLiteral("-d%1").arg(++n);
            if (isCore()) {
                shop().execute(QStringLiteral("INSERT INTO ledger_entries (id, customer_id, entry_type, amount_cents, "
                                              "balance_after_cents, description, created_at) VALUES (?, ?, 'sale', ?, 0, '', ?)"),
                               {entry, id, cents, when.epochMilliseconds()});
            } else {
                // This file keeps amounts in lira, so 12345 kuruş becomes 123.45; dividing by a
                // whole 100 would drop the kuruş. Nothing is paid, so the full amount is debt.
                shop().execute(QStringLiteral("INSERT INTO financial_transactions (id, type, customer_id, amount, paid_amount, "
                                              "debt_amount, created_at) VALUES (?, 'sale', ?, ?, 0, ?, ?)"),
                               {entry, id, cents / 100.0, cents / 100.0, when.toLocalIso()});
            }
        }
        container().invalidate(agingSummaryProvider);
        container().invalidate(debtAgingProvider);
    }

    FakeCloud cloud_;
    std::shared_ptr<ApiClient> client_;
    std::unique_ptr<Router> router_;
    std::unique_ptr<QWidget> window_;
    std::unique_ptr<ReportsPage> reports_;
    // Grows together with sharedPaths_, but tests clear this list alone. After that the indexes no
    // longer match, and only the last entries belong together.
    QStringList shares_;
    QStringList sharedPaths_;
    int messagesOpened_ = 0;
};

}  // namespace korvala::testing
