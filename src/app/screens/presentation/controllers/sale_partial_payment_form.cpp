/*
 * Takes a later payment on a recorded sale: it chooses the route, checks the typed amount against
 * the debt, obtains card approval where needed and then records the payment. Approval comes before
 * recording, so pay() tells the card service afterwards whether the approved amount was committed
 * or is left unreconciled. isSaving_ guards the whole run, because pay() can be suspended while
 * the terminal or the cashier answers.
 */
#include "presentation/controllers/sale_partial_payment_form.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "config/number_formatting.h"
#include "domain/hardware/hardware_config.h"
#include "domain/utils/turkish_number_parser.h"
#include "infrastructure/services/physical_card_payment_service.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/controller_errors.h"
#include "providers/hardware_providers.h"
#include "providers/sales_providers.h"

namespace korvala {

namespace {

const QString kContext = QStringLiteral("sale_partial_payment");
const QString kWalkInCustomer = QStringLiteral("customer-pesin-default");

// A missing configuration or a failed read counts as no terminal, so a card payment falls back to
// asking the cashier instead of failing.
bool isTerminalAvailable(ProviderContainer& container) {
    try {
        const std::shared_ptr<HardwareConfig> config = container.read(hardwareConfigProvider);
        return config && config->hasPosBridge();
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

// The customer matters only when the recorder does not take later payments on the sale itself. An
// empty customer id and the walk-in id are then treated alike.
LaterPaymentRoute laterPaymentRoute(ProviderContainer& container, const SaleEntity& sale) {
    if (container.read(saleRecorderProvider)->takesLaterPaymentsOnTheSale()) return LaterPaymentRoute::dialog;
    if (!sale.customerId.isEmpty() && sale.customerId != kWalkInCustomer) return LaterPaymentRoute::customerCollection;
    return LaterPaymentRoute::walkInWarning;
}

QString laterPaymentRedirectText() {
    return QStringLiteral(
        "Vudu Divu satış motorunda tekil fiş üzerinden kısmi borç kapatma yerine müşteri cari defter tahsilatı "
        "kullanılmaktadır.\n\nMüşterinin tahsilat sayfasına gitmek istiyor musunuz?");
}

const std::vector<LaterPaymentMethod>& laterPaymentMethods() {
    static const std::vector<LaterPaymentMethod> methods = {{QStringLiteral("cash"), QStringLiteral("Nakit")},
                                                            {QStringLiteral("card"), QStringLiteral("Kart")},
                                                            {QStringLiteral("transfer"), QStringLiteral("Havale")}};
    return methods;
}

// The key is built from sale_.id because the parameter has already been moved from; this needs
// sale_ to be declared before terminalKey_. The opening time separates the keys of two forms
// opened at different moments for one sale.
SalePartialPaymentForm::SalePartialPaymentForm(SaleEntity sale, MoneyCents remaining, Timestamp openedAt)
    : sale_(std::move(sale)),
      remaining_(remaining),
      terminalKey_(QStringLiteral("sale-partial-") + sale_.id + QLatin1Char('-') +
                   QString::number(openedAt.microseconds())) {}

QString SalePartialPaymentForm::initialText() const { return NumberFormatting::kurusToEditable(remaining_.value()); }

// An unknown value resets the choice to cash even if card was selected before.
void SalePartialPaymentForm::setMethod(const QString& value) {
    const auto& methods = laterPaymentMethods();
    const bool isKnown = std::ranges::any_of(methods, [&](const LaterPaymentMethod& item) { return item.value == value; });
    method_ = isKnown ? value : QStringLiteral("cash");
}

// An empty result means the text is valid. Blank text is tested before parsing so that it gets its
// own message.
std::optional<QString> SalePartialPaymentForm::validate(const QString& text, MoneyCents remaining) {
    if (text.trimmed().isEmpty()) return QStringLiteral("Tutar girin");
    const std::optional<MoneyCents> amount = parseTurkishMoney(text);
    if (!amount || *amount <= MoneyCents::zero) return QStringLiteral("Geçerli tutar");
    // For a debt of 150.00, 150.01 passes and 150.02 is refused.
    if (*amount > remaining + MoneyCents(1)) return QStringLiteral("Borçtan fazla olamaz");
    return std::nullopt;
}

std::optional<MoneyCents> SalePartialPaymentForm::amountToRecord(const QString& text, MoneyCents remaining) {
    if (validate(text, remaining)) return std::nullopt;
    // An accepted 150.01 on a debt of 150.00 becomes 150.00 here. The dereference relies on
    // validate() having parsed the same text.
    return std::min(*parseTurkishMoney(text), remaining);
}

// The text is taken by value because the coroutine can outlive the caller's string; the container
// and the question are references and must live until the task ends.
QCoro::Task<SalePartialPaymentForm::Outcome> SalePartialPaymentForm::pay(QString text, ProviderContainer& container,
                                                                         ManualCardEntryQuestion& question) {
    const std::optional<MoneyCents> amount = amountToRecord(text, remaining_);
    if (isSaving_ || !amount) co_return Outcome{};
    // Set before the first suspension, so a second call finds it. Each co_return below has to
    // clear it, or the form would refuse further payments.
    isSaving_ = true;
    // Copied because setMethod() can change method_ while this coroutine is suspended.
    const QString method = method_;
    std::optional<AuthorizedCardPayment> approval;
    std::shared_ptr<PhysicalCardPaymentService> cards;
    std::optional<Json> metadata;
    if (method == QStringLiteral("card")) {
        if (isTerminalAvailable(container)) {
            try {
                cards = container.read(physicalCardPaymentServiceProvider);
                std::optional<QString> contextId = sale_.id;
                // The terminal is asked for the capped amount, the same value recorded below, so
                // the charge and the record agree.
                QCoro::Task<AuthorizedCardPayment> authorizing = cards->authorize(terminalKey_, *amount, kContext, contextId);
                approval = co_await std::move(authorizing);
            } catch (const std::exception& error) {
                // No approval was obtained, so nothing is recorded and there is nothing to mark as
                // unreconciled.
                isSaving_ = false;
                co_return Outcome{false, QStringLiteral("Kart işlemi onaylanmadı: ") + userMessageOf(error), true};
            }
            metadata = approval->ledgerMetadata();
        } else {
            bool isConfirmed = false;
            try {
                QCoro::Task<bool> asking = question.confirmManualCardEntry();
                isConfirmed = co_await std::move(asking);
            } catch (const std::exception&) {
                // A question that fails counts as a no: without a clear confirmation the payment
                // stays unrecorded.
                isConfirmed = false;
            }
            if (!isConfirmed) {
                isSaving_ = false;
                co_return Outcome{};
            }
            // `approval` stays empty on this path, so the marking calls below are skipped for a
            // manual entry.
            metadata = PhysicalCardPaymentService::manualLedgerMetadata(kContext);
        }
    }
    try {
        container.read(salesControllerProvider.notifier)
            ->recordPartialPayment(PartialPaymentInput{method, sale_.id, metadata, *amount});
        // Marked only once recordPartialPayment has returned; marking earlier would claim a commit
        // that could still fail.
        if (approval) cards->markLocalCommit(*approval, sale_.id);
        saleDetailProvider.invalidate(container, sale_.id);
    } catch (const std::exception& error) {
        if (approval) {
            try {
                cards->markUnreconciled(*approval, error);
            } catch (const std::exception& journalError) {
                // A failure to mark is only logged, so the cashier still gets the notice about the
                // payment itself.
                qWarning("later payment: the card approval could not be marked: %s", journalError.what());
            }
        }
        isSaving_ = false;
        co_return Outcome{false, QStringLiteral("Ödeme kaydedilemedi; mutabakat gerekiyor: ") + userMessageOf(error), true};
    }
    isSaving_ = false;
    // The notice quotes the recorded amount, which can be a kuruş less than the text typed.
    co_return Outcome{true, NumberFormatting::toTurkishFixed(amount->toLira(), 2) + QStringLiteral(" TL ödeme alındı."), false};
}

}  // namespace korvala
