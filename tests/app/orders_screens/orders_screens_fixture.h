/*
 * Puts an orders page on a fresh provider container and drives it with synthetic key events and a
 * clock that moves only when told to. reopen() swaps the container and leaves no page behind;
 * open() then builds one, hands it the clock and a notice recorder, and drains the event loop
 * before returning. The page depends on the container, the clock and the notice lists, so it is
 * destroyed before the container is replaced or torn down. Input goes through key(), and
 * pressKey() and scan() differ in how far they advance the clock between events.
 */
#pragma once

#include <QApplication>
#include <QListView>
#include <QTest>
#include <QWindow>
#include <memory>

#include "app/orders/orders_fixture.h"
#include "domain/models/auth_user.h"
#include "presentation/pages/orders/orders_list_view.h"
#include "presentation/pages/orders_page.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/pos_filter_bar.h"
#include "providers/auth_providers.h"
#include "providers/order_repository_providers.h"

namespace korvala::testing {

// The orders tab offscreen over a real file, signed in as the owner; notices are recorded and
// the clock is pinned, so scans are timed bursts and day titles are fixed.
class OrdersScreenTest : public OrdersListTest {
protected:
    void SetUp() override {
        OrdersListTest::SetUp();
        reopen();
    }
    void TearDown() override {
        // The page goes first, while its container and the notice lists its callback writes to
        // still exist.
        page_.reset();
        OrdersListTest::TearDown();
    }
    // The extra overrides follow the three standard ones. Whatever was read from the earlier
    // container is stale afterwards.
    void reopen(std::vector<ProviderOverride> extra = {}) {
        page_.reset();
        AuthUser user;
        user.id = QStringLiteral("u-sahip");
        user.name = QStringLiteral("Sahip Ayşe");
        user.role = UserRole::owner;
        std::vector<ProviderOverride> overrides{listFetchGateProvider.overrideWithValue(gate_), syncedScreenActionsOnScreens(),
                                                currentUserProvider.overrideWithValue(std::make_shared<const AuthUser>(user))};
        for (ProviderOverride& item : extra) overrides.push_back(std::move(item));
        container_ = makeContainer(std::move(overrides));
    }
    // The reference holds until the next open(), reopen() or TearDown().
    OrdersPage& open(std::optional<QString> status = std::nullopt, QSize size = {1280, 720}) {
        OrdersPage::Options options;
        options.routeStatus = std::move(status);
        options.clock = &clock_;
        options.notify = [this](AppNotice notice) {
            notices_ << notice.text;
            noticeDurations_.push_back(notice.duration);
        };
        // On a second open() the new page is built before the assignment destroys the old one, so
        // both exist for a moment.
        page_ = std::make_unique<OrdersPage>(container(), std::move(options));
        page_->resize(size);
        page_->show();
        // focusWidget() names a widget only in the active window, and key() looks there first.
        QApplication::setActiveWindow(page_.get());
        settle();
        return *page_;
    }
    // Work handled in one pass may post more, which a later pass picks up. Nothing here waits, so
    // a timer not yet due stays pending.
    static void settle() {
        for (int round = 0; round < 20; ++round) QCoreApplication::processEvents();
    }
    // Orders of several statuses, a minute apart, newest last in the list of arguments.
    void seedStatuses(const std::vector<QString>& statuses) {
        const auto repository = container().read(orderRepositoryProvider);
        inOneTransaction([&] {
            for (int i = 0; i < int(statuses.size()); ++i) {
                repository->create(order(QStringLiteral("o-%1").arg(i), i, statuses[std::size_t(i)]));
            }
        });
    }
    std::vector<QString> listedIds() const {
        std::vector<QString> ids;
        for (int row = 0; row < page_->rows()->rowCount(); ++row) {
            // Rows without an order give null and are skipped, so the result can be shorter than
            // rowCount().
            if (const OrderEntity* entity = page_->rows()->orderAt(row)) ids.push_back(entity->id);
        }
        return ids;
    }
    QString chosenChip() const { return page_->chips()->selectedValue(); }
    std::int64_t count(const QString& status) const { return orders_page::countOf(page_->statusCounts(), status); }

    // Keys as the platform delivers them: to the focused window first, where the wedge listens.
    static void key(Qt::Key code, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focused = QApplication::focusWidget();
        QWindow* window = focused ? focused->window()->windowHandle() : QGuiApplication::focusWindow();
        // With neither a focused widget nor a focus window the key is dropped silently.
        if (!window) return;
        QTest::simulateEvent(window, true, code, modifiers, text, false);
        QTest::simulateEvent(window, false, code, modifiers, text, false);
    }
    void pressKey(Qt::Key code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        clock_.advanceMilliseconds(250);
        const QString text = code == Qt::Key_Space ? QStringLiteral(" ") : code == Qt::Key_Return ? QStringLiteral("\r") : QString();
        // Only Space and Return carry text, and only without a modifier: pressKey(Qt::Key_A) sends
        // the code with an empty string.
        key(code, modifiers == Qt::NoModifier ? text : QString(), modifiers);
    }
    // The wedge: characters 10 ms apart, then Enter.
    void scan(const QString& code) {
        // The pause parts this scan from earlier input. A three-character code moves the clock 250
        // + 3 * 10 + 10 = 290 ms.
        clock_.advanceMilliseconds(250);
        for (const QChar letter : code) {
            clock_.advanceMilliseconds(10);
            // Qt's codes for ASCII letters are those of the capitals, so 'a' goes out as Key_A
            // while its text stays "a". Other letters go out as Key_unknown and are told apart by
            // text alone.
            const QChar upper = letter.toUpper();
            key(upper.unicode() < 0x80 ? Qt::Key(upper.unicode()) : Qt::Key_unknown, QString(letter));
        }
        clock_.advanceMilliseconds(10);
        key(Qt::Key_Return, QStringLiteral("\r"));
    }

    // Declared ahead of page_, which is given its address, so that it is destroyed after it.
    ManualClock clock_{Timestamp::fromLocal(2025, 4, 1, 18, 0, 0)};
    std::unique_ptr<OrdersPage> page_;
    QStringList notices_;
    std::vector<std::chrono::milliseconds> noticeDurations_;
};

}  // namespace korvala::testing
