/*
 * Holds the rules of the hazelnut wizard: which steps a mode has, when Next is open, and how loads
 * and user actions turn one dialog state into the next. Every change copies the current state,
 * alters the copy and hands it to apply, so a change is published whole. The constructor only
 * prepares opening values; loadInitialData then reads the warehouses and, for an initial customer,
 * runs loadCustomerContext. Producer loads may overlap because customerLoadCounter marks the
 * newest, and an older one drops its results. close outdates a running load and raises isClosed_,
 * which the loads test before they write.
 */
#include "presentation/controllers/hazelnut_wizard_state.h"

#include <QDebug>
#include <algorithm>

#include "domain/utils/turkish_number_parser.h"
#include "platform/errors.h"
#include "platform/guarded_task_runner.h"
#include "platform/uuid.h"
#include "presentation/controllers/hazelnut_controller.h"
#include "presentation/controllers/hazelnut_wizard_validators.h"
#include "presentation/controllers/list_controller_support.h"

namespace korvala {

namespace {

const QString kTag = QStringLiteral("[HazelnutWizard]");

bool wizardIsBlank(const QString& text) { return text.trimmed().isEmpty(); }

// The step switchMode jumps to. It must name a step that steps() lists for the same mode;
// otherwise the search there finds nothing and the step index stays as it was.
WizardStepKind firstOwnStep(HazelnutWizardMode mode) {
    switch (mode) {
        case HazelnutWizardMode::intakeEscrow:
        case HazelnutWizardMode::intakeDirect: return WizardStepKind::weighing;
        case HazelnutWizardMode::priceCut: return WizardStepKind::cutAmountPrice;
        case HazelnutWizardMode::advance: return WizardStepKind::advanceDetails;
    }
    return WizardStepKind::weighing;
}

// Sums without a threshold: the callers pass customerEscrows, from which loadCustomerContext has
// already dropped rests of 0.01 kg or less.
double remainingOf(const std::vector<CustomerHazelnutEscrowEntity>& escrows) {
    double sum = 0.0;
    for (const CustomerHazelnutEscrowEntity& escrow : escrows) sum += escrow.remainingKg;
    return sum;
}

// Blocks only while offsetting is on and the simulation reports market-priced advances, because
// only those need the market price field.
bool isAdvanceOffsetBlocked(const HazelnutWizardDialogState& s) {
    const std::optional<AdvanceSettlementSimulation> simulation = s.advanceSimulation();
    if (!s.isAdvanceOffset || !simulation || !simulation->hasMarketPricedAdvances) return false;
    const double market = parseTurkishCurrency(s.marketPriceText).value_or(0.0);
    // Written as a negation so that zero, a negative price and unreadable text, which counts as
    // 0.0, all block.
    if (!(market > 0)) return true;
    // The price per kg must exceed the largest discount by more than 0.01. With a discount of 5,
    // an effective price of 5.00 blocks and 5.02 passes; a discount of 0 skips the test.
    return simulation->maxDiscountPerKg > 0 &&
           !(HazelnutCalculator::calculateEffectiveUnitPrice(market, s.rendiment()) > simulation->maxDiscountPerKg + 0.01);
}

// Needs a non-null pointer, since rethrowing an empty one is undefined. The callers pass
// std::current_exception() from inside a handler.
QString wizardErrorText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AppError& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("bilinmeyen hata");
    }
}

}  // namespace

// Built anew at each call, so its length follows the data. An escrow intake opened without a
// customer has customer, weighing and confirm; once open advances are loaded, advanceOffset slips
// in before confirm and the list has four steps.
std::vector<WizardStepKind> HazelnutWizardDialogState::steps() const {
    std::vector<WizardStepKind> list;
    if (!opensWithCustomer) list.push_back(WizardStepKind::customer);
    switch (mode) {
        case HazelnutWizardMode::intakeEscrow:
            list.push_back(WizardStepKind::weighing);
            if (!openAdvances.empty()) list.push_back(WizardStepKind::advanceOffset);
            break;
        case HazelnutWizardMode::intakeDirect:
            list.push_back(WizardStepKind::weighing);
            list.push_back(WizardStepKind::payment);
            break;
        case HazelnutWizardMode::priceCut:
            list.push_back(WizardStepKind::cutAmountPrice);
            list.push_back(WizardStepKind::payment);
            break;
        case HazelnutWizardMode::advance: list.push_back(WizardStepKind::advanceDetails); break;
    }
    list.push_back(WizardStepKind::confirm);
    return list;
}

