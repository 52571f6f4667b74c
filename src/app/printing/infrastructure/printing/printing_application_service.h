#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcorotask.h>
#include <vector>

#include "domain/models/settings.h"
#include "domain/printing/print_job_record.h"
#include "domain/printing/printing_repository.h"
#include "domain/reports/day_report_printout.h"
#include "domain/reports/report_records.h"
#include "domain/repositories/customer_entity.h"
#include "domain/repositories/customer_installment_entity.h"
#include "domain/repositories/gib_invoice_record.h"
#include "domain/repositories/hazelnut_entities.h"
#include "domain/repositories/order_entity.h"
#include "domain/repositories/sale_entity.h"
#include "infrastructure/printing/printing_runtime.h"
#include "platform/json.h"

namespace korvala {

struct ProductEntity;

struct OrderReceiptOptions {
    int copies = 1;
    std::optional<QString> notes;
    std::optional<double> paidAmount;
    std::optional<Json> paymentBreakdown;
    std::optional<QString> paymentMethod;
};

struct HazelnutAdvance {
    HazelnutAdvanceType advanceType = HazelnutAdvanceType::freeTl;
    double amount = 0.0;
    std::optional<double> commitmentKg;
    std::optional<double> discountPerKg;
    std::optional<double> fixedPricePerKg;
    std::optional<QString> notes;
    QString paymentMethod;
    std::optional<QString> seasonYear;
};

struct OrderLabelOptions {
    int copies = 1;
    std::optional<QString> paymentStatusOverride;
    std::optional<double> previousDebt;
};

// The media a label payload is laid out on.
struct LabelGeometry {
    int widthMm = 50;
    int heightMm = 30;
    int gapMm = 2;
    int dpi = 203;
    // Configured on the device; otherwise derived from the width.
    std::optional<int> configuredPrintableWidthDots;
    bool autoDetectGap = false;

    int printableWidthDots(int width) const;
    // The six keys of every label payload, added to `payload` in their order.
    void writeTo(Json& payload, int width, int height) const;
};

// A document queued at most once: the text its payload carries, and how far back to look.
struct PrintJobOnce {
    QString mark;
    Timestamp since;
};

// The one way business documents enter the print queue: each operation builds the document's
// payload from the records it is given, stores it as a job and wakes the runtime. It never
// prints; it completes once the job row is stored.
class PrintingApplicationService {
public:
    virtual ~PrintingApplicationService() = default;

