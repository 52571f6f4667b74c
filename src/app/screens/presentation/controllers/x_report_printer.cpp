/*
 * Queues a report for printing without blocking the caller and tells the user how it went. A press
 * takes the busy flag, gathers the settings and starts a coroutine that asks the printing service
 * to queue the report. The coroutine then shows a notice and hands the flag back through
 * finishPrinting(). The printer object may be destroyed while the coroutine waits, so it is held
 * there by a guarded pointer.
 */
#include "presentation/controllers/x_report_printer.h"

#include <QPointer>
#include <qcorotask.h>

#include "presentation/controllers/controller_errors.h"
#include "platform/errors.h"
#include "platform/guarded_task_runner.h"
#include "presentation/controllers/print_settings.h"
#include "presentation/controllers/report_tabs_model.h"
#include "providers/print_documents_providers.h"

namespace korvala {

namespace {

const QString title = QStringLiteral("X");
const QString notReadyText = QStringLiteral("Rapor verileri henüz hazır değil.");
const QString failurePrefix = QStringLiteral("Yazdırma işlemi başlatılamadı: ");

// The figures, settings and notice callback are taken by value, so they live in the coroutine's
// frame while it is suspended. The container comes as a plain pointer and has to be alive when the
// coroutine reads it.
QCoro::Task<> printX(QPointer<XReportPrinter> printer, ProviderContainer* container, ReportSummary summary,
                     std::vector<CategoryRevenue> categories, Settings settings, XReportPrinter::Notify notify,
                     std::chrono::milliseconds limit) {
    try {
        const std::shared_ptr<PrintingApplicationService> printing = container->read(printingApplicationServiceProvider);
        if (!printing) throw StateError(QStringLiteral("Yazdırma veritabanı hazır değil."));
        co_await GuardedTaskRunner::guarded(printer.data(),
                                            printing->queueReport(title, std::move(summary), std::move(categories),
                                                                  std::move(settings)),
                                            limit);
        // The wait may have outlived the printer, in which case there is no busy flag left to
        // clear.
        if (!printer) co_return;
        notify(XReportPrinter::noticeOf(title + QStringLiteral(" raporu yazdırma sırasına eklendi."), false));
    } catch (const std::exception& error) {
        if (!printer) co_return;
        notify(XReportPrinter::noticeOf(failurePrefix + userMessageOf(error), true));
    }
    // Success and a caught failure both end here; without this call the flag would stay set and
    // press() would ignore later presses.
    if (printer) printer->finishPrinting();
}

}  // namespace

XReportPrinter::XReportPrinter(ProviderContainer& container, Notify notify, QObject* parent,
                               std::chrono::milliseconds limit)
    : QObject(parent),
      container_(container),
      notify_(notify ? std::move(notify) : Notify([](AppNotice notice) { AppNotificationHost::show(std::move(notice)); })),
      limit_(limit) {}

AppNotice XReportPrinter::noticeOf(QString text, bool isWarning) {
    AppNotice notice;
    notice.text = std::move(text);
    notice.backgroundColor = isWarning ? report_tabs::debtOrange : report_tabs::cashGreen;
    return notice;
}

void XReportPrinter::press(std::optional<ReportSummary> summary, std::optional<std::vector<CategoryRevenue>> categories) {
    if (isBusy_) return;
    // Set before the settings are read, so a nested press is ignored; each way out below has to
    // release it.
    setBusy(true);
    const std::optional<Settings> settings = settingsForPrint(container_, QStringLiteral("[SalesTab]"));
    if (!summary || !categories || !settings) {
        notify_(noticeOf(notReadyText, false));
        setBusy(false);
        return;
    }
    GuardedTaskRunner::start(this,
                             printX(QPointer<XReportPrinter>(this), &container_, std::move(*summary),
                                    std::move(*categories), *settings, notify_, limit_),
                             QStringLiteral("[SalesTab] print"));
}

void XReportPrinter::finishPrinting() { setBusy(false); }

void XReportPrinter::setBusy(bool busy) {
    // Listeners hear of real changes only, not of a repeated value.
    if (isBusy_ == busy) return;
    isBusy_ = busy;
    emit busyChanged(busy);
}

}  // namespace korvala
