#pragma once

#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>

namespace korvala {

// Reports the cloud prepares as CSV, saved into the private export folder for sharing.
class ICloudAnalyticsRepository {
public:
    virtual ~ICloudAnalyticsRepository() = default;

    // The report types the cloud serves.
    static QStringList reportTypes() {
        return {QStringLiteral("sales"), QStringLiteral("products"), QStringLiteral("debtors")};
    }

    // The written file's path. Throws StateError for a type not in `reportTypes()` (before any
    // request) and the client's error when the cloud does not answer with success; no file then.
    virtual QCoro::Task<QString> exportReportCsv(QString reportType) = 0;
};

}  // namespace korvala
