/*
 * Serves the customer lists and carries out the writes their screens ask for: adding, editing,
 * deleting, taking a collection and entering a debt by hand. A build reads its list's search text,
 * makes a pager over the search service and starts the first page; the next pages come through the
 * same pager. A write runs its refusals first, stores the row, audits it, and then reloads the
 * list and invalidates the providers that depend on it. A failed audit is only logged, because the
 * row is already stored by then. A card collection also spans the terminal, so the charge and the
 * ledger row are reconciled at the end.
 */
#include "presentation/controllers/customers_controller.h"

#include <QDebug>
#include <QPointer>
#include <cmath>

#include "config/number_formatting.h"
#include "domain/events/catalogue_events.h"
#include "domain/events/event_publisher.h"
#include "domain/repositories/customer_search_service.h"
#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/i_installment_repository.h"
#include "domain/services/payment_service.h"
#include "domain/services/i_customer_portal_cloud.h"
#include "infrastructure/database/database_write_gate.h"
#include "infrastructure/services/physical_card_payment_service.h"
#include "infrastructure/bootstrap/error_boundary.h"
#include "infrastructure/services/audit_service.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/guarded_task_runner.h"
#include "presentation/controllers/cashier_question.h"
#include "presentation/controllers/terminal_action_keys.h"
#include "providers/auth_providers.h"
#include "providers/customer_providers.h"
#include "providers/hazelnut_providers.h"
#include "providers/network_providers.h"
#include "providers/hardware_providers.h"
#include "providers/installment_providers.h"
#include "providers/sales_providers.h"
#include "providers/event_providers.h"
#include "providers/audit_backup_repository_providers.h"
#include "providers/customer_repository_providers.h"
#include "providers/ledger_repository_providers.h"

