/*
 * Carries out the hazelnut writes in a fixed order: the repository first, then the refreshes of
 * data gone stale, then a sync request, and for intakes and price cuts an event last. A repository
 * failure reaches the caller before the later steps run, while a failure in the event step is
 * logged and swallowed. Which data goes stale is worked out by a free function that returns a
 * plain list, and the controller passes its entries on. The last base price is kept in preferences
 * on a best-effort basis.
 */
#include "presentation/controllers/hazelnut_controller.h"

#include <QDebug>
#include <exception>

#include "domain/events/event_publisher.h"
#include "domain/events/hazelnut_events.h"
#include "domain/utils/amount_ceiling.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/errors.h"
#include "platform/shared_preferences.h"

namespace korvala {

namespace {

const QString kEventContext = QStringLiteral("hazelnut_event_publish");
const QString kLookupContext = QStringLiteral("hazelnut_customer_lookup");

// These three helpers differ in the last two values: a provider without a key, one member of a
// family by its key, and a family as a whole, marked by the flag because it has no key either.
HazelnutRefresh plain(const char* name) { return {QString::fromLatin1(name), std::nullopt, false}; }
HazelnutRefresh hazelnutMember(const char* name, const QString& key) { return {QString::fromLatin1(name), key, false}; }
HazelnutRefresh wholeFamily(const char* name) { return {QString::fromLatin1(name), std::nullopt, true}; }

// What a change of a producer's escrows, ledger and balance leaves stale on the customer screens.
std::vector<HazelnutRefresh> customerMoney(const QString& customer) {
    return {plain("customersControllerProvider"), hazelnutMember("customerDetailProvider", customer),
            hazelnutMember("customerTransactionsProvider", customer), hazelnutMember("customerBalanceDetailsProvider", customer),
            plain("customerBalanceSummaryProvider")};
}

// The warehouse list is not included: each caller adds warehousesProvider itself.
std::vector<HazelnutRefresh> hazelnutWarehouseOf(const QString& warehouse) {
    return {hazelnutMember("warehouseDetailProvider", warehouse), hazelnutMember("warehouseMovementsProvider", warehouse),
            hazelnutMember("warehouseEscrowsProvider", warehouse)};
}

// The two vectors must be different objects: inserting a vector's own range into itself is
// undefined.
void append(std::vector<HazelnutRefresh>& to, const std::vector<HazelnutRefresh>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// Missing and empty text become the same answer, so callers test once. Nothing is trimmed: a
// single space counts as text.
std::optional<QString> nonEmpty(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return std::nullopt;
    return text;
}

std::optional<QString> nonEmpty(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return text;
}

}  // namespace

// Rethrowing is the way to get back the type of a stored exception. The pointer must not be null,
// so call this with std::current_exception() inside a catch block, as the controller does.
// Anything that is not a std::exception is logged as unknown.
void logHazelnutFailure(const std::exception_ptr& failure, const QString& context) noexcept {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        TelemetryService::instance().logError(error, QString(), context);
    } catch (...) {
        TelemetryService::instance().logError(QStringLiteral("unknown"), QStringLiteral("unknown failure"), QString(),
                                              context);
    }
}

void logHazelnutWarning(const QString& event, const std::exception& error) noexcept {
    // An AppError carries its own message, which is preferred; other exceptions fall back to
    // what(), read as UTF-8.
    const auto* app = dynamic_cast<const AppError*>(&error);
    const QString text = app ? app->message() : QString::fromUtf8(error.what());
    TelemetryService::instance().logStructured(event, TelemetryLevel::warning, Json{{"error", toStd(text)}});
}

// Decides from the kind of write and the ids alone, and triggers nothing itself. The caller must
// fill the ids that a case reads, as an empty one gives a refresh with an empty key. afterWrite
// passes the entries on in list order.
std::vector<HazelnutRefresh> hazelnutRefreshesAfter(HazelnutWrite write, const HazelnutRefreshIds& ids) {
    const QString& customer = ids.customerId;
    const QString& warehouse = ids.warehouseId;
    std::vector<HazelnutRefresh> out;
    switch (write) {
        case HazelnutWrite::saveWarehouse:
            return {hazelnutMember("warehouseDetailProvider", warehouse), plain("warehousesProvider")};
        case HazelnutWrite::deleteWarehouse:
            out = {plain("warehousesProvider")};
            append(out, hazelnutWarehouseOf(warehouse));
            return out;
        case HazelnutWrite::dispatchFromWarehouse:
            return {hazelnutMember("warehouseDetailProvider", warehouse), hazelnutMember("warehouseMovementsProvider", warehouse),
                    plain("warehousesProvider")};
        // Each of the three member kinds appears twice, for source and target, as stock leaves one
        // warehouse and enters the other.
        case HazelnutWrite::transferBetweenWarehouses: {
            const QString& target = ids.targetWarehouseId;
            return {hazelnutMember("warehouseDetailProvider", warehouse),    hazelnutMember("warehouseDetailProvider", target),
                    hazelnutMember("warehouseMovementsProvider", warehouse), hazelnutMember("warehouseMovementsProvider", target),
                    hazelnutMember("warehouseEscrowsProvider", warehouse),   hazelnutMember("warehouseEscrowsProvider", target),
                    plain("warehousesProvider")};
        }
        case HazelnutWrite::returnEscrowBatch:
            out = {hazelnutMember("customerEscrowsProvider", customer), hazelnutMember("customerEscrowMovementsProvider", customer),
                   plain("customersControllerProvider"), plain("customerBalanceSummaryProvider"),
                   plain("warehousesProvider")};
            append(out, hazelnutWarehouseOf(warehouse));
            append(out, {plain("allActiveEscrowsProvider"), plain("dashboardProvider")});
            return out;
        // An intake changes a warehouse and the customer's lots, and the settlement that can go
        // with it touches price cuts, balances and advances as well.
        case HazelnutWrite::addEscrowWithAdvanceSettlement:
            out = {plain("warehousesProvider")};
            append(out, hazelnutWarehouseOf(warehouse));
            append(out, {hazelnutMember("customerEscrowsProvider", customer), hazelnutMember("customerEscrowMovementsProvider", customer),
                         hazelnutMember("customerPriceCutsProvider", customer)});
            append(out, customerMoney(customer));
            append(out, {hazelnutMember("customerActiveAdvancesProvider", customer), plain("allActiveEscrowsProvider"),
                         plain("dashboardProvider")});
            return out;
        case HazelnutWrite::cutEscrowPrice:
        case HazelnutWrite::cutBulkEscrowPrice:
        case HazelnutWrite::recordDirectPurchase:
            out = {hazelnutMember("customerEscrowsProvider", customer), hazelnutMember("customerEscrowMovementsProvider", customer),
                   hazelnutMember("customerPriceCutsProvider", customer)};
            append(out, customerMoney(customer));
            append(out, {hazelnutMember("customerActiveAdvancesProvider", customer), plain("allActiveEscrowsProvider"),
                         plain("warehousesProvider")});
            // The purchase case reads the warehouse id. The two cuts are reported without one, so
            // the escrow lists of the whole family are refreshed instead.
            if (write == HazelnutWrite::recordDirectPurchase) {
                append(out, hazelnutWarehouseOf(warehouse));
            } else {
                out.push_back(wholeFamily("warehouseEscrowsProvider"));
            }
            out.push_back(plain("dashboardProvider"));
            return out;
        case HazelnutWrite::recordAdvancePayment:
            out = customerMoney(customer);
            append(out, {hazelnutMember("customerEscrowsProvider", customer), hazelnutMember("customerEscrowMovementsProvider", customer),
                         hazelnutMember("customerActiveAdvancesProvider", customer), plain("dashboardProvider")});
            return out;
    }
    return out;
}

HazelnutController::HazelnutController(HazelnutControllerParts parts) : parts_(std::move(parts)) {}

std::vector<WarehouseEntity> HazelnutController::getWarehouses() {
    std::vector<WarehouseEntity> warehouses = parts_.repository->getWarehouses();
    // Past this line the repository holds no warehouse, so a default one is stored and returned; a
    // later call finds it and stops here. The result has at least one entry unless the repository
    // throws.
    if (!warehouses.empty()) return warehouses;
    const Timestamp now = SystemClock::instance().now();
    WarehouseEntity main;
    main.id = kDefaultWarehouseId;
    main.name = QStringLiteral("Ana Depo (Silo 1)");
    main.location = QStringLiteral("Merkez");
    main.capacityKg = 50000;
    main.currentStockKg = 0;
    main.averageRendiment = 50;
    main.isActive = true;
    main.createdAt = now;
    main.updatedAt = now;
    parts_.repository->saveWarehouse(main);
    // Comes after the save, so a reload started by this refresh can find the new row. afterWrite
    // is not used, so no sync is requested for it.
    if (parts_.refresh) parts_.refresh(plain("warehousesProvider"));
    return {main};
}

std::vector<CustomerHazelnutEscrowEntity> HazelnutController::getCustomerEscrows(const QString& customerId) {
    return parts_.repository->getCustomerEscrows(customerId);
}

std::vector<HazelnutAdvanceSummary> HazelnutController::getActiveCustomerAdvances(const QString& customerId) {
    return parts_.repository->getActiveCustomerAdvances(customerId);
}

// Missing preferences, no stored value, an unusable value and a read error all end as no price, so
// callers handle one case. The negated comparison below also turns away NaN.
std::optional<double> HazelnutController::getLastBasePrice50() const {
    try {
        const std::shared_ptr<SharedPreferences> preferences = parts_.preferences ? parts_.preferences() : nullptr;
        if (!preferences) return std::nullopt;
        const std::optional<double> stored = preferences->getDouble(kLastBasePriceKey);
        if (!stored || !(*stored > 0)) return std::nullopt;
        return stored;
    } catch (const std::exception& error) {
        qDebug().noquote() << "[HazelnutController] last base price unreadable:" << error.what();
        return std::nullopt;
    }
}

// The same rule as on reading: only a price above 0 counts. Neither a refused write nor a
// std::exception from the preferences reaches the caller; both leave just a debug line.
void HazelnutController::saveLastBasePrice50(double price) const {
    if (!(price > 0)) return;
    try {
        const std::shared_ptr<SharedPreferences> preferences = parts_.preferences ? parts_.preferences() : nullptr;
        if (preferences && !preferences->setDouble(kLastBasePriceKey, price)) {
            qDebug().noquote() << "[HazelnutController] last base price not stored";
        }
    } catch (const std::exception& error) {
        qDebug().noquote() << "[HazelnutController] last base price not stored:" << error.what();
    }
}

// To be called only after the repository call has returned, so that reloads read the new rows and
// nothing is refreshed for a failed write. Both callbacks are optional. The sync request comes
// after the last refresh.
void HazelnutController::afterWrite(HazelnutWrite write, const HazelnutRefreshIds& ids) {
    if (parts_.refresh) {
        for (const HazelnutRefresh& refresh : hazelnutRefreshesAfter(write, ids)) parts_.refresh(refresh);
    }
    if (parts_.requestSync) parts_.requestSync();
}

void HazelnutController::saveWarehouse(const WarehouseEntity& warehouse) {
    parts_.repository->saveWarehouse(warehouse);
    // The ids are given by position: customer, warehouse, target warehouse. Empty braces mark
    // those that this kind of write does not use.
    afterWrite(HazelnutWrite::saveWarehouse, {{}, warehouse.id, {}});
}

void HazelnutController::deleteWarehouse(const QString& warehouseId) {
    parts_.repository->deleteWarehouse(warehouseId);
    afterWrite(HazelnutWrite::deleteWarehouse, {{}, warehouseId, {}});
}

WarehouseHazelnutMovementEntity HazelnutController::dispatchFromWarehouse(const std::optional<QString>& description,
                                                                          const QString& movementType,
                                                                          const QString& warehouseId, double kg) {
    // The repository takes these arguments in another order than this method. Warehouse id and
    // movement type are both QString, so a mix-up would still compile.
    WarehouseHazelnutMovementEntity movement =
        parts_.repository->dispatchFromWarehouse(warehouseId, kg, movementType, description);
    afterWrite(HazelnutWrite::dispatchFromWarehouse, {{}, warehouseId, {}});
    return movement;
}

void HazelnutController::transferBetweenWarehouses(const std::optional<QString>& description, const QString& sourceId,
                                                   const QString& targetId, double kg) {
    parts_.repository->transferBetweenWarehouses(sourceId, targetId, kg, description);
    afterWrite(HazelnutWrite::transferBetweenWarehouses, {{}, sourceId, targetId});
}

CustomerHazelnutEscrowEntity HazelnutController::returnEscrowBatch(const QString& customerId, const QString& escrowId,
                                                                   const std::optional<QString>& notes,
                                                                   const QString& warehouseId, double kg) {
    // The repository gets the lot by its escrow id alone. Customer and warehouse serve only the
    // refreshes below, so they must be the ones the lot belongs to, or the wrong entries are
    // reloaded.
    CustomerHazelnutEscrowEntity escrow = parts_.repository->returnEscrowBatch(escrowId, notes, kg);
    afterWrite(HazelnutWrite::returnEscrowBatch, {customerId, warehouseId, {}});
    return escrow;
}

EscrowAdvanceSettlementResult HazelnutController::addEscrowWithAdvanceSettlement(
    bool offsetAdvances, std::optional<double> marketBasePrice50, const CustomerHazelnutEscrowEntity& escrow,
    bool isEventSuppressed) {
    EscrowAdvanceSettlementResult result =
        parts_.repository->addEscrowWithAdvanceSettlement(escrow, offsetAdvances, marketBasePrice50);
    afterWrite(HazelnutWrite::addEscrowWithAdvanceSettlement, {escrow.customerId, escrow.warehouseId, {}});
    // Runs last, when the write and its refreshes are done. The captured references hold because
    // guardEvent calls the function before it returns. The stored result and the given escrow are
    // both passed, as the event takes values from each.
    if (!isEventSuppressed) guardEvent([&] { publishIntake(result, escrow); });
    return result;
}

HazelnutPriceCutEntity HazelnutController::cutEscrowPrice(const QString& customerId,
                                                          const EscrowPriceCutRequest& request,
                                                          bool isEventSuppressed) {
    HazelnutPriceCutEntity cut = parts_.repository->cutEscrowPrice(request);
    afterWrite(HazelnutWrite::cutEscrowPrice, {customerId, {}, {}});
    if (!isEventSuppressed) guardEvent([&] { publishCut(customerId, cut, request); });
    return cut;
}

BulkPriceCutResult HazelnutController::cutBulkEscrowPrice(const BulkPriceCutRequest& request, bool isEventSuppressed) {
    BulkPriceCutResult result = parts_.repository->cutBulkEscrowPrice(request);
    afterWrite(HazelnutWrite::cutBulkEscrowPrice, {request.customerId, {}, {}});
    if (!isEventSuppressed) guardEvent([&] { publishBulk(request, result); });
    return result;
}

QString HazelnutController::recordAdvancePayment(const HazelnutAdvanceRequest& request) {
    // Checked before the repository is called, so an amount above the ceiling leaves nothing
    // written, refreshed or synced. The exception carries the ready-made text from the check.
    if (const std::optional<QString> error = amountCeilingError(request.amount, QStringLiteral("Avans tutarı"))) {
        throw ArgumentError(AppErrorCode::refusedByRule, QStringLiteral("amount_above_ceiling"), *error);
    }
    QString id = parts_.repository->recordAdvancePayment(request);
    afterWrite(HazelnutWrite::recordAdvancePayment, {request.customerId, {}, {}});
    return id;
}

// By now the write is stored, so an exception leaving here would make it look failed and could
// lead to a second entry. Each type is caught, including the StateError for a missing publisher.
void HazelnutController::guardEvent(const std::function<void()>& work) const {
    try {
        work();
    } catch (...) {
        logHazelnutFailure(std::current_exception(), kEventContext);
    }
}

// The optional out parameter receives the whole customer, also when the phone is empty, so
// publishIntake can still use the name. A lookup failure is logged and counts as no phone, so it
// does not stop the event.
std::optional<QString> HazelnutController::phoneOf(const QString& customerId,
                                                   std::optional<CustomerEntity>* found) const {
    try {
        std::optional<CustomerEntity> customer = parts_.findCustomer ? parts_.findCustomer(customerId) : std::nullopt;
        if (found) *found = customer;
        if (!customer) return std::nullopt;
        return nonEmpty(customer->phone);
    } catch (...) {
        logHazelnutFailure(std::current_exception(), kLookupContext);
        return std::nullopt;
    }
}

double HazelnutController::remainingEscrowKg(const QString& customerId) {
    double total = 0;
    for (const CustomerHazelnutEscrowEntity& escrow : parts_.repository->getCustomerEscrows(customerId)) {
        // Closed lots add nothing, whatever kilograms they still carry: open lots of 300 and 200
        // with a closed one of 50 give 500.
        if (escrow.status != QLatin1String("closed")) total += escrow.remainingKg;
    }
    return total;
}

void HazelnutController::publishIntake(const EscrowAdvanceSettlementResult& result,
                                       const CustomerHazelnutEscrowEntity& given) {
    const CustomerHazelnutEscrowEntity& stored = result.escrow;
    const QString customerId = stored.customerId.isEmpty() ? given.customerId : stored.customerId;
    std::optional<QString> name = stored.customerName;
    std::optional<QString> phone = stored.customerPhone;
    // One lookup serves both fields and is skipped when the stored escrow has a name and a phone.
    if (!nonEmpty(name) || !nonEmpty(phone)) {
        std::optional<CustomerEntity> customer;
        const std::optional<QString> looked = phoneOf(customerId, &customer);
        if (customer) {
            // A name in the customer record replaces the stored one even if only the phone was
            // missing; an empty field in the record leaves the stored value.
            name = nonEmpty(customer->name) ? std::optional(customer->name) : name;
            phone = looked ? looked : phone;
        }
    }
    // Read after the write, so the total already reflects this intake. The same figure goes into
    // both events.
    const double remaining = remainingEscrowKg(customerId);
    const std::shared_ptr<EventPublisher> events = parts_.events ? parts_.events() : nullptr;
    if (!events) throw StateError(QStringLiteral("event_publisher_missing"));

    HazelnutEscrowCreatedEvent intake;
    intake.customerId = customerId;
    intake.customerName = name;
    intake.customerPhone = phone;
    intake.escrowId = stored.id;
    intake.ticketNumber = stored.receiptNo;
    intake.grossKg = stored.grossKg;
    intake.sackCount = stored.sackCount;
    intake.tareKg = stored.tareKg;
    intake.netKg = stored.netKg;
    intake.rendiment = stored.rendiment;
    intake.remainingKg = stored.remainingKg;
    intake.notes = given.notes;
    intake.warehouseName = stored.warehouseName;
    intake.customerTotalRemainingKg = remaining;
    events->publish(intake);

    // A result without a price cut ends with the intake event alone. Otherwise a second event,
    // after the first, describes the advance offset as a price cut.
    if (!result.priceCut) return;
    HazelnutPriceCutEvent offset;
    offset.customerId = customerId;
    offset.customerName = name;
    offset.customerPhone = phone;
    // Kilograms and amount are the totals of the settlement, while the prices and the settlement
    // type come from the cut record.
    offset.cutKg = result.offsetKg;
    offset.totalAmount = result.offsetAmount.toLira();
    offset.basePriceForRendiment50 = result.priceCut->basePrice50;
    offset.effectivePrice = result.priceCut->effectivePrice;
    offset.settlementType = result.priceCut->settlementType;
    offset.notes = result.priceCut->notes;
    offset.rendiment = stored.rendiment;
    offset.remainingEscrowKg = remaining;
    events->publish(offset);
}

// The figures come from the stored cut, not from the request, so the event reports what was saved.
// Name and notes are taken from the request, and the phone needs a lookup that may give none.
void HazelnutController::publishCut(const QString& customerId, const HazelnutPriceCutEntity& stored,
                                    const EscrowPriceCutRequest& request) {
    HazelnutPriceCutEvent event;
    event.customerId = customerId;
    event.customerName = request.customerName;
    event.customerPhone = phoneOf(customerId);
    event.notes = request.notes;
    event.cutKg = stored.cutKg;
    event.rendiment = stored.rendiment;
    event.basePriceForRendiment50 = stored.basePrice50;
    event.effectivePrice = stored.effectivePrice;
    event.totalAmount = stored.totalAmount;
    event.settlementType = stored.settlementType;
    event.remainingEscrowKg = remainingEscrowKg(customerId);
    const std::shared_ptr<EventPublisher> events = parts_.events ? parts_.events() : nullptr;
    if (!events) throw StateError(QStringLiteral("event_publisher_missing"));
    events->publish(event);
}

void HazelnutController::publishBulk(const BulkPriceCutRequest& request, const BulkPriceCutResult& result) {
    HazelnutPriceCutEvent event;
    event.customerId = request.customerId;
    event.customerName = request.customerName;
    event.customerPhone = phoneOf(request.customerId);
    event.notes = request.notes;
    // The kilograms are the requested ones, while prices, total and settlement type come from the
    // result. The remaining kilograms do too, so the repository is not read again as it is for a
    // single cut.
    event.cutKg = request.requestedKg;
    event.rendiment = result.rendiment;
    event.basePriceForRendiment50 = result.basePrice50;
    event.effectivePrice = result.effectivePrice;
    event.totalAmount = result.totalAmount.toLira();
    event.settlementType = result.settlementType;
    event.remainingEscrowKg = result.remainingEscrowKg;
    const std::shared_ptr<EventPublisher> events = parts_.events ? parts_.events() : nullptr;
    if (!events) throw StateError(QStringLiteral("event_publisher_missing"));
    events->publish(event);
}

}  // namespace korvala
