/*
 * Turns a confirmed order wizard into a stored order, then runs the printing and screen refreshes
 * that follow from it. submitOrder copies the wizard into a Draft before its first wait, and save
 * takes that draft through the stock check, the card approval and the recording, in that order. A
 * failure up to there hands the wizard back for another try, with the order id and card key kept
 * for it. Once the order is stored the wizard is closed, and followUps works from the saved copy
 * and the container alone. The static label and enable functions drive the wizard's buttons by
 * step, 0 to 3.
 */
#include "presentation/controllers/order_submission.h"

#include <QDebug>
#include <cmath>

#include "config/number_formatting.h"
#include "domain/hardware/hardware_config.h"
#include "domain/models/auth_user.h"
#include "domain/repositories/product_entity.h"
#include "infrastructure/bootstrap/error_boundary.h"
#include "infrastructure/services/physical_card_payment_service.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/cashier_question.h"
#include "presentation/controllers/checkout_step_model.h"
#include "presentation/controllers/customers_controller.h"
#include "presentation/controllers/idempotency_key_generator.h"
#include "presentation/controllers/list_controller_support.h"
#include "presentation/controllers/order_wizard_state.h"
#include "presentation/controllers/orders_controller_order_ops.h"
#include "presentation/controllers/settings_notifier.h"
#include "providers/auth_providers.h"
#include "providers/customer_providers.h"
#include "providers/hardware_providers.h"
#include "providers/order_detail_providers.h"
#include "providers/order_providers.h"
#include "providers/product_providers.h"
#include "providers/sales_providers.h"
#include "providers/settings_providers.h"