int HazelnutWizardDialogState::currentStepIndex() const {
    // confirm is in every list, so the upper bound is at least 0, as std::clamp requires.
    // stepIndex itself is not corrected: a stored 3 reads as 2 after the fourth step disappears.
    return std::clamp(stepIndex, 0, static_cast<int>(steps().size()) - 1);
}

WizardStepKind HazelnutWizardDialogState::currentStepKind() const { return steps()[std::size_t(currentStepIndex())]; }

bool HazelnutWizardDialogState::isNextDisabled() const {
    // A running load closes every step, because the escrows and advances the checks below rely on
    // may be about to change. goNext does not ask this method; it validates by itself.
    if (isCustomerLoading) return true;
    switch (currentStepKind()) {
        case WizardStepKind::customer: return !customer.has_value();
        case WizardStepKind::weighing: return !(calculatedNetKg() > 0.001) || warehouses.empty();
        case WizardStepKind::advanceOffset: return isAdvanceOffsetBlocked(*this);
        case WizardStepKind::cutAmountPrice: {
            const double kg = cutKg();
            // The 0.001 kg allowance keeps a small rounding difference from refusing a cut of
            // everything: with 120 kg in the pool, 120.0005 passes and 120.01 does not.
            return !(kg > 0.001) || kg > cutPoolRemainingKg() + 0.001 || !(basePrice50() > 0);
        }
        case WizardStepKind::payment: return !(basePrice50() > 0) || !(activeMustahsilCalc().netAmount > 0);
        case WizardStepKind::advanceDetails:
            if (!(advanceAmountVal() > 0)) return true;
            // Only these two advance types need a second figure; otherwise a positive amount is
            // enough.
            if (advanceType == HazelnutAdvanceType::fixedKg) return !(advanceFixedPriceVal() > 0);
            if (advanceType == HazelnutAdvanceType::discounted) return !(advanceDiscountVal() > 0);
            return false;
        case WizardStepKind::confirm: return false;
    }
    return true;
}

bool HazelnutWizardDialogState::isDirty() const {
    if (isSubmitting) return false;
    // cutKgText and seasonText are not counted because the code fills them itself; with them an
    // untouched wizard would already be dirty.
    return !wizardIsBlank(grossWeightText) || !wizardIsBlank(basePriceText) || !wizardIsBlank(advanceAmountText) || !wizardIsBlank(noteText) ||
           !wizardIsBlank(ticketNumberText);
}

HazelnutWizardState::HazelnutWizardState(HazelnutWizardOpening opening, HazelnutWizardSources sources)
    : StateNotifier(HazelnutWizardDialogState{}), sources_(std::move(sources)), anchor_(std::make_unique<QObject>()) {
    // Prepared in full and applied once. Escrows and advances are not read here; that waits for
    // loadInitialData.
    HazelnutWizardDialogState start;
    start.opensWithCustomer = opening.initialCustomer.has_value();
    start.allowModeSwitch = opening.allowModeSwitch;
    RandomUuidSource random;
    start.operationKey = sources_.uuids ? sources_.uuids->next() : random.next();
    start.mode = opening.initialMode;
    start.customer = std::move(opening.initialCustomer);
    start.targetEscrow = std::move(opening.targetEscrow);
    // A cut opened for one escrow proposes its whole remainder.
    if (start.targetEscrow) start.cutKgText = HazelnutCalculator::formatEditableKg(start.targetEscrow->remainingKg);
    const Timestamp now = sources_.clock ? sources_.clock->now() : SystemClock::instance().now();
    start.seasonText = now.toLocalIso().left(4) + QStringLiteral(" Hasat Dönemi");
    // Reads customer and mode from start, so both must be set before it.
    start.settlementType = defaultSettlementType(start);
    apply(std::move(start));
}

