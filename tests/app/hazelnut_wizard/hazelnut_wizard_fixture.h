/*
 * Provides the shop, the signed-in user and the window that the wizard tests run on. Signing in
 * builds a provider container, the row helpers fill the shop file behind it, and a test then opens
 * either a bare wizard state or the whole dialog on that container. States and dialogs read
 * through the container, so they have to be destroyed before it is replaced or torn down; signing
 * in and both tear-downs keep to that order for what they own. Ids and time come from fixture
 * members, which makes stored values repeatable.
 */
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "domain/models/auth_user.h"
#include "domain/models/permission.h"
#include "domain/repositories/i_customer_repository.h"
#include "platform/uuid.h"
#include "presentation/controllers/hazelnut_wizard_state.h"
#include "presentation/widgets/hazelnut/wizard/hazelnut_wizard_dialog.h"
#include "presentation/widgets/hazelnut/wizard/wizard_chrome.h"
#include "providers/auth_providers.h"
#include "providers/customer_providers.h"
#include "providers/customer_repository_providers.h"
#include "providers/hazelnut_controller_providers.h"
#include "support/holding_fetch_gate.h"
#include "support/list_container_fixture.h"
#include "support/run_task.h"

namespace korvala::testing {

// Gives id-1, id-2 and so on in call order. Each test has its own fixture object, so the count
// starts again for each test.
class CountedUuids final : public UuidSource {
public:
    QString next() override { return QStringLiteral("id-%1").arg(++count_); }

private:
    int count_ = 0;
};

// A shop on a real legacy or core file with producers and warehouses, the wizard's state over
// the hazelnut controller the container builds, and the fetch gate that holds context loads.
class HazelnutWizardTest : public ListContainerTest {
protected:
    void SetUp() override {
        ListContainerTest::SetUp();
        signIn(UserRole::owner);
    }
    void TearDown() override {
        // The states hold a raw pointer to the container, so they go before the base tears it
        // down.
        states_.clear();
        ListContainerTest::TearDown();
    }

    // None: nobody signed in.
    void signIn(std::optional<UserRole> role) {
        // Stays null when no role is given, and that null is what the current user provider then
        // returns.
        std::shared_ptr<const AuthUser> signedIn;
        if (role) {
            AuthUser user;
            user.id = QStringLiteral("u-1");
            user.name = role == UserRole::owner ? QStringLiteral("Sahip Ayşe") : QStringLiteral("Kasiyer Çağrı");
            user.role = *role;
            user.permissions = Permissions::codesForRole(*role);
            signedIn = std::make_shared<const AuthUser>(user);
        }
        // Each sign-in builds a new container, so references returned earlier by open() end here.
        states_.clear();
        std::vector<ProviderOverride> overrides{listFetchGateProvider.overrideWithValue(gate_),
                                                currentUserProvider.overrideWithValue(signedIn)};
        // The factories are called at each sign-in, so a new container gets newly made overrides
        // instead of sharing those of the last one.
        for (const auto& extra : extraOverrides_) overrides.push_back(extra());
        container_ = makeContainer(std::move(overrides));
    }

    // Rows must go into the file the tested backend reads: the core's target database or the
    // legacy one.
    SqliteConnection& shopFile() { return isCore() ? *core_->targetDb() : db(); }