    // One receipt job per sale: a sale that has one gets that job back and nothing is queued,
    // unless the cashier asks for a reprint.
    virtual QCoro::Task<PrintJobRecord> queueSaleReceipt(SaleEntity sale, std::vector<Json> items,
                                                         std::optional<CustomerEntity> customer, Settings settings,
                                                         std::optional<Json> paymentBreakdown = std::nullopt,
                                                         bool isReprint = false) = 0;
    // The refund receipt of a return from `sale`: the lines given back and the `amount` paid
    // out by `refundMethod`; a cash refund opens the drawer.
    virtual QCoro::Task<PrintJobRecord> queueRefundReceipt(SaleEntity sale, std::vector<Json> items, QString refundMethod,
                                                           MoneyCents amount, Settings settings) = 0;
    virtual QCoro::Task<PrintJobRecord> queueOrderReceipt(OrderEntity order, std::vector<Json> items,
                                                          std::optional<CustomerEntity> customer, Settings settings,
                                                          OrderReceiptOptions options = {}) = 0;
    virtual QCoro::Task<PrintJobRecord> queueCollectionReceipt(CustomerEntity customer, QString method,
                                                               std::optional<QString> notes, Settings settings,
                                                               double amount) = 0;
    virtual QCoro::Task<std::vector<PrintJobRecord>> queueProductLabels(std::vector<ProductEntity> products,
                                                                        Settings settings) = 0;
    virtual QCoro::Task<PrintJobRecord> queueOrderLabel(OrderEntity order, std::vector<Json> items, Settings settings,
                                                        std::optional<CustomerEntity> customer, double paidAmount,
                                                        OrderLabelOptions options = {}) = 0;
    virtual QCoro::Task<std::vector<PrintJobRecord>> queueHazelnutSackLabels(std::optional<int> customSackCount,
                                                                             CustomerEntity customer,
                                                                             CustomerHazelnutEscrowEntity escrow,
                                                                             Settings settings) = 0;
    virtual QCoro::Task<PrintJobRecord> queueInstallmentPlanReceipt(CustomerEntity customer,
                                                                    std::vector<CustomerInstallmentEntity> installments,
                                                                    CustomerInstallmentPlanEntity plan,
                                                                    Settings settings) = 0;
    virtual QCoro::Task<PrintJobRecord> queueInstallmentPaymentReceipt(
        CustomerEntity customer, CustomerInstallmentEntity installment, std::optional<QString> nextDueDate,
        QString paymentMethod, int remainingCount, double amountPaid, double remainingDebt, Settings settings) = 0;
    virtual QCoro::Task<PrintJobRecord> queueReport(QString title, ReportSummary summary,
                                                    std::vector<CategoryRevenue> categories, Settings settings) = 0;
    // The end-of-day (Z) report of `day`: its sections of labelled amounts, no item table.
    virtual QCoro::Task<PrintJobRecord> queueDayReport(QDate day, std::vector<DayReportSection> sections,
                                                       Settings settings) = 0;
    virtual QCoro::Task<PrintJobRecord> queueHazelnutAdvanceReceipt(HazelnutAdvance advance, CustomerEntity customer,
                                                                    Settings settings) = 0;
    virtual QCoro::Task<PrintJobRecord> queueHazelnutEscrowReceipt(CustomerEntity customer,
                                                                   CustomerHazelnutEscrowEntity escrow,
                                                                   std::optional<double> returnKg, Settings settings,
                                                                   double totalRemainingKg) = 0;
    virtual QCoro::Task<PrintJobRecord> queueHazelnutPriceCutReceipt(std::optional<double> cashPaidAmount,
                                                                     CustomerEntity customer,
                                                                     std::optional<double> debtOffsetAmount,
                                                                     CustomerHazelnutEscrowEntity escrow,
                                                                     HazelnutPriceCutEntity priceCut,
                                                                     double remainingEscrowKg, Settings settings) = 0;
    virtual QCoro::Task<PrintJobRecord> queueGibInvoiceReceipt(GibInvoiceRecord record, Settings settings) = 0;
};

// Payloads as JSON objects in the renderers' key order; money in lira as the entities hold it.
// Main thread only.
class SqlitePrintingApplicationService final : public PrintingApplicationService {
public:
    using CustomerLookup = std::function<QCoro::Task<std::optional<CustomerEntity>>(QString customerId)>;
    // The display name of whoever is signed in now; empty while nobody is.
    using CashierLookup = std::function<QString()>;

    SqlitePrintingApplicationService(std::shared_ptr<PrintingRepository> repository,
                                     std::shared_ptr<PrintingRuntime> runtime, CustomerLookup customers,
                                     const Clock& clock = SystemClock::instance(), CashierLookup cashier = {});

