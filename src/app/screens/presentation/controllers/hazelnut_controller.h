#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "domain/models/settings.h"
#include "domain/printing/print_job_record.h"
#include "domain/repositories/customer_entity.h"
#include "domain/repositories/i_hazelnut_repository.h"
#include "infrastructure/printing/printing_application_service.h"

namespace korvala {

class EventPublisher;
class PrintingRepository;
class SharedPreferences;

// The writes whose screens' data the controller refreshes.
enum class HazelnutWrite {
    saveWarehouse,
    deleteWarehouse,
    dispatchFromWarehouse,
    transferBetweenWarehouses,
    returnEscrowBatch,
    addEscrowWithAdvanceSettlement,
    cutEscrowPrice,
    cutBulkEscrowPrice,
    recordAdvancePayment,
    recordDirectPurchase,
};

// One screen value dropped after a write: a provider by name, a family member by its key, or
// every member of a family.
struct HazelnutRefresh {
    QString provider;
    std::optional<QString> key;
    bool isWholeFamily = false;

    bool operator==(const HazelnutRefresh&) const = default;
};

// The ids a write touched; `targetWarehouseId` only for a transfer.
struct HazelnutRefreshIds {
    QString customerId;
    QString warehouseId;
    QString targetWarehouseId;
};

// Telemetry of the controller's failures that go no further: an error under `context`, and a
// warning event with the error's text.
void logHazelnutFailure(const std::exception_ptr& failure, const QString& context) noexcept;
void logHazelnutWarning(const QString& event, const std::exception& error) noexcept;

// What the screens watch after each write, in the order they are dropped.
std::vector<HazelnutRefresh> hazelnutRefreshesAfter(HazelnutWrite write, const HazelnutRefreshIds& ids);

// What the controller works with. The getters are asked at each call, so a rebuilt service
// serves the next one; any of them may give none.
struct HazelnutControllerParts {
    std::shared_ptr<IHazelnutRepository> repository;
    std::function<void(const HazelnutRefresh&)> refresh;
    std::function<void()> requestSync;
    std::function<std::shared_ptr<EventPublisher>()> events;
    // May throw; a miss is none.
    std::function<std::optional<CustomerEntity>(const QString& customerId)> findCustomer;
    std::function<std::shared_ptr<SharedPreferences>()> preferences;
    // The stored record; throws when it cannot be read.
    std::function<Settings()> storedSettings;
    // The record the screens hold now, when they hold one.
    std::function<std::optional<Settings>()> heldSettings;
    std::function<std::shared_ptr<PrintingRepository>()> printing;
    std::function<std::shared_ptr<PrintingApplicationService>()> printService;
    // The private folder the producer documents are written into; empty: the default one.
    QString exportFolder;
};

// The one way the hazelnut screens write. Each write calls the repository once; only after it
// went through are the screens' values dropped, one sync pass asked for and, unless the
// caller sends the producer's message itself, the purchase event published. A refused write
// passes its error on with nothing else done; an event that cannot be built or published is
// logged and never fails the write. Operation keys in the requests pass through untouched.
// Main thread only.
class HazelnutController {
public:
    static inline const QString kLastBasePriceKey = QStringLiteral("hazelnut_last_base_price_50");
    static inline const QString kDefaultWarehouseId = QStringLiteral("wh-main");

    explicit HazelnutController(HazelnutControllerParts parts);

    // Active warehouses; on a shop without one the default warehouse is stored first.
    std::vector<WarehouseEntity> getWarehouses();
    std::vector<CustomerHazelnutEscrowEntity> getCustomerEscrows(const QString& customerId);
    std::vector<HazelnutAdvanceSummary> getActiveCustomerAdvances(const QString& customerId);
    // None when unset, unreadable or not positive.
    std::optional<double> getLastBasePrice50() const;
    // Positive prices only; a failed store is ignored.
    void saveLastBasePrice50(double price) const;

