#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "collections_fixture.h"
#include "presentation/widgets/fast_collection_bottom_sheet.h"
#include "presentation/widgets/korvala_status_badge.h"
#include "providers/customer_repository_providers.h"
#include "support/holding_fetch_gate.h"
#include "support/typed_text.h"

namespace korvala::testing {
namespace {

// The quick sheet over a window, on the real customer list: four customers, two owing.
class FastSheet : public CollectionsTest {
protected:
    void SetUp() override {
        CollectionsTest::SetUp();
        start(false, {listFetchGateProvider.overrideWithValue(gate_)});
        const std::shared_ptr<ICustomerRepository> customers = container().read(customerRepositoryProvider);
        customers->create(customer(QStringLiteral("K"), QStringLiteral("Kırtasiye Dünyası"), QStringLiteral("0532 111 22 33")));
        customers->create(customer(QStringLiteral("C"), QStringLiteral("Çiçekçi Dükkanı")));
        customers->create(customer(QStringLiteral("I"), QStringLiteral("Ilık Su Büfe"), QStringLiteral("0505 999 88 77")));
        addDebt(2000, QStringLiteral("K"));
        addDebt(50000, QStringLiteral("C"));
        window_.resize(1024, 600);
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }
    void TearDown() override {
        if (sheet_) delete sheet_.data();
        window_.hide();
        CollectionsTest::TearDown();
    }