    // A producer with `balance` lira (negative: owes the shop).
    CustomerEntity producer(const QString& id, const QString& name, double balance = 0.0) {
        CustomerEntity entity = customer(id, name, QStringLiteral("0532 111 22 33"));
        // The row is created through the repository first and its balance is then set by SQL. Core
        // keeps whole kuruş, so -1250.5 is stored as -125050, rounded and not truncated; legacy
        // keeps the lira figure itself.
        container().read(customerRepositoryProvider)->create(entity);
        if (isCore()) {
            shopFile().execute(QStringLiteral("UPDATE customers SET balance_cents = ? WHERE id = ?"),
                               {static_cast<std::int64_t>(std::llround(balance * 100)), id});
        } else {
            shopFile().execute(QStringLiteral("UPDATE customers SET balance = ? WHERE id = ?"), {balance, id});
        }
        entity.balance = balance;
        return entity;
    }
    void warehouse(const QString& id, const QString& name) {
        shopFile().execute(QStringLiteral("INSERT INTO warehouses (id, name, capacity_kg, current_stock_kg, average_rendiment, "
                                          "is_active, created_at, updated_at) VALUES (?, ?, 20000, 0, 50, 1, ?, ?)"),
                           {id, name, QStringLiteral("2025-09-01T09:00:00.000"), QStringLiteral("2025-09-01T09:00:00.000")});
    }
    // `day` orders the escrows: the pool is cut oldest first.
    CustomerHazelnutEscrowEntity escrow(const QString& id, const QString& customerId, double remainingKg, double rendiment,
                                        int day = 2) {
        // The day is padded to two digits, so day 2 becomes "02" and the timestamps sort as text
        // in date order.
        const QString at = QStringLiteral("2025-09-%1T09:00:00.000").arg(day, 2, 10, QLatin1Char('0'));
        // The weighing figures are fixed (1000 gross less 20 tare is 980 net) whatever remainingKg
        // says, so the remaining weight and the yield are what a case varies.
        shopFile().execute(QStringLiteral("INSERT INTO customer_hazelnut_escrow (id, customer_id, warehouse_id, receipt_no, gross_kg, "
                                          "sack_count, tare_kg, net_kg, rendiment, remaining_kg, status, created_at, updated_at) "
                                          "VALUES (?, ?, 'w1', ?, 1000, 10, 20, 980, ?, ?, 'active', ?, ?)"),
                           {id, customerId, QStringLiteral("EM-") + id, rendiment, remainingKg, at, at});
        // Just the fields below are filled. The day and the weighing figures are in the stored row
        // but not in the returned entity.
        CustomerHazelnutEscrowEntity entity;
        entity.id = id;
        entity.customerId = customerId;
        entity.warehouseId = QStringLiteral("w1");
        entity.receiptNo = QStringLiteral("EM-") + id;
        entity.rendiment = rendiment;
        entity.remainingKg = remainingKg;
        return entity;
    }
    // An open free advance of `lira`, through the controller as the advance step stores it.
    void advance(const QString& customerId, std::int64_t cents) {
        HazelnutAdvanceRequest request;
        // The amount is in kuruş: 200'000 stands for 2,000 lira.
        request.amount = MoneyCents(cents);
        request.customerId = customerId;
        request.customerName = QStringLiteral("Üretici");
        request.season = QStringLiteral("2025 Hasat Dönemi");
        request.paymentMethod = QStringLiteral("bank");
        container().read(hazelnutControllerProvider)->recordAdvancePayment(request);
    }

    HazelnutWizardSources sources() {
        // The lambdas capture this pointer and not the fixture, so they stay tied to the container
        // of the current sign-in.
        ProviderContainer* c = &container();
        HazelnutWizardSources s;
        s.controller = [c] { return c->read(hazelnutControllerProvider); };
        s.customerDetail = [c](const QString& id) { return *c->read(customerDetailProvider.of(id)); };
        s.customerBalance = [c](const QString& id) -> std::optional<double> {
            return c->read(customerBalanceDetailsProvider.of(id))->at(QStringLiteral("balance"));
        };
        s.gate = gate_;
        s.uuids = &uuids_;
        s.clock = &clock_;
        return s;
    }
    HazelnutWizardState& open(HazelnutWizardOpening opening = {}) {
        // Held through unique_ptr so that a returned reference stays valid when the vector grows
        // for another state.
        states_.push_back(std::make_unique<HazelnutWizardState>(std::move(opening), sources()));
        return *states_.back();
    }
    static HazelnutWizardOpening forProducer(const CustomerEntity& customer,
                                             HazelnutWizardMode mode = HazelnutWizardMode::intakeEscrow) {
        HazelnutWizardOpening opening;
        // Presetting the producer makes the wizard open past its customer step.
        opening.initialCustomer = customer;
        opening.initialMode = mode;
        return opening;
    }
    static void settle() {
        // One handled event may post others, so a single pass is not enough. The fixed number of
        // passes keeps this from waiting forever.
        for (int round = 0; round < 20; ++round) QCoreApplication::processEvents();
    }
    static QStringList stepTexts(const HazelnutWizardDialogState& state) {
        QStringList texts;
        // Drops the enum's name, so "WizardStepKind.weighing" becomes "weighing".
        for (WizardStepKind kind : state.steps()) texts << toText(kind).section(u'.', 1);
        return texts;
    }

