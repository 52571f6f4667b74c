/*
 * Turns reads of the report service into values that hold either data or an error text, so a
 * failed read reaches the page as a state and not as an exception. The report functions go through
 * load, which also covers a database that is not open. The aging summary is the exception when the
 * debt rows are already loaded, as it is then summed from them. The controller reads its full
 * report once while it is being created.
 */
#include "presentation/controllers/report_controller.h"

#include "domain/repositories/product_entity.h"
#include "presentation/controllers/controller_errors.h"
#include "providers/product_repository_providers.h"
#include "providers/report_providers.h"

namespace korvala {
namespace {
const QString noDatabaseText = QStringLiteral("Veritabanı açık değil.");
}
}  // namespace korvala

namespace korvala::report_controller_detail {

namespace {

// T is named by the caller and Read is deduced from the lambda. Watching the service ties the
// value to it, so a replaced service leads to a new read. The read runs inside the try, and
// current_exception has to be taken within the handler, where the exception is still the active
// one.
template <class T, class Read>
std::shared_ptr<const AsyncValue<T>> load(Ref& ref, Read read) {
    const std::shared_ptr<ReportService> service = ref.watch(reportServiceProvider);
    if (!service) return std::make_shared<const AsyncValue<T>>(AsyncValue<T>::error(noDatabaseText));
    try {
        return std::make_shared<const AsyncValue<T>>(AsyncValue<T>::data(read(*service)));
    } catch (const std::exception& error) {
        return std::make_shared<const AsyncValue<T>>(AsyncValue<T>::error(userMessageOf(error), std::current_exception()));
    }
}

}  // namespace

// Writes out the same two bounds that the ordering of DateRange compares. The preset is in
// neither, so equal bounds under different presets share one family entry.
QString periodText(const DateRange& range) { return range.start.toLocalIso() + QLatin1Char('/') + range.end.toLocalIso(); }

std::shared_ptr<const ReportSummaryValue> summary(Ref& ref, const DateRange& range) {
    return load<ReportSummary>(ref, [&](const ReportService& service) { return service.getSummary(range); });
}
std::shared_ptr<const DailyRevenueValue> daily(Ref& ref, const DateRange& range) {
    return load<std::vector<DailyRevenue>>(ref, [&](const ReportService& service) { return service.getRevenueChart(range); });
}
std::shared_ptr<const CategoryRevenueValue> categories(Ref& ref, const DateRange& range) {
    return load<std::vector<CategoryRevenue>>(
        ref, [&](const ReportService& service) { return service.getCategoryBreakdown(range); });
}
std::shared_ptr<const TopProductsValue> topProducts(Ref& ref, const DateRange& range) {
    return load<std::vector<ProductPerformance>>(ref,
                                                 [&](const ReportService& service) { return service.getTopProducts(range); });
}
std::shared_ptr<const AgingSummaryValue> agingSummary(Ref& ref) {
    // Summed from the rows the tab shows when they loaded, and following them then; when they
    // failed the summary reads on its own, so either value can still fail alone.
    if (const std::shared_ptr<const DebtAgingValue> rows = ref.read(debtAgingProvider); rows && rows->value()) {
        // The read above only looks and creates no dependency; this watch adds it once the rows
        // are known to be there. An empty list of rows still counts as loaded and is summed here.
        return std::make_shared<const AgingSummaryValue>(
            AgingSummaryValue::data(ReportService::summarize(*ref.watch(debtAgingProvider)->value())));
    }
    return load<AgingSummary>(ref, [](const ReportService& service) { return service.getAgingSummary(); });
}
std::shared_ptr<const DebtAgingValue> debtAging(Ref& ref) {
    return load<std::vector<DebtAgingRow>>(ref, [](const ReportService& service) { return service.getDebtAging(); });
}

// The source is another provider and not the report service, so load does not fit and the throw is
// caught here.
std::shared_ptr<const ProductListValue> productList(Ref& ref) {
    try {
        return std::make_shared<const ProductListValue>(ProductListValue::data(*ref.watch(allProductsProvider)));
    } catch (const std::exception& error) {
        return std::make_shared<const ProductListValue>(
            ProductListValue::error(userMessageOf(error), std::current_exception()));
    }
}

std::shared_ptr<ReportController> controller(Ref& ref) {
    // The service is watched but the clock is only read, so a new service makes a new controller
    // while a new clock alone does not. The month is fixed at that moment.
    const std::shared_ptr<ReportService> service = ref.watch(reportServiceProvider);
    const std::shared_ptr<const Clock> clock = ref.read(reportClockProvider);
    auto made = std::make_shared<ReportController>(service, DateRange::thisMonth(*clock), &ref.container());
    // Without this call the controller would be handed out still in its loading state.
    made->build();
    return made;
}

}  // namespace korvala::report_controller_detail

namespace korvala {

ReportController::ReportController(std::shared_ptr<ReportService> service, DateRange range,
                                   ProviderContainer* container)
    : service_(std::move(service)), container_(container), range_(range) {}

// Works synchronously and replaces the state as a whole, so calling it again rereads the same
// fixed period. A null service is allowed and ends in the error state.
void ReportController::build() {
    if (!service_) {
        state_ = FullReportValue::error(noDatabaseText);
        return;
    }
    try {
        state_ = FullReportValue::data(service_->getFullReport(range_));
    } catch (const std::exception& error) {
        state_ = FullReportValue::error(userMessageOf(error), std::current_exception());
    }
}

}  // namespace korvala
