/*
 * Filters print jobs down to failed receipts and builds a title and a detail line for each,
 * keeping the input order. Nothing in a job can drop its row once it has passed the filter: a
 * missing number or reason gets a fixed text instead.
 */
#include "presentation/controllers/printing_controller.h"

#include <QDateTime>
#include <QLocale>

#include "platform/json.h"

namespace korvala {

std::vector<FailedPrintJobRow> failedReceiptRows(const std::vector<PrintJobRecord>& jobs) {
    std::vector<FailedPrintJobRow> rows;
    for (const PrintJobRecord& job : jobs) {
        if (job.kind != PrintDocumentKind::receipt || job.state != PrintJobState::failed) continue;
        // A payload that does not read still names its job by time and reason.
        QString number;
        const std::optional<Json> payload = tryParseJson(job.payloadJson.toUtf8());
        // Both levels are checked to be objects before the lookup, so a payload of another shape
        // leaves the number empty and the title is plain "Fiş".
        if (payload && payload->is_object()) {
            const auto document = payload->find("document");
            if (document != payload->end() && document->is_object()) number = jsonString(*document, "number").trimmed();
        }
        // fromMSecsSinceEpoch gives local time, so the row shows the shop's clock.
        const QString queued = QLocale(QStringLiteral("tr_TR"))
                                   .toString(QDateTime::fromMSecsSinceEpoch(job.createdAt.epochMilliseconds()),
                                             QStringLiteral("dd.MM.yyyy HH:mm"));
        const QString reason = job.errorMessage.value_or(QString()).trimmed();
        rows.push_back({job.id, number.isEmpty() ? QStringLiteral("Fiş") : QStringLiteral("Fiş ") + number,
                        queued + QStringLiteral(" · ") + (reason.isEmpty() ? QStringLiteral("Yazdırılamadı.") : reason)});
    }
    return rows;
}

}  // namespace korvala
