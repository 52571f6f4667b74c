/*
 * Holds the cart and the payment being entered, moves them through the status machine of a sale
 * and keeps a copy on disk. dispatch() looks each event up in the transition table, looks after
 * the idempotency key and queues an audit row; the cart, discount and payment methods then publish
 * a changed copy of the state and ask for a save. Saves and audit rows wait for a timer, and
 * flushPendingWrites() writes the queued rows followed by the newest cart. Submitting, clearing,
 * renewing the key and changing the session flush at once, because a crash at those points must
 * not bring back an outdated cart or key.
 */
#include "presentation/controllers/sales_flow_notifier.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <algorithm>
#include <cmath>

#include "core_next/domain/services/mixed_payment_calculator.h"
#include "domain/repositories/product_entity.h"
#include "domain/services/cart_persistence_service.h"
#include "domain/services/service_exceptions.h"
#include "domain/utils/safe_money.h"
#include "infrastructure/database/database_write_gate.h"
#include "infrastructure/services/audit_logger.h"
#include "platform/errors.h"

namespace korvala {

namespace {

// Only these events ask the write gate. Completing or failing a payment does not, so one already
// running can still be brought to an end while the gate is closed.
bool isGuarded(SalesFlowEvent event) {
    return event == SalesFlowEvent::addProduct || event == SalesFlowEvent::removeProduct ||
           event == SalesFlowEvent::clearCart || event == SalesFlowEvent::submitPayment;
}

// For these two methods the paid amount follows the total when lines or discount change; debt and
// karma keep figures of their own.
bool isCashOrCard(const QString& method) { return method == QLatin1String("cash") || method == QLatin1String("card"); }

// The cart's lines must sum in 64-bit kuruş; a line that would not is refused before anything moves.
std::int64_t checkedSubtotalCents(const CartLines<std::int64_t>& quantities, const CartLines<ProductEntity>& products) {
    const std::optional<std::int64_t> subtotal = cartSubtotalCents(quantities, products);
    if (!subtotal) throw ArgumentError(QStringLiteral("Satır tutarı izin verilen sınırı aşıyor."));
    return *subtotal;
}

// Keeps the total from going below zero: a discount of 1500 on a subtotal of 1000 becomes 1000,
// and a negative one becomes zero. The subtotal must not be negative, as std::clamp needs ordered
// bounds.
MoneyCents heldDiscount(MoneyCents discount, MoneyCents subtotal) {
    return std::clamp(discount, MoneyCents::zero, subtotal);
}

template <class V>
void eraseLine(CartLines<V>& lines, const QString& id) {
    std::erase_if(lines, [&id](const auto& line) { return line.first == id; });
}

// Replaces the value where it stands, so a changed line keeps its place in the cart; an unknown id
// is appended.
template <class V>
void putLine(CartLines<V>& lines, const QString& id, V value) {
    for (auto& line : lines) {
        if (line.first == id) {
            line.second = std::move(value);
            return;
        }
    }
    lines.emplace_back(id, std::move(value));
}

}  // namespace

// The context object owns the timer and is the receiver of both connections, so neither can call
// into the notifier once it is gone. It has to be initialised before the timer, which takes it as
// parent.
SalesFlowNotifier::SalesFlowNotifier(std::shared_ptr<CartPersistenceService> persistence,
                                     std::shared_ptr<AuditLogger> audit, IdempotencyKeyGenerator keys)
    : StateNotifier<SalesFlowState>(SalesFlowState::empty()),
      persistence_(std::move(persistence)),
      audit_(std::move(audit)),
      keys_(std::move(keys)),
      context_(std::make_unique<QObject>()),
      idleWrite_(new QTimer(context_.get())) {
    idleWrite_->setSingleShot(true);
    QObject::connect(idleWrite_, &QTimer::timeout, context_.get(), [this] { flushPendingWrites(); });
    // A normal end of the program writes what is waiting, also when the container is never torn down.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        QObject::connect(application, &QCoreApplication::aboutToQuit, context_.get(), [this] { flushPendingWrites(); });
    }
}

SalesFlowNotifier::~SalesFlowNotifier() { flushPendingWrites(); }

