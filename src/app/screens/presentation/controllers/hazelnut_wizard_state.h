#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "domain/repositories/customer_entity.h"
#include "domain/repositories/hazelnut_entities.h"
#include "domain/services/hazelnut_calculator.h"
#include "platform/state/state_notifier.h"
#include "platform/timestamp.h"

namespace korvala {

class HazelnutController;
class ListFetchGate;
class UuidSource;

// Declared in this order; the order is the one the screens list them in.
enum class HazelnutWizardMode { intakeEscrow, intakeDirect, priceCut, advance };
enum class WizardStepKind { customer, weighing, advanceOffset, cutAmountPrice, payment, advanceDetails, confirm };

// "HazelnutWizardMode.priceCut", "WizardStepKind.confirm".
QString toText(HazelnutWizardMode mode);
QString toText(WizardStepKind kind);

// One escrow's share of a price cut in the live preview.
struct CutPortion {
    QString receiptNo;
    double portionKg = 0.0;
    double rendiment = 0.0;
    double portionTotal = 0.0;

    bool operator==(const CutPortion&) const = default;
};

// Live figures of a price cut; the repository computes the stored cut again.
struct CutPoolPreview {
    double total = 0.0;
    double unitPrice = 0.0;
    double rendiment = 0.0;
    // In cutting order, oldest escrow first.
    std::vector<CutPortion> portions;

    bool operator==(const CutPoolPreview&) const = default;
};

// Everything the wizard holds; the steps and the frame keep nothing of their own. Texts are
// what the fields show; the figures below are read from them at every call and never fail
// (an unreadable number counts as its fallback). Money here is lira as the hazelnut tables keep
// it; only the figure getters turn it into numbers.
struct HazelnutWizardDialogState {
    // Fixed for the opening: whether the dialog was opened for a given producer (then there is
    // no customer step, even after the producer is changed) and whether modes may be switched.
    bool opensWithCustomer = false;
    bool allowModeSwitch = true;
    // Made once per opening; every write of this opening carries it, so a retried save finds
    // the stored operation instead of booking it twice.
    QString operationKey;

    HazelnutWizardMode mode = HazelnutWizardMode::intakeEscrow;
    int stepIndex = 0;
    std::optional<CustomerEntity> customer;
    bool isCustomerLoading = false;
    int customerLoadCounter = 0;
    bool isSubmitting = false;
    std::vector<WarehouseEntity> warehouses;
    QString selectedWarehouseId;
    // Only escrows holding more than 0.01 kg.
    std::vector<CustomerHazelnutEscrowEntity> customerEscrows;
    std::vector<HazelnutAdvanceSummary> openAdvances;
    std::optional<double> lastBasePrice;
    // None: a price cut applies to the producer's pool.
    std::optional<CustomerHazelnutEscrowEntity> targetEscrow;

    QString grossWeightText;
    QString sackCountText = QStringLiteral("0");
    QString tarePerSackText = QStringLiteral("1");
    QString manualTareText;
    bool isManualTare = false;
    QString rendimentText = QStringLiteral("50");
    QString ticketNumberText;
    QString noteText;
    bool isAdvanceOffset = false;
    QString marketPriceText;
    QString cutKgText;
    QString basePriceText;
    double withholdingRate = 0.0;
    double exchangeFeeRate = 0.0;
    QString settlementType = QStringLiteral("CASH_PAID");
    HazelnutAdvanceType advanceType = HazelnutAdvanceType::fixedKg;
    QString advanceAmountText;
    QString fixedPriceText;
    QString discountText;
    QString commitmentKgText;
    QString seasonText;
    QString advancePaymentMethod = QStringLiteral("cash");
    bool printReceipt = true;
    bool printSackLabels = true;
    bool sendWhatsApp = false;
    bool openA4ProducerReceipt = false;
    bool openEProducerReceiptDialog = false;

    bool operator==(const HazelnutWizardDialogState&) const = default;

    // Weighing (kg, yield clamped to 1…90).
    double grossKg() const;
    int sackCount() const;
    double tarePerSack() const;
    double manualTareKg() const;
    double effectiveTareKg() const;
    double calculatedNetKg() const;
    double rendiment() const;
    double equivalent50Kg() const;
    std::optional<WarehouseEntity> selectedWarehouse() const;

    // Price cut and purchase.
    double cutKg() const;
    double basePrice50() const;
    std::vector<CustomerHazelnutEscrowEntity> effectiveCutEscrows() const;
    double cutPoolRemainingKg() const;
    double cutPoolAvgRendiment() const;
    CutPoolPreview cutSimResult() const;
    MustahsilCalculation activeMustahsilCalc() const;

