#include <gtest/gtest.h>

#include <functional>

#include "printing_fixture.h"

namespace korvala::testing {
namespace {

class PrintingRepositoryTest : public PrintingTest {
protected:
    // Runs one operation on job-1 and describes the outcome; a refusal must change nothing.
    QString apply(const QString& op) {
        const QString id = QStringLiteral("job-1");
        const std::map<QString, std::function<void()>> operations = {
            {QStringLiteral("rendered"), [&] { repository_->markRendered(id, QString(64, QLatin1Char('a'))); }},
            {QStringLiteral("delivered"), [&] { repository_->markDelivered(id, QStringLiteral("{}")); }},
            {QStringLiteral("uncertain"), [&] { repository_->markDeliveryUncertain(id, QStringLiteral("belirsiz")); }},
            {QStringLiteral("retryable"),
             [&] { repository_->markAttemptFailed(id, QStringLiteral("tcp_connect_failed"), QStringLiteral("x"), true); }},
            {QStringLiteral("fatal"),
             [&] { repository_->markAttemptFailed(id, QStringLiteral("render_failed"), QStringLiteral("x"), false); }},
            {QStringLiteral("recover"), [&] { repository_->recoverInterruptedJobs(); }},
            {QStringLiteral("request"), [&] { repository_->requestPhysicalConfirmation(id); }},
            {QStringLiteral("confirm"), [&] { repository_->resolvePhysicalConfirmation(id, true); }},
            {QStringLiteral("reject"), [&] { repository_->resolvePhysicalConfirmation(id, false); }},
            {QStringLiteral("wait"), [&] { clock_.advanceMilliseconds(300'000); }},
        };
        if (op == QStringLiteral("claim")) {
            const auto claimed = repository_->claimNext(QStringLiteral("p1"));
            if (!claimed) return QStringLiteral("claim → none");
        } else {
            const Json before = job(id).toMap();
            const QStringList attemptsBefore = attempts(id);
            try {
                operations.at(op)();
            } catch (const PrintingConfigurationException& error) {
                EXPECT_EQ(job(id).toMap(), before) << op.toStdString();
                EXPECT_EQ(attempts(id), attemptsBefore) << op.toStdString();
                return op + QStringLiteral(" ✗ ") + error.message();
            }
        }
        const PrintJobRecord after = job(id);
        return op + QStringLiteral(" → ") + printingName(after.state) +
               (after.errorCode ? QStringLiteral(" ") + *after.errorCode : QString());
    }
};

TEST_F(PrintingRepositoryTest, JobStateMachineFollowsItsTransitions) {
    struct Case {
        const char* name;
        QStringList ops;
        QStringList expected;
        QStringList attemptRows;
    };
    const QString refused = QStringLiteral("job-1 işi %1 durumundan %2 durumuna geçirilemedi.");
    const std::vector<Case> cases = {
        {"delivered, then confirmed by a person",
         {"claim", "rendered", "delivered", "request", "confirm", "confirm"},
         {"claim → rendering", "rendered → sending", "delivered → delivered", "request → awaitingUserCheck",
          "confirm → confirmed", "confirm ✗ " + refused.arg("awaitingUserCheck", "confirmed")},
         {"1:delivered:"}},
        {"uncertain delivery waits and is never claimed",
         {"claim", "rendered", "uncertain", "claim", "wait", "claim", "reject"},
         {"claim → rendering", "rendered → sending", "uncertain → awaitingUserCheck delivery_uncertain",
          "claim → none", "wait → awaitingUserCheck delivery_uncertain", "claim → none",
          "reject → rejected physical_output_rejected"},
         {"1:deliveryUncertain:delivery_uncertain"}},
        {"retryable failure waits, then is claimed again",
         {"claim", "retryable", "claim", "wait", "claim", "fatal", "claim"},
         {"claim → rendering", "retryable → retryWait tcp_connect_failed", "claim → none",
          "wait → retryWait tcp_connect_failed", "claim → rendering", "fatal → failed render_failed", "claim → none"},
         {"1:retryWait:tcp_connect_failed", "2:failed:render_failed"}},
        {"refusals out of order change nothing",
         {"rendered", "delivered", "uncertain", "retryable", "request", "confirm", "claim", "delivered", "reject"},
         {"rendered ✗ " + refused.arg("rendering", "sending"), "delivered ✗ " + refused.arg("sending", "delivered"),
          "uncertain ✗ " + refused.arg("sending", "awaitingUserCheck"),
          "retryable ✗ job-1 işi başarısız duruma geçirilemez.",
          "request ✗ " + refused.arg("delivered", "awaitingUserCheck"),
          "confirm ✗ " + refused.arg("awaitingUserCheck", "confirmed"), "claim → rendering",
          "delivered ✗ " + refused.arg("sending", "delivered"),
          "reject ✗ " + refused.arg("awaitingUserCheck", "rejected")},
         {"1:open:"}},
        {"recovery requeues rendering and holds sending for a person",
         {"claim", "recover", "claim", "rendered", "recover", "delivered", "claim"},
         {"claim → rendering", "recover → queued", "claim → rendering", "rendered → sending",
          "recover → awaitingUserCheck delivery_unknown_after_restart",
          "delivered ✗ " + refused.arg("sending", "delivered"), "claim → none"},
         {"1:open:", "2:open:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute(QStringLiteral("DELETE FROM print_job_attempts"));
        db().execute(QStringLiteral("DELETE FROM print_jobs"));
        jobCounter_ = 0;
        routeReceiptsTo(QStringLiteral("p1"), 9100);
        repository_->enqueue(1, PrintDocumentKind::receipt, QStringLiteral("{}"));
        QStringList log;
        for (const QString& op : c.ops) log << apply(op);
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(attempts(QStringLiteral("job-1")), c.attemptRows);
    }
}

TEST_F(PrintingRepositoryTest, RetriesBackOffUntilTheFifthAttemptFails) {
    routeReceiptsTo(QStringLiteral("p1"), 9100);
    repository_->enqueue(1, PrintDocumentKind::receipt, QStringLiteral("{}"));
    QStringList log;
    for (int attempt = 1; attempt <= 6; ++attempt) {
        const auto claimed = repository_->claimNext(QStringLiteral("p1"));
        if (!claimed) {
            log << QStringLiteral("none");
            break;
        }
        // Not due a moment before its time.
        repository_->markAttemptFailed(claimed->id, QStringLiteral("transport_timeout"), QStringLiteral("x"), true);
        const PrintJobRecord after = job(claimed->id);
        if (after.state != PrintJobState::retryWait) {
            log << QStringLiteral("%1:%2").arg(claimed->attemptCount).arg(printingName(after.state));
            continue;
        }
        const std::int64_t waitMs = (after.nextAttemptAt->microseconds() - clock_.now().microseconds()) / 1000;
        log << QStringLiteral("%1:%2s").arg(claimed->attemptCount).arg(waitMs / 1000);
        clock_.advanceMilliseconds(waitMs - 1);
        EXPECT_FALSE(repository_->claimNext(QStringLiteral("p1")).has_value());
        clock_.advanceMilliseconds(1);
    }
    EXPECT_EQ(log, (QStringList{"1:2s", "2:4s", "3:8s", "4:16s", "5:failed", "none"}));
    EXPECT_EQ(job(QStringLiteral("job-1")).nextAttemptAt, std::nullopt);
}

TEST_F(PrintingRepositoryTest, ClaimsFewerAttemptsFirstThenOlderJobs) {
    routeReceiptsTo(QStringLiteral("p1"), 9100);
    repository_->enqueue(1, PrintDocumentKind::receipt, QStringLiteral("{}"));  // job-1, will fail once
    clock_.advanceMilliseconds(10);
    repository_->enqueue(1, PrintDocumentKind::receipt, QStringLiteral("{}"));  // job-2
    ASSERT_EQ(repository_->claimNext(QStringLiteral("p1"))->id, QStringLiteral("job-1"));
    repository_->markAttemptFailed(QStringLiteral("job-1"), QStringLiteral("e"), QStringLiteral("x"), true);
    clock_.advanceMilliseconds(10);
    repository_->enqueue(1, PrintDocumentKind::receipt, QStringLiteral("{}"));  // job-3, newer than job-1's failure
    clock_.advanceMilliseconds(5000);

    QStringList order;
    while (const auto claimed = repository_->claimNext(QStringLiteral("p1"))) {
        order << claimed->id;
        repository_->markRendered(claimed->id, QStringLiteral("c"));
        repository_->markDelivered(claimed->id, QStringLiteral("{}"));
    }
    EXPECT_EQ(order, (QStringList{"job-2", "job-3", "job-1"}));
    EXPECT_FALSE(repository_->claimNext(QStringLiteral("other")).has_value());
}

TEST_F(PrintingRepositoryTest, RecoveryCountsInterruptedJobsAndKeepsAttempts) {
    routeReceiptsTo(QStringLiteral("p1"), 9100);
    EXPECT_EQ(repository_->recoverInterruptedJobs(), (PrintRecoverySummary{0, 0}));
    for (int i = 0; i < 3; ++i) repository_->enqueue(1, PrintDocumentKind::receipt, QStringLiteral("{}"));
    repository_->claimNext(QStringLiteral("p1"));
    repository_->claimNext(QStringLiteral("p1"));
    repository_->markRendered(QStringLiteral("job-2"), QStringLiteral("c"));
    EXPECT_EQ(repository_->recoverInterruptedJobs(), (PrintRecoverySummary{1, 1}));
    EXPECT_EQ(job(QStringLiteral("job-1")).attemptCount, 1);
    EXPECT_EQ(job(QStringLiteral("job-2")).errorMessage,
              QStringLiteral("Uygulama gönderim sırasında kapandı; fiziksel çıktı doğrulanmalı."));

    // A retried job closes the attempt the crash left open together with its own.
    ASSERT_EQ(repository_->claimNext(QStringLiteral("p1"))->id, QStringLiteral("job-3"));
    ASSERT_EQ(repository_->claimNext(QStringLiteral("p1"))->id, QStringLiteral("job-1"));
    repository_->markRendered(QStringLiteral("job-1"), QStringLiteral("c"));
    repository_->markDelivered(QStringLiteral("job-1"), QStringLiteral("{}"));
    EXPECT_EQ(attempts(QStringLiteral("job-1")), (QStringList{"1:delivered:", "2:delivered:"}));

    const auto waiting = repository_->getJobsAwaitingUserCheck();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting.front().id, QStringLiteral("job-2"));
    repository_->resolvePhysicalConfirmation(QStringLiteral("job-2"), true);
    EXPECT_EQ(job(QStringLiteral("job-2")).state, PrintJobState::confirmed);
    EXPECT_EQ(job(QStringLiteral("job-2")).errorCode, std::nullopt);
    EXPECT_TRUE(repository_->getJobsAwaitingUserCheck().empty());
}

TEST_F(PrintingRepositoryTest, RouteAndDeviceRulesRefuseWithoutWriting) {
    repository_->saveDevice(device(QStringLiteral("fis"), PrinterLanguage::escPos, Json{{"host", "10.0.0.5"}}));
    repository_->saveDevice(device(QStringLiteral("etiket"), PrinterLanguage::tspl, Json{{"host", "10.0.0.6"}}));
    repository_->saveDevice(device(QStringLiteral("kapali"), PrinterLanguage::escPos, Json::object(),
                                   PrinterTransportKind::tcp, false));
    const PrinterRoute good{PrintDocumentKind::receipt, QStringLiteral("fis"), QStringLiteral("receipt-default-v1"),
                            clock_.now()};
    repository_->saveRoute(good);

    struct Case {
        const char* name;
        std::function<void()> call;
        QString message;
    };
    const std::vector<Case> cases = {
        {"disabled device",
         [&] { repository_->saveRoute(good.copyWith(QStringLiteral("kapali"))); },
         QStringLiteral("Rota için etkin bir yazıcı seçilmelidir.")},
        {"unknown device",
         [&] { repository_->saveRoute(good.copyWith(QStringLiteral("yok"))); },
         QStringLiteral("Rota için etkin bir yazıcı seçilmelidir.")},
        {"wrong language",
         [&] { repository_->saveRoute(good.copyWith(QStringLiteral("etiket"))); },
         QStringLiteral("receipt işi tspl cihazına yönlendirilemez.")},
        {"profile of another kind",
         [&] { repository_->saveRoute(good.copyWith(std::nullopt, QStringLiteral("product-label-default-v1"))); },
         QStringLiteral("Rota ile aynı türde bir tasarım profili seçilmelidir.")},
        {"routed device removed",
         [&] { repository_->deleteDevice(QStringLiteral("fis")); },
         QStringLiteral("Aktif bir yazdırma rotasında kullanılan cihaz silinemez.")},
        {"test on a disabled device",
         [&] { repository_->enqueueForDevice(QStringLiteral("kapali"), PrintDocumentKind::receipt, "{}"); },
         QStringLiteral("Test edilecek etkin yazıcı bulunamadı.")},
        {"test of the wrong language",
         [&] { repository_->enqueueForDevice(QStringLiteral("etiket"), PrintDocumentKind::receipt, "{}"); },
         QStringLiteral("Test türü seçilen yazıcının diliyle uyumlu değil.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusal(c.call), c.message);
        EXPECT_EQ(repository_->getRoute(PrintDocumentKind::receipt), good);
        EXPECT_EQ(repository_->getDevices().size(), 3u);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM print_jobs")), 0);
    }
    // An unrouted device goes; enabled devices list first.
    repository_->deleteDevice(QStringLiteral("etiket"));
    QStringList ids;
    for (const auto& d : repository_->getDevices()) ids << d.id;
    EXPECT_EQ(ids, (QStringList{"fis", "kapali"}));
}

TEST_F(PrintingRepositoryTest, CopiesAreCheckedBeforeAnyWrite) {
    setSettings(QStringLiteral("printer_ip = '10.0.0.9'"));
    for (int copies : {0, 21, -1}) {
        SCOPED_TRACE(copies);
        EXPECT_EQ(refusal([&] { repository_->enqueue(copies, PrintDocumentKind::receipt, QStringLiteral("{}")); }),
                  QStringLiteral("Kopya sayısı 1 ile 20 arasında olmalıdır."));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM printer_devices")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM printer_routes")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM print_jobs")), 0);
    }
    EXPECT_EQ(repository_->enqueue(20, PrintDocumentKind::receipt, QStringLiteral("{}")).copies, 20);
    EXPECT_EQ(repository_->enqueue(1, PrintDocumentKind::receipt, QStringLiteral("{}")).copies, 1);
}

TEST_F(PrintingRepositoryTest, OneDefaultProfilePerKind) {
    PrintDesignProfile custom;
    custom.id = QStringLiteral("ozel");
    custom.name = QStringLiteral("Özel Etiket");
    custom.kind = PrintDocumentKind::productLabel;
    custom.rendererVersion = QStringLiteral("tspl-product-v1");
    custom.isDefault = true;
    custom.createdAt = clock_.now();
    custom.updatedAt = clock_.now();
    repository_->saveDesignProfile(custom);
    auto profiles = repository_->getDesignProfiles(PrintDocumentKind::productLabel);
    ASSERT_EQ(profiles.size(), 2u);
    EXPECT_EQ(profiles[0], custom);
    EXPECT_FALSE(profiles[1].isDefault);

    custom.id = QStringLiteral("ikinci");
    custom.isDefault = false;
    repository_->saveDesignProfile(custom);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM print_design_profiles WHERE kind = 'productLabel' AND is_default = 1")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM print_design_profiles WHERE kind = 'receipt' AND is_default = 1")), 1);
}

TEST_F(PrintingRepositoryTest, UsableDeviceFromRoutesDevicesOrSettings) {
    struct Case {
        const char* name;
        QString settings;
        std::optional<PrinterLanguage> enabledDevice;
        bool receipt;
        bool label;
    };
    const std::vector<Case> cases = {
        {"nothing", "printer_name = '   ', printer_ip = ''", std::nullopt, false, false},
        {"receipt printer name", "printer_name = ' Kasa '", std::nullopt, true, false},
        {"label printer off", "label_printer_enabled = 0, label_printer_ip = '10.0.0.7'", std::nullopt, false, false},
        {"label printer on", "label_printer_enabled = 1, label_printer_ip = '10.0.0.7'", std::nullopt, false, true},
        {"label printer on without address", "label_printer_enabled = 1, label_printer_name = ' '", std::nullopt,
         false, false},
        {"an enabled label device", "printer_name = NULL", PrinterLanguage::tspl, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute(QStringLiteral("DELETE FROM printer_devices"));
        setSettings(QStringLiteral("printer_name = NULL, printer_ip = NULL, label_printer_enabled = 0, "
                                   "label_printer_name = NULL, label_printer_ip = NULL"));
        setSettings(c.settings);
        if (c.enabledDevice) repository_->saveDevice(device(QStringLiteral("d"), *c.enabledDevice, Json::object()));
        EXPECT_EQ(repository_->hasUsableDevice(PrintDocumentKind::receipt), c.receipt);
        EXPECT_EQ(repository_->hasUsableDevice(PrintDocumentKind::orderLabel), c.label);
    }
}

}  // namespace
}  // namespace korvala::testing
