/*
 * Prepares a home page over a real shop file and records what the page asks the rest of the
 * application to open. SetUp picks the dashboard repository that matches the test's kind of file
 * and places it, with a test user, in a provider container. A test then writes rows, calls open()
 * and reads the widgets or opened_. Rows written after open() show up only after a reload. The
 * page uses the container and the container uses the repository, so they are taken down in that
 * order.
 */
#pragma once

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTest>
#include <memory>

#include "app/end_of_day/end_of_day_fixture.h"
#include "app/frame/frame_fixture.h"
#include "infrastructure/repositories/end_of_day_repository.h"
#include "infrastructure/repositories/sqlite_dashboard_repository.h"
#include "core_next/infrastructure/repositories/core_next_dashboard_repository.h"
#include "core_next/infrastructure/repositories/core_next_repository_support.h"
#include "platform/state/provider_container.h"
#include "presentation/pages/home_page.h"
#include "providers/dashboard_providers.h"

namespace korvala::testing {

// A shop file of either kind on 10 March 2025 (Istanbul), the real dashboard repository over it
// on the fixture's clock, and a home page whose openers and sync state the test holds.
class HomeTest : public EndOfDayTest {
public:
    void SetUp() override {
        // The base runs first because the database handles, the gateway and the clock used below
        // belong to it.
        EndOfDayTest::SetUp();
        if (core()) {
            CoreNextRepositoryContext context = CoreNextRepositoryContext::fromCoreAppDatabase(*coreDb_);
            // With the fixture's clock, "today" is the same day on any machine. The context keeps
            // a pointer, so the clock has to outlive the repository; as a base class member it
            // does.
            context.clock = &clock_;
            // The core repository gets its order breakdown through this callback, which asks the
            // end of day repository over the same gateway. It captures this, so the repository
            // must not outlive the fixture.
            dashboard_ = std::make_shared<CoreNextDashboardRepository>(
                std::move(context), [this](const DayBounds& day) { return EndOfDayRepository(*gateway_).fetchOrderBreakdown(day); });
        } else {
            dashboard_ = std::make_shared<SqliteDashboardRepository>(*gateway_, clock_);
        }
        container_ = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            signedInUserFromTestState(),
            dashboardRepositoryProvider.overrideWith([this](Ref&) { return dashboard_; }),
        });
        // Keeping the notifier lets a test change the signed-in user later, even with a page open.
        // The owner is the default, so amounts show unless a test lowers the rights.
        users_ = container_->read(frameTestUserProvider.notifier);
        users_->setState(frameUser(UserRole::owner));
    }
    void TearDown() override {
        page_.reset();
        // Objects given to deleteLater() wait for an event loop that a test without exec() does
        // not run. They are deleted here, while the container they may still refer to exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        container_.reset();
        dashboard_.reset();
        EndOfDayTest::TearDown();
    }

    // Openers that record what the page asked for.
    HomePageOptions recordingOptions() {
        // The openers write into one list with a prefix for their kind, so a test can compare both
        // what was opened and in which order. A test sets an opener to null to see how the page
        // behaves without that feature.
        HomePageOptions options;
        options.push = [this](const QString& location) { opened_ << QStringLiteral("push ") + location; };
        options.go = [this](const QString& location) { opened_ << QStringLiteral("go ") + location; };
        options.openQuickCollection = [this](QWidget*) { opened_ << QStringLiteral("quick collection"); };
        options.openOrder = [this](QWidget*, const QString& id) { opened_ << QStringLiteral("order ") + id; };
        options.openScanner = [this](QWidget*) { opened_ << QStringLiteral("scanner"); };
        // The page shares this controller with the fixture, so setting its state plays a sync pass
        // to the page.
        options.sync = sync_;
        return options;
    }
    HomePage& open(QSize size = {1280, 720}, std::optional<HomePageOptions> options = std::nullopt) {
        // The new page is built before the assignment destroys the old one, so on a second open()
        // both exist for a moment. References from the first call are dangling afterwards.
        page_ = std::make_unique<HomePage>(*container_, options ? std::move(*options) : recordingOptions());
        page_->resize(size);
        page_->show();
        page_->activateWindow();
        // The wait ends after a timeout and its result is dropped, so a platform that never
        // activates windows does not fail the test.
        static_cast<void>(QTest::qWaitForWindowActive(page_.get()));
        // The first frame, and the reload it schedules, are over before the test begins.
        page_->repaint();
        settle();
        return *page_;
    }
    static void settle() {
        // Handling one event can post another, as a reload leads to a state change and then to a
        // new layout. Several rounds let such chains finish, and the fixed count keeps a widget
        // that keeps posting from hanging the test.
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    // The legacy or core columns of a product with `stock` left.
    void addProduct(const QString& id, double stock, bool isActive = true) {
        // Both branches describe the same product: 100 cents in a core file is a price of 1 in a
        // legacy one. The id also serves as the name, and in a core file as the barcode.
        if (core()) {
            shop().execute(QStringLiteral("INSERT INTO products (id, barcode, name, price_cents, stock_quantity, is_active, "
                                          "updated_at) VALUES (?, ?, ?, 100, ?, ?, 0)"),
                           {id, id, id, stock, isActive ? 1 : 0});
        } else {
            shop().execute(QStringLiteral("INSERT INTO products (id, name, price, quantity, is_active, created_at, updated_at) "
                                          "VALUES (?, ?, 1, ?, ?, '2025-01-01T00:00:00.000', '2025-01-01T00:00:00.000')"),
                           {id, id, stock, isActive ? 1 : 0});
        }
    }
    void addOrder(const QString& id, const char* status, std::int64_t totalCents, Timestamp at,
                  std::optional<Timestamp> deliveredAt = std::nullopt) {
        // Core files hold cents and epoch milliseconds, legacy files a decimal amount and local
        // ISO text: 25050 is stored as 25050 or as 250.5. The time given fills both created and
        // updated, so an order has no separate change time.
        if (core()) {
            shop().execute(QStringLiteral("INSERT INTO orders (id, order_number, status, total_amount_cents, order_date, "
                                          "created_at, updated_at, actual_delivery_date) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                           {id, id, QString::fromUtf8(status), totalCents, at.epochMilliseconds(), at.epochMilliseconds(),
                            at.epochMilliseconds(),
                            deliveredAt ? SqliteValue(deliveredAt->epochMilliseconds()) : SqliteValue{}});
        } else {
            shop().execute(QStringLiteral("INSERT INTO orders (id, order_number, status, total_amount, created_at, updated_at, "
                                          "actual_delivery_date) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                           {id, id, QString::fromUtf8(status), totalCents / 100.0, at.toLocalIso(), at.toLocalIso(),
                            deliveredAt ? SqliteValue(deliveredAt->toLocalIso()) : SqliteValue{}});
        }
    }
    // The open "Yetki Hatası" dialog's text, or empty.
    static QString refusalText() {
        // Takes the first visible dialog whatever its title, joins its labels and closes it. A
        // second call therefore no longer finds that dialog, so callers keep the result.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(top);
            if (!dialog || !dialog->isVisible()) continue;
            QString text;
            for (QLabel* label : dialog->findChildren<QLabel*>()) text += label->text() + QLatin1Char('\n');
            dialog->close();
            dialog->deleteLater();
            return text;
        }
        return {};
    }

    // Declared before the container so that it is destroyed after it, should the members go
    // without TearDown.
    std::shared_ptr<IDashboardRepository> dashboard_;
    std::unique_ptr<ProviderContainer> container_;
    std::shared_ptr<StateController<std::optional<AuthUser>>> users_;
    std::shared_ptr<StateController<SyncState>> sync_ = std::make_shared<StateController<SyncState>>(SyncState{});
    std::unique_ptr<HomePage> page_;
    // Grows for the whole test, as open() does not clear it; a test that checks several taps
    // clears it itself or looks at the last entry.
    QStringList opened_;
};

}  // namespace korvala::testing