    // Advances.
    std::optional<AdvanceSettlementSimulation> advanceSimulation() const;
    double advanceAmountVal() const;
    double advanceFixedPriceVal() const;
    double advanceDiscountVal() const;
    double advanceCommitmentKg() const;

    // The producer's escrowed kg (the badge's chip).
    double escrowedKg() const;

    // Navigation.
    std::vector<WizardStepKind> steps() const;
    // The step index clamped to the list, which can shrink under it.
    int currentStepIndex() const;
    WizardStepKind currentStepKind() const;
    bool isLastStep() const { return currentStepIndex() >= static_cast<int>(steps().size()) - 1; }
    bool isNextDisabled() const;
    // Typed data that leaving would lose; never while the operation is being stored.
    bool isDirty() const;
};

// Where the wizard reads from. `controller` is asked at each load, so a rebuilt controller
// serves the next one. The customer reads may throw; a miss is none.
struct HazelnutWizardSources {
    std::function<std::shared_ptr<HazelnutController>()> controller;
    std::function<std::optional<CustomerEntity>(const QString& customerId)> customerDetail;
    std::function<std::optional<double>(const QString& customerId)> customerBalance;
    // Awaited before the producer's context is read; tests hold a load open there.
    std::shared_ptr<ListFetchGate> gate;
    // Defaults: random ids, the system clock. Must outlive the state.
    UuidSource* uuids = nullptr;
    const Clock* clock = nullptr;
};

struct HazelnutWizardOpening {
    std::optional<CustomerEntity> initialCustomer;
    HazelnutWizardMode initialMode = HazelnutWizardMode::intakeEscrow;
    std::optional<CustomerHazelnutEscrowEntity> targetEscrow;
    bool allowModeSwitch = true;
};

// A field's refusal when Next validates the step.
struct HazelnutFieldError {
    QString field;
    QString message;

    bool operator==(const HazelnutFieldError&) const = default;
};

// The wizard's rules over its state. Loads are tasks that change the state only while the
// wizard is open and, for a producer's context, only while theirs is the newest load. Main
// thread; no widget.
class HazelnutWizardState final : public StateNotifier<HazelnutWizardDialogState> {
public:
    // The gate's list name for a producer's context load (its query is the customer id).
    static inline const QString kContextLoad = QStringLiteral("hazelnutWizardContext");

    HazelnutWizardState(HazelnutWizardOpening opening, HazelnutWizardSources sources);
    ~HazelnutWizardState() override;

    // Warehouses and the remembered price, then the initial producer's context. A failing
    // warehouse read passes on and loads no context.
    QCoro::Task<> loadInitialData();
    // Only the newest load applies; failures are logged and turn the loading flag off.
    QCoro::Task<> loadCustomerContext(CustomerEntity customer);
    // The producer is removed with what was theirs; a load still running for it applies nothing.
    void clearCustomer();
    // The wizard has gone: nothing that ends later changes the state.
    void close();
    bool isClosed() const { return isClosed_; }

    void switchMode(HazelnutWizardMode mode);
    void syncDefaultSettlementType();
    // The current step's refusals; with none, the next step (the last one stays).
    std::vector<HazelnutFieldError> goNext();
    void goPrev();
    // A tap on the indicator: only a done step, never while storing. Whether it moved.
    bool goToStep(int index);
    void setSubmitting(bool isSubmitting);
    // A keystroke or a choice of a step; the state is rebuilt once.
    void edit(const std::function<void(HazelnutWizardDialogState&)>& change);

    // Stores a warehouse named `name` (trimmed) with the quick defaults; none for a blank name.
    // A failed save passes on.
    std::optional<WarehouseEntity> saveQuickWarehouse(const QString& name);
    // After a quick warehouse was stored: the list read again and the new one selected.
    void adoptWarehouse(const WarehouseEntity& warehouse);

    // The default settlement of `state` as the rules give it.
    static QString defaultSettlementType(const HazelnutWizardDialogState& state);

private:
    void apply(HazelnutWizardDialogState next) { setState(std::move(next)); }
    std::shared_ptr<HazelnutController> controller() const;

    const HazelnutWizardSources sources_;
    bool isClosed_ = false;
    // Awaits are bound to it, so a load that ends after the state is gone touches nothing.
    const std::unique_ptr<QObject> anchor_;
};

}  // namespace korvala