// Flushes first, since a waiting save reads state() and must do so before the base class is
// disposed.
void SalesFlowNotifier::dispose() {
    flushPendingWrites();
    StateNotifier<SalesFlowState>::dispose();
}

void SalesFlowNotifier::dispatch(SalesFlowEvent event) {
    // Asked before anything is looked up or changed, so a closed gate leaves status, key and audit
    // queue as they were.
    if (isGuarded(event)) {
        assertCutoffMaintenanceWritePermitted(QStringLiteral("SalesFlowController._dispatch:") + salesFlowEventName(event));
    }
    const SalesFlowState& current = state();
    const std::optional<SalesFlowStatus> next = salesFlowTransition(current.status, event);
    if (!next) {
        throw StateError(QStringLiteral("🔴 FSM TRANSITION FAILURE: Invalid transition from ") +
                         salesFlowStatusText(current.status) + QStringLiteral(" using event ") +
                         salesFlowEventText(event) + QStringLiteral("."));
    }
    QString key = current.idempotencyKey;
    // An existing key is kept, so a payment tried again after a failure goes out under the key it
    // had before. Only a missing key is generated.
    if ((*next == SalesFlowStatus::paymentPending || *next == SalesFlowStatus::processing) && key.isEmpty()) {
        key = keys_.generateKey();
    }
    // The sale is over or abandoned, and the next one must not be taken for a repeat of it.
    if (*next == SalesFlowStatus::idle || *next == SalesFlowStatus::completed) key.clear();

    // Taken before setState(), because `current` is bound to the live state and may show the new
    // status afterwards.
    const QString before = salesFlowStatusName(current.status);
    SalesFlowState::Changes changes;
    changes.status = *next;
    changes.idempotencyKey = key;
    setState(current.copyWith(changes));

    const SalesFlowState& published = state();
    Json metadata = Json::object();
    metadata["idempotencyKey"] = toStd(published.idempotencyKey);
    metadata["paymentMethod"] = toStd(published.paymentMethod);
    // The audit rows keep lira, as their readers expect.
    metadata["paidAmount"] = published.paidAmount.toLira();
    metadata["total"] = published.total().toLira();
    // Only queued here; flushPendingWrites() hands the rows to the audit logger. The figures are
    // those at the time of the event, so later changes to the cart do not alter them.
    pendingAudit_.push_back({salesFlowEventName(event), before, salesFlowStatusName(*next), std::move(metadata)});
    persistState();
}

// The quantity of such a line counts pieces. Weighed lines keep grams in the same field, which is
// why each of the two methods refuses the other kind.
void SalesFlowNotifier::addToCart(const ProductEntity& product) {
    if (product.isWeighed()) throw StateError(QStringLiteral("Tartılı ürün addMeasuredToCart ile eklenmelidir."));
    addLine(product, 1);
}

void SalesFlowNotifier::addMeasuredToCart(const ProductEntity& product, std::int64_t netGrams) {
    if (!product.isWeighed()) throw StateError(QStringLiteral("Yalnız tartılı ürünlere ağırlık eklenebilir."));
    // Applies to each weighing and not to the line's sum: with a minimum of 50 g, adding 40 g is
    // refused even if the line already holds 200 g.
    if (netGrams < product.minimumWeightGrams) {
        throw NamedArgumentError(QStringLiteral("netGrams"), QString::number(netGrams),
                                 QStringLiteral("Minimum ağırlığın altında."));
    }
    addLine(product, netGrams);
}

