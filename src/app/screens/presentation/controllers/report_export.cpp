/*
 * Carries out one export of the reports page, from the key the user chose to a shared file. The
 * key first gives a subject, and a key without one ends the export early. The matching branch then
 * reads its data from the repositories and has a workbook written, or downloads a cloud report.
 * Both ways end in a path that goes to the share seam. A missing repository or failed step throws,
 * which skips the sharing.
 */
#include "presentation/controllers/report_export.h"

#include <QFileInfo>

#include "domain/reports/report_period_label.h"
#include "domain/repositories/i_cloud_analytics_repository.h"
#include "domain/repositories/i_product_repository.h"
#include "domain/repositories/i_sale_repository.h"
#include "domain/repositories/product_entity.h"
#include "infrastructure/repositories/end_of_day_repository.h"
#include "platform/errors.h"
#include "presentation/controllers/report_controller.h"
#include "presentation/controllers/reports_page_model.h"
#include "providers/end_of_day_providers.h"
#include "providers/network_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/report_providers.h"
#include "providers/sale_repository_providers.h"

namespace korvala {

namespace report_export_detail {

std::shared_ptr<const ReportExportSeams> createSeams(Ref&) {
    auto seams = std::make_shared<ReportExportSeams>();
    // The lambda is a coroutine, so it takes its strings by value and captures nothing: references
    // could dangle once it suspends. The service is a local of the coroutine and lives until
    // shareFile has finished.
    seams->share = [](QString path, QString subject) -> QCoro::Task<> {
        DocumentExportService service;
        co_await service.shareFile(std::move(path), std::move(subject));
    };
    return seams;
}

}  // namespace report_export_detail

namespace {

const QString dayFormat = QStringLiteral("dd.MM.yyyy");
const QString cloudPrefix = QStringLiteral("cloud_");

// Lets a repository be checked and used in one expression; the message is the one shown when the
// database is not open.
template <class T>
std::shared_ptr<T> exportRequired(const std::shared_ptr<T>& value) {
    if (!value) throw StateError(QStringLiteral("Veritabanı açık değil."));
    return value;
}

// The cloud's answer is shared only once it is on the disk with something in it.
void checkDownloaded(const QString& path) {
    // isFile is false for a missing path and for a folder alike, so the size is only asked of a
    // real file.
    const QFileInfo file(path);
    if (!file.isFile()) throw StateError(QStringLiteral("Paylasilacak dosya bulunamadı."));
    if (file.size() == 0) throw StateError(QStringLiteral("Bulut raporu boş geldi."));
}

}  // namespace

EndOfDayExportFigures endOfDayExportFigures(QDate day, const ReportSummary& summary, const EndOfDayReport& report,
                                            std::vector<SaleEntity> sales) {
    const CashFlowSummary& flow = report.cashFlow;
    EndOfDayExportFigures figures;
    figures.reportDay = day;
    figures.sales = std::move(sales);
    figures.totalRevenue = report.netRevenue();
    // Cash from four sources, and it must be set before totalCollections, which adds the card
    // takings to it. Cash of 100, 20, 30 and 50 gives 200, and with 80 by card the collections are
    // 280.
    figures.cashIn = flow.cashSales + flow.orderDepositCash + flow.orderCollectionCash + flow.accountCollectionCash;
    figures.totalCollections = flow.totalPosCard() + figures.cashIn;
    // The period's debt already holds what the delivered orders left owed.
    figures.totalDebt = summary.totalDebt;
    // Counts the report's sale lines plus delivered orders, not the sales list passed in: 12 lines
    // and 3 deliveries give 15. Both sides are widened to 64 bits before the addition.
    figures.salesCount =
        static_cast<std::int64_t>(report.saleLines.size()) + std::int64_t{report.orderBreakdown.deliveredCount};
    figures.openingCash = flow.openingCash;
    figures.accountCollections = report.receivables.collectedToday;
    figures.cashRefunds = flow.cashRefunds;
    figures.cashExpenses = flow.expensesTotal;
    figures.expectedCash = flow.expectedCash();
    figures.countedCash = flow.actualCash;
    figures.deliveredCount = report.orderBreakdown.deliveredCount;
    figures.deliveredRevenue = report.orderDeliveryTotal;
    return figures;
}

// Also decides which keys exist, because exportReport stops on an empty subject. A new key needs a
// subject here and a branch there; with the subject alone it would end up in the cloud branch.
QString reportExportSubject(const QString& key, QDate day, const DateRange& period) {
    if (key == QLatin1String("sales")) return reportPeriodLabel(period.preset) + QStringLiteral(" Satış Raporu");
    if (key == QLatin1String("stock")) return QStringLiteral("Stok Raporu");
    if (key == QLatin1String("end_of_day")) return QStringLiteral("Gün Sonu Raporu - ") + day.toString(dayFormat);
    if (key == QLatin1String("vat")) return QStringLiteral("KDV Matrah Raporu");
    // Drops the prefix, so "cloud_abc" is shared as "Bulut Raporu - abc".
    if (key.startsWith(cloudPrefix)) return QStringLiteral("Bulut Raporu - ") + key.mid(cloudPrefix.size());
    return {};
}

// Parameters come by value because the coroutine can outlive the caller's arguments. A throw in
// the body is kept in the task and reaches whoever awaits it. Each branch does its container reads
// before its first co_await, so neither the container nor the controller is touched after a
// suspension.
QCoro::Task<QString> ReportController::exportReport(QDate day, DateRange period, QString key) {
    if (!container_) throw StateError(QStringLiteral("Rapor oluşturulamadı."));
    ProviderContainer& container = *container_;
    const QString subject = reportExportSubject(key, day, period);
    // Past this point a key is one of the four local reports or starts with the cloud prefix,
    // which is what the last else relies on.
    if (subject.isEmpty()) co_return QString();
    // Held for the whole export, since the share function is called from it after the file is
    // written.
    const std::shared_ptr<const ReportExportSeams> seams = container.read(reportExportSeamsProvider);
    DocumentExportService service(seams->folder, *seams->clock);
    QString path;
    if (key == QLatin1String("sales")) {
        std::vector<SaleEntity> sales =
            exportRequired(container.read(saleRepositoryProvider))->getSalesByDateRange(period.start, period.end);
        QCoro::Task<QString> written = service.exportSalesReportExcel(std::move(sales), reportPeriodLabel(period.preset));
        path = co_await std::move(written);
    } else if (key == QLatin1String("stock")) {
        std::vector<ProductEntity> products = exportRequired(container.read(productRepositoryProvider))->findAll();
        QCoro::Task<QString> written = service.exportStockReportExcel(std::move(products));
        path = co_await std::move(written);
    } else if (key == QLatin1String("end_of_day")) {
        const Timestamp start = reports_page::dayStart(day);
        const Timestamp end = reports_page::dayEnd(day);
        // All three repositories are checked before the first query, so a missing one throws
        // before anything is read.
        const std::shared_ptr<ISaleRepository> sales = exportRequired(container.read(saleRepositoryProvider));
        const std::shared_ptr<IReportRepository> reports = exportRequired(container.read(reportRepositoryProvider));
        const std::shared_ptr<EndOfDayRepository> endOfDay = exportRequired(container.read(endOfDayRepositoryProvider));
        const ReportSummary summary = reports->getSummary(DateRange::custom(start, end));
        const EndOfDayReport report = endOfDay->getReport(day);
        // The summary and the sales list use the same start and end, which keeps both on the one
        // day that the closing report covers.
        EndOfDayExportFigures figures =
            endOfDayExportFigures(day, summary, report, sales->getSalesByDateRange(start, end));
        QCoro::Task<QString> written = service.exportEndOfDayReportExcel(std::move(figures));
        path = co_await std::move(written);
    } else if (key == QLatin1String("vat")) {
        std::vector<VatBreakdownRow> rows = exportRequired(container.read(reportRepositoryProvider))->getVatBreakdown(period);
        // The rows are read for the period as given, while the workbook gets its first and last
        // day.
        QCoro::Task<QString> written = service.exportVatReportExcel(period.firstDay(), period.lastDay(), std::move(rows));
        path = co_await std::move(written);
    } else {
        const std::shared_ptr<ICloudAnalyticsRepository> cloud = container.read(cloudAnalyticsRepositoryProvider);
        if (!cloud) throw StateError(QStringLiteral("Bulut bağlantısı yok."));
        QCoro::Task<QString> downloaded = cloud->exportReportCsv(key.mid(cloudPrefix.size()));
        path = co_await std::move(downloaded);
        // Must come before the share below, so that a missing or empty download throws and is not
        // handed on.
        checkDownloaded(path);
    }
    // The path is copied and not moved, as it is still needed for the return value.
    QCoro::Task<> shared = seams->share(path, subject);
    co_await std::move(shared);
    co_return path;
}

}  // namespace korvala