namespace korvala {

namespace {

// Takes its arguments by value because they must live in the coroutine frame across the wait on
// the gate. The pager counts in rows while the search takes a page index, so offset 40 with limit
// 20 asks for page 2; limit must not be zero, and an offset between two page starts rounds down.
QCoro::Task<std::vector<CustomerEntity>> fetchCustomerPage(std::shared_ptr<CustomerSearchService> search,
                                                           std::shared_ptr<ListFetchGate> gate, QString list,
                                                           std::optional<CustomerBalanceFilter> filter,
                                                           std::optional<CustomerSortOption> order, int offset,
                                                           int limit, QString text) {
    // The gate is optional; without one the search runs at once.
    if (gate) co_await gate->beforeFetch(list, offset, text);
    // An unset filter or order means the list has none of its own, so it shows all balances sorted
    // by name.
    co_return search
        ->searchCustomers(limit, offset / limit, text, filter.value_or(CustomerBalanceFilter::all),
                          order.value_or(CustomerSortOption::nameAsc))
        .customers;
}

// Reports as a warning and does not rethrow: its callers go on with a write that is already
// stored.
void logAuditFailure(const std::exception& error) {
    TelemetryService::instance().logError(error, QString(), QStringLiteral("customers_controller"),
                                          TelemetryLevel::warning);
}

// A balance within a kuruş of zero counts as settled; the margin absorbs binary noise.
constexpr double kSettledLira = 0.01 + 1e-9;
// A lot blocks a deletion only above this remainder: 0.002 kg blocks, 0.0005 kg left over from
// rounding does not.
constexpr double kEmptyEscrowKg = 0.001;

// Shared by both checks in updateCustomer, so a row missing before the update and one that
// vanishes during it read the same.
QString missingCustomerMessage() { return QStringLiteral("Müşteri bulunamadı."); }

}  // namespace

// The flag marks the general list, the only kind that follows the balance filter and the sort
// option.
CustomersController::CustomersController(ProviderContainer& container)
    : CustomersController(container, {&customersControllerProvider.notifier, true}) {}

// The kind's provider pointer serves as the list's identity: watchAndStart compares it by address,
// and invalidateAll uses it to find the list's own provider.
CustomersController::CustomersController(ProviderContainer& container, ListKind kind)
    : container_(container), kind_(kind) {}

CustomersController::~CustomersController() = default;

// Passing false here, and in the two constructors below, keeps a filter chosen on the general list
// from hiding customers in these lists.
SalesCustomersController::SalesCustomersController(ProviderContainer& container)
    : CustomersController(container, {&salesCustomersControllerProvider.notifier, false}) {}
OrdersCustomersController::OrdersCustomersController(ProviderContainer& container)
    : CustomersController(container, {&ordersCustomersControllerProvider.notifier, false}) {}
CollectionCustomersController::CollectionCustomersController(ProviderContainer& container)
    : CustomersController(container, {&collectionCustomersControllerProvider.notifier, false}) {}

void CustomersController::build(Ref& ref) {
    runBuild([this, &ref] { watchAndStart(ref); });
}

// Sets repository_, which the methods that wait on whenBuilt rely on, and replaces the pager, so
// paging starts again from the first row on each build.
void CustomersController::watchAndStart(Ref& ref) {
    repository_ = ref.watch(customerRepositoryProvider);
    const std::shared_ptr<CustomerSearchService> search = ref.watch(customerSearchServiceProvider);
    // Each list has its own search text, so typing in one does not narrow another. A kind that
    // matches none of the three falls through to the general query.
    const auto& queryProvider = kind_.provider == &salesCustomersControllerProvider.notifier
                                    ? salesCustomerSearchQueryProvider
                                : kind_.provider == &ordersCustomersControllerProvider.notifier
                                    ? ordersCustomerSearchQueryProvider
                                : kind_.provider == &collectionCustomersControllerProvider.notifier
                                    ? collectionCustomerSearchQueryProvider
                                    : customerSearchQueryProvider;
    const QString text = *ref.watch(queryProvider.state);
    // Both stay empty for the lists that are not general; fetchCustomerPage then puts in the
    // defaults.
    std::optional<CustomerBalanceFilter> filter;
    std::optional<CustomerSortOption> order;
    if (kind_.isGeneralList) {
        filter = *ref.watch(customerBalanceFilterProvider.state);
        order = *ref.watch(customerSortOptionProvider.state);
    }
    const std::shared_ptr<ListFetchGate> gate = ref.read(listFetchGateProvider);
    // Handed to the gate so that it can tell the lists' fetches apart.
    const QString list = kind_.provider->name();
    // The fetch lambda captures copies and not this, so a fetch still under way keeps its search
    // service, filter and order even when the controller is gone or rebuilt with other settings.
    pager_ = std::make_unique<PaginationService<CustomerEntity>>(
        [search, gate, list, filter, order](int offset, int limit, QString query) {
            return fetchCustomerPage(search, gate, list, filter, order, offset, limit, std::move(query));
        },
        kPageSize);
    // The controller comes in as a parameter, not a capture: captures live in the lambda object,
    // which ends with this function, while parameters are kept in the coroutine frame.
    auto first = [](CustomersController* self, QString query) -> QCoro::Task<> { co_await self->loadFirst(query); };
    // Started without being awaited, so the build does not wait for the first page.
    GuardedTaskRunner::start(&guard_, first(this, text), QStringLiteral("[CustomersController] build"));
}

// Does nothing before the first build, while a page is loading or after the last page, so repeated
// scroll events do not ask for the same page twice.
QCoro::Task<> CustomersController::loadNextPage() {
    if (!pager_ || pager_->isLoading() || !pager_->hasMore()) co_return;
    // Held as a shared pointer across the wait, so the flag can be cleared without going back
    // through this controller.
    const std::shared_ptr<StateController<bool>> loadingMore = container_.read(customerLoadingMoreProvider.notifier);
    loadingMore->setState(true);
    co_await appendNextPage();
    loadingMore->setState(false);
}

// A failed reload ends up in the list's state and is not thrown to the caller.
QCoro::Task<> CustomersController::refresh() {
    setState(state().toLoading());
    // Turns null when guard_ is destroyed along with this controller; the catch block must not
    // touch the state after that.
    const QPointer<QObject> alive(&guard_);
    try {
        co_await reloadFirstPage();
    } catch (...) {
        if (alive) publishError(std::current_exception());
    }
}

QCoro::Task<CustomerDuplicateCheckResult> CustomersController::checkDuplicates(QString name, QString phone,
                                                                               std::optional<QString> excludeId) {
    // repository_ is set by the build, so a call made earlier has to wait for it.
    co_await whenBuilt();
    co_return repository_->checkDuplicates(excludeId, name, phone);
}

// An exact match on name and phone is refused even with force; force only lets a phone number
// shared with another customer through. Both refusals come before anything is stored.
QCoro::Task<> CustomersController::addCustomer(CustomerEntity customer, bool force, bool refreshLists) {
    co_await whenBuilt();
    const CustomerDuplicateCheckResult duplicate =
        repository_->checkDuplicates(customer.id, customer.name, customer.phone);
    // The customer is checked along with the status because the message dereferences it.
    if (duplicate.status == CustomerDuplicateStatus::exactMatch && duplicate.customer) {
        throw DuplicateCustomerException(QStringLiteral("Bu isim ve telefon numarasına sahip müşteri zaten kayıtlı: ") +
                                         duplicate.customer->name + QStringLiteral(" (") + duplicate.customer->phone +
                                         QStringLiteral(")"));
    }
    if (duplicate.status == CustomerDuplicateStatus::phoneConflict && duplicate.customer && !force) {
        throw CustomerPhoneConflictException(QStringLiteral("Bu telefon numarası başka bir müşteride kayıtlı: ") +
                                             duplicate.customer->name);
    }
    // Set only after the duplicate checks, so a refused customer leaves the list on screen as it
    // was.
    if (refreshLists) setState(state().toLoading());
    try {
        repository_->create(customer);
    } catch (...) {
        // Replaces the loading state with the error, and the rethrow lets the calling form know
        // that nothing was added.
        publishError(std::current_exception());
        throw;
    }
    // Has its own try block, so an audit error cannot make a stored customer look like a failed
    // add.
    try {
        AuditEventDetails audit;
        audit.entityId = customer.id;
        audit.newValue =
            QStringLiteral("Ad: ") + customer.name + QStringLiteral(", Bakiye: ") + NumberFormatting::toTurkishCurrency(customer.balance);
        audit.notes = QStringLiteral("Yeni müşteri eklendi: ") + customer.name;
        container_.read(auditServiceProvider)->logEvent(QStringLiteral("customer"), QStringLiteral("customer_created"), audit);
    } catch (const std::exception& error) {
        logAuditFailure(error);
    }
    // Stopping here also skips the change notice and the sync request in invalidateAll, not just
    // the reload of this list.
    if (!refreshLists) co_return;
    // The row is stored: reporting a failed reload as a failed add would make the retry meet
    // the duplicate refusal, so the reload only shows its error.
    co_await reloadAfterWrite(QStringLiteral("[CustomersController]"));
    invalidateAll();
}

// Unlike addCustomer, this refuses only an exact match; a phone number shared with another
// customer does not stop an edit.
QCoro::Task<> CustomersController::updateCustomer(CustomerEntity customer) {
    co_await whenBuilt();
    // Asked before the state turns to loading, so a refusal leaves the list as it was.
    assertCutoffMaintenanceWritePermitted(QStringLiteral("CustomersController.updateCustomer"));
    const CustomerDuplicateCheckResult duplicate =
        repository_->checkDuplicates(customer.id, customer.name, customer.phone);
    if (duplicate.status == CustomerDuplicateStatus::exactMatch && duplicate.customer) {
        throw DuplicateCustomerException(
            QStringLiteral("Bu isim ve telefon numarasına sahip başka bir müşteri zaten kayıtlı: ") +
            duplicate.customer->name + QStringLiteral(" (") + duplicate.customer->phone + QStringLiteral(")"));
    }
    setState(state().toLoading());
    double storedBalance = 0.0;
    try {
        const std::optional<CustomerEntity> stored =
            customer.id.isEmpty() ? std::nullopt : repository_->findById(customer.id);
        // Without a stored row nothing would change: announcing it saved would lose the edit.
        if (!stored) throw StateError(missingCustomerMessage());
        // Kept from before the update because the audit entry names the old balance next to the
        // new one, and the row no longer holds it afterwards.
        storedBalance = stored->balance;
        // Zero changed rows means the customer disappeared between the read and the update, which
        // counts as missing too.
        if (repository_->update(customer) == 0) throw StateError(missingCustomerMessage());
    } catch (...) {
        publishError(std::current_exception());
        throw;
    }
    try {
        container_.read(auditServiceProvider)
            ->logCustomerUpdate(customer.id, customer.name,
                                QStringLiteral("Eski bakiye: ") + NumberFormatting::toTurkishCurrency(storedBalance) +
                                    QStringLiteral(", Yeni bakiye: ") + NumberFormatting::toTurkishCurrency(customer.balance));
    } catch (const std::exception& error) {
        logAuditFailure(error);
    }
    co_await reloadAfterWrite(QStringLiteral("[CustomersController] updateCustomer"));
    // The details page shows this record, not a list row.
    customerDetailProvider.invalidate(container_, customer.id);
    invalidateAll();
}

// Three things block a deletion, checked in this order: an open balance, a hazelnut lot still held
// and an active installment plan. The first one found is the reason shown, and remove runs only
// when none of them applies.
QCoro::Task<> CustomersController::deleteCustomer(QString customerId,
                                                  [[maybe_unused]] std::optional<QString> approvedByUserId,
                                                  [[maybe_unused]] std::optional<QString> approvedByUserName) {
    co_await whenBuilt();
    assertCutoffMaintenanceWritePermitted(QStringLiteral("CustomersController.deleteCustomer"));
    setState(state().toLoading());
    std::optional<CustomerEntity> stored;
    try {
        stored = repository_->findById(customerId);
        // Either sign blocks, but one kuruş does not: 100.01 - 100.00 comes out slightly above
        // 0.01 in binary and still passes, while 0.02 is refused. An unknown id skips this check.
        if (stored && std::abs(stored->balance) > kSettledLira) {
            // The sign is dropped from the figure and told in words: -50 reads as a debt of 50,
            // +50 as a credit of 50.
            const double owed = std::abs(stored->balance);
            throw StateError(QStringLiteral("Bakiyesi sıfır olmayan müşteri silinemez. Müşterinin ₺") +
                             NumberFormatting::toTurkishFixed(owed, 2) + QLatin1Char(' ') +
                             (stored->balance > 0 ? QStringLiteral("alacağı") : QStringLiteral("borcu")) +
                             QStringLiteral(" bulunmaktadır. Lütfen önce bakiyeyi kapatınız."));
        }
        for (const CustomerHazelnutEscrowEntity& lot : container_.read(hazelnutRepositoryProvider)->getCustomerEscrows(customerId)) {
            if (lot.remainingKg > kEmptyEscrowKg) {
                throw StateError(QStringLiteral(
                    "Aktif emanet fındığı bulunan müşteri silinemez. Lütfen önce emanetleri kapatınız."));
            }
        }
        for (const CustomerInstallmentPlanEntity& plan :
             container_.read(installmentRepositoryProvider)->getPlansForCustomer(customerId)) {
            // Only this status blocks; plans in any other status do not hold the customer back.
            if (plan.status == QLatin1String("active")) {
                throw StateError(QStringLiteral("Açık taksit planı bulunan müşteri silinemez. Lütfen önce taksit "
                                                "planını kapatınız veya iptal ediniz."));
            }
        }
        // Inside the same try as the checks, so a failure of the repository itself also replaces
        // the loading state and reaches the caller.
        repository_->remove(customerId);
    } catch (...) {
        publishError(std::current_exception());
        throw;
    }
    try {
        // May be null when nobody is signed in; the entry is then written without a user.
        const std::shared_ptr<const AuthUser> user = container_.read(currentUserProvider);
        container_.read(auditServiceProvider)
            ->logDelete(QStringLiteral("customer"), customerId,
                        stored ? stored->name : QStringLiteral("Bilinmeyen Müşteri"),
                        user ? std::optional<QString>(user->id) : std::nullopt,
                        user ? std::optional<QString>(user->name) : std::nullopt);
    } catch (const std::exception& error) {
        logAuditFailure(error);
    }
    co_await reloadAfterWrite(QStringLiteral("[CustomersController] deleteCustomer"));
    invalidateAll();
}

// An id match wins over a search. Trimming only serves the blank test: the lookup and the search
// both get the text as typed. The repository is read from the container, so this works before the
// build has finished.
std::optional<CustomerEntity> CustomersController::findByIdOrSearch(const QString& text) const {
    if (text.trimmed().isEmpty()) return std::nullopt;
    const std::shared_ptr<ICustomerRepository> repository = container_.read(customerRepositoryProvider);
    if (std::optional<CustomerEntity> byId = repository->findById(text)) return byId;
    std::vector<CustomerEntity> found = repository->search(text);
    if (found.empty()) return std::nullopt;
    // Only the first hit is returned, so the repository's search order decides which of several
    // matches it is.
    return std::move(found.front());
}

// Goes straight to the repository, past the pager and the list's search text and filter.
std::vector<CustomerEntity> CustomersController::getAllCustomers() const {
    return container_.read(customerRepositoryProvider)->findAll();
}

// A failure is logged and gives no link, so the caller has an empty result to handle instead of an
// exception.
QCoro::Task<std::optional<QString>> CustomersController::requestStatementLink(QString customerId) {
    try {
        // Read before the wait: this list may be rebuilt meanwhile, the cloud object stays.
        const std::shared_ptr<ICustomerPortalCloud> cloud = container_.read(customerPortalCloudProvider);
        // The await has to stay inside the try: an error that arrives after the wait is caught
        // here too.
        co_return co_await cloud->statementLink(std::move(customerId));
    } catch (const std::exception& error) {
        qDebug().noquote() << "[CustomersController] statement link:" << error.what();
    }
    co_return std::nullopt;
}

// Runs the audit first and drops this customer's cached details afterwards, even when the audit or
// the name lookup failed. The callback gets an empty name if the row is not found and chooses its
// own fallback. It is called before this returns, so it may capture its caller's locals by
// reference.
void CustomersController::auditAndRefreshCustomer(const QString& customerId,
                                                  const std::function<void(const QString& name)>& audit) {
    try {
        const std::optional<CustomerEntity> customer = container_.read(customerRepositoryProvider)->findById(customerId);
        audit(customer ? customer->name : QString());
    } catch (const std::exception& error) {
        logAuditFailure(error);
    }
    // These providers are keyed by customer id, so the pages of other customers keep what they
    // have loaded.
    customerTransactionsProvider.invalidate(container_, customerId);
    customerBalanceDetailsProvider.invalidate(container_, customerId);
    customerDetailProvider.invalidate(container_, customerId);
    customerInstallmentsProvider.invalidate(container_, customerId);
    customerInstallmentPlansProvider.invalidate(container_, customerId);
    // Owned by screens this layer does not see.
    container_.invalidateByName(QStringLiteral("customerActiveAdvancesProvider(") + customerId + QLatin1Char(')'));
}

// Returns the id of the stored ledger row, which submitCollection needs to tie a card charge to
// it.
QCoro::Task<QString> CustomersController::recordCollection(QString customerId, QString method, std::optional<QString> note,
                                                    std::optional<Json> metadata, MoneyCents amount) {
    const std::shared_ptr<PaymentService> payments = container_.read(paymentServiceProvider);
    // Comes first and may throw; nothing has been audited or reloaded at that point. The amount is
    // held in kuruş and passed on in lira, so 1250 goes in as 12.5.
    const QString rowId = payments->recordCollection(customerId, method, note, metadata, amount.toLira());
    auditAndRefreshCustomer(customerId, [this, &customerId, &method, amount](const QString& name) {
        container_.read(auditServiceProvider)
            ->logPayment(customerId, name.isEmpty() ? QStringLiteral("Bilinmeyen Müşteri") : name, method,
                         amount.toLira());
    });
    // Set only now, so a refused payment does not disturb the list.
    setState(state().toLoading());
    co_await reloadAfterWrite(QStringLiteral("[CustomersController] recordCollection"));
    invalidateAll();
    co_return rowId;
}

// The debt is stored with the note as typed; only the audit entry trims it.
QCoro::Task<> CustomersController::recordManualDebt(QString customerId, QString note, MoneyCents amount) {
    container_.read(paymentServiceProvider)->recordManualDebt(customerId, note, amount.toLira());
    auditAndRefreshCustomer(customerId, [this, &customerId, &note, amount](const QString& name) {
        const QString trimmed = note.trimmed();
        AuditEventDetails audit;
        audit.entityId = customerId;
        // Formatted from the whole kuruş, with no detour through a floating-point lira value.
        audit.newValue = QStringLiteral("Borç: ") + NumberFormatting::kurusToTurkishCurrency(amount.value());
        // A blank note is replaced by a sentence about the customer; with no name either, it reads
        // "Müşteri için elle borç eklendi".
        audit.notes = !trimmed.isEmpty()
                          ? trimmed
                          : (name.isEmpty() ? QStringLiteral("Müşteri") : name) + QStringLiteral(" için elle borç eklendi");
        container_.read(auditServiceProvider)
            ->logEvent(QStringLiteral("customer"), QStringLiteral("manual_debt_created"), audit);
    });
    co_await refresh();
    invalidateAll();
}

// Gives false only when a card without a terminal is not vouched for; other failures are thrown,
// and true means the ledger row is stored. Methods other than card skip both card branches and are
// recorded without metadata.
QCoro::Task<bool> CollectionCustomersController::submitCollection(QString customerId, QString method,
                                                                  std::optional<QString> note, MoneyCents amount,
                                                                  std::shared_ptr<CashierQuestion> question) {
    // Everything the ledger would refuse is refused before a card is charged for it.
    assertCutoffMaintenanceWritePermitted(QStringLiteral("CustomersController.submitCollection"));
    container_.read(paymentServiceProvider)->checkCollection(customerId, amount.toLira());

    const bool isCard = method == QLatin1String("card");
    // The list may be rebuilt (this controller dropped) while the terminal or the cashier is
    // asked: nothing below touches `this`; the container outlives every screen.
    ProviderContainer* const container = &container_;
    std::optional<Json> metadata;
    std::shared_ptr<PhysicalCardPaymentService> cards;
    std::optional<AuthorizedCardPayment> authorized;
    const std::shared_ptr<TerminalActionKeys> keys = container->read(terminalActionKeysProvider);
    // Names the action per customer, so collections from two customers do not share a terminal
    // key.
    const QString action = QStringLiteral("collection-") + customerId;
    if (isCard && hasConfiguredPosBridge(*container)) {
        cards = container->read(physicalCardPaymentServiceProvider);
        // Suspends until the terminal has answered. The action is reported finished only after the
        // ledger row is stored, so a try that fails earlier leaves it open.
        authorized = co_await cards->authorize(keys->keyFor(action, amount, method), amount);
        // Puts the authorization's data on the ledger row, so the row itself carries the card
        // payment it belongs to.
        metadata = authorized->ledgerMetadata();
    } else if (isCard) {
        // No terminal to approve it: the cashier vouches for the card.
        const bool isApproved = question && co_await question->ask(CashierQuestion::manualCardQuestion);
        // A missing question counts as a no, so without someone to vouch for the card nothing is
        // recorded.
        if (!isApproved) co_return false;
        metadata = PhysicalCardPaymentService::manualLedgerMetadata(QStringLiteral("customer_collection"));
    }
    // Fetched anew after the waits, since the controller that began this may be gone; the shared
    // pointer keeps this one alive while the collection is recorded.
    const std::shared_ptr<CustomersController> list = container->read(collectionCustomersControllerProvider.notifier);
    QString rowId;
    try {
        // Throws only while nothing is stored: later failures only show on the list.
        rowId = co_await list->recordCollection(customerId, method, note, metadata, amount);
    } catch (const std::exception& error) {
        // The card has been approved but no ledger row exists, so the charge is marked for
        // reconciliation before the error goes on. cards is set whenever authorized is.
        if (authorized) cards->markUnreconciled(*authorized, error);
        throw;
    }
    // Must not come before the row is stored, as a failed recording is still part of the same
    // action.
    keys->finished(action);
    if (authorized) {
        // Ties the approved charge to its ledger row by rowId; payments that did not go through
        // the terminal have nothing to settle.
        markCommittedOrUnreconciled(*cards, *authorized, action, rowId,
                                    QStringLiteral("customers_controller"));
    }
    co_return true;
}

// Puts the work off until the current step has ended, because invalidating the list's own provider
// can drop the very controller that is running. The task therefore captures the provider pointer
// and never this.
void CustomersController::invalidateAll() {
    const ProviderBase* own = kind_.provider;
    runAfterCurrentStep(container_, QStringLiteral("customers_controller:invalidateAll"),
                        [own](ProviderContainer& container) {
                            const auto invalidate = [&container](const ProviderBase& provider) {
                                // Providers that do not exist yet are left alone; they will read
                                // fresh data when first used.
                                if (container.exists(provider)) container.invalidate(provider);
                            };
                            // Needed for the general list, which is not among the three below; for
                            // those three it only names the same provider a second time.
                            invalidate(*own);
                            invalidate(salesCustomersControllerProvider.notifier);
                            invalidate(ordersCustomersControllerProvider.notifier);
                            invalidate(collectionCustomersControllerProvider.notifier);
                            invalidate(customerBalanceSummaryProvider);
                            invalidate(customerLookupMapProvider);
                            // Screens this one does not know follow the notice.
                            container.read(eventPublisherProvider)->publish(CustomerChangedEvent{});
                            requestSyncAfterWrite(container);
                        });
}

}  // namespace korvala