    QCoro::Task<PrintJobRecord> queueSaleReceipt(SaleEntity sale, std::vector<Json> items,
                                                 std::optional<CustomerEntity> customer, Settings settings,
                                                 std::optional<Json> paymentBreakdown = std::nullopt,
                                                 bool isReprint = false) override;
    QCoro::Task<PrintJobRecord> queueOrderReceipt(OrderEntity order, std::vector<Json> items,
                                                  std::optional<CustomerEntity> customer, Settings settings,
                                                  OrderReceiptOptions options = {}) override;
    QCoro::Task<PrintJobRecord> queueCollectionReceipt(CustomerEntity customer, QString method,
                                                       std::optional<QString> notes, Settings settings,
                                                       double amount) override;
    QCoro::Task<std::vector<PrintJobRecord>> queueProductLabels(std::vector<ProductEntity> products,
                                                                Settings settings) override;
    QCoro::Task<PrintJobRecord> queueGibInvoiceReceipt(GibInvoiceRecord record, Settings settings) override;
    QCoro::Task<PrintJobRecord> queueOrderLabel(OrderEntity order, std::vector<Json> items, Settings settings,
                                                std::optional<CustomerEntity> customer, double paidAmount,
                                                OrderLabelOptions options = {}) override;
    QCoro::Task<std::vector<PrintJobRecord>> queueHazelnutSackLabels(std::optional<int> customSackCount,
                                                                     CustomerEntity customer,
                                                                     CustomerHazelnutEscrowEntity escrow,
                                                                     Settings settings) override;
    QCoro::Task<PrintJobRecord> queueInstallmentPlanReceipt(CustomerEntity customer,
                                                            std::vector<CustomerInstallmentEntity> installments,
                                                            CustomerInstallmentPlanEntity plan,
                                                            Settings settings) override;
    QCoro::Task<PrintJobRecord> queueInstallmentPaymentReceipt(CustomerEntity customer,
                                                               CustomerInstallmentEntity installment,
                                                               std::optional<QString> nextDueDate, QString paymentMethod,
                                                               int remainingCount, double amountPaid,
                                                               double remainingDebt, Settings settings) override;
    QCoro::Task<PrintJobRecord> queueReport(QString title, ReportSummary summary,
                                            std::vector<CategoryRevenue> categories, Settings settings) override;
    QCoro::Task<PrintJobRecord> queueDayReport(QDate day, std::vector<DayReportSection> sections,
                                               Settings settings) override;
    QCoro::Task<PrintJobRecord> queueRefundReceipt(SaleEntity sale, std::vector<Json> items, QString refundMethod,
                                                   MoneyCents amount, Settings settings) override;
    QCoro::Task<PrintJobRecord> queueHazelnutAdvanceReceipt(HazelnutAdvance advance, CustomerEntity customer,
                                                            Settings settings) override;
    QCoro::Task<PrintJobRecord> queueHazelnutEscrowReceipt(CustomerEntity customer, CustomerHazelnutEscrowEntity escrow,
                                                           std::optional<double> returnKg, Settings settings,
                                                           double totalRemainingKg) override;
    QCoro::Task<PrintJobRecord> queueHazelnutPriceCutReceipt(std::optional<double> cashPaidAmount,
                                                             CustomerEntity customer,
                                                             std::optional<double> debtOffsetAmount,
                                                             CustomerHazelnutEscrowEntity escrow,
                                                             HazelnutPriceCutEntity priceCut, double remainingEscrowKg,
                                                             Settings settings) override;

    // Device capabilities, then its configuration, then the settings. Throws ArgumentError for
    // a value of the wrong kind.
    static LabelGeometry resolveLabelGeometry(const std::optional<PrinterDeviceProfile>& device,
                                              const Settings& settings);

    // The shared pieces, public for the document groups and their tests.
    static Json businessBlock(const Settings& settings);
    // Throws ArgumentError for a number field of another kind.
    static Json normalisedItem(const Json& item);
    static double lineTotal(const Json& item);
    static QString displayName(const QString& candidate, const QString& customerId);
    static QString paymentLabel(const QString& method);
    static QString shortNumber(const QString& text);
    static QString shortDate(const Timestamp& time);
    // The shortest text that reads back as the number; whole numbers keep one decimal (150.0).
    static QString decimalText(double value);
    // Exactly `decimals` places, rounded to the nearest, with a point.
    static QString fixedText(double value, int decimals);
    static bool opensDrawer(const QString& paymentMethod, const std::optional<Json>& breakdown);

private:
    std::optional<PrinterDeviceProfile> routedDevice(PrintDocumentKind kind) const;
    QCoro::Task<PrintJobRecord> receipt(Settings settings, Json document, std::vector<Json> items,
                                        std::optional<int> requestedCopies, std::optional<PrintJobOnce> once = std::nullopt);
    QCoro::Task<std::optional<CustomerEntity>> completedCustomer(std::optional<CustomerEntity> customer,
                                                                 QString customerId);

    const std::shared_ptr<PrintingRepository> repository_;
    const std::shared_ptr<PrintingRuntime> runtime_;
    const CustomerLookup customers_;
    const Clock& clock_;
    const CashierLookup cashier_;
};

// Stores one job and wakes the runtime; a failing start is swallowed, the job waits queued.
// With `once`, a job already holding its mark is returned instead and nothing is woken.
QCoro::Task<PrintJobRecord> enqueuePrintJob(std::shared_ptr<PrintingRepository> repository,
                                            std::shared_ptr<PrintingRuntime> runtime, PrintDocumentKind kind,
                                            const Json& payload, int copies,
                                            std::optional<PrintJobOnce> once = std::nullopt);

// Sends a failed job again on the kind's current route and wakes the runtime as above.
// Refusals (the job is not failed, no route) are raised before anything is woken.
QCoro::Task<PrintJobRecord> resendFailedPrintJob(std::shared_ptr<PrintingRepository> repository,
                                                 std::shared_ptr<PrintingRuntime> runtime, QString jobId);

}  // namespace korvala
