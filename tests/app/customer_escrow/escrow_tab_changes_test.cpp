/*
 * Checks that a stored change reaches the escrow tab one part at a time, first on the notifier
 * alone and then in a shown window. Each step writes data first and then drops one provider list
 * by hand, because a list read again before the write would bring back the old rows. The notifier
 * test calls refresh() and compares lastChanges() and state() with what the case expects. The
 * window test calls settle() instead and counts model resets to see which part was rebuilt.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QSignalSpy>

#include "customer_escrow_fixture.h"
#include "presentation/widgets/hazelnut/customer_escrow_history.h"
#include "presentation/widgets/hazelnut/customer_escrow_tab_view.h"
#include "providers/hazelnut_providers.h"

namespace korvala::testing {
namespace {

// The tab derives again only the part whose list changed: a write seen through one dropped
// list shows in its own part, and a list left alone keeps its rows.
class EscrowTabChangesTest : public CustomerEscrowTest {
protected:
    // Both escrows start open with 980 + 450 = 1430 kg, so the 550 kg expected later shows that
    // e1's lowered remainder was read again.
    void SetUp() override {
        CustomerEscrowTest::SetUp();
        grower_ = producer(QStringLiteral("c1"), QStringLiteral("Gülsüm Karaağaçlı Öztürk"));
        escrow(QStringLiteral("e1"), QStringLiteral("c1"), 980, 52, 2);
        escrow(QStringLiteral("e2"), QStringLiteral("c1"), 450, 55, 6);
    }
    // The window owns a view built over container(), so it has to go before the base class tears
    // down.
    void TearDown() override {
        window_.reset();
        CustomerEscrowTest::TearDown();
    }
    CustomerEscrowTabView& show() {
        window_ = std::make_unique<QScrollArea>();
        window_->setWidgetResizable(true);
        window_->resize(1280, 720);
        // setWidget() below hands the view to the scroll area, so the returned reference is valid
        // only while window_ lives.
        auto* view = new CustomerEscrowTabView(container(), grower_, nullptr,
                                               std::make_shared<EscrowDocumentActions>(grower_, documentPorts()));
        window_->setWidget(view);
        window_->show();
        settle();
        return *view;
    }
    // A direct purchase of e2: its escrow stops being a lot held.
    void buyDirectly() {
        // The figures agree with each other: 80 × 55 / 50 = 88 per kg, and 450 kg × 88 = 39600.
        // Only the cut row is written; e2 keeps its 450 kg, so it can leave the open cards only
        // through the price cuts list.
        shopFile().execute(QStringLiteral("INSERT INTO hazelnut_price_cuts (id, escrow_id, customer_id, cut_kg, rendiment, base_price_50, "
                                          "effective_price, is_direct_purchase, total_amount, settlement_type, created_at) VALUES "
                                          "('p1', 'e2', 'c1', 450, 55, 80, 88, 1, 39600, 'CASH_PAID', '2025-09-07T09:00:00.000')"));
    }

    CustomerEntity grower_;
    std::unique_ptr<QScrollArea> window_;
};

TEST_P(EscrowTabChangesTest, AListDroppedAloneDerivesItsOwnPartWithTheWrite) {
    // Writing and dropping are separate steps, so a case can pair a write with exactly the list
    // meant to announce it. Flags not named in expected keep their defaults.
    struct Case {
        const char* name;
        std::function<void()> write;
        std::function<void()> drop;
        EscrowTabChanges expected;
        std::function<void(const CustomerEscrowTabState&)> check;
    };
    ProviderContainer& c = container();
    // The cases share one database and build on each other, so their order matters. The first
    // leaves 100 + 450 = 550 kg open, and the second turns e2 into a direct purchase, leaving e1
    // as the single open card.
    const std::vector<Case> cases{
        {"escrows",
         [&] { shopFile().execute(QStringLiteral("UPDATE customer_hazelnut_escrow SET remaining_kg = 100 WHERE id = 'e1'")); },
         [&] { customerEscrowsProvider.invalidate(c, QStringLiteral("c1")); },
         {.escrows = true},
         [](const CustomerEscrowTabState& state) { EXPECT_DOUBLE_EQ(state.statistics.openKg, 550); }},
        {"price cuts", [&] { buyDirectly(); }, [&] { customerPriceCutsProvider.invalidate(c, QStringLiteral("c1")); },
         {.escrows = true},
         [](const CustomerEscrowTabState& state) {
             ASSERT_EQ(state.openCards.size(), 1u);
             EXPECT_EQ(state.openCards.front().escrow.id, QStringLiteral("e1"));
         }},
        {"history", [&] { escrow(QStringLiteral("e3"), QStringLiteral("c1"), 300, 50, 9); },
         [&] { customerEscrowMovementsProvider.invalidate(c, QStringLiteral("c1")); }, {.history = true},
         [](const CustomerEscrowTabState& state) {
             // By now three escrows and the direct purchase p1 are stored, and the count is still
             // 3.
             EXPECT_EQ(state.movementCount, 3);
             ASSERT_FALSE(state.months.empty());
             EXPECT_EQ(state.months.front().lines.front().line.escrowId, QStringLiteral("e3"));
         }},
        {"nothing", [] {}, [] {}, {}, [](const CustomerEscrowTabState& state) { EXPECT_EQ(state.movementCount, 3); }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // A new notifier per case starts from the earlier cases' data, so the changes it reports
        // belong to this case's write alone. It must exist before the write, or there would be no
        // older state to differ from.
        CustomerEscrowTabNotifier notifier(container(), grower_);
        each.write();
        each.drop();
        notifier.refresh();
        const EscrowTabChanges& changes = notifier.lastChanges();
        EXPECT_EQ(changes.escrows, each.expected.escrows);
        EXPECT_EQ(changes.banner, each.expected.banner);
        EXPECT_EQ(changes.history, each.expected.history);
        each.check(notifier.state());
    }
}

// In the shown tab: a drop of the escrows repaints the cards and the summary and leaves the
// history's rows as they are; a drop of the history then shows the new line.
TEST_P(EscrowTabChangesTest, TheShownTabRepaintsOnlyThePartTheDroppedListFeeds) {
    CustomerEscrowTabView& view = show();
    EscrowHistoryModel* history = view.history()->historyModel();
    // The spies are attached after show() has settled, so the resets of the first fill are not
    // counted.
    QSignalSpy historyResets(history, &QAbstractItemModel::modelReset);
    QSignalSpy cardResets(view.openCards()->cardModel(), &QAbstractItemModel::modelReset);
    const int historyRows = history->rowCount();
    const int historyHeight = view.history()->height();

    shopFile().execute(QStringLiteral("UPDATE customer_hazelnut_escrow SET remaining_kg = 100 WHERE id = 'e1'"));
    customerEscrowsProvider.invalidate(container(), QStringLiteral("c1"));
    settle();
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("escrowStatOpenKg"))->text(), QStringLiteral("550 kg"));
    // Exactly one reset: a second would mean the cards were rebuilt twice for one dropped list.
    EXPECT_EQ(cardResets.count(), 1);
    EXPECT_EQ(historyResets.count(), 0);
    EXPECT_EQ(history->rowCount(), historyRows);

    // This adds an escrow as well as a history line, but only the movements list is dropped, so
    // the history is the part checked here.
    escrow(QStringLiteral("e3"), QStringLiteral("c1"), 300, 50, 9);
    customerEscrowMovementsProvider.invalidate(container(), QStringLiteral("c1"));
    settle();
    EXPECT_EQ(historyResets.count(), 1);
    EXPECT_EQ(history->rowCount(), historyRows + 1);
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("escrowHistoryBadge"))->text(), QStringLiteral("3"));
    // The list grows by the new line, so the page's scroll view reaches it.
    EXPECT_GT(view.history()->height(), historyHeight);
}

// Every test above runs once per list backend, and both must give the same results.
INSTANTIATE_TEST_SUITE_P(Backends, EscrowTabChangesTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