// Works on copies until the quantity and the subtotal have passed their checks, so a refused
// product leaves the cart and the status unchanged.
void SalesFlowNotifier::addLine(const ProductEntity& product, std::int64_t added) {
    const std::int64_t* existing = findCartLine(state().cartQuantities, product.id);
    std::int64_t quantity = 0;
    if (__builtin_add_overflow(existing ? *existing : 0, added, &quantity)) {
        throw ArgumentError(QStringLiteral("Satır tutarı izin verilen sınırı aşıyor."));
    }
    CartLines<std::int64_t> quantities = state().cartQuantities;
    CartLines<ProductEntity> products = state().cartProducts;
    // Erasing and appending again moves the line to the end of the cart, unlike putLine(), and
    // replaces the stored product with the one just passed in.
    eraseLine(quantities, product.id);
    eraseLine(products, product.id);
    quantities.emplace_back(product.id, quantity);
    products.emplace_back(product.id, product);
    const MoneyCents subtotal(checkedSubtotalCents(quantities, products));

    // Runs before the new lines are published, so a refused event adds nothing. The audit row of
    // this event therefore carries the total from before the product was added.
    dispatch(SalesFlowEvent::addProduct);
    SalesFlowState::Changes changes;
    // With a subtotal of 5000 kuruş and a discount of 500, the paid amount becomes 4500.
    if (isCashOrCard(state().paymentMethod)) changes.paidAmount = subtotal - heldDiscount(state().discountAmount, subtotal);
    changes.cartQuantities = std::move(quantities);
    changes.cartProducts = std::move(products);
    setState(state().copyWith(changes));
    persistState();
    // Comes after the cart is published, so this second audit row shows the new total.
    if (state().status == SalesFlowStatus::productsAdded) dispatch(SalesFlowEvent::proceedToPayment);
}

// Sets the quantity outright, in pieces or grams. No event is dispatched unless the cart becomes
// empty, so an ordinary change passes no gate and queues no audit row.
void SalesFlowNotifier::updateQuantity(const ProductEntity& product, std::int64_t quantity) {
    if (quantity <= 0) {
        deleteFromCart(product);
        return;
    }
    CartLines<std::int64_t> quantities = state().cartQuantities;
    CartLines<ProductEntity> products = state().cartProducts;
    putLine(quantities, product.id, quantity);
    putLine(products, product.id, product);
    checkedSubtotalCents(quantities, products);
    applyRecomputed(std::move(quantities), std::move(products));
}

void SalesFlowNotifier::applyRecomputed(CartLines<std::int64_t> quantities, CartLines<ProductEntity> products) {
    const MoneyCents subtotal(checkedSubtotalCents(quantities, products));
    // The reduced discount is stored: if the subtotal falls from 1000 to 300 under a discount of
    // 500, the discount becomes 300 and does not return to 500 when lines are added later.
    const MoneyCents discount = heldDiscount(state().discountAmount, subtotal);
    const MoneyCents total = subtotal - discount;
    SalesFlowState::Changes changes;
    changes.cartQuantities = std::move(quantities);
    changes.cartProducts = std::move(products);
    changes.discountAmount = discount;
    // For the other methods the amount is only capped: 800 paid against a new total of 600 becomes
    // 600, while 200 stays 200.
    changes.paidAmount = isCashOrCard(state().paymentMethod) ? total : std::min(state().paidAmount, total);
    setState(state().copyWith(changes));
    persistState();
}

void SalesFlowNotifier::removeFromCart(const ProductEntity& product) {
    // A product that is not in the cart causes no event and no audit row.
    if (!findCartLine(state().cartQuantities, product.id)) return;
    dispatch(SalesFlowEvent::removeProduct);
    removeLine(product, true);
}

void SalesFlowNotifier::deleteFromCart(const ProductEntity& product) { removeLine(product, false); }

void SalesFlowNotifier::removeLine(const ProductEntity& product, bool isOneStep) {
    CartLines<std::int64_t> quantities = state().cartQuantities;
    CartLines<ProductEntity> products = state().cartProducts;
    const std::int64_t* quantity = findCartLine(quantities, product.id);
    // One step takes a single piece: 3 becomes 2, and the last piece takes the line with it. A
    // weighed line goes as a whole, because one less would mean one gram.
    if (isOneStep && quantity && *quantity > 1 && !product.isWeighed()) {
        putLine(quantities, product.id, *quantity - 1);
    } else {
        eraseLine(quantities, product.id);
        eraseLine(products, product.id);
    }
    if (!quantities.empty()) {
        applyRecomputed(std::move(quantities), std::move(products));
        return;
    }
    // Dispatched while the old lines are still published, so a refusal keeps them. After
    // removeFromCart() this is the second event, following removeProduct.
    dispatch(SalesFlowEvent::clearCart);
    // Resets only lines, paid amount and discount; the selected customer and the payment method
    // stay, whereas clearCart() replaces the whole state.
    SalesFlowState::Changes changes;
    changes.cartQuantities = CartLines<std::int64_t>{};
    changes.cartProducts = CartLines<ProductEntity>{};
    changes.paidAmount = MoneyCents::zero;
    changes.discountAmount = MoneyCents::zero;
    setState(state().copyWith(changes));
    persistState();
}