    void saveWarehouse(const WarehouseEntity& warehouse);
    void deleteWarehouse(const QString& warehouseId);
    WarehouseHazelnutMovementEntity dispatchFromWarehouse(const std::optional<QString>& description,
                                                          const QString& movementType, const QString& warehouseId,
                                                          double kg);
    void transferBetweenWarehouses(const std::optional<QString>& description, const QString& sourceId,
                                   const QString& targetId, double kg);
    CustomerHazelnutEscrowEntity returnEscrowBatch(const QString& customerId, const QString& escrowId,
                                                   const std::optional<QString>& notes, const QString& warehouseId,
                                                   double kg);
    EscrowAdvanceSettlementResult addEscrowWithAdvanceSettlement(bool offsetAdvances,
                                                                 std::optional<double> marketBasePrice50,
                                                                 const CustomerHazelnutEscrowEntity& escrow,
                                                                 bool isEventSuppressed);
    HazelnutPriceCutEntity cutEscrowPrice(const QString& customerId, const EscrowPriceCutRequest& request,
                                          bool isEventSuppressed);
    BulkPriceCutResult cutBulkEscrowPrice(const BulkPriceCutRequest& request, bool isEventSuppressed);
    // The advance's id.
    QString recordAdvancePayment(const HazelnutAdvanceRequest& request);
    // Defined with the producer documents (hazelnut_controller_mustahsil_ops.cpp).
    DirectPurchaseResult recordDirectPurchase(const DirectPurchaseRequest& request, bool isEventSuppressed);

    // The settings every hazelnut print uses: `settings`, else the stored ones, else those the
    // screens hold, else the defaults; printers missing there come from the routes. Saves
    // nothing.
    Settings resolvePrinterSettings(const std::optional<Settings>& settings = std::nullopt) const;

    // Each queues one document; a job that cannot be queued is logged and thrown again.
    QCoro::Task<PrintJobRecord> printEscrow(CustomerEntity customer, CustomerHazelnutEscrowEntity escrow,
                                            double totalRemainingKg, std::optional<double> returnKg = std::nullopt,
                                            std::optional<Settings> settings = std::nullopt);
    QCoro::Task<std::vector<PrintJobRecord>> printSackLabels(CustomerEntity customer,
                                                             CustomerHazelnutEscrowEntity escrow,
                                                             std::optional<int> customSackCount = std::nullopt,
                                                             std::optional<Settings> settings = std::nullopt);
    QCoro::Task<PrintJobRecord> printPriceCut(CustomerEntity customer, CustomerHazelnutEscrowEntity escrow,
                                              HazelnutPriceCutEntity cut, double totalRemainingKg,
                                              std::optional<double> cashPaidAmount,
                                              std::optional<double> debtOffsetAmount = std::nullopt,
                                              std::optional<Settings> settings = std::nullopt);
    QCoro::Task<PrintJobRecord> printAdvance(HazelnutAdvance advance, CustomerEntity customer,
                                             std::optional<Settings> settings = std::nullopt);

    // The producer receipt written into the export folder and handed to its default program;
    // the written path. Writing errors pass on; whether a program opened it does not matter.
    QString openMustahsilPdf(const CustomerEntity& producer, const HazelnutPriceCutEntity& cut,
                             const std::optional<QString>& referenceReceiptNo,
                             const std::optional<QString>& warehouseName);
    // The price cuts of one producer (none: all), newest first, as a workbook opened at once;
    // how many were exported, 0 with no file when there were none.
    int exportMustahsilExcel(const std::optional<QString>& customerId, const std::optional<QString>& customerLabel);

private:
    // The screens' values, then one sync pass.
    void afterWrite(HazelnutWrite write, const HazelnutRefreshIds& ids);
    std::optional<QString> phoneOf(const QString& customerId, std::optional<CustomerEntity>* found = nullptr) const;
    double remainingEscrowKg(const QString& customerId);
    void publishIntake(const EscrowAdvanceSettlementResult& result, const CustomerHazelnutEscrowEntity& given);
    void publishCut(const QString& customerId, const HazelnutPriceCutEntity& stored,
                    const EscrowPriceCutRequest& request);
    void publishBulk(const BulkPriceCutRequest& request, const BulkPriceCutResult& result);
    void publishDirect(const DirectPurchaseRequest& request, const DirectPurchaseResult& result);
    // Runs event work; its failure is logged and goes no further.
    void guardEvent(const std::function<void()>& work) const;
    void resolveReceiptPrinter(Settings& settings) const;
    void resolveLabelPrinter(Settings& settings) const;

    const HazelnutControllerParts parts_;
};

}  // namespace korvala
