/*
 * Listens for sale, collection, debt, order and hazelnut events and turns each into WhatsApp and
 * SMS notices. A subscription callback filters the event and starts a handleWith task, which loads
 * the settings, lets a plan function build the notices and passes each one to sendIfEnabled. Plan
 * functions only read repositories and fill template variables; queuing, sending and logging come
 * after them. Everything runs on one shared State: running tasks own it, while the subscriptions
 * hold it weakly. The settings must be known before planning starts, and an SMS log row is written
 * before its send begins.
 */
#include "domain/notifications/sms_notification_handler.h"

#include <QDebug>

#include "config/id_shortener.h"
#include "domain/events/hazelnut_events.h"
#include "domain/events/ledger_events.h"
#include "domain/events/order_events.h"
#include "domain/events/sale_events.h"
#include "domain/notifications/sms_template_vars.h"
#include "domain/notifications/template_resolver.h"
#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/i_financial_transaction_repository.h"
#include "domain/repositories/i_sale_repository.h"
#include "domain/repositories/i_sms_log_repository.h"
#include "domain/services/sms_service.h"
#include "platform/guarded_task_runner.h"
#include "platform/uuid.h"

namespace korvala {

// Owned jointly by the handler and its running tasks, so a task can finish after the handler is
// gone. The collaborators are const; the cached settings are the part that changes between
// notices.
struct SmsNotificationHandler::State {
    explicit State(Collaborators collaborators) : c(std::move(collaborators)) {}

    const Collaborators c;
    const TemplateResolver resolver{};
    // Filled by setCurrentSettings or by a successful load in settingsFor. While it is empty and
    // no load succeeds, handleWith ends without planning anything.
    std::optional<Settings> currentSettings;
    // What the notice tasks are bound to; it lives as long as any of them.
    QObject context;