void SalesFlowNotifier::selectCustomer(const std::optional<CustomerEntity>& customer) {
    dispatch(customer ? SalesFlowEvent::selectCustomer : SalesFlowEvent::deselectCustomer);
    const SalesFlowState& current = state();
    SalesFlowState::Changes changes;
    // Passed as a function so that "no customer" can be told apart from a field left unset, which
    // would keep the old customer.
    changes.selectedCustomer = [&customer] { return customer; };
    QString method = current.paymentMethod;
    // A debt needs someone to owe it. Deselecting the customer of a 4000 kuruş debt sale switches
    // it to cash, and the next line raises the paid amount from zero to 4000.
    if (!customer && method == QLatin1String("debt")) method = QStringLiteral("cash");
    if (isCashOrCard(method)) changes.paidAmount = current.total();
    if (!customer) changes.karmaDebt = MoneyCents::zero;
    changes.paymentMethod = method;
    setState(current.copyWith(changes));
    persistState();
}

void SalesFlowNotifier::setPaymentMethod(const QString& method) {
    const SalesFlowState& current = state();
    const MoneyCents total = current.total();
    SalesFlowState::Changes changes;
    changes.paymentMethod = method;
    if (isCashOrCard(method)) changes.paidAmount = total;
    if (method == QLatin1String("debt")) changes.paidAmount = MoneyCents::zero;
    if (method == QLatin1String("karma")) {
        // Half of an odd kuruş total is no amount: the first half takes the odd kuruş.
        changes.paidAmount = MoneyCents(total.value() - total.value() / 2);
    } else {
        // Leaving karma drops the split. Choosing karma keeps whatever split is stored until
        // setMixedPayment() replaces it.
        changes.karmaCashTendered = changes.karmaCashApplied = changes.karmaCard = changes.karmaDebt =
            changes.karmaChange = MoneyCents::zero;
    }
    setState(current.copyWith(changes));
    persistState();
}

// Takes the amount as given, with no limit. With cash or card, the next change of lines, discount
// or customer sets it back to the total.
void SalesFlowNotifier::setPaidAmount(MoneyCents amount) {
    SalesFlowState::Changes changes;
    changes.paidAmount = amount;
    setState(state().copyWith(changes));
    persistState();
}

void SalesFlowNotifier::setMixedPayment(MoneyCents card, MoneyCents cashTendered, MoneyCents debt) {
    // Calculated before the state is touched, so an error from the calculator leaves the earlier
    // payment in place.
    const MixedPaymentResult result = MixedPaymentCalculator::calculate(card, cashTendered, state().total(), debt);
    SalesFlowState::Changes changes;
    changes.paymentMethod = QStringLiteral("karma");
    changes.paidAmount = result.paidAmount();
    changes.karmaCashTendered = result.cashReceived;
    changes.karmaCashApplied = result.cashApplied;
    changes.karmaCard = result.card;
    changes.karmaDebt = result.debt;
    changes.karmaChange = result.change;
    setState(state().copyWith(changes));
    persistState();
}

void SalesFlowNotifier::setDiscount(MoneyCents discount) {
    const SalesFlowState& current = state();
    const MoneyCents subtotal = current.subtotal();
    const MoneyCents applied = heldDiscount(discount, subtotal);
    SalesFlowState::Changes changes;
    changes.discountAmount = applied;
    // Under debt or karma the paid amount is left alone, even when the new discount lowers the
    // total.
    if (isCashOrCard(current.paymentMethod)) changes.paidAmount = subtotal - applied;
    setState(current.copyWith(changes));
    persistState();
}

void SalesFlowNotifier::setSubmitting(bool isSubmitting) {
    // The event goes first: if the gate or the transition table refuses it, isSubmitting is not
    // raised.
    if (isSubmitting) {
        dispatch(SalesFlowEvent::submitPayment);
    } else if (state().status == SalesFlowStatus::processing) {
        dispatch(SalesFlowEvent::completePayment);
    }
    SalesFlowState::Changes changes;
    changes.isSubmitting = isSubmitting;
    setState(state().copyWith(changes));
    persistState();
    // The key must be on disk before an engine sees it: a crash during the sale then restores
    // a cart that pays again under the same key.
    if (isSubmitting) flushPendingWrites();
}

