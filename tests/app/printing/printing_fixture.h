#pragma once

#include <QTest>
#include <functional>
#include <memory>

#include "app/infrastructure/repositories/repository_fixture.h"
#include "domain/printing/printer_device_profile.h"
#include "infrastructure/printing/print_renderer.h"
#include "infrastructure/repositories/repository_sql.h"
#include "infrastructure/repositories/sqlite_printing_repository.h"
#include "platform/timestamp.h"

namespace korvala::testing {

// Renders the payload text itself, for the kinds and versions it is given.
class EchoRenderer final : public PrintRenderer {
public:
    explicit EchoRenderer(QString version = QStringLiteral("escpos-v1")) : version_(std::move(version)) {}
    bool supports(PrintDocumentKind, const QString& rendererVersion) const override {
        return rendererVersion == version_;
    }
    RenderedPrintDocument render(const PrintJobRecord& job) const override {
        if (job.payloadJson.contains(QStringLiteral("bozuk"))) throw ArgumentError(QStringLiteral("invalid_json"));
        if (job.payloadJson.contains(QStringLiteral("ag-hatasi"))) {
            throw StateError(QStringLiteral("Connection Refused by peer"));
        }
        return {job.payloadJson.toUtf8()};
    }

private:
    QString version_;
};

// A fresh legacy file, a clock that stands still and job ids "job-1", "job-2", ...
class PrintingTest : public RepositoryTest {
protected:
    void SetUp() override {
        RepositoryTest::SetUp();
        clock_.set(Timestamp::fromLocal(2025, 3, 10, 9, 0, 0));
        repository_ = makeRepository();
    }
    void TearDown() override {
        repository_.reset();
        RepositoryTest::TearDown();
    }

    std::shared_ptr<SqlitePrintingRepository> makeRepository() {
        return std::make_shared<SqlitePrintingRepository>(
            gateway(), clock_, PrintingAutoProvisioner(clock_, [this] { return defaultPrinter_; }),
            [this] { return QStringLiteral("job-%1").arg(++jobCounter_); });
    }

    PrinterDeviceProfile device(const QString& id, PrinterLanguage language, Json config,
                                PrinterTransportKind transport = PrinterTransportKind::tcp, bool enabled = true) {
        PrinterDeviceProfile device;
        device.id = id;
        device.name = id;
        device.language = language;
        device.transport = transport;
        device.transportConfig = std::move(config);
        device.capabilities = Json{{"paperWidthMm", 80}};
        device.enabled = enabled;
        device.createdAt = clock_.now();
        device.updatedAt = clock_.now();
        return device;
    }

    // A TCP receipt printer routed for receipts.
    void routeReceiptsTo(const QString& id, quint16 port) {
        repository_->saveDevice(device(id, PrinterLanguage::escPos, Json{{"host", "127.0.0.1"}, {"port", port}}));
        repository_->saveRoute({PrintDocumentKind::receipt, id, QStringLiteral("receipt-default-v1"), clock_.now()});
    }

    void setSettings(const QString& assignments, const DbArguments& values = {}) {
        db().execute(QStringLiteral("UPDATE settings SET ") + assignments, values);
    }

    std::int64_t count(const QString& sql, const DbArguments& args = {}) {
        return db().queryInt64(sql, args).value_or(-1);
    }

    // Attempt rows of a job as "no:outcome:code" ("open" while not completed).
    QStringList attempts(const QString& jobId) {
        QStringList lines;
        for (const SqliteRow& row : db().query(
                 QStringLiteral("SELECT attempt_no, outcome, error_code, completed_at FROM print_job_attempts "
                                "WHERE job_id = ? ORDER BY attempt_no"),
                 {jobId})) {
            lines << QStringLiteral("%1:%2:%3")
                         .arg(row.int64Or(QStringLiteral("attempt_no"), 0))
                         .arg(row.isNull(QStringLiteral("completed_at")) ? QStringLiteral("open")
                                                                          : row.textOr(QStringLiteral("outcome")))
                         .arg(row.textOr(QStringLiteral("error_code")));
        }
        return lines;
    }

    // The Turkish refusal `call` raises; empty when it is not refused.
    static QString refusal(const std::function<void()>& call) {
        try {
            call();
        } catch (const PrintingConfigurationException& error) {
            return error.message();
        }
        return {};
    }

    PrintJobRecord job(const QString& id) {
        auto found = repository_->getJob(id);
        EXPECT_TRUE(found.has_value()) << id.toStdString();
        return found.value_or(PrintJobRecord{});
    }

    ManualClock clock_;
    std::optional<QString> defaultPrinter_;
    int jobCounter_ = 0;
    std::shared_ptr<SqlitePrintingRepository> repository_;
};

}  // namespace korvala::testing