    // The container's override and the state's sources share this one gate, so holding it holds
    // the loads of both.
    const std::shared_ptr<HoldingFetchGate> gate_ = std::make_shared<HoldingFetchGate>();
    // Made again at each sign-in, after the fixture's own.
    std::vector<std::function<ProviderOverride()>> extraOverrides_;
    CountedUuids uuids_;
    ManualClock clock_{Timestamp::fromLocal(2025, 9, 20, 10, 0, 0)};
    // Declared after the uuid source and the clock they point to, so the states are destroyed
    // before them.
    std::vector<std::unique_ptr<HazelnutWizardState>> states_;
};

// The wizard opened as a dialog over a shown window of the size a case gives, the way the
// producer's screens open it.
class HazelnutWizardWindowTest : public HazelnutWizardTest {
protected:
    void TearDown() override {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            // Deletion is only scheduled here, which leaves the widgets intact while the loop
            // runs. The posted deletions are carried out below, before the base takes the
            // container away.
            if (qobject_cast<QDialog*>(top)) top->deleteLater();
        }
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        HazelnutWizardTest::TearDown();
    }

    QWidget& window(QSize size) {
        // Replacing the window also deletes the dialogs that are children of the earlier one. The
        // new one is made active so that key presses and focus work as on a real screen.
        window_ = std::make_unique<QWidget>();
        window_->resize(size);
        window_->show();
        QApplication::setActiveWindow(window_.get());
        settle();
        return *window_;
    }
    QCoro::Task<std::optional<bool>> openWizard(HazelnutWizardOpening opening) {
        HazelnutWizardViewOptions options;
        options.uuids = &uuids_;
        options.clock = &clock_;
        // Clears away dialogs closed earlier, so a new wizard does not open beside one that still
        // waits for deletion.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The task is still pending when it is returned. The caller closes the dialog and then
        // runs the task to its end.
        QCoro::Task<std::optional<bool>> task = HazelnutWizardDialog::show(window_.get(), container(), std::move(opening), options);
        settle();
        return task;
    }
    // Needs window() to have been called. A closed dialog can remain a child until its deletion is
    // handled, hence the visibility check; null means that no wizard is on screen.
    QDialog* dialog() const {
        for (QDialog* found : window_->findChildren<QDialog*>(QStringLiteral("hazelnutWizardDialog"))) {
            if (found->isVisible()) return found;
        }
        return nullptr;
    }
    HazelnutWizardView* view() const { return dialog() ? dialog()->findChild<HazelnutWizardView*>() : nullptr; }
    // Requires a visible wizard, since view() is null without one.
    HazelnutWizardChrome& chrome() const { return *view()->chrome(); }
    // Until the warehouses and the producer's context are read.
    void waitForLoads() {
        // Returns after 50 rounds whether or not the loads are done, so the caller's own checks
        // have to notice a load that is still held.
        for (int round = 0; round < 50 && (view()->state().state().warehouses.empty() || view()->state().state().isCustomerLoading);
             ++round) {
            settle();
        }
    }

    std::unique_ptr<QWidget> window_;
};

}  // namespace korvala::testing