// Changes the status but not isSubmitting, which the caller lowers with setSubmitting(false). A
// failed status does not drop the key, so the next attempt can be replayed.
void SalesFlowNotifier::failPayment() { dispatch(SalesFlowEvent::failPayment); }

void SalesFlowNotifier::clearCart() {
    dispatch(SalesFlowEvent::clearCart);
    setState(SalesFlowState::empty());
    // Must follow dispatch(), which has just asked for a save; the later request wins.
    clearSaved();
    // After a recorded sale the saved cart must go now: a kill while the receipt prints would
    // otherwise bring the sold lines back.
    flushPendingWrites();
}

// Makes the next payment count as a new one and not as a repeat. Written at once, so a restart
// cannot bring the old key back.
void SalesFlowNotifier::renewIdempotencyKey() {
    SalesFlowState::Changes changes;
    changes.idempotencyKey = keys_.generateKey();
    setState(state().copyWith(changes));
    persistState();
    flushPendingWrites();
}

void SalesFlowNotifier::restoreSession() {
    const CartSnapshot saved = persistence_->loadCart();
    if (saved.cartQuantities.empty()) return;
    SalesFlowState restored = SalesFlowState::fromCartSnapshot(saved);
    // The program stopped while a payment was being recorded: it may or may not have gone
    // through, so the cart pays again under the same key and the engine replays.
    if (restored.status == SalesFlowStatus::processing) restored.status = SalesFlowStatus::failed;
    // Nothing is scheduled here, so the disk keeps the stored status until the next change;
    // another restart before that simply makes the same correction again.
    setState(std::move(restored));
}

// Sets the state without dispatch(), so neither the gate nor the transition table can refuse it
// and it queues no audit row. Rows already waiting are still written by the flush.
void SalesFlowNotifier::clearForSessionChange() {
    setState(SalesFlowState::empty());
    clearSaved();
    // The last user's cart must not outlive a kill.
    flushPendingWrites();
}

// Only notes that a save is due. The state is read at the flush, so a burst of changes ends in one
// write of the newest cart.
void SalesFlowNotifier::persistState() {
    pendingStore_ = PendingStore::save;
    schedule();
}

void SalesFlowNotifier::clearSaved() {
    // Replaces a save still waiting: a cleared cart must not come back after a restart.
    pendingStore_ = PendingStore::clear;
    schedule();
}

void SalesFlowNotifier::schedule() {
    // Started by the first unsaved change and left running by later ones, so it measures how long
    // the oldest change has waited.
    if (!unsavedSince_.isValid()) unsavedSince_.start();
    const qint64 left = kLongestSaveDelayMs - unsavedSince_.elapsed();
    // Each change restarts the idle delay, but not past the longest allowed wait. Once that is
    // used up, `left` is zero or negative, the clamp gives 0 and the timer fires as soon as the
    // event loop runs.
    idleWrite_->start(static_cast<int>(std::clamp<qint64>(left, 0, kIdleSaveDelayMs)));
}

// Writes nothing when nothing is waiting, so the timer, dispose(), the destructor and the end of
// the program can each call it in turn.
void SalesFlowNotifier::flushPendingWrites() {
    idleWrite_->stop();
    unsavedSince_.invalidate();
    std::vector<AuditRow> rows;
    // Emptied by the swap before logging starts, so a row is handed over once and rows queued
    // meanwhile wait for the next flush.
    rows.swap(pendingAudit_);
    for (const AuditRow& row : rows) audit_->logAction(row.action, toStd(row.after), toStd(row.before), row.metadata);
    // The request is taken down before the write, so a failed save is not repeated until another
    // change asks for one.
    const PendingStore store = std::exchange(pendingStore_, PendingStore::none);
    try {
        if (store == PendingStore::save) persistence_->saveCart(toCartSnapshot(state()));
        if (store == PendingStore::clear) persistence_->clearCart();
    } catch (const std::exception& error) {
        // The cart in memory stays the truth; the next change saves it again.
        qWarning().noquote() << "[SalesFlowNotifier] cart save failed:" << error.what();
    }
}

}  // namespace korvala