namespace korvala {

namespace {

const QString kOrderSubmissionTag = QStringLiteral("[OrderCreationDialog]");
// The mixed payment method. It alone adds a breakdown to the ledger metadata and to the prints.
const QString kKarma = QStringLiteral("karma");
// A card holder may take a while at the terminal; the terminal's own limits end most waits.
constexpr std::chrono::minutes kTerminalLimit{3};

// Rounds to whole units but never lets a positive amount vanish: 2.5 becomes 3, 0.3 becomes 1, and
// zero or less becomes 0.
int wholeUnits(double quantity) {
    if (quantity >= 1) return int(std::llround(quantity));
    return quantity > 0 ? 1 : 0;
}

}  // namespace

// What one confirm saves, read from the wizard before the first wait.
struct OrderSubmission::Draft {
    // Empty for a new order. Otherwise it holds the order as it was before the revision, which the
    // stock check, the recording and the refresh of the former customer's views all need.
    std::optional<OrderEntity> revised;
    OrderEntity order;
    std::vector<SaleItemInput> stockLines;
    std::vector<Json> printItems;
    std::optional<CustomerEntity> customer;
    QString method;
    MoneyCents total;
    MoneyCents paid;
    MoneyCents card;
    // The part of the payment that needs an approval, from the terminal or by the cashier's word.
    // With card above zero and this at zero, the card is recorded without asking anyone.
    MoneyCents terminal;
    MixedPaymentResult split;
    bool printReceipt = false;
    int receiptCopies = 1;
    bool printLabel = false;
    int labelCopies = 1;
    bool labelSettingsChanged = false;
};

// What the follow-ups need once the wizard may be gone.
struct OrderSubmission::Saved {
    // The order as the recording returned it, which the follow-ups use in place of the draft's own
    // copy.
    OrderEntity order;
    Draft draft;
};

OrderSubmission::OrderSubmission(ProviderContainer& container, OrderSubmissionHooks hooks)
    : container_(container), hooks_(std::move(hooks)) {}

QString OrderSubmission::secondaryLabel(int step) { return step == 0 ? QStringLiteral("Kapat") : QStringLiteral("Geri"); }

QString OrderSubmission::mainLabel(const OrderWizardState& state) {
    switch (state.currentStep) {
    case 0: return QStringLiteral("Ürün Seçimine Geç");
    case 1:
        return QStringLiteral("Sepete Geç (%1 Birim)").arg(OrderWizardState::formatQuantity(state.cartQuantitySum()));
    case 2:
        return QStringLiteral("Ödemeye Geç (%1)").arg(NumberFormatting::toTurkishCurrency(state.totalAmount()));
    default:
        return state.isRevision() ? QStringLiteral("Siparişi Güncelle") : QStringLiteral("Siparişi Onayla");
    }
}

// Step 0 can be closed at any time; on later steps going back is locked while a submission runs,
// so the wizard does not move under it.
bool OrderSubmission::isSecondaryEnabled(const OrderWizardState& state) {
    return state.currentStep == 0 || !state.isSubmitting;
}

// Leaving step 0 takes a customer, leaving steps 1 and 2 a filled cart. The last step also refuses
// while a submission is under way, which blocks a second confirm.
bool OrderSubmission::isMainEnabled(const OrderWizardState& state, const CheckoutStepModel& checkout) {
    switch (state.currentStep) {
    case 0: return state.selectedCustomer.has_value();
    case 1:
    case 2: return !state.isCartEmpty();
    default: return !state.isSubmitting && checkout.canConfirm();
    }
}

// Stops at step 3, the payment step; from there the main button confirms.
void OrderSubmission::nextStep(OrderWizardState& state) {
    if (state.currentStep < 3) state.update([&] { ++state.currentStep; });
}

void OrderSubmission::prevStep(OrderWizardState& state) {
    if (state.currentStep > 0) state.update([&] { --state.currentStep; });
}

// An unreadable configuration counts as no terminal, so a card payment falls back to the cashier's
// confirmation and the order can still go on.
bool OrderSubmission::hasTerminal() const {
    try {
        const std::shared_ptr<HardwareConfig> config = container_.read(hardwareConfigProvider);
        return config && config->hasPosBridge();
    } catch (const std::exception& error) {
        qDebug().noquote() << kOrderSubmissionTag << "terminal configuration not read:" << error.what();
        return false;
    }
}

// The lines as stored on the order. A product without a VAT rate gets 0, and the line total is the
// plain product of quantity and price, so 1.5 at 20.00 gives 30.00.
std::vector<Json> OrderSubmission::orderItems(const OrderWizardState& state) {
    std::vector<Json> items;
    for (const auto& [product, quantity] : state.cart()) {
        items.push_back(Json{{"product_id", toStd(product.id)},
                             {"product_name", toStd(product.name)},
                             {"quantity", quantity},
                             {"unit_price", product.price},
                             {"tax", product.vat ? double(*product.vat) : 0.0},
                             {"total_price", quantity * product.price}});
    }
    return items;
}

// Each line carries both the exact quantity sold and a whole-unit count: 0.4 goes out as
// saleQuantity 0.4 and quantity 1.
std::vector<SaleItemInput> OrderSubmission::stockLines(const OrderWizardState& state) {
    std::vector<SaleItemInput> lines;
    for (const auto& [product, quantity] : state.cart()) {
        SaleItemInput line;
        line.productId = product.id;
        line.productName = product.name;
        line.saleQuantity = quantity;
        line.quantity = wholeUnits(quantity);
        line.unitPrice = product.price;
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<Json> OrderSubmission::printItems(const OrderWizardState& state) {
    std::vector<Json> items;
    for (const auto& [product, quantity] : state.cart()) {
        // Legacy products are keyed by their barcode.
        items.push_back(Json{{"product_name", toStd(product.name)},
                             {"product_id", toStd(product.id)},
                             {"barcode", toStd(product.id)},
                             {"quantity", quantity},
                             {"unit_price", product.price}});
    }
    return items;
}

// Other methods pass the card metadata through unchanged, including none at all. A mixed payment
// always yields an object, even when no card took part.
std::optional<Json> OrderSubmission::ledgerMetadata(const QString& method, const std::optional<Json>& cardMetadata,
                                                    const MixedPaymentResult& split) {
    if (method != kKarma) return cardMetadata;
    // The ledger's metadata carries lira.
    Json metadata{{"payment_breakdown",
                   Json{{"cash_tendered", split.cashReceived.toLira()},
                        {"cash_applied", split.cashApplied.toLira()},
                        {"card", split.card.toLira()},
                        {"debt", split.debt.toLira()},
                        {"change", split.change.toLira()}}}};
    if (cardMetadata && cardMetadata->is_object()) {
        // The card's fields are added beside the breakdown; on an equal key the card's value
        // replaces the one already there.
        for (const auto& [key, value] : cardMetadata->items()) metadata[key] = value;
    }
    return metadata;
}

// Copies everything the save needs in one go, because the wizard may change or disappear once the
// first wait begins. Nothing after this reads cart, customer or payment from the state again.
OrderSubmission::Draft OrderSubmission::draftOf(const OrderWizardState& state) {
    const CheckoutStepModel checkout(const_cast<OrderWizardState&>(state), false);
    const Clock& clock = hooks_.clock ? *hooks_.clock : SystemClock::instance();
    Draft draft;
    draft.revised = state.existingOrder();
    draft.customer = state.selectedCustomer;
    draft.method = state.paymentMethod;
    draft.total = checkout.total();
    draft.paid = checkout.paidAmount();
    draft.card = checkout.cardAmount();
    draft.terminal = checkout.terminalAmount();
    draft.split = checkout.split().result();
    draft.stockLines = stockLines(state);
    draft.printItems = printItems(state);
    draft.printReceipt = state.printReceipt;
    draft.receiptCopies = state.receiptCopies;
    draft.printLabel = state.printLabel;
    draft.labelCopies = state.labelCopies;
    draft.labelSettingsChanged = state.labelSettingsChanged;

    OrderEntity& order = draft.order;
    if (draft.revised) {
        // Starting from the existing order keeps its id, number, status, order date and creator;
        // only the fields set further down are replaced.
        order = *draft.revised;
    } else {
        // Generated once and then kept, so a confirm repeated after a failure submits the same
        // order id and not a second order.
        if (orderId_.isEmpty()) {
            orderId_ = QStringLiteral("ord-") + container_.read(idempotencyKeyGeneratorProvider)->generateKey();
        }
        order = OrderEntity();
        order.id = orderId_;
        order.orderNumber.clear();
        order.status = QStringLiteral("created");
        order.orderDate = clock.now();
        order.actualDeliveryDate.reset();
        // Stays in place when no user is signed in, the name is empty or the provider throws; a
        // missing name does not stop the order.
        QString creator = QStringLiteral("Kasiyer");
        try {
            const std::shared_ptr<const AuthUser> user = container_.read(currentUserProvider);
            if (user && !user->name.isEmpty()) creator = user->name;
        } catch (const std::exception& error) {
            qDebug().noquote() << kOrderSubmissionTag << "signed-in user not read:" << error.what();
        }
        order.createdBy = creator;
    }
    // Set for new and revised orders alike, so a revision with the customer removed also clears
    // the id, name and phone the old order carried.
    order.customerId = draft.customer ? draft.customer->id : QString();
    order.customerName = draft.customer ? std::optional<QString>(draft.customer->name) : std::nullopt;
    order.customerPhone = draft.customer ? std::optional<QString>(draft.customer->phone) : std::nullopt;
    order.expectedDeliveryDate = state.deliveryDate;
    order.items = orderItems(state);
    // A note of blanks only is stored as no note, which also removes an earlier note on a
    // revision.
    const QString note = state.noteText.trimmed();
    order.notes = note.isEmpty() ? std::nullopt : std::optional<QString>(note);
    order.discountAmount = state.discountAmount;
    return draft;
}

// A charge of 120.00 that fails and is confirmed again keeps its key; changing it to 100.00 makes
// a new key with the current time in it.
QString OrderSubmission::cardKeyFor(MoneyCents amount) {
    // Another amount is another charge; the same one retried reuses the approval.
    if (cardKey_.isEmpty() || cardKeyAmount_ != amount) {
        const Clock& clock = hooks_.clock ? *hooks_.clock : SystemClock::instance();
        cardKey_ = QStringLiteral("order-card-%1-%2").arg(orderId_).arg(clock.now().epochMilliseconds());
        cardKeyAmount_ = amount;
    }
    return cardKey_;
}

// Ends an attempt that stored nothing. The state is fetched anew since the wizard may have closed
// during the wait; in that case there is nothing to unlock and no message is shown. An empty text
// unlocks silently.
void OrderSubmission::endWithFailure(const QString& text) {
    isRunning_ = false;
    OrderWizardState* state = hooks_.state ? hooks_.state() : nullptr;
    if (!state) return;
    state->update([state] { state->isSubmitting = false; });
    if (!text.isEmpty() && hooks_.notify) hooks_.notify(failurePrefix + text, SubmissionTone::error);
}

QCoro::Task<> OrderSubmission::submitOrder() {
    OrderWizardState* state = hooks_.state ? hooks_.state() : nullptr;
    // Both flags are checked: one belongs to this object, the other to the wizard state, and
    // either means a submission is already running.
    if (!state || isRunning_ || state->isSubmitting) co_return;
    isRunning_ = true;
    state->update([state] { state->isSubmitting = true; });
    // Keeps this object alive across the waits, even if the wizard that owns it is closed
    // meanwhile.
    const std::shared_ptr<OrderSubmission> self = shared_from_this();
    std::optional<Saved> saved;
    // Built before the await: a temporary inside it would be destroyed twice.
    Draft draft = draftOf(*state);
    try {
        saved = co_await save(std::move(draft));
    } catch (const std::exception& error) {
        // A terminal's refusal reads "CODE: message".
        endWithFailure(PhysicalCardPaymentService::errorText(error));
        co_return;
    } catch (...) {
        endWithFailure(ErrorBoundary::errorText(std::current_exception()));
        co_return;
    }
    if (!saved) {
        // The cashier did not vouch for the card. That is a choice and not an error, so the wizard
        // unlocks without a message.
        endWithFailure(QString());
        co_return;
    }
    // Saved: nothing from here on leaves the wizard open or stops the follow-ups.
    isRunning_ = false;
    // Cleared before the follow-ups start and set again by the done callback once they have run
    // through.
    areFollowUpsDone_ = false;
    // Shared ownership lets the task below hold the saved order and draft independently of this
    // object.
    auto held = std::make_shared<Saved>(std::move(*saved));
    if (hooks_.state && hooks_.state() && hooks_.close) hooks_.close();
    if (hooks_.notify) hooks_.notify(held->draft.revised ? updatedText : createdText, SubmissionTone::success);
    ProviderContainer* container = &container_;
    // Weak, so that the running follow-ups do not keep this object alive just to set a flag.
    const std::weak_ptr<OrderSubmission> weak = self;
    auto done = [weak] {
        if (const auto alive = weak.lock()) alive->areFollowUpsDone_ = true;
    };
    // Everything the coroutine needs comes in as parameters, which are copied into its frame.
    // Captures would live in the lambda object, and that is gone after this statement while the
    // coroutine may still be suspended.
    GuardedTaskRunner::start(
        container->read(containerAnchorProvider).get(),
        [](ProviderContainer* c, std::shared_ptr<Saved> s, std::function<void(QString, SubmissionTone)> notify,
           std::function<void()> end) -> QCoro::Task<> {
            QCoro::Task<> work = followUps(c, std::move(s), std::move(notify));
            co_await std::move(work);
            end();
        }(container, held, hooks_.notify, done),
        kOrderSubmissionTag + QStringLiteral(" follow-ups"));
}

// Returns none only when the cashier declines the manual card; every other failure is thrown. The
// order of steps matters: stock before card, so a shortage charges nobody, and card before
// recording, so the order is stored with its approval.
QCoro::Task<std::optional<OrderSubmission::Saved>> OrderSubmission::save(Draft draft) {
    const std::shared_ptr<OrdersController> controller = container_.read(ordersControllerProvider.notifier);
    OrdersControllerOrderOps ops(controller);
    // Gets the old order too, since a revision's previous lines bear on what is available. It
    // throws before anything has been charged or written.
    ops.verifyStockAvailability(draft.stockLines, draft.revised);

    std::optional<Json> cardMetadata;
    std::optional<AuthorizedCardPayment> approval;
    if (draft.terminal > MoneyCents::zero && hasTerminal()) {
        QObject* anchor = container_.read(containerAnchorProvider).get();
        QString key = cardKeyFor(draft.terminal);
        QCoro::Task<AuthorizedCardPayment> charge = ops.authorizeCardPayment(std::move(key), draft.terminal);
        // The guard bounds the wait, so a terminal that does not answer ends as a failure and the
        // wizard is not locked for good.
        approval = co_await GuardedTaskRunner::guarded(anchor, std::move(charge), kTerminalLimit);
        cardMetadata = approval->ledgerMetadata();
    } else if (draft.card > MoneyCents::zero) {
        if (draft.terminal > MoneyCents::zero) {
            // No terminal to approve it: the cashier vouches for the card first.
            const bool isVouched = hooks_.question && co_await hooks_.question->ask(CashierQuestion::manualCardQuestion);
            // With no question hook there is nobody to vouch, which counts as a refusal.
            if (!isVouched) co_return std::nullopt;
        }
        // Marks the card as manually taken and records whether a new order or a revision caused
        // it.
        cardMetadata = PhysicalCardPaymentService::manualLedgerMetadata(
            draft.revised ? QStringLiteral("order_revision") : QStringLiteral("order_creation"));
    }
    // Built only now because the breakdown is merged with whatever the card step produced.
    const std::optional<Json> metadata = ledgerMetadata(draft.method, cardMetadata, draft.split);

    OrderEntity stored;
    const QString customerId = draft.customer ? draft.customer->id : QString();
    try {
        QCoro::Task<OrderEntity> recording = ops.recordOrderPayment(
            customerId, draft.revised, draft.revised.has_value(), draft.order, metadata, draft.paid, draft.total, draft.method);
        stored = co_await std::move(recording);
    } catch (...) {
        // The card may already be approved while the order was not stored. The approval is marked
        // unreconciled with the reason, so the charge stays traceable.
        const std::exception_ptr failure = std::current_exception();
        if (approval) {
            try {
                ops.markUnreconciled(*approval, ErrorBoundary::errorText(failure));
            } catch (const std::exception& markError) {
                qWarning().noquote() << kOrderSubmissionTag << "approval not marked unreconciled:" << markError.what();
            }
        }
        // The recording's own error goes on to the caller; a failure to mark the approval is only
        // logged and does not replace it.
        std::rethrow_exception(failure);
    }
    if (approval) {
        // The commit needs the stored order's id, so it can only follow the recording. Its failure
        // must not leave save as an exception, or the wizard would report an already stored order
        // as failed and invite another confirm.
        try {
            ops.commitCardPayment(*approval, stored.id);
        } catch (const std::exception& error) {
            // The order and its card are stored: what is left is the journal's mark.
            try {
                ops.markUnreconciled(*approval, PhysicalCardPaymentService::errorText(error));
            } catch (const std::exception& markError) {
                qWarning().noquote() << kOrderSubmissionTag << "approval not marked unreconciled:" << markError.what();
            }
            // Logged whether or not the mark above succeeded, with the journal and order ids
            // needed to match the two by hand.
            TelemetryService::instance().logStructured(
                QStringLiteral("order_card_commit_unmarked"), TelemetryLevel::critical,
                Json{{"terminal_journal_id", toStd(approval->terminalJournalId)},
                     {"order_id", toStd(stored.id)},
                     {"error", toStd(PhysicalCardPaymentService::errorText(error))}});
        }
    }
    Saved result;
    result.order = std::move(stored);
    result.draft = std::move(draft);
    co_return result;
}

// Static and fed by the container, so it does not depend on the submission object or the wizard.
// Prints are queued first, then cached data is refreshed, and the sync request comes last.
QCoro::Task<> OrderSubmission::followUps(ProviderContainer* container, std::shared_ptr<Saved> saved,
                                         std::function<void(QString, SubmissionTone)> notify) {
    // Refers into saved, which the coroutine's frame holds, so it stays valid across the waits
    // below.
    const Draft& draft = saved->draft;
    const std::shared_ptr<OrdersController> controller = container->read(ordersControllerProvider.notifier);
    OrdersControllerOrderOps ops(controller);
    // Remains empty when the settings cannot be read; the label choice is then not saved, and the
    // prints are queued without settings.
    std::optional<Settings> settings;
    try {
        settings = container->read(settingsNotifierProvider.notifier)->state().latest();
    } catch (const std::exception& error) {
        qDebug().noquote() << kOrderSubmissionTag << "settings not read:" << error.what();
    }
    // The label choice becomes the new default only if the cashier changed it in this wizard; the
    // other settings are carried over from the latest ones.
    if (draft.labelSettingsChanged && settings) {
        Settings chosen = *settings;
        chosen.labelPrinterEnabled = draft.printLabel;
        chosen.labelPrinterCopies = draft.labelCopies;
        const std::shared_ptr<SettingsNotifier> notifier = container->read(settingsNotifierProvider.notifier);
        // Started as its own task and not awaited, so printing does not wait for the settings to
        // be written and a failure there is only logged.
        GuardedTaskRunner::start(container->read(containerAnchorProvider).get(),
                                 [](std::shared_ptr<SettingsNotifier> n, Settings s) -> QCoro::Task<> {
                                     co_await n->updateSettings(std::move(s));
                                 }(notifier, std::move(chosen)),
                                 kOrderSubmissionTag, [](std::exception_ptr failure) {
                                     qDebug().noquote() << "Error saving label printer settings: " +
                                                               ErrorBoundary::errorText(failure);
                                 });
    }

    OrderPrintRequest prints;
    prints.customer = draft.customer;
    prints.order = saved->order;
    prints.items = draft.printItems;
    prints.note = saved->order.notes.value_or(QString());
    prints.method = draft.method;
    // Other methods leave the breakdown unset, as the split fields mean nothing for them.
    if (draft.method == kKarma) prints.breakdown = draft.split;
    prints.paid = draft.paid;
    prints.total = draft.total;
    if (draft.customer) {
        // A negative balance is debt: -50.00 prints as a previous debt of 50.00, while a balance
        // of zero or more prints as none. The figure comes from the customer as read at confirm
        // time, before this order was recorded.
        const MoneyCents balance = MoneyCents::fromLira(draft.customer->balance);
        prints.previousDebt = balance.isNegative() ? -balance : MoneyCents::zero;
    }
    prints.printLabel = draft.printLabel;
    prints.labelCopies = draft.labelCopies;
    prints.printReceipt = draft.printReceipt;
    prints.receiptCopies = draft.receiptCopies;
    prints.settings = settings;
    QCoro::Task<std::optional<QString>> printing = ops.queueOrderPrints(std::move(prints));
    const std::optional<QString> printFailure = co_await std::move(printing);
    // A print failure is a warning only, since the order is already stored.
    if (printFailure && notify) notify(printFailurePrefix + *printFailure, SubmissionTone::warning);

    try {
        // Providers nobody has opened are skipped, so the refresh does not touch data that no
        // screen has loaded.
        const auto invalidate = [container](const ProviderBase& provider) {
            if (container->exists(provider)) container->invalidate(provider);
        };
        const QString& orderId = saved->order.id;
        // Only a revision can have its detail and payment figures cached under this id from
        // before.
        if (draft.revised) {
            orderDetailProvider.invalidate(*container, orderId);
            orderPaymentInfoProvider.invalidate(*container, orderId);
        }
        // The order customer picker is reloaded in place and awaited, while the other lists are
        // just invalidated.
        if (container->exists(ordersCustomersControllerProvider.notifier)) {
            const std::shared_ptr<CustomersController> picker = container->read(ordersCustomersControllerProvider.notifier);
            co_await picker->refresh();
        }
        invalidate(customersControllerProvider.notifier);
        invalidate(salesCustomersControllerProvider.notifier);
        invalidate(customerBalanceSummaryProvider);
        invalidate(customerLookupMapProvider);
        // An order without a customer has an empty id and no customer views to refresh.
        const auto customerViews = [container](const QString& customerId) {
            if (customerId.isEmpty()) return;
            customerTransactionsProvider.invalidate(*container, customerId);
            customerBalanceDetailsProvider.invalidate(*container, customerId);
            customerDetailProvider.invalidate(*container, customerId);
        };
        const QString customerId = draft.customer ? draft.customer->id : QString();
        customerViews(customerId);
        // When a revision moves the order to another customer, the former one's transactions and
        // balance change as well. With the customer unchanged the second pass is skipped.
        if (draft.revised && draft.revised->customerId != customerId) customerViews(draft.revised->customerId);
        invalidate(productsControllerProvider.notifier);
        invalidate(salesProductsControllerProvider.notifier);
        invalidate(ordersProductsControllerProvider.notifier);
        // Owned by a screen this layer does not see.
        container->invalidateByName(QStringLiteral("dashboardProvider"));
    } catch (...) {
        qDebug().noquote() << kOrderSubmissionTag + QStringLiteral(" Ekran verileri yenileme hatası: ") +
                                  ErrorBoundary::errorText(std::current_exception());
    }
    // Placed after the try block so that a failed screen refresh does not keep the stored order
    // from being synced.
    requestSyncAfterWrite(*container);
}

}  // namespace korvala
