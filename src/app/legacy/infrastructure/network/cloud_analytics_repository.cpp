#include "infrastructure/network/cloud_analytics_repository.h"

#include <QDebug>
#include <QUrl>

#include "infrastructure/network/api_client.h"
#include "platform/documents/csv_writer.h"
#include "platform/errors.h"

namespace korvala {

CloudAnalyticsRepository::CloudAnalyticsRepository(std::shared_ptr<ApiClient> client, ExportFolder folder,
                                                   const Clock& clock)
    : client_(std::move(client)), folder_(std::move(folder)), clock_(&clock) {}

QCoro::Task<QString> CloudAnalyticsRepository::exportReportCsv(QString reportType) {
    // The type names the file too: only the cloud's own report names go out or onto the disk.
    if (!reportTypes().contains(reportType)) {
        throw StateError(QStringLiteral("Bilinmeyen rapor türü: %1").arg(reportType));
    }
    const QString path =
        QStringLiteral("/analytics/export?type=") + QString::fromLatin1(QUrl::toPercentEncoding(reportType));
    QCoro::Task<ApiResponse> request = client_->get(path);
    const ApiResponse response = co_await std::move(request);
    const QByteArray body = response.rawBody.isNull() ? response.body.toUtf8() : response.rawBody;
    const QString name = QStringLiteral("report-") + reportType + QLatin1Char('-') +
                         QString::number(clock_->now().epochMilliseconds()) + QStringLiteral(".csv");
    // An empty answer stays an empty file: a BOM alone would read as one blank cell.
    const QString written = folder_.writeFile(name, body.isEmpty() ? body : CsvWriter::withUtf8Bom(body));
    qDebug().noquote() << "[AnalyticsExport] Saved CSV to: " + written;
    co_return written;
}

}  // namespace korvala