    FastCollectionBottomSheet& openSheet() {
        FastCollectionBottomSheet::Options options;
        options.openRoute = [this](const QString& location) { opened_.append(location); };
        sheet_ = FastCollectionBottomSheet::open(container(), &window_, options);
        EXPECT_TRUE(QTest::qWaitFor([this] { return sheet_ && sheet_->isVisible(); }, 60'000));
        QCoreApplication::processEvents();
        return *sheet_;
    }
    QStringList shownIds() const {
        QStringList ids;
        for (const CustomerEntity& shown : sheet_->shownCustomers()) ids.append(shown.id);
        return ids;
    }
    QStringList badges() const {
        QStringList texts;
        for (int row = 0; row < sheet_->rowList()->count(); ++row) {
            QWidget* widget = sheet_->rowList()->itemWidget(sheet_->rowList()->item(row));
            // The badge declares no meta-object of its own: found by name.
            texts.append(static_cast<KorvalaStatusBadge*>(widget->findChild<QWidget*>(QStringLiteral("fastCollectionBadge")))->label());
        }
        return texts;
    }
    void search(const QString& text) {
        typeText(sheet_->searchField(), text);
        QCoreApplication::processEvents();
    }

    // Passes every list fetch unless a test holds or fails one.
    const std::shared_ptr<HoldingFetchGate> gate_ = std::make_shared<HoldingFetchGate>();
    QWidget window_;
    QPointer<FastCollectionBottomSheet> sheet_;
    QStringList opened_;
};

// Whatever an earlier screen searched for, the sheet starts on every customer, debtors first
// and the largest debt leading.
TEST_P(FastSheet, StartsUnfilteredWithTheLargestDebtFirst) {
    container().read(collectionCustomerSearchQueryProvider.notifier)->setState(QStringLiteral("eski arama"));
    openSheet();
    ASSERT_TRUE(QTest::qWaitFor([this] { return shownIds().size() == 3; }, 60'000));
    EXPECT_EQ(container().read(collectionCustomerSearchQueryProvider.notifier)->state(), QString());
    EXPECT_EQ(shownIds(), (QStringList{QStringLiteral("C"), QStringLiteral("K"), QStringLiteral("I")}));
    EXPECT_EQ(badges(), (QStringList{QStringLiteral("Borç: ₺500,00"), QStringLiteral("Borç: ₺20,00"), QStringLiteral("Borç Yok")}));
}

// Query, names and phones are folded alike; both queries are trimmed; a query that leaves no one
// says so.
TEST_P(FastSheet, SearchFoldsTurkishLetters) {
    struct SearchCase {
        const char* typed;
        QStringList ids;
    };
    const SearchCase cases[] = {
        {"kirtasiye", {QStringLiteral("K")}},
        {"  CICEKCI ", {QStringLiteral("C")}},
        {"ılık", {QStringLiteral("I")}},
        {"999", {QStringLiteral("I")}},
        {"zzz", {}},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.typed);
        openSheet();
        search(QString::fromUtf8(c.typed));
        EXPECT_EQ(container().read(collectionCustomerSearchQueryProvider.notifier)->state(),
                  QString::fromUtf8(c.typed).trimmed());
        EXPECT_TRUE(QTest::qWaitFor([&] { return shownIds() == c.ids; }, 60'000)) << shownIds().join(u',').toStdString();
        EXPECT_EQ(sheet_->statusText()->isVisible(), c.ids.isEmpty());
        if (c.ids.isEmpty()) {
            EXPECT_EQ(sheet_->statusText()->text(), QStringLiteral("Uyumlu müşteri bulunamadı."));
        }
        sheet_->reject();
        QCoreApplication::processEvents();
    }
}

// The keyboard picks: the first Down lands on the first row, Enter opens that customer's collection (the first row when
// none was moved to) and closes the sheet.
TEST_P(FastSheet, ArrowsAndEnterOpenTheCollection) {
    for (const int downs : {0, 1, 2, 5}) {
        SCOPED_TRACE(downs);
        opened_.clear();
        openSheet();
        ASSERT_TRUE(QTest::qWaitFor([this] { return shownIds().size() == 3; }, 60'000));
        for (int i = 0; i < downs; ++i) QTest::keyClick(sheet_->searchField(), Qt::Key_Down);
        QTest::keyClick(sheet_->searchField(), Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !opened_.isEmpty(); }, 60'000));
        const QString expected = QStringList{QStringLiteral("C"), QStringLiteral("K"), QStringLiteral("I")}[std::clamp(downs - 1, 0, 2)];
        EXPECT_EQ(opened_, QStringList{QStringLiteral("/customers/") + expected + QStringLiteral("/collect")});
        EXPECT_TRUE(!sheet_ || !sheet_->isVisible());
    }
}

// While the list loads a spinner stands in for the rows; a failed load is told in the result
// area, the field stays usable and the next keystroke loads again.
TEST_P(FastSheet, ALoadingOrFailedListKeepsTheSearchUsable) {
    openSheet();
    ASSERT_TRUE(QTest::qWaitFor([this] { return shownIds().size() == 3; }, 60'000));
    gate_->hold(QStringLiteral("kirt"));
    search(QStringLiteral("kirt"));
    // A new search text is a new list: nothing to pick until it has loaded.
    EXPECT_TRUE(sheet_->shownCustomers().empty());
    EXPECT_FALSE(sheet_->rowList()->isVisible());
    QTest::keyClick(sheet_->searchField(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(opened_.isEmpty());
    gate_->release(QStringLiteral("kirt"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return shownIds() == QStringList{QStringLiteral("K")}; }, 60'000));
    gate_->failNext(QStringLiteral("kirta"));
    search(QStringLiteral("a"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return sheet_->statusText()->isVisible(); }, 60'000));
    EXPECT_EQ(sheet_->statusText()->text(), QStringLiteral("Müşteriler yüklenemedi: disk okunamadı"));
    EXPECT_TRUE(sheet_->shownCustomers().empty());
    EXPECT_TRUE(sheet_->searchField()->isEnabled());
    search(QStringLiteral("s"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return shownIds() == QStringList{QStringLiteral("K")}; }, 60'000));
    EXPECT_FALSE(sheet_->statusText()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Engines, FastSheet, ::testing::Values(ListBackend::legacy, ListBackend::core), listBackendName);

}  // namespace
}  // namespace korvala::testing
