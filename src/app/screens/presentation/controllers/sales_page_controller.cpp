/*
 * Carries a sale from the pay button to its receipt: check the cart, take the card part, record
 * the sale, settle the card journal, release the flow, queue the paper. submitSale sets that order
 * and hands over to settleFailedSale or settleRecordedSale for the end of it. Amounts come from
 * one snapshot of the flow taken at the start, while the idempotency key is read from the live
 * flow, since settling an earlier card attempt can renew it. The coroutines keep their own pointer
 * to the alive flag and look at it after a wait before they touch the controller again.
 */
#include "presentation/controllers/sales_page_controller.h"

#include <QDateTime>
#include <QDebug>
#include <algorithm>

#include "config/number_formatting.h"
#include "domain/hardware/hardware_config.h"
#include "domain/models/auth_user.h"
#include "domain/repositories/i_product_repository.h"
#include "domain/repositories/i_sale_repository.h"
#include "domain/repositories/product_entity.h"
#include "domain/services/sound_feedback_service.h"
#include "domain/utils/safe_money.h"
#include "infrastructure/database/database_write_gate.h"
#include "platform/guarded_task_runner.h"
#include "domain/repositories/i_customer_repository.h"
#include "presentation/controllers/controller_errors.h"
#include "presentation/controllers/sales_controller.h"
#include "presentation/controllers/sales_flow_notifier.h"
#include "presentation/controllers/settings_notifier.h"
#include "presentation/controllers/sale_details_view.h"