    QString nextId() const { return c.uuids ? c.uuids->next() : uuidV4(); }
    // Dereferenced without a check, so the clock given in Collaborators must be non-null and must
    // outlive the running tasks as well as the handler.
    const Clock& clock() const { return *c.clock; }
};

namespace {

using State = SmsNotificationHandler::State;

// Amounts are doubles, so a paid sale can leave a tiny remainder such as 0.0000001. That does not
// count as debt, while a missing 0.01 does.
constexpr double kDebtThreshold = 0.001;
const QString kSendFailed = QStringLiteral("Send failed");

// One message to one phone, before any template is chosen. The key selects the templates and the
// variables fill them, so both channels work from the same data.
struct PlannedNotice {
    NotificationEventKey key;
    QString phone;
    TemplateVariables variables;
};
using Plan = std::vector<PlannedNotice>;

// A plain function pointer, so a planner cannot capture anything: what it needs comes through
// State, the shop and the event. An empty plan means that nobody is to be notified.
template <typename Event>
using Planner = Plan (*)(State&, const NoticeShop&, const Event&);

// The contact settled on after weighing the customer record against the event; its phone has
// passed isReachable.
struct Recipient {
    QString name;
    QString phone;
};

// A phone without a single digit reaches nobody: blanks and punctuation send nothing.
bool isReachable(const QString& phone) {
    // One digit is enough, as length and format are not checked: "+90" passes, "- -" and an empty
    // text do not.
    return std::any_of(phone.begin(), phone.end(), [](QChar character) { return character.isDigit(); });
}

// Writes the event key alone, which keeps customer data out of the log.
void warnFailed(NotificationEventKey key) {
    qWarning().noquote() << QStringLiteral("[SmsNotificationHandler] Bildirim gönderilemedi: ") + wireValue(key);
}

// The exception is dropped on purpose of the logging rule: its text could carry a phone or a
// message. The key is captured by value because the handler may run long after the caller has
// returned.
GuardedTaskRunner::ErrorHandler warningFor(NotificationEventKey key) {
    return [key](std::exception_ptr) { warnFailed(key); };
}

// The loader's settings at the moment of the notice, else the last ones known.
QCoro::Task<std::optional<Settings>> settingsFor(std::shared_ptr<State> state) {
    // Without a loader the cached settings are used directly. The state comes in by value, so it
    // stays alive while the load is suspended.
    if (state->c.loadSettings) {
        try {
            std::optional<Settings> loaded = co_await state->c.loadSettings();
            // An empty result leaves the cache alone, so one load without settings does not
            // silence later notices.
            if (loaded) state->currentSettings = std::move(loaded);
        } catch (const std::exception& error) {
            qDebug().noquote() << QStringLiteral("[SmsNotificationHandler] Ayarlar yüklenemedi: ") +
                                      QString::fromUtf8(error.what());
        }
    }
    // A copy: GCC 12 moves a returned member out of the cache.
    co_return std::optional<Settings>(state->currentSettings);
}

// All parameters are taken by value, since the coroutine goes on after sendAndLog has returned and
// references to its locals would dangle.
QCoro::Task<> sendAndRecord(std::shared_ptr<State> state, std::shared_ptr<SmsService> service, QString logId,
                            QString phone, QString message) {
    // Starts out as failed, and only a true result from sendSms clears it. A null service and a
    // false result therefore both record "Send failed", while an exception replaces that with its
    // own text.
    std::optional<QString> failure = kSendFailed;
    try {
        if (service && co_await service->sendSms(phone, message)) failure.reset();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (failure) {
        // The log repository is used without a check here; sendAndLog starts this task only when
        // there is one.
        state->c.smsLogs->updateStatus(logId, SmsLogStatus::failed, failure);
    } else {
        // The time is read after the transport has answered, so it marks the end of the send and
        // not the creation of the row. A failed row gets no such time.
        state->c.smsLogs->updateStatus(logId, SmsLogStatus::sent, std::nullopt, state->clock().now());
    }
}

// Creates the log row and then starts the send as a separate task. The id made here ties the two
// together: sendAndRecord updates the row by it.
void sendAndLog(const std::shared_ptr<State>& state, NotificationEventKey key, const QString& message,
                const QString& phone) {
    SmsLogEntry entry;
    entry.id = state->nextId();
    entry.phone = phone;
    entry.eventType = wireValue(key);
    entry.message = message;
    entry.createdAt = state->clock().now();
    // The row has to exist before the task starts, or updateStatus would have nothing to update.
    // If the insert throws, the send is not started.
    if (state->c.smsLogs) state->c.smsLogs->insertLog(entry);
    const std::shared_ptr<SmsService> service = state->c.getSmsService ? state->c.getSmsService() : nullptr;
    // No SMS goes out without a log repository, because its outcome could not be recorded.
    if (!state->c.smsLogs) return;
    // The transport was fetched just above for this one message, and the task holds it until the
    // send is over.
    GuardedTaskRunner::start(&state->context, sendAndRecord(state, service, entry.id, phone, message),
                             QStringLiteral("[SmsNotificationHandler]"), warningFor(key));
}

// A missing text and one made only of whitespace both mean that the channel is switched off for
// this notice.
bool isBlank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

// Resolves the two channels independently: either, both or neither may give a text. The WhatsApp
// request and the SMS log row get separate ids from nextId.
void sendIfEnabled(const std::shared_ptr<State>& state, const PlannedNotice& notice, const Settings& settings) {
    const std::optional<QString> sms = state->resolver.resolve(notice.key, settings, notice.variables);
    const std::optional<QString> whatsApp = state->resolver.resolveWhatsApp(notice.key, settings, notice.variables);
    if (!isBlank(whatsApp) && state->c.enqueueWhatsApp) {
        WhatsAppNotice request{state->nextId(), notice.key, notice.phone, *whatsApp, notice.variables};
        // The queue is not awaited here, so the SMS below does not wait for the outbox. The
        // warning carries the notice's own key, which for the second notice of a sale is
        // debtCreated.
        GuardedTaskRunner::start(&state->context, state->c.enqueueWhatsApp(std::move(request)),
                                 QStringLiteral("[SmsNotificationHandler]"), warningFor(notice.key));
    }
    if (!isBlank(sms)) sendAndLog(state, notice.key, *sms, notice.phone);
}

// The event is copied into the coroutine: the publisher's reference may be gone once the settings
// load suspends.
template <typename Event>
QCoro::Task<> handleWith(std::shared_ptr<State> state, Event event, Planner<Event> plan) {
    // Loading comes first, so the planner reads customers, sales and the ledger after the
    // suspension and sees their state at that moment, not at the moment of the event.
    const std::optional<Settings> settings = co_await settingsFor(state);
    if (!settings) co_return;
    const NoticeShop shop{settings->businessName, settings->currency};
    // The loop has no suspension point, and all notices of one event use the same settings copy,
    // even if the cache changes meanwhile.
    for (const PlannedNotice& notice : plan(*state, shop, event)) sendIfEnabled(state, notice, *settings);
}

// Gives the customer only when there is a phone to write to. An exception from the lookup passes
// through and ends the whole task, unlike in orderRecipient.
std::optional<CustomerEntity> reachableCustomer(State& state, const QString& customerId) {
    std::optional<CustomerEntity> customer = state.c.customers->findById(customerId);
    if (!customer || !isReachable(customer->phone)) return std::nullopt;
    return customer;
}

// Searches the customer's own rows for the id, so the row has to be listed under the customer the
// event names. A missing ledger, an empty id or no match gives nothing, and the callers then send
// no notice.
std::optional<FinancialTransactionEntity> ledgerEntry(State& state, const QString& customerId, const QString& id) {
    if (!state.c.ledger || id.isEmpty()) return std::nullopt;
    for (FinancialTransactionEntity& entry : state.c.ledger->getByCustomerId(customerId)) {
        if (entry.id == id) return std::move(entry);
    }
    return std::nullopt;
}

// Gives up to two notices for the same phone: the sale itself and, when part of it is unpaid, a
// debt notice. The amounts come from the stored sale, the item lines from the event. A missing
// sale or customer cancels both.
Plan planSale(State& state, const NoticeShop& shop, const SaleCreatedEvent& event) {
    if (!state.c.sales || event.saleId.isEmpty()) return {};
    const std::optional<SaleEntity> sale = state.c.sales->findById(event.saleId);
    const std::optional<CustomerEntity> customer = reachableCustomer(state, event.customerId);
    if (!sale || !customer) return {};
    Plan plan;
    plan.push_back(
        {NotificationEventKey::saleCreated, customer->phone,
         SmsTemplateVars::forSale(
             shop, {customer->name, event.items, sale->id, sale->discountAmount, sale->paidAmount, sale->totalAmount},
             state.clock())});
    // A total of 250 with 100 paid leaves 150 and adds the debt notice; 250 paid in full or
    // overpaid does not.
    if (sale->totalAmount - sale->paidAmount > kDebtThreshold) {
        plan.push_back({NotificationEventKey::debtCreated, customer->phone,
                        SmsTemplateVars::forDebt(shop,
                                                 {customer->name, std::nullopt, sale->id, customer->balance,
                                                  sale->paidAmount, sale->totalAmount, sale->discountAmount},
                                                 state.clock())});
    }
    return plan;
}

// Needs the ledger row for the collected amount and the customer record for what is still owed, so
// it sends nothing when either is missing.
Plan planCollection(State& state, const NoticeShop& shop, const CollectionRecordedEvent& event) {
    const std::optional<CustomerEntity> customer = reachableCustomer(state, event.customerId);
    if (!customer) return {};
    const std::optional<FinancialTransactionEntity> entry = ledgerEntry(state, event.customerId, event.transactionId);
    if (!entry) return {};
    // A negative balance means that the customer owes: -120 becomes a remaining debt of 120, while
    // 80 or 0 becomes 0.
    const double remaining = customer->balance < 0 ? -customer->balance : 0.0;
    return {{NotificationEventKey::collectionRecorded, customer->phone,
             SmsTemplateVars::forCollection(shop, {customer->name, event.transactionId, entry->amount, remaining},
                                            state.clock())}};
}

// Shares the debtCreated key, and so its templates, with the unpaid part of a sale. The paid
// amount is 0, so the whole ledger amount is shown as debt, and the event's notes become the
// description.
Plan planManualDebt(State& state, const NoticeShop& shop, const ManualDebtAddedEvent& event) {
    const std::optional<CustomerEntity> customer = reachableCustomer(state, event.customerId);
    if (!customer) return {};
    const std::optional<FinancialTransactionEntity> entry = ledgerEntry(state, event.customerId, event.transactionId);
    if (!entry) return {};
    return {{NotificationEventKey::debtCreated, customer->phone,
             SmsTemplateVars::forDebt(
                 shop, {customer->name, event.notes, event.transactionId, customer->balance, 0.0, entry->amount},
                 state.clock())}};
}

// Picks phone and name separately: the customer record wins, and the event's contact fills in
// whatever is blank there. An order without a customer id is served from the event alone.
std::optional<Recipient> orderRecipient(State& state, const OrderContactFields& order) {
    std::optional<CustomerEntity> customer;
    if (!order.customerId.isEmpty()) {
        try {
            customer = state.c.customers->findById(order.customerId);
        } catch (const std::exception&) {
            customer.reset();  // a failed lookup counts as not found: the event's own contact decides
        }
    }
    QString phone = customer ? customer->phone.trimmed() : QString();
    if (phone.isEmpty()) phone = order.customerPhone.value_or(QString()).trimmed();
    // The event's phone replaces only a blank one. A record phone of "-" is not blank, so it is
    // kept, fails this check and ends the notice.
    if (!isReachable(phone)) return std::nullopt;
    QString name = customer ? customer->name.trimmed() : QString();
    if (name.isEmpty()) name = order.customerName.value_or(QString()).trimmed();
    // A missing name does not stop the notice; the general word for customer is used in its place.
    if (name.isEmpty()) name = QStringLiteral("Müşteri");
    return Recipient{name, phone};
}

// Puts "0" in place of an empty number, so the message still shows an order number.
QString orderNumberOf(const OrderContactFields& order) {
    return order.orderNumber.isEmpty() ? QStringLiteral("0") : order.orderNumber;
}

Plan planOrderCreated(State& state, const NoticeShop& shop, const OrderCreatedEvent& event) {
    const std::optional<Recipient> to = orderRecipient(state, event);
    if (!to) return {};
    // The facts are filled by position. Neighbouring numbers of the same type would still compile
    // if swapped and would show up under the wrong label, so keep the order of the struct.
    const OrderNoticeFacts facts{to->name,
                                 event.items,
                                 event.notes,
                                 orderNumberOf(event),
                                 event.remainingDebt,
                                 event.discountAmount,
                                 event.paidAmount,
                                 event.totalAmount,
                                 event.paymentMethod,
                                 event.paymentStatus};
    return {{NotificationEventKey::orderCreated, to->phone, SmsTemplateVars::forOrder(shop, facts, state.clock())}};
}

// Common body for the ready, shipped and delivered events, which share these field names. They
// pass no payment method, so that variable ends up empty, unlike in planOrderCreated.
template <typename Event>
Plan planOrderSettled(State& state, const NoticeShop& shop, const Event& event, NotificationEventKey key) {
    const std::optional<Recipient> to = orderRecipient(state, event);
    if (!to) return {};
    const OrderNoticeFacts facts{to->name,         event.itemNames,      event.notes,      orderNumberOf(event),
                                 event.debtAmount, event.discountAmount, event.paidAmount, event.totalAmount,
                                 std::nullopt,     event.paymentStatus};
    return {{key, to->phone, SmsTemplateVars::forOrder(shop, facts, state.clock())}};
}

// A Planner has no key parameter, so thin wrappers like this one fix the key for each event type.
Plan planOrderReady(State& state, const NoticeShop& shop, const OrderReadyEvent& event) {
    return planOrderSettled(state, shop, event, NotificationEventKey::orderReady);
}
Plan planOrderShipped(State& state, const NoticeShop& shop, const OrderShippedEvent& event) {
    return planOrderSettled(state, shop, event, NotificationEventKey::orderShipped);
}
Plan planOrderDelivered(State& state, const NoticeShop& shop, const OrderDeliveredEvent& event) {
    return planOrderSettled(state, shop, event, NotificationEventKey::orderDelivered);
}

// Used for steps whose message needs no amounts or items: only the name, the order number and the
// note are passed on.
template <typename Event>
Plan planOrderStep(State& state, const NoticeShop& shop, const Event& event, NotificationEventKey key) {
    const std::optional<Recipient> to = orderRecipient(state, event);
    if (!to) return {};
    return {{key, to->phone,
             SmsTemplateVars::forOrderStep(shop, to->name, orderNumberOf(event), event.notes, state.clock())}};
}

Plan planOrderPreparing(State& state, const NoticeShop& shop, const OrderPreparingEvent& event) {
    return planOrderStep(state, shop, event, NotificationEventKey::orderPreparing);
}
Plan planOrderCancelled(State& state, const NoticeShop& shop, const OrderCancelledEvent& event) {
    return planOrderStep(state, shop, event, NotificationEventKey::orderCancelled);
}

// The event's own contact, completed from the customer record when a part of it is missing.
std::optional<Recipient> hazelnutRecipient(State& state, const QString& customerId, const std::optional<QString>& name,
                                           const std::optional<QString>& phone) {
    Recipient to{name.value_or(QString()), phone.value_or(QString())};
    // The record is read when either part is empty. Nothing is trimmed here, so a name made of
    // blanks counts as present.
    if (to.name.isEmpty() || to.phone.isEmpty()) {
        if (const std::optional<CustomerEntity> customer = state.c.customers->findById(customerId)) {
            // A found record supplies the phone even when only the name was missing; the name from
            // the event is kept if there is one. When no record is found, the event's values
            // stand.
            to.phone = customer->phone;
            if (to.name.isEmpty()) to.name = customer->name;
        }
    }
    if (!isReachable(to.phone)) return std::nullopt;
    return to;
}

Plan planHazelnutEscrow(State& state, const NoticeShop& shop, const HazelnutEscrowCreatedEvent& event) {
    const std::optional<Recipient> to =
        hazelnutRecipient(state, event.customerId, event.customerName, event.customerPhone);
    if (!to) return {};
    const QString ticket = event.ticketNumber.value_or(QString()).trimmed();
    const QString warehouse = event.warehouseName.value_or(QString()).trimmed();
    // A blank ticket number is replaced by the short form of the escrow id, and a blank warehouse
    // by "Ana Depo". The last value prefers the customer's total: 1500 in total with 400 remaining
    // shows 1500, while a total of 0 shows 400.
    const HazelnutEscrowNoticeFacts facts{
        to->name,
        event.notes,
        ticket.isEmpty() ? IdShortener::toShortId(event.escrowId) : ticket,
        event.sackCount,
        warehouse.isEmpty() ? QStringLiteral("Ana Depo") : *event.warehouseName,
        event.grossKg,
        event.netKg,
        event.rendiment,
        event.tareKg,
        event.customerTotalRemainingKg > 0 ? event.customerTotalRemainingKg : event.remainingKg};
    return {{NotificationEventKey::hazelnutEscrowCreated, to->phone,
             SmsTemplateVars::forHazelnutEscrow(shop, facts, state.clock())}};
}

// Takes its figures from the event itself; the customer record serves only to complete the
// contact. The settlement type is still a raw code here and gets its label in forHazelnutPriceCut.
Plan planHazelnutPriceCut(State& state, const NoticeShop& shop, const HazelnutPriceCutEvent& event) {
    const std::optional<Recipient> to =
        hazelnutRecipient(state, event.customerId, event.customerName, event.customerPhone);
    if (!to) return {};
    const HazelnutPriceCutNoticeFacts facts{
        to->name,         event.notes,          event.settlementType,    event.basePriceForRendiment50,
        event.cutKg,      event.effectivePrice, event.remainingEscrowKg, event.rendiment,
        event.totalAmount};
    return {{NotificationEventKey::hazelnutPriceCut, to->phone,
             SmsTemplateVars::forHazelnutPriceCut(shop, facts, state.clock())}};
}

// Runs before a task is started. Sales, collections, manual debts and hazelnut events need a
// customer id, even if the event carries a phone of its own.
template <typename Event>
bool hasCustomerId(const Event& event) {
    return !event.customerId.isEmpty();
}

// Orders may come from people without a customer record, so a phone alone is enough. This is only
// a coarse filter: a phone of "-" passes and is turned down later by orderRecipient.
template <typename Event>
bool hasOrderContact(const Event& event) {
    return !event.customerId.isEmpty() || !event.customerPhone.value_or(QString()).trimmed().isEmpty();
}

// The key given here only labels warnings of the handling task; the notices carry the keys set by
// their planner.
template <typename Event>
EventPublisher::SubscriptionId subscribeTo(const std::shared_ptr<State>& shared, bool (*isFor)(const Event&),
                                           Planner<Event> plan, NotificationEventKey key) {
    // State owns the publisher through its collaborators, so a strong pointer inside the callback
    // would form a ring that keeps both alive.
    const std::weak_ptr<State> weak = shared;
    return shared->c.events->subscribe<Event>([weak, isFor, plan, key](const Event& event) {
        // From here on the task holds a strong reference, which carries the state through all its
        // suspensions. If the state is already gone, the event is dropped.
        const std::shared_ptr<State> state = weak.lock();
        if (!state || !isFor(event)) return;
        GuardedTaskRunner::start(&state->context, handleWith<Event>(state, event, plan),
                                 QStringLiteral("[SmsNotificationHandler]"), warningFor(key));
    });
}

}  // namespace

SmsNotificationHandler::SmsNotificationHandler(Collaborators collaborators)
    : state_(std::make_shared<State>(std::move(collaborators))) {
    // Without a publisher or a customer repository the handler stays idle and isListening() is
    // false. The planners rely on this check and use the customers without testing them again.
    if (!state_->c.events || !state_->c.customers) return;
    subscriptions_.push_back(
        subscribeTo<SaleCreatedEvent>(state_, hasCustomerId, planSale, NotificationEventKey::saleCreated));
    subscriptions_.push_back(subscribeTo<CollectionRecordedEvent>(state_, hasCustomerId, planCollection,
                                                                  NotificationEventKey::collectionRecorded));
    subscriptions_.push_back(
        subscribeTo<OrderCreatedEvent>(state_, hasOrderContact, planOrderCreated, NotificationEventKey::orderCreated));
    subscriptions_.push_back(subscribeTo<OrderDeliveredEvent>(state_, hasOrderContact, planOrderDelivered,
                                                              NotificationEventKey::orderDelivered));
    subscriptions_.push_back(subscribeTo<OrderPreparingEvent>(state_, hasOrderContact, planOrderPreparing,
                                                              NotificationEventKey::orderPreparing));
    subscriptions_.push_back(
        subscribeTo<OrderReadyEvent>(state_, hasOrderContact, planOrderReady, NotificationEventKey::orderReady));
    subscriptions_.push_back(
        subscribeTo<OrderShippedEvent>(state_, hasOrderContact, planOrderShipped, NotificationEventKey::orderShipped));
    subscriptions_.push_back(subscribeTo<OrderCancelledEvent>(state_, hasOrderContact, planOrderCancelled,
                                                              NotificationEventKey::orderCancelled));
    subscriptions_.push_back(
        subscribeTo<ManualDebtAddedEvent>(state_, hasCustomerId, planManualDebt, NotificationEventKey::debtCreated));
    subscriptions_.push_back(subscribeTo<HazelnutEscrowCreatedEvent>(state_, hasCustomerId, planHazelnutEscrow,
                                                                     NotificationEventKey::hazelnutEscrowCreated));
    subscriptions_.push_back(subscribeTo<HazelnutPriceCutEvent>(state_, hasCustomerId, planHazelnutPriceCut,
                                                                NotificationEventKey::hazelnutPriceCut));
}

SmsNotificationHandler::~SmsNotificationHandler() { dispose(); }

// Can be called repeatedly, as the destructor does after an explicit call. With no subscriptions
// the loop does not run, so a missing publisher is never touched.
void SmsNotificationHandler::dispose() {
    for (const EventPublisher::SubscriptionId id : subscriptions_) state_->c.events->unsubscribe(id);
    subscriptions_.clear();
}

// Gives the notices something to fall back on before the first load; the next successful load
// overwrites it.
void SmsNotificationHandler::setCurrentSettings(Settings settings) { state_->currentSettings = std::move(settings); }

// Returns a copy, which may be newer than what setCurrentSettings was given, since each notice can
// refresh the cache.
std::optional<Settings> SmsNotificationHandler::currentSettings() const { return state_->currentSettings; }

}  // namespace korvala
