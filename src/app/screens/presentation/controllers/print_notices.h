#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <qcorotask.h>

#include "domain/printing/print_values.h"
#include "domain/printing/printing_repository.h"
#include "presentation/widgets/app_notification_host.h"

namespace korvala {

// The notice a print event gives at the counter, or none for the quiet steps. Both notices'
// actions call `openHardware` (the hardware page, where the queue is checked). A failed job
// never reached a printer, so its notice stays until closed and, given `resend`, offers to
// send that job again. Pure.
std::optional<AppNotice> printNoticeFor(const PrintCoordinatorEvent& event, std::function<void()> openHardware,
                                        std::function<void(const QString& jobId)> resend = {});

class PrintingRuntime;

// A failed job sent again from its notice: queued on today's route and the runtime woken. A
// refusal (the job is no longer failed, no printer to route to) is posted as a notice that
// leads to the devices page.
QCoro::Task<void> resendFromNotice(std::shared_ptr<PrintingRepository> repository,
                                   std::shared_ptr<PrintingRuntime> runtime, QString jobId,
                                   std::function<void(AppNotice)> post, std::function<void()> openHardware);

}  // namespace korvala