namespace korvala {
namespace {

const QColor kErrorRed(0xDC, 0x26, 0x26);
const QColor kSuccessGreen(0x11, 0x87, 0x5D);
const QColor kDarkGreen(0x08, 0x6B, 0x48);

// Microsecond scale from a millisecond clock: 5 ms becomes "5000", so the last three digits are
// zeros.
QString microsecondsNow() { return QString::number(QDateTime::currentMSecsSinceEpoch() * 1000); }

// Clamped at zero, so a paid amount below the total gives no negative change: 50,00 against 42,50
// gives 7,50, and 40,00 against 42,50 gives zero.
MoneyCents changeOf(MoneyCents paid, MoneyCents total) { return paid > total ? paid - total : MoneyCents::zero; }

// Amounts in the stored metadata are lira numbers with two decimals; kuruş leave for them here.
double wireLira(MoneyCents amount) { return amount.toLira(); }

}  // namespace

// Empty callbacks get their defaults here, so the rest of the code calls them without checking.
// The cashier question has no default; its users handle a null one themselves.
SalesPageController::SalesPageController(SalesPageServices services, Options options)
    : services_(std::move(services)), options_(std::move(options)) {
    if (!options_.notify) options_.notify = [](AppNotice notice) { AppNotificationHost::show(std::move(notice)); };
    if (!options_.playSaleSuccess) options_.playSaleSuccess = [] { SoundFeedbackService::playSaleSuccess(); };
    if (!options_.playBeep) options_.playBeep = [] { SoundFeedbackService::playBeep(); };
    if (!options_.queueReceipt) {
        options_.queueReceipt = [this](SaleEntity sale, std::vector<Json> lines, std::optional<CustomerEntity> customer,
                                       Settings settings, std::optional<Json> breakdown) -> QCoro::Task<> {
            // The controller is reached before the first suspension, and the local pointer keeps
            // the sales controller alive for the whole wait.
            const std::shared_ptr<SalesController> sales = services_.sales();
            co_await sales->queueSaleReceipt(std::move(sale), std::move(lines), std::move(customer), std::move(settings),
                                             std::move(breakdown));
        };
    }
}

// Writes through the shared flag. A coroutine that is still suspended holds its own pointer to it,
// so it can read false after the members are gone.
SalesPageController::~SalesPageController() { *alive_ = false; }

// How much has to be approved as card: the full total for "card", the card share for "karma", zero
// for the rest. takeCardPart reads zero as nothing to take.
MoneyCents SalesPageController::cardPartOf(const SalesFlowState& state) {
    if (state.paymentMethod == QLatin1String("card")) return state.total();
    if (state.paymentMethod == QLatin1String("karma")) return state.karmaCard;
    return MoneyCents::zero;
}

// Present only when more was handed over than the total. A total of 42,50 paid with 50,00 gives
// cash_tendered 50.0 and change 7.5; the exact amount gives no map at all.
std::optional<Json> SalesPageController::cashMetadataOf(const SalesFlowState& state) {
    const MoneyCents total = state.total();
    if (state.paidAmount <= total) return std::nullopt;
    Json map = Json::object();
    map["cash_tendered"] = wireLira(state.paidAmount);
    map["change"] = wireLira(changeOf(state.paidAmount, total));
    return map;
}

// Mixed sales list their shares, with the applied cash under two keys; cash sales reuse the
// tendered and change map, so exact cash has no breakdown. Card and debt sales have none either.
std::optional<Json> SalesPageController::receiptBreakdownOf(const SalesFlowState& state) {
    if (state.paymentMethod == QLatin1String("karma")) {
        Json map = Json::object();
        map["cash"] = wireLira(state.karmaCashApplied);
        map["cash_applied"] = wireLira(state.karmaCashApplied);
        map["card"] = wireLira(state.karmaCard);
        map["debt"] = wireLira(state.karmaDebt);
        return map;
    }
    if (state.paymentMethod == QLatin1String("cash")) return cashMetadataOf(state);
    return std::nullopt;
}

void SalesPageController::showSuccessBanner(const QString& text, std::chrono::milliseconds duration) {
    if (!isPageShown_) return;
    AppNotice notice;
    notice.text = text;
    notice.backgroundColor = kSuccessGreen;
    notice.duration = duration;
    options_.notify(std::move(notice));
}

// Not tied to the page being on screen, unlike the green banner. A caller that wants silence on a
// hidden page checks isPageShown_ itself, as settleFailedSale does.
void SalesPageController::showErrorSnackBar(const QString& message) {
    AppNotice notice;
    notice.text = message;
    notice.backgroundColor = kErrorRed;
    options_.notify(std::move(notice));
}

// Shows its own banner on refusal, so callers just stop. The maintenance gate comes first and
// holds for owners too.
bool SalesPageController::ensureSalesActionPermitted(const QString& actionName) {
    if (!isCutoffMaintenanceWritePermitted()) {
        showErrorSnackBar(QStringLiteral("Sistem Bakım Modunda: ") + actionName +
                          QStringLiteral(" geçici olarak durduruldu."));
        return false;
    }
    std::shared_ptr<const AuthUser> user;
    try {
        user = services_.currentUser();
    } catch (const std::exception& error) {
        qWarning().noquote() << "[SalesPage] reading the signed-in user failed:" << userMessageOf(error);
    }
    // A user that could not be read is still null here and is refused like a signed-out one. The
    // owner role passes without holding the permission.
    if (!user || (user->role != UserRole::owner && !user->hasPermission(QStringLiteral("sales:create")))) {
        showErrorSnackBar(QStringLiteral("Yetki Hatası: ") + actionName +
                          QStringLiteral(" için satış oluşturma yetkisi gereklidir."));
        return false;
    }
    return true;
}

// No configuration and a failed read both count as no bridge, which makes takeCardPart ask the
// cashier instead of the terminal.
bool SalesPageController::hasPosBridge() {
    try {
        const std::shared_ptr<HardwareConfig> config = services_.hardware();
        return config && config->hasPosBridge();
    } catch (const std::exception& error) {
        qWarning().noquote() << "[SalesPage] reading the hardware configuration failed:" << userMessageOf(error);
        return false;
    }
}

// Copies what the notifier holds now and starts no load. A state without a value and a failed read
// both give none.
std::optional<Settings> SalesPageController::loadedSettings() {
    try {
        const auto& value = services_.settings()->state();
        if (value.value()) return *value.value();
    } catch (const std::exception& error) {
        qWarning().noquote() << "[SalesPage] reading the settings failed:" << userMessageOf(error);
    }
    return std::nullopt;
}

// One reload at most, then the state is read right away, so only a value in place when
// loadSettings returns counts. A reload that throws is logged and the state still decides.
std::optional<Settings> SalesPageController::settingsForReceipt() {
    if (std::optional<Settings> settings = loadedSettings()) return settings;
    try {
        services_.settings()->loadSettings();
    } catch (const std::exception& error) {
        qWarning().noquote() << "[SalesPage] reloading the settings failed:" << userMessageOf(error);
    }
    return loadedSettings();
}

void SalesPageController::setPageShown(bool isShown) {
    // Compared before the field is overwritten, so only the change from hidden to shown warns;
    // repeated calls with true stay quiet.
    const bool isOpening = isShown && !isPageShown_;
    isPageShown_ = isShown;
    if (isOpening) warnWhenSettingsUnreadable();
}

void SalesPageController::warnWhenSettingsUnreadable() {
    std::optional<QString> failure;
    try {
        const auto& value = services_.settings()->state();
        // Only a state that carries an error leads to the banner. Settings that merely have no
        // value yet do not, and a throwing read is just logged.
        if (value.hasError()) failure = value.errorMessage();
    } catch (const std::exception& error) {
        qWarning().noquote() << "[SalesPage] reading the settings failed:" << userMessageOf(error);
    }
    if (failure) showErrorSnackBar(QStringLiteral("Fiş yazdırılamıyor. ") + *failure);
}

// Asks the terminal for the amount and returns its approval; none means the cashier has already
// been told, or the controller went away. The flow's key is used so that a retry of the same cart
// reaches the journal under the same key.
QCoro::Task<std::optional<AuthorizedCardPayment>> SalesPageController::confirmPhysicalCardPayment(MoneyCents amount) {
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<SalesFlowNotifier> flow = services_.flow();
    QString key = flow->state().idempotencyKey;
    if (key.isEmpty()) key = QStringLiteral("sale-card-") + microsecondsNow();
    const std::shared_ptr<SalesController> sales = services_.sales();
    // C++ allows no co_await inside a catch handler, so the handler only notes the case and the
    // cashier is asked after the try block.
    bool isOutcomeUnknown = false;
    try {
        AuthorizedCardPayment payment = co_await sales->authorizeCardPayment(key, amount);
        co_return payment;
    } catch (const CardPaymentOutcomeUnknownError& error) {
        qWarning().noquote() << "[SalesPage] the outcome of an earlier card attempt is unknown:" << error.journalId();
        isOutcomeUnknown = true;
    } catch (const std::exception& error) {
        qWarning().noquote() << "[SalesPage] card authorisation failed:" << userMessageOf(error);
    }
    // The banner and the follow-up question both go through members, so neither may run once the
    // controller is gone.
    if (!*alive) co_return std::nullopt;
    if (isOutcomeUnknown) co_return co_await settleUnknownCardOutcome(key, amount);
    showErrorSnackBar(QStringLiteral("Kart ödemesi tamamlanamadı. Lütfen POS bağlantısını kontrol edin."));
    co_return std::nullopt;
}

// Lets the cashier decide what happened to the earlier attempt under this key. The key is taken by
// value because the coroutine needs it after its waits.
QCoro::Task<std::optional<AuthorizedCardPayment>> SalesPageController::settleUnknownCardOutcome(QString key,
                                                                                               MoneyCents amount) {
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<SalesFlowNotifier> flow = services_.flow();
    const std::shared_ptr<SalesController> sales = services_.sales();
    const std::shared_ptr<PhysicalCardPaymentService> cards = services_.cards();
    const std::shared_ptr<CashierQuestion> question = options_.question;
    // With nobody to ask, the attempt stays unknown and nothing is charged again.
    if (!question) {
        showErrorSnackBar(
            QStringLiteral("Önceki kart işleminin sonucu POS cihazından alınamadı; kart tekrar çekilmedi. POS fişini kontrol edin."));
        co_return std::nullopt;
    }
    try {
        const bool isCharged = co_await question->ask(terminalOutcomeQuestion);
        // If the controller went away while the question was open, the answer is dropped and the
        // attempt keeps its unknown state.
        if (!*alive) co_return std::nullopt;
        // A yes turns the earlier attempt into the approval for this sale, with no second charge.
        if (isCharged) co_return cards->confirmChargedByCashier(key);
        // The fresh key is on disk before the old row closes: a crash between leaves that row
        // unknown, never the cart on a retired key.
        flow->renewIdempotencyKey();
        cards->confirmNotChargedByCashier(key);
        // The key is read from the flow again, because the parameter still names the attempt that
        // was just closed.
        AuthorizedCardPayment payment = co_await sales->authorizeCardPayment(flow->state().idempotencyKey, amount);
        co_return payment;
    } catch (const std::exception& error) {
        qWarning().noquote() << "[SalesPage] settling the earlier card attempt failed:" << userMessageOf(error);
    }
    if (*alive) showErrorSnackBar(QStringLiteral("Kart ödemesi tamamlanamadı. Lütfen POS bağlantısını kontrol edin."));
    co_return std::nullopt;
}

// Runs before any money moves. An empty cart is reported ahead of the customer checks, so a debt
// sale with neither goods nor customer is told about the goods first.
QString SalesPageController::checkoutRefusalOf(const SalesFlowState& state) {
    if (state.cartQuantities.empty()) return QStringLiteral("Lütfen sepete ürün ekleyin.");
    if (state.paymentMethod == QLatin1String("debt") && !state.selectedCustomer) {
        return QStringLiteral("Vadeli satış için müşteri seçilmesi zorunludur!");
    }
    // The unpaid rest of a mixed sale becomes debt and needs a debtor: 60,00 paid of 100,00
    // without a customer is refused, while 100,00 of 100,00 passes.
    if (state.paymentMethod == QLatin1String("karma") && state.paidAmount < state.total() && !state.selectedCustomer) {
        return QStringLiteral("Kalan borç tutarı (Vadeli) için müşteri seçilmesi zorunludur!");
    }
    return {};
}

SalePayment SalesPageController::paymentOf(const SalesFlowState& state, const std::optional<Json>& cardLedger) {
    SalePayment payment;
    payment.method = state.paymentMethod;
    if (state.paymentMethod == QLatin1String("cash")) {
        payment.terminalMetadata = cashMetadataOf(state);
        // The total counts as paid, not the notes handed over: a total of 80,00 paid with 100,00
        // records 80,00, and the metadata carries the 100,00 and the 20,00 change.
        payment.paid = state.total();
    } else if (state.paymentMethod == QLatin1String("card")) {
        payment.terminalMetadata = cardLedger;
        payment.paid = state.total();
    } else if (state.paymentMethod == QLatin1String("debt")) {
        // Nothing is paid yet and no metadata is attached.
        payment.paid = MoneyCents::zero;
    } else {
        // Every method other than the three above lands here, mixed payment being the one this
        // page's other checks know.
        Json outer = Json::object();
        if (cardLedger) {
            // The ledger's entries go in at the top level, beside the breakdown. The breakdown is
            // written afterwards, so it would win over a ledger entry of the same name.
            for (auto it = cardLedger->begin(); it != cardLedger->end(); ++it) outer[it.key()] = it.value();
        }
        Json breakdown = Json::object();
        breakdown["cash_tendered"] = wireLira(state.karmaCashTendered);
        breakdown["cash_applied"] = wireLira(state.karmaCashApplied);
        breakdown["card"] = wireLira(state.karmaCard);
        breakdown["debt"] = wireLira(state.karmaDebt);
        breakdown["change"] = wireLira(state.karmaChange);
        outer["payment_breakdown"] = breakdown;
        payment.terminalMetadata = outer;
        payment.paid = state.paidAmount;
    }
    return payment;
}

// Three results: an empty part when there is nothing to take, a filled part when it was approved,
// and none when the sale has to stop.
QCoro::Task<std::optional<SalesPageController::CardPart>> SalesPageController::takeCardPart(MoneyCents amount) {
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<SalesFlowNotifier> flow = services_.flow();
    CardPart part;
    if (amount <= MoneyCents::zero) co_return part;
    bool isApproved = false;
    if (hasPosBridge()) {
        // Failures are already reported inside this call, so an empty answer needs no further
        // banner here.
        part.authorization = co_await confirmPhysicalCardPayment(amount);
        if (!*alive) co_return std::nullopt;
        if (part.authorization) {
            // The authorization travels along with its ledger, since submitSale needs it to close
            // the journal entry.
            part.ledger = part.authorization->ledgerMetadata();
            isApproved = true;
        }
    } else {
        // No terminal to approve it: the cashier vouches for the card part.
        if (options_.question) isApproved = co_await options_.question->ask(manualCardQuestion);
        if (!*alive) co_return std::nullopt;
        // A part the cashier vouches for has a ledger but no authorization, so submitSale later
        // skips the journal for it.
        if (isApproved) part.ledger = PhysicalCardPaymentService::manualLedgerMetadata(QStringLiteral("sale_checkout"));
    }
    if (isApproved) co_return part;
    // submitSale returns at once on an empty result, so the flow has to be failed and released
    // here or it would stay in submitting.
    flow->failPayment();
    flow->setSubmitting(false);
    co_return std::nullopt;
}

// Checks, charges, records and settles one sale. Everything up to the refusal check leaves the
// flow untouched.
QCoro::Task<> SalesPageController::submitSale() {
    if (!ensureSalesActionPermitted(QStringLiteral("Satış tamamlama"))) co_return;
    const std::shared_ptr<SalesFlowNotifier> flow = services_.flow();
    // A copy, not a reference: the flow can change during the waits below, and the charge, the
    // recorded sale and the receipt have to agree on the same amounts.
    const SalesFlowState snapshot = flow->state();
    // Both flags count. The controller's own covers this coroutine until it ends, the flow's
    // covers a payment already under way there.
    if (isSubmitting_ || snapshot.isSubmitting) co_return;
    if (const QString refusal = checkoutRefusalOf(snapshot); !refusal.isEmpty()) {
        showErrorSnackBar(refusal);
        co_return;
    }

    // The controller outlives the page, but not the container; everything it needs is held here.
    const std::shared_ptr<bool> alive = alive_;
    // Set before the flow is told, so a second call arriving during that change is turned away.
    isSubmitting_ = true;
    // Clears the flag on every way out, whether by co_return or exception. It checks the alive
    // flag first because the coroutine can end after the controller.
    struct ClearFlag {
        SalesPageController* self;
        std::shared_ptr<bool> alive;
        ~ClearFlag() {
            if (*alive) self->isSubmitting_ = false;
        }
    } clearFlag{this, alive};

    try {
        flow->setSubmitting(true);
    } catch (const std::exception& error) {
        showErrorSnackBar(QStringLiteral("Satış tamamlanırken hata oluştu: ") + userMessageOf(error));
        co_return;
    }
    // A second copy, read after the flow entered submitting and used for its key alone; the
    // amounts stay with the snapshot.
    const SalesFlowState entered = flow->state();
    const std::shared_ptr<SalesController> sales = services_.sales();
    // Fetched before the first wait, so the card journal can be settled even when the controller
    // is gone by then.
    const std::shared_ptr<PhysicalCardPaymentService> cards = services_.cards();

    std::optional<AuthorizedCardPayment> authorization;
    std::optional<RecordedSale> recorded;
    QString failure;
    try {
        const std::optional<CardPart> card = co_await takeCardPart(cardPartOf(snapshot));
        // Without a card part the flow is already failed and released by takeCardPart, or the
        // controller no longer exists.
        if (!card || !*alive) co_return;
        // Lifted out of the try block, because both endings below need it for the journal.
        authorization = card->authorization;
        SaleCart cart = saleCartOf(snapshot);
        // The key the flow took on entering processing; it stays with the cart across failures
        // and restarts, so the engine replays a sale it already holds.
        cart.idempotencyKey = !entered.idempotencyKey.isEmpty()    ? entered.idempotencyKey
                              : !snapshot.idempotencyKey.isEmpty() ? snapshot.idempotencyKey
                                                                   : QStringLiteral("checkout-") + microsecondsNow();
        // A card attempt closed as not charged moved the cart to a fresh key; the sale follows it.
        if (authorization && !flow->state().idempotencyKey.isEmpty()) cart.idempotencyKey = flow->state().idempotencyKey;
        // The receipt commits with the sale: the application dying before it is queued leaves it to the next start.
        if (const std::optional<Settings> settings = settingsForReceipt(); settings && settings->printReceipt) {
            // Uses the same breakdown that settleRecordedSale later passes to printReceipt.
            cart.receipt = SaleReceiptIntent{receiptBreakdownOf(snapshot)};
        }
        // Nothing suspends between the alive check above and this call, so an approved card part
        // goes straight into the record.
        recorded = sales->createSale(cart, paymentOf(snapshot, card->ledger));
    } catch (const std::exception& error) {
        failure = userMessageOf(error);
    }
    // The card journal is settled even when the page went away meanwhile.
    if (!recorded) {
        // Gives the journal entry and the banner a text when no message came with the failure.
        if (failure.isEmpty()) failure = QStringLiteral("Satış kaydı oluşturulamadı.");
        qDebug().noquote() << QStringLiteral("🔴 ERROR in _submitSale: ") + failure;
        // The card was charged but no sale stands against it, so the journal keeps the reason. The
        // separate try lets the flow be released below even when this write fails.
        if (authorization) {
            try {
                cards->markUnreconciled(*authorization, failure);
            } catch (const std::exception& error) {
                qWarning().noquote() << "[SalesPage] marking the card payment unreconciled failed:" << userMessageOf(error);
            }
        }
        if (*alive) settleFailedSale(failure);
        co_return;
    }
    // Links the charge to the recorded sale. An error here is only logged, because the sale stands
    // and must not be shown as failed.
    if (authorization) {
        try {
            cards->markLocalCommit(*authorization, recorded->sale.id);
        } catch (const std::exception& error) {
            qWarning().noquote() << "[SalesPage] committing the card payment failed:" << userMessageOf(error);
        }
    }
    if (*alive) settleRecordedSale(*recorded, snapshot);
}

void SalesPageController::settleFailedSale(const QString& failure) {
    // The cart keeps its key, so a retry reaches the terminal and the engine with it.
    try {
        // Released even while the page is hidden, or the counter would stay in submitting. An
        // error here does not hold back the banner below.
        const std::shared_ptr<SalesFlowNotifier> flow = services_.flow();
        flow->failPayment();
        flow->setSubmitting(false);
    } catch (const std::exception& error) {
        qWarning().noquote() << "[SalesPage] failing the payment failed:" << userMessageOf(error);
    }
    if (isPageShown_) showErrorSnackBar(QStringLiteral("Satış tamamlanırken hata oluştu: ") + failure);
}

// From here the database holds the sale: nothing may report it as failed or keep its cart.
void SalesPageController::settleRecordedSale(const RecordedSale& recorded, const SalesFlowState& snapshot) {
    const std::shared_ptr<SalesFlowNotifier> flow = services_.flow();
    // Only what is already loaded, so no reload delays the end of the sale; unloaded settings
    // simply mean no sound.
    std::optional<Settings> settings = loadedSettings();
    if (settings && settings->soundNotificationEnabled) {
        try {
            options_.playSaleSuccess();
        } catch (const std::exception& error) {
            qDebug().noquote() << QStringLiteral("[SalesPage] Sesli bildirim hatası: ") + userMessageOf(error);
        }
    }
    // Each step has its own try, so an error in the sound or in this release cannot keep the cart
    // from being emptied.
    try {
        flow->setSubmitting(false);
    } catch (const std::exception& error) {
        qWarning().noquote() << "[SalesPage] completing the payment failed:" << userMessageOf(error);
    }
    // The customer comes from the snapshot, so the notice does not depend on what the flow holds
    // by now.
    if (isPageShown_) showRecordedNotice(recorded, snapshot.selectedCustomer);
    try {
        flow->clearCart();
    } catch (const std::exception& error) {
        qWarning().noquote() << "[SalesPage] clearing the cart failed:" << userMessageOf(error);
    }
    // The reload was put off until the cart is gone. It runs only when the settings were not
    // loaded at the start.
    if (!settings) settings = settingsForReceipt();
    if (!settings) {
        // The sale stands; only its receipt is missing, and the cashier has to know.
        showErrorSnackBar(QStringLiteral("Satış kaydedildi ancak fiş yazdırılamadı: ayarlar okunamadı."));
    } else if (settings->printReceipt) {
        // Not waited for: the receipt reports by itself, after the cart is gone.
        GuardedTaskRunner::start(context_.get(),
                                 printReceipt(recorded.sale.id, snapshot.selectedCustomer, receiptBreakdownOf(snapshot)),
                                 QStringLiteral("[SalesPage] receipt"));
    }
}

void SalesPageController::showRecordedNotice(const RecordedSale& recorded, const std::optional<CustomerEntity>& customer) {
    AppNotice notice;
    notice.text = QStringLiteral("Satış kaydedildi (") + NumberFormatting::kurusToTurkishCurrency(recorded.total.value()) +
                  QLatin1Char(')');
    notice.backgroundColor = kDarkGreen;
    std::shared_ptr<SaleInvoiceOffer> offer;
    // Trouble with the offer costs the notice its button, not the notice itself.
    try {
        offer = services_.invoiceOffer();
    } catch (const std::exception& error) {
        qWarning().noquote() << "[SalesPage] the invoice offer failed:" << userMessageOf(error);
    }
    // No offer, or one without a function to open it, leaves a plain notice.
    if (offer && offer->open) {
        const SaleEntity sale = recorded.sale;
        const MoneyCents total = recorded.total;
        // The action holds copies and shares ownership of the offer, because it can be pressed
        // after this call and its arguments are gone.
        notice.action = AppNoticeAction{QStringLiteral("Fatura Kes"),
                                        [offer, sale, customer, total] { offer->open(sale, customer, total); },
                                        std::nullopt};
    }
    options_.notify(std::move(notice));
}

// Takes its arguments by value, as settleRecordedSale does not wait for it and its own references
// end first.
QCoro::Task<> SalesPageController::printReceipt(QString saleId, std::optional<CustomerEntity> customer,
                                                std::optional<Json> breakdown) {
    const std::shared_ptr<bool> alive = alive_;
    const std::optional<Settings> settings = settingsForReceipt();
    if (!settings) {
        showErrorSnackBar(QStringLiteral("Yazıcı ayarları yüklenemedi."));
        co_return;
    }
    // Turns true only after the queueing finished, and picks the banner once the alive check is
    // past.
    bool isQueued = false;
    try {
        if (!customer) {
            // Filled in for this receipt alone; nothing here stores the record or links it to the
            // sale.
            CustomerEntity walkIn;
            walkIn.name = QStringLiteral("Genel Müşteri");
            walkIn.createdAt = SystemClock::instance().now();
            customer = walkIn;
        }
        // The sale as the engine stored it, never as a list screen happens to hold it: the paper
        // is what a reprint from the sale's page prints too.
        std::optional<SaleEntity> sale = services_.saleRecords()->findById(saleId);
        // Caught by the handler below, so an unreadable sale ends in the same banner as a failed
        // queueing.
        if (!sale) throw StateError(QStringLiteral("Satış kaydı okunamadı: ") + saleId);
        const std::shared_ptr<IProductRepository> products = services_.products();
        // Names and units of the lines are looked up product by product. One that cannot be read
        // is answered with none, so a single bad product does not cost the whole receipt.
        std::vector<Json> lines = saleReceiptLines(*sale, [products](const QString& productId) {
            try {
                return products->findById(productId);
            } catch (const std::exception& error) {
                qWarning().noquote() << "[SalesPage] reading a receipt line's product failed:" << userMessageOf(error);
                return std::optional<ProductEntity>();
            }
        });
        // The settings are passed as a copy, so changes made during the wait do not reach this
        // receipt.
        co_await options_.queueReceipt(std::move(*sale), std::move(lines), std::move(customer), *settings,
                                       std::move(breakdown));
        isQueued = true;
    } catch (const std::exception& error) {
        qWarning().noquote() << "[SalesPage] queueing the receipt failed:" << userMessageOf(error);
    }
    if (!*alive) co_return;
    if (!isQueued) {
        showErrorSnackBar(QStringLiteral("Fiş yazdırma sırasına eklenemedi. Lütfen yazıcı ayarlarını kontrol edin."));
        co_return;
    }
    // Reports the queueing, not the printing. On a hidden page showSuccessBanner drops it, while
    // the error banner above would still appear.
    showSuccessBanner(QStringLiteral("Yazdırma işlemi sıraya eklendi."), std::chrono::milliseconds(4000));
}

}  // namespace korvala