HazelnutWizardState::~HazelnutWizardState() = default;

// Throws instead of returning null, so callers use the result unchecked.
std::shared_ptr<HazelnutController> HazelnutWizardState::controller() const {
    std::shared_ptr<HazelnutController> found = sources_.controller ? sources_.controller() : nullptr;
    if (!found) throw StateError(QStringLiteral("hazelnut_controller_missing"));
    return found;
}

QString HazelnutWizardState::defaultSettlementType(const HazelnutWizardDialogState& state) {
    // A negative balance is the customer's debt. At -250 the default is OFFSET_DEBT in every mode;
    // at 0 a direct purchase gets CASH_PAID and the other modes ACCOUNT_CREDIT. Debts up to 0.01
    // are treated as none.
    if (state.customer && state.customer->balance < -0.01) return QStringLiteral("OFFSET_DEBT");
    return state.mode == HazelnutWizardMode::intakeDirect ? QStringLiteral("CASH_PAID") : QStringLiteral("ACCOUNT_CREDIT");
}

void HazelnutWizardState::syncDefaultSettlementType() {
    HazelnutWizardDialogState next = state();
    next.settlementType = defaultSettlementType(next);
    apply(std::move(next));
}

QCoro::Task<> HazelnutWizardState::loadInitialData() {
    if (isClosed_) co_return;
    const std::shared_ptr<HazelnutController> hazelnut = controller();
    std::vector<WarehouseEntity> warehouses = hazelnut->getWarehouses();
    const std::optional<double> lastPrice = hazelnut->getLastBasePrice50();
    if (isClosed_) co_return;
    HazelnutWizardDialogState next = state();
    next.warehouses = std::move(warehouses);
    // A warehouse already chosen is kept; the first one is only a proposal.
    if (!next.warehouses.empty() && next.selectedWarehouseId.isEmpty()) next.selectedWarehouseId = next.warehouses.front().id;
    next.lastBasePrice = lastPrice;
    apply(std::move(next));
    if (!state().customer) co_return;
    QCoro::Task<> context = loadCustomerContext(*state().customer);
    co_await std::move(context);
}

