#pragma once

#include <QDate>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <vector>

#include "domain/reports/report_records.h"
#include "domain/repositories/sale_entity.h"
#include "domain/services/document_export_service.h"
#include "infrastructure/repositories/end_of_day_records.h"
#include "platform/documents/export_folder.h"
#include "platform/state/provider.h"
#include "platform/timestamp.h"

namespace korvala {

// Where the reports page's workbooks go and how a written file reaches the user.
struct ReportExportSeams {
    ExportFolder folder;
    const Clock* clock = &SystemClock::instance();
    // Hands a written file on under a subject; throws when it could not.
    std::function<QCoro::Task<>(QString path, QString subject)> share;
};

namespace report_export_detail {
std::shared_ptr<const ReportExportSeams> createSeams(Ref& ref);
}

// The private export folder, the system clock and the desktop's reveal of the file.
inline const Provider<const ReportExportSeams> reportExportSeamsProvider{QStringLiteral("reportExportSeamsProvider"),
                                                                        report_export_detail::createSeams};

// The closing workbook's figures of one day from its report and summary: the revenue falls
// back to the summary's when refunds and discounts leave nothing above zero.
EndOfDayExportFigures endOfDayExportFigures(QDate day, const ReportSummary& summary, const EndOfDayReport& report,
                                            std::vector<SaleEntity> sales);

// The share subject of an export key for the chosen day and period; empty for an unknown key.
QString reportExportSubject(const QString& key, QDate day, const DateRange& period);

}  // namespace korvala
