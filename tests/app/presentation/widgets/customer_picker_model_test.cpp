/*
 * Checks the customer picker's rules without a widget, then its save flow against both list
 * backends. The first tests pass hand-made entities, list states and drafts to the customer_picker
 * functions and compare the view data or entity that comes back. The parameterized tests run
 * saveNewCustomer to its end while a dialog object with preset answers replies to the duplicate
 * questions, then ask the repository whether the new id was stored. An answer has to be set before
 * the save that meets the question, because the dialog object is shared by all saves of a test.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "domain/repositories/i_customer_repository.h"
#include "app/infrastructure/database/gate_support.h"
#include "domain/utils/turkish_tax_id_validator.h"
#include "presentation/widgets/customer_picker_model.h"
#include "providers/customer_providers.h"
#include "support/list_container_fixture.h"
#include "support/run_task.h"
#include "providers/customer_repository_providers.h"

namespace korvala::testing {
namespace {

// The id is built from the name, so two entities made with the same name are the same customer to
// code that compares ids. An empty name gives "id-".
CustomerEntity someone(const QString& name, const QString& phone, double balance) {
    CustomerEntity customer;
    customer.id = QStringLiteral("id-") + name;
    customer.name = name;
    customer.phone = phone;
    customer.balance = balance;
    return customer;
}

TEST(CustomerPickerRulesTest, TilesAndBanner) {
    // The balance is below zero but rounds to ₺0,00, which separates the debtor flag (taken from
    // the sign) from the printed amount. The name holds both i and ı: the title must turn them
    // into İ and I, while the avatar is expected as plain I.
    const CustomerEntity debtor = someone(QStringLiteral("ilkay ışık"), QStringLiteral("+905059876543"), -0.001);
    // Empty name and phone lead to the "?" avatar and the "Telefon Yok" subtitle. Passing this
    // same customer as the selection below is what makes its tile selected.
    const CustomerEntity creditor = someone(QString(), QString(), 1250.5);
    const CustomerTileView tile = customer_picker::tileOf(debtor, std::nullopt);
    EXPECT_FALSE(tile.isSelected);
    EXPECT_TRUE(tile.isDebtor);
    EXPECT_EQ(tile.avatar, QStringLiteral("I"));
    EXPECT_EQ(tile.title, QStringLiteral("İLKAY IŞIK"));
    EXPECT_EQ(tile.subtitle, QStringLiteral("0505 987 65 43"));
    EXPECT_EQ(tile.amount, QStringLiteral("₺0,00"));
    const CustomerTileView other = customer_picker::tileOf(creditor, creditor);
    EXPECT_TRUE(other.isSelected);
    EXPECT_FALSE(other.isDebtor);
    EXPECT_EQ(other.avatar, QStringLiteral("?"));
    EXPECT_EQ(other.subtitle, QStringLiteral("Telefon Yok"));
    EXPECT_EQ(other.amount, QStringLiteral("₺1.250,50"));

    // The banner drops the minus sign and marks the debt in words: -40 reads ₺40,00 (Borç), +40
    // reads ₺40,00 alone.
    EXPECT_EQ(customer_picker::bannerOf(someone("Ayşe", {}, -40)).balance, QStringLiteral("Bakiye: ₺40,00 (Borç)"));
    EXPECT_EQ(customer_picker::bannerOf(someone("Ayşe", {}, 40)).balance, QStringLiteral("Bakiye: ₺40,00"));
}

TEST(CustomerPickerRulesTest, WhatTheListAreaShows) {
    using Kind = CustomerListView::Kind;
    const CustomerList some(std::vector<CustomerEntity>{someone("A", {}, 0)});
    struct Case {
        // The text field has two uses: it is the expected error text when kind is failed, and
        // otherwise the expected text of the add button, which is empty while customers or the
        // loading state are shown.
        const char* name;
        CustomerListState state;
        bool loadingMore;
        QString search;
        Kind kind;
        QString text;
        bool reloading;
    };
    // An earlier list wins over a later error or reload: with one customer in hand, both states
    // still give Kind::customers. Without a list the same error gives Kind::failed, and the same
    // loading state gives Kind::loading.
    for (const Case& c : std::vector<Case>{
             {"first load", CustomerListState::loading(), false, {}, Kind::loading, {}, false},
             {"failed", CustomerListState::error("disk yok"), false, {}, Kind::failed, "Müşteriler yüklenemedi: disk yok", false},
             {"failed with a list", CustomerListState::error("disk yok", {}, some), false, {}, Kind::customers, {}, false},
             {"reload", CustomerListState::loading(some), true, {}, Kind::customers, {}, true},
             {"no hits", CustomerListState::data({}), false, "Veli", Kind::empty, "\"Veli\" Ekle", false},
             {"nobody", CustomerListState::data({}), false, {}, Kind::empty, "Yeni Müşteri Ekle", false}}) {
        SCOPED_TRACE(c.name);
        const CustomerListView view = customer_picker::listViewOf(c.state, c.loadingMore, c.search);
        EXPECT_EQ(view.kind, c.kind);
        EXPECT_EQ(view.kind == Kind::failed ? view.errorText : view.addButtonText, c.text);
        EXPECT_EQ(view.isReloading, c.reloading);
        // The loading-more row belongs to a shown list, so the flag alone is not enough. Among
        // these cases "reload" is the one that expects it.
        EXPECT_EQ(view.showsLoadingMoreRow, c.loadingMore && c.kind == Kind::customers);
    }
}

TEST(CustomerPickerRulesTest, FormEntriesAndTheirStoredForms) {
    NewCustomerDraft draft;
    draft.name = QStringLiteral(" ilkay ışık ");
    draft.phone = QStringLiteral("0 505 987 65 43");
    draft.address = QStringLiteral("  ");
    // The draft is turned into stored form here: the name is trimmed and put in Turkish upper
    // case, the phone loses its spaces and leading 0 and gains +90, and an address of spaces
    // becomes no address at all.
    const CustomerEntity stored = customer_picker::newCustomer(draft, QStringLiteral("u1"), Timestamp::fromLocal(2025, 3, 1));
    EXPECT_EQ(stored.name, QStringLiteral("İLKAY IŞIK"));
    EXPECT_EQ(stored.phone, QStringLiteral("+905059876543"));
    EXPECT_FALSE(stored.address);
    EXPECT_FALSE(stored.taxNumber);
    EXPECT_EQ(stored.balance, 0.0);
    draft.phone = QStringLiteral("000");
    EXPECT_EQ(customer_picker::storedPhone(draft), QStringLiteral("000"));  // no digits left: as typed

    // The errors map goes from field name to message, and an empty map means the entry is
    // accepted. Whole maps are compared, so an unexpected extra error fails the case too.
    struct Case {
        QString name;
        QString tax;
        std::map<QString, QString> errors;
    };
    // Length alone does not make a tax number valid: 12345678901 has eleven digits and is refused,
    // while 10000000146 passes. The first row also shows that an empty tax number raises no error.
    for (const Case& c : std::vector<Case>{{"  ", "", {{"name", "Ad zorunludur"}}},
                                           {"Ali", "123456789", {{"taxNumber", *validateTurkishTaxId(QStringLiteral("123456789"))}}},
                                           {"Ali", "12345678901", {{"taxNumber", *validateTurkishTaxId(QStringLiteral("12345678901"))}}},
                                           {"Ali", "1234567890", {}},
                                           {"Ali", "10000000146", {}}}) {
        SCOPED_TRACE((c.name + "/" + c.tax).toStdString());
        NewCustomerDraft entry;
        entry.name = c.name;
        entry.taxNumber = c.tax;
        EXPECT_EQ(customer_picker::validate(entry), c.errors);
    }
    // Letters go first and the limit of 16 characters applies to what is left, spaces and dashes
    // included. Cutting first would lose the 67. The tax field keeps digits and stops at eleven.
    EXPECT_EQ(customer_picker::acceptedPhoneText(QStringLiteral("0532-abc 123 45 67 89 01")), QStringLiteral("0532- 123 45 67 "));
    EXPECT_EQ(customer_picker::acceptedTaxText(QStringLiteral("12a345678901234")), QStringLiteral("12345678901"));
}

// Answers the duplicate questions as the test says and remembers the texts it was shown.
class ScriptedDialogs : public CustomerDuplicateDialogs {
public:
    // Both starting answers store nothing and keep the form open.
    ExactMatchChoice exact = ExactMatchChoice::close;
    PhoneConflictChoice conflict = PhoneConflictChoice::cancel;
    std::vector<QString> shown;
    QCoro::Task<ExactMatchChoice> askExactMatch(CustomerEntity, QString text) override {
        shown.push_back(text);
        co_return exact;
    }
    QCoro::Task<PhoneConflictChoice> askPhoneConflict(CustomerEntity, QString text) override {
        shown.push_back(text);
        co_return conflict;
    }
};

class CustomerPickerSaveTest : public ListContainerTest {
protected:
    // Runs the coroutine to completion, so callers get the outcome directly. The id comes from the
    // caller, which lets a test look for exactly that record afterwards.
    CustomerSaveOutcome save(const QString& name, const QString& phone, const QString& id) {
        NewCustomerDraft draft;
        draft.name = name;
        draft.phone = phone;
        return runTask(saveNewCustomer(ordersCustomerPickerConfig().readController(container()), dialogs_, draft, id,
                                       Timestamp::fromLocal(2025, 3, 2)));
    }
    bool stored(const QString& id) { return container().read(customerRepositoryProvider)->exists(id); }

    const std::shared_ptr<ScriptedDialogs> dialogs_ = std::make_shared<ScriptedDialogs>();
};

TEST_P(CustomerPickerSaveTest, BothDuplicateOutcomesWithEachButton) {
    // Stored in upper case with the full phone number. The typed "ali veli" and "0532 111 22 33"
    // match it only after they have been brought to the same form.
    container().read(customerRepositoryProvider)
        ->create(customer(QStringLiteral("e1"), QStringLiteral("ALİ VELİ"), QStringLiteral("+905321112233")));
    using Kind = CustomerSaveOutcome::Kind;
    using Exact = CustomerDuplicateDialogs::ExactMatchChoice;
    using Conflict = CustomerDuplicateDialogs::PhoneConflictChoice;

    dialogs_->exact = Exact::close;
    EXPECT_EQ(save(QStringLiteral("ali veli"), QStringLiteral("0532 111 22 33"), QStringLiteral("n1")).kind, Kind::keptForm);
    EXPECT_EQ(dialogs_->shown.back(), QStringLiteral("Bu isim ve telefon numarasına sahip müşteri sistemde zaten "
                                                     "mevcuttur:\n\n👤 ALİ VELİ\n📞 0532 111 22 33\n\nMükerrer müşteri "
                                                     "kaydı oluşturulamaz."));
    dialogs_->exact = Exact::selectExisting;
    const CustomerSaveOutcome chosen = save(QStringLiteral("ali veli"), QStringLiteral("0532 111 22 33"), QStringLiteral("n1"));
    EXPECT_EQ(chosen.kind, Kind::chosen);
    EXPECT_EQ(chosen.customer->id, QStringLiteral("e1"));
    EXPECT_EQ(chosen.notice, QStringLiteral("ALİ VELİ seçildi."));
    EXPECT_FALSE(stored(QStringLiteral("n1")));

    // Same phone but another name, so the phone conflict question is asked instead of the exact
    // match one. Its text shows the typed name as it would be stored, AYŞE.
    dialogs_->conflict = Conflict::cancel;
    EXPECT_EQ(save(QStringLiteral("Ayşe"), QStringLiteral("05321112233"), QStringLiteral("n2")).kind, Kind::keptForm);
    EXPECT_EQ(dialogs_->shown.back(), QStringLiteral("Bu telefon numarası (0532 111 22 33) sistemde başka bir müşteriye "
                                                     "aittir:\n\n👤 Mevcut Müşteri: ALİ VELİ\n\nYine de \"AYŞE\" adıyla "
                                                     "YENİ bir müşteri kaydı açmak istiyor musunuz?"));
    dialogs_->conflict = Conflict::selectExisting;
    EXPECT_EQ(save(QStringLiteral("Ayşe"), QStringLiteral("05321112233"), QStringLiteral("n2")).customer->id,
              QStringLiteral("e1"));
    EXPECT_FALSE(stored(QStringLiteral("n2")));
    // This answer has to come after the other two, because it stores n2 and the check above needs
    // n2 to be absent.
    dialogs_->conflict = Conflict::createAnyway;
    const CustomerSaveOutcome added = save(QStringLiteral("Ayşe"), QStringLiteral("05321112233"), QStringLiteral("n2"));
    EXPECT_EQ(added.kind, Kind::chosen);
    EXPECT_EQ(added.notice, QStringLiteral("AYŞE eklendi ve seçildi."));
    EXPECT_TRUE(stored(QStringLiteral("n2")));
}

TEST_P(CustomerPickerSaveTest, ASaveRefusedByTheMaintenanceLockReportsItsText) {
    if (isCore()) GTEST_SKIP() << "the lock guards the legacy gateway; the core file is not written during a cut-over";
    DatabaseManager::setGlobalCutoffMaintenanceLock(makeLock(CutoffMaintenancePhase::locked));
    const CustomerSaveOutcome refused = save(QStringLiteral("Veli"), QString(), QStringLiteral("n3"));
    // The lock is global, so it is lifted before any check can end the test; left in place, it
    // would also refuse the saves of later tests.
    DatabaseManager::setGlobalCutoffMaintenanceLock(nullptr);
    EXPECT_EQ(refused.kind, CustomerSaveOutcome::Kind::failed);
    EXPECT_TRUE(refused.notice.startsWith(QStringLiteral("Müşteri eklenirken hata: "))) << refused.notice.toStdString();
    EXPECT_FALSE(stored(QStringLiteral("n3")));
}

INSTANTIATE_TEST_SUITE_P(Backends, CustomerPickerSaveTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