// Takes the customer by value: the first edit below replaces the state, and the argument may come
// straight from it.
QCoro::Task<> HazelnutWizardState::loadCustomerContext(CustomerEntity customer) {
    if (isClosed_) co_return;
    // The ticket is this load's identity. A later load, clearCustomer or close raises the counter,
    // and from then on isCurrent is false here.
    const int ticket = state().customerLoadCounter + 1;
    edit([ticket](HazelnutWizardDialogState& s) {
        s.customerLoadCounter = ticket;
        s.isCustomerLoading = true;
    });
    QObject* const anchor = anchor_.get();
    const auto isCurrent = [this, ticket] { return !isClosed_ && state().customerLoadCounter == ticket; };
    std::vector<CustomerHazelnutEscrowEntity> escrows;
    std::vector<HazelnutAdvanceSummary> advances;
    std::optional<double> lastPrice;
    try {
        // The wait comes before the reads, so the data is fetched only after the gate has opened.
        // The gate task is bound to the anchor, whose destruction marks the end of this object.
        if (sources_.gate) {
            QCoro::Task<> gate = sources_.gate->beforeFetch(kContextLoad, 0, customer.id);
            co_await GuardedTaskRunner::guarded(anchor, std::move(gate));
        }
        const std::shared_ptr<HazelnutController> hazelnut = controller();
        escrows = hazelnut->getCustomerEscrows(customer.id);
        advances = hazelnut->getActiveCustomerAdvances(customer.id);
        lastPrice = hazelnut->getLastBasePrice50();
    } catch (const StateError& error) {
        // The state is gone: touch nothing of it.
        if (error.errorCode() == AppErrorCode::cancelled) co_return;
        qDebug().noquote() << kTag << "Müşteri bağlamı yükleme hatası: " + error.message();
        // Only the newest load may lower the flag; an outdated one would switch it off while its
        // successor is still running.
        if (isCurrent()) edit([](HazelnutWizardDialogState& s) { s.isCustomerLoading = false; });
        co_return;
    } catch (...) {
        qDebug().noquote() << kTag << "Müşteri bağlamı yükleme hatası: " + wizardErrorText(std::current_exception());
        if (isCurrent()) edit([](HazelnutWizardDialogState& s) { s.isCustomerLoading = false; });
        co_return;
    }
    // The two reads below only refresh the customer. Each has its own try, so if one fails the
    // other still counts and the passed entity fills the gap.
    CustomerEntity fresh = customer;
    try {
        if (sources_.customerDetail) {
            if (std::optional<CustomerEntity> read = sources_.customerDetail(customer.id)) fresh = *read;
        }
    } catch (...) {
        qDebug().noquote() << kTag << "Müşteri detay okuma uyarısı: " + wizardErrorText(std::current_exception());
    }
    try {
        if (sources_.customerBalance) {
            if (std::optional<double> balance = sources_.customerBalance(customer.id)) fresh = fresh.copyWith(*balance);
        }
    } catch (...) {
        qDebug().noquote() << kTag << "Müşteri bakiye okuma uyarısı: " + wizardErrorText(std::current_exception());
    }
    // Tested once more before anything is written, because another load or a close may have come
    // during the wait.
    if (!isCurrent()) co_return;
    std::erase_if(escrows, [](const CustomerHazelnutEscrowEntity& e) { return !(e.remainingKg > 0.01); });
    HazelnutWizardDialogState next = state();
    next.customer = std::move(fresh);
    next.customerEscrows = std::move(escrows);
    next.openAdvances = std::move(advances);
    // Offsetting starts switched on whenever the producer has open advances, and is reset by each
    // load.
    next.isAdvanceOffset = !next.openAdvances.empty();
    if (lastPrice) next.lastBasePrice = lastPrice;
    if (next.targetEscrow) {
        const auto found = std::find_if(next.customerEscrows.begin(), next.customerEscrows.end(),
                                        [&](const auto& e) { return e.id == next.targetEscrow->id; });
        if (found != next.customerEscrows.end()) {
            // Swaps the escrow given at the opening for the freshly read one with the same id. If
            // it is no longer among the open escrows, the earlier copy stays.
            next.targetEscrow = *found;
            if (wizardIsBlank(next.cutKgText)) next.cutKgText = HazelnutCalculator::formatEditableKg(found->remainingKg);
        }
    } else if (!next.customerEscrows.empty() && wizardIsBlank(next.cutKgText)) {
        // Without a target the whole pool is proposed, but text already in the field is not
        // overwritten.
        next.cutKgText = HazelnutCalculator::formatEditableKg(remainingOf(next.customerEscrows));
    }
    next.settlementType = defaultSettlementType(next);
    next.isCustomerLoading = false;
    apply(std::move(next));
}

void HazelnutWizardState::clearCustomer() {
    edit([](HazelnutWizardDialogState& s) {
        s.customer.reset();
        // Outdates a running load. As that load will no longer lower isCustomerLoading, the flag
        // is cleared here by hand.
        ++s.customerLoadCounter;
        s.isCustomerLoading = false;
        s.customerEscrows.clear();
        s.openAdvances.clear();
        s.targetEscrow.reset();
        s.isAdvanceOffset = false;
        s.cutKgText.clear();
        s.marketPriceText.clear();
    });
}

void HazelnutWizardState::close() {
    if (isClosed_) return;
    // Raised as well, so a load that ends now finds itself outdated even if it missed the flag.
    edit([](HazelnutWizardDialogState& s) { ++s.customerLoadCounter; });
    isClosed_ = true;
}

