#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "domain/reports/report_records.h"
#include "platform/state/provider_container.h"
#include "presentation/widgets/app_notification_host.h"

namespace korvala {

// "X Raporu": the period's totals and categories queued on the receipt printer. One printout
// at a time: a press while one is on its way is ignored. Its notices: green when queued or not
// ready, orange when the queue refused it. Nothing is shown once the owner is gone. Main thread.
class XReportPrinter final : public QObject {
    Q_OBJECT

public:
    using Notify = std::function<void(AppNotice)>;

    // `notify` default: the application's notice host.
    XReportPrinter(ProviderContainer& container, Notify notify = {}, QObject* parent = nullptr,
                   std::chrono::milliseconds limit = std::chrono::seconds(30));

    bool isBusy() const { return isBusy_; }
    // Absent figures: nothing loaded yet, or the last load failed without an earlier value.
    void press(std::optional<ReportSummary> summary, std::optional<std::vector<CategoryRevenue>> categories);

    static AppNotice noticeOf(QString text, bool isWarning);
    // Called when the printout's work ends.
    void finishPrinting();

signals:
    void busyChanged(bool busy);

private:
    void setBusy(bool busy);

    ProviderContainer& container_;
    const Notify notify_;
    const std::chrono::milliseconds limit_;
    bool isBusy_ = false;
};

}  // namespace korvala
