/*
 * Drives the customers controller against a real repository and checks what an edit, a deletion, a
 * search or a sort leaves behind. Most tests seed through repository(), act through page(), then
 * compare the stored rows, the audit rows and the number of sync requests. Seeding through the
 * repository adds nothing to the audit rows or sync counts, so what is counted there comes from
 * the controller calls. Sync requests are queued, so flushQueued() has to run before a count is
 * final. The suite is parameterized and runs on both the legacy and the core backend.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <functional>

#include "config/number_formatting.h"
#include "app/infrastructure/database/gate_support.h"
#include "customers_fixture.h"
#include "infrastructure/migration/cutoff_maintenance_active_exception.h"
#include "platform/errors.h"
#include "presentation/controllers/installments_notifier.h"
#include "providers/installment_providers.h"
#include "support/temp_dir.h"

namespace korvala::testing {
namespace {

using CustomerRecords = CustomersTest;

// A noon timestamp one calendar month from today, so the plans built with it do not depend on the
// date of the run. Where the next month is shorter, addMonths takes its last day: 31 January gives
// 28 or 29 February.
Timestamp inAMonth() {
    const QDate date = QDate::currentDate().addMonths(1);
    return Timestamp::fromLocal(date.year(), date.month(), date.day(), 12, 0, 0);
}

// Runs the task to its end and hands back the message of an Error it threw. An empty string means
// that nothing was thrown, which lets a table of cases use an empty expectation for success. An
// exception of another type is not caught here and fails the calling test, so the template
// argument is part of what is checked.
template <class Error>
QString failureOf(QCoro::Task<> task) {
    try {
        runTask(std::move(task));
    } catch (const Error& error) {
        return error.message();
    }
    return {};
}

// Name and phone make a duplicate only together. The first edit takes both from c1 and is refused;
// the second keeps the phone of c1 under c2's own name and goes through.
TEST_P(CustomerRecords, UpdatingToAnotherCustomersNameAndPhoneIsRefusedToItsPhoneAloneAccepted) {
    repository()->create(customer(QStringLiteral("c1"), QStringLiteral("AYŞE KAYA"), QStringLiteral("+905321112233")));
    repository()->create(customer(QStringLiteral("c2"), QStringLiteral("MEHMET"), QStringLiteral("+905339998877")));
    // A debt is a negative balance: 1250 cents become -12.5, the value the stored customer must
    // still have after the edit.
    runTask(page().recordManualDebt(QStringLiteral("c2"), QStringLiteral("açılış"), MoneyCents(1250)));
    // The manual debt may have queued work of its own. Delivering it first keeps it out of the
    // count that the update is measured against.
    flushQueued();
    const int syncsBefore = syncRequests();

    CustomerEntity edited = repository()->findById(QStringLiteral("c2")).value();
    // Typed in lower case on purpose: the comparison has to ignore case, and the refusal quotes
    // the stored spelling, AYŞE KAYA, not the typed one.
    edited.name = QStringLiteral("ayşe kaya");
    edited.phone = QStringLiteral("+905321112233");
    EXPECT_EQ(failureOf<DuplicateCustomerException>(page().updateCustomer(edited)),
              QStringLiteral("Bu isim ve telefon numarasına sahip başka bir müşteri zaten kayıtlı: AYŞE KAYA "
                             "(+905321112233)"));
    EXPECT_EQ(repository()->findById(QStringLiteral("c2"))->name, QStringLiteral("MEHMET"));

    edited.name = QStringLiteral("MEHMET");
    edited.balance = 999.0;  // the form's copy; the store keeps its own balance
    runTask(page().updateCustomer(edited));
    const CustomerEntity stored = repository()->findById(QStringLiteral("c2")).value();
    EXPECT_EQ(stored.phone, QStringLiteral("+905321112233"));
    EXPECT_DOUBLE_EQ(stored.balance, -12.5);
    EXPECT_EQ(auditRows().last(), QStringLiteral("customer_updated c2 u-kasa/Kasa Ayşe | - | Müşteri Güncellendi: MEHMET "
                                                 "(Eski bakiye: -₺12,50, Yeni bakiye: ₺999,00)"));
    // The request is still queued at this point, so the count moves only after the flush. It then
    // rises by exactly one, which also shows that the refused edit asked for no sync.
    EXPECT_EQ(syncRequests(), syncsBefore);
    flushQueued();
    EXPECT_EQ(syncRequests(), syncsBefore + 1);
}

// The details page shows the customer through its detail record: an edit must reach it.
TEST_P(CustomerRecords, AnUpdateReachesTheCustomersShownDetailRecord) {
    CustomerEntity record = customer(QStringLiteral("c1"), QStringLiteral("AYŞE KAYA"));
    record.taxOffice = QStringLiteral("Terme");
    repository()->create(record);
    // Reading the record before the edit gives the provider an older value to hold. Without this
    // read the later one would be the first, and a missing refresh could go unnoticed.
    const auto shown = container().read(customerDetailProvider.of(QStringLiteral("c1")));
    ASSERT_TRUE(shown->has_value());
    ASSERT_EQ((*shown)->taxOffice, QStringLiteral("Terme"));

    // The first star reaches the optional and the second the customer inside it. The result is a
    // copy, so editing it leaves the shown record as it was.
    CustomerEntity edited = **shown;
    edited.taxOffice = QStringLiteral("Ünye");
    runTask(page().updateCustomer(edited));
    flushQueued();
    const auto after = container().read(customerDetailProvider.of(QStringLiteral("c1")));
    ASSERT_TRUE(after->has_value());
    EXPECT_EQ((*after)->taxOffice, QStringLiteral("Ünye"));
}

// The edit route opened without its record, or the customer deleted on another till meanwhile.
TEST_P(CustomerRecords, AnUpdateThatChangesNoRowFailsAndIsNeverAnnouncedAsSaved) {
    // Created and then removed, so the id was once in use but no longer has a customer. The empty
    // id in the loop stands for the route opened without a record.
    repository()->create(customer(QStringLiteral("gone"), QStringLiteral("SİLİNEN")));
    repository()->remove(QStringLiteral("gone"));
    for (const QString& id : {QStringLiteral("gone"), QString()}) {
        SCOPED_TRACE(id.toStdString());
        const QStringList auditBefore = auditRows();
        const int syncsBefore = syncRequests();
        EXPECT_EQ(failureOf<StateError>(page().updateCustomer(customer(id, QStringLiteral("YENİ AD")))),
                  QStringLiteral("Müşteri bulunamadı."));
        flushQueued();
        EXPECT_EQ(auditRows(), auditBefore);
        EXPECT_EQ(syncRequests(), syncsBefore);
        EXPECT_TRUE(page().state().hasError());
        // The failed update must not insert the customer it could not find, so the list stays
        // empty after both rounds.
        EXPECT_TRUE(repository()->findAll().empty());
    }
}

// Each case seeds its own customer, tries the deletion and compares the refusal. Customers of
// earlier cases stay in the database, so the ids must differ and the audit and sync counts are
// taken afresh for each case.
TEST_P(CustomerRecords, DeletionGuardsRefuseInTheirOrderAndWriteNothing) {
    InstallmentsNotifier& plans = *container().read(installmentsControllerProvider.notifier);
    // %1 takes the amount without its sign and %2 the word for the side: borcu for a negative
    // balance, alacağı for a positive one.
    const QString balanceRefusal = QStringLiteral("Bakiyesi sıfır olmayan müşteri silinemez. Müşterinin ₺%1 %2 "
                                                  "bulunmaktadır. Lütfen önce bakiyeyi kapatınız.");
    const QString escrowRefusal =
        QStringLiteral("Aktif emanet fındığı bulunan müşteri silinemez. Lütfen önce emanetleri kapatınız.");
    const QString planRefusal = QStringLiteral("Açık taksit planı bulunan müşteri silinemez. Lütfen önce taksit planını "
                                               "kapatınız veya iptal ediniz.");
    struct Case {
        QString id;
        // Called inside the loop just before its case is tried, not while the table is built.
        std::function<void(const QString& id)> seed;
        QString refusal;  // empty: deleted
    };
    const auto withBalance = [this](double balance) {
        // The balance is captured by value because the returned function outlives this call. A
        // failed ASSERT leaves only the seeding function, so the case itself would still run on.
        return [this, balance](const QString& id) {
            repository()->create(customer(id, QStringLiteral("BAKİYELİ"), {}, balance));
            ASSERT_DOUBLE_EQ(repository()->findById(id)->balance, balance);
        };
    };
    const auto withEscrow = [this](double kg) {
        return [this, kg](const QString& id) {
            repository()->create(customer(id, QStringLiteral("EMANETÇİ")));
            escrowLot(id + QStringLiteral("-lot"), id, kg);
        };
    };
    // A plan's charge collected in full: the balance is settled while the plan stays open.
    const auto withPlan = [this, &plans](bool cancelled) {
        return [this, &plans, cancelled](const QString& id) {
            repository()->create(customer(id, QStringLiteral("TAKSİTLİ")));
            // The plan charges 30000 cents, or 300.00, to the customer. Collecting that same
            // amount, or cancelling the plan, brings the balance back to zero.
            const CustomerInstallmentPlanEntity plan = runTask(plans.createPlan(
                id, QStringLiteral("Koltuk"), QStringLiteral("cash"), inAMonth(), 3, MoneyCents(0), MoneyCents(30000)));
            if (cancelled) {
                runTask(plans.cancelPlan(id, plan.id));
            } else {
                runTask(page().recordCollection(id, QStringLiteral("cash"), std::nullopt, std::nullopt, MoneyCents(30000)));
            }
            flushQueued();
            // The balance has to be settled here. Otherwise the balance guard would refuse first,
            // and the case would say nothing about the plan guard.
            ASSERT_NEAR(repository()->findById(id)->balance, 0.0, 1e-9);
        };
    };
    // The cases sit on both sides of each tolerance. A balance of 0.01 either way still counts as
    // settled while -0.02 is refused, and 0.001 kg of escrow is ignored while 0.002 kg blocks the
    // deletion. An open plan blocks even at a zero balance; a cancelled one does not.
    const std::vector<Case> cases{
        {QStringLiteral("b1"), withBalance(-0.01), {}},
        {QStringLiteral("b2"), withBalance(0.01), {}},
        {QStringLiteral("b3"), withBalance(-0.02), balanceRefusal.arg(QStringLiteral("0,02"), QStringLiteral("borcu"))},
        {QStringLiteral("b4"), withBalance(350.0), balanceRefusal.arg(QStringLiteral("350,00"), QStringLiteral("alacağı"))},
        {QStringLiteral("b5"), withBalance(-1250.5), balanceRefusal.arg(QStringLiteral("1.250,50"), QStringLiteral("borcu"))},
        {QStringLiteral("e1"), withEscrow(0.001), {}},
        {QStringLiteral("e2"), withEscrow(0.002), escrowRefusal},
        {QStringLiteral("p1"), withPlan(false), planRefusal},
        {QStringLiteral("p2"), withPlan(true), {}},
        // The balance comes first: the escrow is never asked.
        {QStringLiteral("be"),
         [&](const QString& id) {
             withBalance(-5.0)(id);
             escrowLot(id + QStringLiteral("-lot"), id, 40.0);
         },
         balanceRefusal.arg(QStringLiteral("5,00"), QStringLiteral("borcu"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        c.seed(c.id);
        // Delivers what the seeding queued, so that the counts below start from a settled state.
        flushQueued();
        const int auditBefore = int(auditRows().size());
        const int syncsBefore = syncRequests();
        // An allowed deletion throws nothing, so failureOf returns an empty string, which equals
        // the empty refusal of that case.
        EXPECT_EQ(failureOf<StateError>(page().deleteCustomer(c.id)), c.refusal);
        flushQueued();
        EXPECT_EQ(repository()->exists(c.id), !c.refusal.isEmpty());
        // A deletion that goes through adds one audit row and one sync request; a refused one adds
        // neither and leaves the customer in place.
        EXPECT_EQ(int(auditRows().size()), auditBefore + (c.refusal.isEmpty() ? 1 : 0));
        EXPECT_EQ(syncRequests(), syncsBefore + (c.refusal.isEmpty() ? 1 : 0));
    }
}

// Whatever approver a screen names, the signed-in user is the one recorded.
TEST_P(CustomerRecords, AuditRowsOfAddUpdateAndDeleteNameTheSignedInUser) {
    runTask(page().addCustomer(customer(QStringLiteral("n1"), QStringLiteral("ŞULE \"KÜÇÜK\""), {}, 12.5)));
    // Saving the customer unchanged still writes an audit row, with the same balance as old and
    // new.
    runTask(page().updateCustomer(repository()->findById(QStringLiteral("n1")).value()));
    // No customer has this id. The call still completes and leaves an audit row, with Bilinmeyen
    // Müşteri in place of a name.
    runTask(page().deleteCustomer(QStringLiteral("yok"), QStringLiteral("u-patron"), QStringLiteral("Patron")));
    repository()->create(customer(QStringLiteral("n2"), QStringLiteral("İLKER")));
    runTask(page().deleteCustomer(QStringLiteral("n2"), QStringLiteral("u-patron"), QStringLiteral("Patron")));
    // Read back from the store, so the expected text does not assume what the store made of the
    // 12.5. The single arg() call below fills both %1 places with it.
    const double stored = repository()->findById(QStringLiteral("n1"))->balance;
    EXPECT_EQ(auditRows(),
              (QStringList{
                  QStringLiteral("customer_created n1 u-kasa/Kasa Ayşe | Ad: ŞULE \"KÜÇÜK\", Bakiye: ₺12,50 | Yeni müşteri eklendi: "
                                 "ŞULE \"KÜÇÜK\""),
                  QStringLiteral("customer_updated n1 u-kasa/Kasa Ayşe | - | Müşteri Güncellendi: ŞULE \"KÜÇÜK\" (Eski bakiye: %1, "
                                 "Yeni bakiye: %1)")
                      .arg(NumberFormatting::toTurkishCurrency(stored)),
                  QStringLiteral("entity_deleted yok u-kasa/Kasa Ayşe | - | Varlık Silindi (customer): Bilinmeyen Müşteri"),
                  QStringLiteral("entity_deleted n2 u-kasa/Kasa Ayşe | - | Varlık Silindi (customer): İLKER"),
              }));
}

TEST_P(CustomerRecords, AFailingAuditIsLoggedWhileTheWriteStands) {
    repository()->create(customer(QStringLiteral("c1"), QStringLiteral("VELİ"), QStringLiteral("+905551112233")));
    repository()->create(customer(QStringLiteral("c2"), QStringLiteral("DENİZ")));
    // With the table renamed, writing an audit row fails while the customer tables still work.
    // auditRows() reads the same table, so it cannot be used from here on.
    db().execute(QStringLiteral("ALTER TABLE audit_events RENAME TO audit_events_away"));

    CustomerEntity edited = repository()->findById(QStringLiteral("c1")).value();
    edited.address = QStringLiteral("Çarşı Cd. 5");
    runTask(page().updateCustomer(edited));
    runTask(page().deleteCustomer(QStringLiteral("c2")));

    EXPECT_EQ(repository()->findById(QStringLiteral("c1"))->address, QStringLiteral("Çarşı Cd. 5"));
    EXPECT_FALSE(repository()->exists(QStringLiteral("c2")));
    int warnings = 0;
    for (const QByteArray& line : readFile(file(QStringLiteral("telemetry.jsonl"))).split('\n')) {
        // Both words must stand on the same line, so warnings from other sources are left out. One
        // is expected for the update and one for the deletion.
        if (line.contains("customers_controller") && line.contains("warning")) ++warnings;
    }
    EXPECT_EQ(warnings, 2);
    flushQueued();
    // A lost audit row does not hold back the sync: the update and the deletion each ask for one.
    EXPECT_EQ(syncRequests(), 2);
}

TEST_P(CustomerRecords, TheMaintenanceLockRefusesUpdateAndDeleteBeforeAnyWrite) {
    repository()->create(customer(QStringLiteral("c1"), QStringLiteral("VELİ")));
    // Builds the controller while writing is still allowed, so that the lock meets only the two
    // calls under test.
    page();
    // The lock is global to the process, not tied to this test's container. It is lifted below,
    // and TearDown clears it as well if the test ends early.
    DatabaseManager::setGlobalCutoffMaintenanceLock(makeLock(CutoffMaintenancePhase::locked));
    CustomerEntity edited = repository()->findById(QStringLiteral("c1")).value();
    edited.name = QStringLiteral("VELİ USTA");
    const QString lockText = QStringLiteral("Merkezi kesim kilidi devrede. Veritabanına yazma engellendi.");
    EXPECT_EQ(failureOf<CutoffMaintenanceActiveException>(page().updateCustomer(edited)), lockText);
    EXPECT_EQ(failureOf<CutoffMaintenanceActiveException>(page().deleteCustomer(QStringLiteral("c1"))), lockText);
    DatabaseManager::setGlobalCutoffMaintenanceLock(nullptr);
    EXPECT_EQ(repository()->findById(QStringLiteral("c1"))->name, QStringLiteral("VELİ"));
    EXPECT_TRUE(auditRows().isEmpty());
    // A sync request would show up only after this flush, so the zero below covers queued ones
    // too.
    flushQueued();
    EXPECT_EQ(syncRequests(), 0);
}

// Folded names first (Ç with C, Ş with S, İ, I and ı with i), then the names themselves.
TEST_P(CustomerRecords, NamesGoInTurkishFoldedOrderOnEveryList) {
    const QStringList seeded{"Zeynep", "Çetin", "Şule", "Işık", "Cem", "İsmail", "Selin", "ismet", "Ilgaz", "Ali"};
    // The ids follow the seeding order, which differs from the expected one, so a list sorted by
    // id or by insertion would fail.
    for (int i = 0; i < seeded.size(); ++i) {
        repository()->create(customer(QStringLiteral("c%1").arg(i), seeded[i]));
    }
    // Folded, the middle names read ilgaz, isik, ismail and ismet, which puts Işık between Ilgaz
    // and İsmail. Çetin folds to cetin and so follows Cem instead of coming after all the C names.
    const std::vector<QString> ascending{"Ali", "Cem", "Çetin", "Ilgaz", "Işık", "İsmail", "ismet", "Selin", "Şule",
                                         "Zeynep"};
    EXPECT_EQ(names(page().getAllCustomers()), ascending);
    std::vector<QString> shown;
    for (const CustomerEntity& entity : *page().state().latest()) shown.push_back(entity.name);
    EXPECT_EQ(shown, ascending);

    // The order is changed through its provider, not on the controller. The state read next must
    // already follow it and be the exact reverse of the ascending list.
    container().read(customerSortOptionProvider.notifier)->setState(CustomerSortOption::nameDesc);
    shown.clear();
    for (const CustomerEntity& entity : *page().state().latest()) shown.push_back(entity.name);
    EXPECT_EQ(shown, std::vector<QString>(ascending.rbegin(), ascending.rend()));
}

TEST_P(CustomerRecords, FindByIdOrSearchPrefersTheIdOverAMatchingName) {
    // The text "ali" is the id of VELİ and also part of the name ALİ CAN, so only the precedence
    // of the id decides which one is found.
    repository()->create(customer(QStringLiteral("ali"), QStringLiteral("VELİ")));
    repository()->create(customer(QStringLiteral("c2"), QStringLiteral("ALİ CAN")));
    struct Case {
        QString text;
        std::optional<QString> name;
    };
    // "can" finds ALİ CAN by part of the name, whatever the case. Two spaces find nobody, where a
    // plain substring search could match anyone with a space in the name.
    for (const Case& c : {Case{"ali", "VELİ"}, Case{"can", "ALİ CAN"}, Case{"  ", std::nullopt},
                          Case{"zzz", std::nullopt}}) {
        SCOPED_TRACE(c.text.toStdString());
        const std::optional<CustomerEntity> found = page().findByIdOrSearch(c.text);
        EXPECT_EQ(found ? std::optional<QString>(found->name) : std::nullopt, c.name);
    }
}

// The summary's escrow figures match what the cards show, searched or not.
TEST_P(CustomerRecords, TheBalanceSummaryCountsEscrowHolders) {
    repository()->create(customer(QStringLiteral("c1"), QStringLiteral("HÜSEYİN ÇELİK"), {}, -40.0));
    repository()->create(customer(QStringLiteral("c2"), QStringLiteral("ŞÜKRÜ ÖZ")));
    repository()->create(customer(QStringLiteral("c3"), QStringLiteral("HASAN ÇELİK")));
    // The two lots of c1 add up to 150.5 kg but make one holder. With the 12.25 kg of c2 the total
    // is 162.75. The 0.001 kg of c3 is below what counts, so it enters neither the total nor the
    // number of holders.
    escrowLot(QStringLiteral("l1"), QStringLiteral("c1"), 120.5);
    escrowLot(QStringLiteral("l2"), QStringLiteral("c1"), 30.0);
    escrowLot(QStringLiteral("l3"), QStringLiteral("c2"), 12.25);
    escrowLot(QStringLiteral("l4"), QStringLiteral("c3"), 0.001);
    // Neither a cancelled lot nor a removed customer's lot is held for the shop.
    escrowLot(QStringLiteral("l5"), QStringLiteral("c2"), 500.0);
    shopFile().execute(QStringLiteral("UPDATE customer_hazelnut_escrow SET status = 'cancelled' WHERE id = 'l5'"));
    repository()->create(customer(QStringLiteral("c4"), QStringLiteral("SİLİNEN MÜŞTERİ")));
    escrowLot(QStringLiteral("l6"), QStringLiteral("c4"), 75.0);
    repository()->remove(QStringLiteral("c4"));
    struct Case {
        QString search;
        double kg;
        std::int64_t holders;
        std::int64_t debtors;
    };
    // The search narrows each figure. "çelik" matches c1 and c3, yet only c1 holds a countable
    // amount and only c1 is in debt. "şükrü" leaves c2 alone, with no debtor.
    for (const Case& c : {Case{"", 162.75, 2, 1}, Case{"çelik", 150.5, 1, 1}, Case{"şükrü", 12.25, 1, 0}}) {
        SCOPED_TRACE(c.search.toStdString());
        const CustomerBalanceSummary summary = repository()->getBalanceSummary(c.search);
        EXPECT_NEAR(summary.totalEscrowKg, c.kg, 1e-9);
        EXPECT_EQ(summary.escrowCustomerCount, c.holders);
        EXPECT_EQ(summary.debtorCount, c.debtors);
    }
    // The cards carry the same figures.
    std::map<QString, double> held;
    for (const CustomerEntity& entity : *page().state().latest()) held[entity.id] = entity.escrowRemainingKg;
    // Exact comparison works because these weights and their sum have exact binary forms. The card
    // of c3 shows 0.0 instead of its 0.001 kg, and the removed c4 has no card.
    EXPECT_EQ(held, (std::map<QString, double>{{"c1", 150.5}, {"c2", 12.25}, {"c3", 0.0}}));
}

// Runs each test above once per backend; listBackendName supplies the suffix that tells the two
// runs apart in the results.
INSTANTIATE_TEST_SUITE_P(Backends, CustomerRecords, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