void HazelnutWizardState::switchMode(HazelnutWizardMode mode) {
    if (state().mode == mode) return;
    HazelnutWizardDialogState next = state();
    next.mode = mode;
    // Entering a price cut by switching always means the pool: the target is dropped and the
    // amount is replaced by the sum of all rests.
    if (mode == HazelnutWizardMode::priceCut) {
        next.targetEscrow.reset();
        if (!next.customerEscrows.empty()) next.cutKgText = HazelnutCalculator::formatEditableKg(remainingOf(next.customerEscrows));
    }
    next.settlementType = defaultSettlementType(next);
    const std::vector<WizardStepKind> steps = next.steps();
    const auto own = std::find(steps.begin(), steps.end(), firstOwnStep(mode));
    // The position depends on the opening: cutAmountPrice is index 1 behind a customer step and
    // index 0 without one.
    if (own != steps.end()) next.stepIndex = static_cast<int>(own - steps.begin());
    apply(std::move(next));
}

std::vector<HazelnutFieldError> HazelnutWizardState::goNext() {
    const HazelnutWizardDialogState& s = state();
    const int index = s.currentStepIndex();
    const WizardStepKind kind = s.currentStepKind();
    // A leading customer step is not validated here; isNextDisabled holds it until a customer is
    // chosen.
    if (!(kind == WizardStepKind::customer && index == 0)) {
        std::vector<HazelnutFieldError> errors = validateWizardStep(s, kind);
        if (!errors.empty()) return errors;
    }
    if (index < static_cast<int>(s.steps().size()) - 1) {
        edit([index](HazelnutWizardDialogState& next) { next.stepIndex = index + 1; });
    }
    return {};
}

void HazelnutWizardState::goPrev() {
    const int index = state().currentStepIndex();
    if (index > 0) edit([index](HazelnutWizardDialogState& next) { next.stepIndex = index - 1; });
}

bool HazelnutWizardState::goToStep(int index) {
    // Only backwards: from step 2 the indexes 0 and 1 are accepted, while 2 and 3 are refused.
    if (state().isSubmitting || index < 0 || index >= state().currentStepIndex()) return false;
    edit([index](HazelnutWizardDialogState& next) { next.stepIndex = index; });
    return true;
}

void HazelnutWizardState::setSubmitting(bool isSubmitting) {
    edit([isSubmitting](HazelnutWizardDialogState& s) { s.isSubmitting = isSubmitting; });
}

void HazelnutWizardState::edit(const std::function<void(HazelnutWizardDialogState&)>& change) {
    HazelnutWizardDialogState next = state();
    change(next);
    apply(std::move(next));
}

// Leaves the wizard's state alone; adoptWarehouse brings the stored warehouse into it.
std::optional<WarehouseEntity> HazelnutWizardState::saveQuickWarehouse(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    RandomUuidSource random;
    const Timestamp now = sources_.clock ? sources_.clock->now() : SystemClock::instance().now();
    WarehouseEntity warehouse;
    warehouse.id = sources_.uuids ? sources_.uuids->next() : random.next();
    warehouse.name = trimmed;
    warehouse.capacityKg = 50000;
    warehouse.currentStockKg = 0;
    warehouse.averageRendiment = 50;
    warehouse.isActive = true;
    warehouse.createdAt = now;
    warehouse.updatedAt = now;
    controller()->saveWarehouse(warehouse);
    return warehouse;
}

void HazelnutWizardState::adoptWarehouse(const WarehouseEntity& warehouse) {
    if (isClosed_) return;
    // Read before the edit, so a failing read leaves list and selection unchanged.
    std::vector<WarehouseEntity> list = controller()->getWarehouses();
    edit([&](HazelnutWizardDialogState& s) {
        s.warehouses = std::move(list);
        s.selectedWarehouseId = warehouse.id;
    });
}

}  // namespace korvala
