#include <gtest/gtest.h>

#include "queue_fixture.h"

namespace korvala::testing {
namespace {

using PrintingRuntimeTest = QueueTest;

TEST_F(PrintingRuntimeTest, PassDrainsEnabledPrintersAtOnce) {
    auto script = std::make_shared<SlowTransport::Script>();
    script->delay = 200ms;
    makeCoordinator({std::make_shared<SlowTransport>(script)});
    makeRuntime();
    for (const char* host : {"a", "b", "c", "kapali"}) {
        repository_->saveDevice(device(QString::fromLatin1(host), PrinterLanguage::escPos, Json{{"host", host}}));
        repository_->enqueueForDevice(QString::fromLatin1(host), PrintDocumentKind::receipt, QStringLiteral("{}"));
    }
    auto disabled = *repository_->getDevice(QStringLiteral("kapali"));
    disabled.enabled = false;
    repository_->saveDevice(disabled);

    QCoro::waitFor(runtime_->processNow());
    EXPECT_EQ(script->maxInFlight, 3);
    QStringList starts = script->log.filter(QStringLiteral("start"));
    starts.sort();
    EXPECT_EQ(starts, (QStringList{"start a", "start b", "start c"}));
    EXPECT_EQ(job(QStringLiteral("job-4")).state, PrintJobState::queued);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM print_jobs WHERE state = 'delivered'")), 3);
    EXPECT_FALSE(runtime_->snapshot().isProcessing);
}

TEST_F(PrintingRuntimeTest, ProcessNowDuringAPassRunsItExactlyOnceMore) {
    auto script = std::make_shared<SlowTransport::Script>();
    script->delay = 150ms;
    makeCoordinator({std::make_shared<SlowTransport>(script)});
    makeRuntime();
    const auto addPrinterWithJob = [this](const QString& id) {
        repository_->saveDevice(device(id, PrinterLanguage::escPos, Json{{"host", toStd(id)}}));
        repository_->enqueueForDevice(id, PrintDocumentKind::receipt, QStringLiteral("{}"));
    };
    addPrinterWithJob(QStringLiteral("d1"));
    // While d1 prints, two more requests and a new printer arrive; while the repeated pass
    // prints d2, a third printer arrives that no further pass may see.
    script->onStart = [&](const QString& host) {
        if (host == QStringLiteral("d1")) {
            runtime_->processNow();
            runtime_->processNow();
            addPrinterWithJob(QStringLiteral("d2"));
        } else if (host == QStringLiteral("d2")) {
            addPrinterWithJob(QStringLiteral("d3"));
        }
    };
    QCoro::waitFor(runtime_->processNow());
    EXPECT_EQ(script->log, (QStringList{"start d1", "end d1", "start d2", "end d2"}));
    EXPECT_EQ(job(QStringLiteral("job-3")).state, PrintJobState::queued);
}

TEST_F(PrintingRuntimeTest, StartRecoversRepairsRoutesAndRunsItsTimer) {
    FakeTcpPrinter printer;
    ASSERT_TRUE(printer.listen());
    routeReceiptsTo(QStringLiteral("p1"), printer.port());
    makeTcpCoordinator();
    makeRuntime({100ms, 2s, 20});
    // The route points at a profile no renderer prints; the seeded one is the only printable.
    PrintDesignProfile odd;
    odd.id = QStringLiteral("eski-profil");
    odd.name = QStringLiteral("Eski");
    odd.rendererVersion = QStringLiteral("1.0.0");
    odd.createdAt = odd.updatedAt = clock_.now();
    repository_->saveDesignProfile(odd);
    const Timestamp routedAt = clock_.now();
    repository_->saveRoute({PrintDocumentKind::receipt, QStringLiteral("p1"), odd.id, routedAt});
    repository_->enqueue(1, PrintDocumentKind::receipt, QStringLiteral("kurtarilan"));  // 1.0.0: will fail
    db().execute(QStringLiteral("UPDATE print_jobs SET state = 'rendering', renderer_version = 'escpos-v1'"));

    const PrintRecoverySummary summary = QCoro::waitFor(runtime_->start());
    EXPECT_EQ(summary, (PrintRecoverySummary{1, 0}));
    EXPECT_TRUE(runtime_->isStarted());
    EXPECT_EQ(repository_->getRoute(PrintDocumentKind::receipt),
              (PrinterRoute{PrintDocumentKind::receipt, QStringLiteral("p1"), QStringLiteral("receipt-default-v1"), routedAt}));
    ASSERT_TRUE(printer.waitForBytes(10));
    EXPECT_EQ(printer.allReceived(), QByteArray("kurtarilan"));

    // The timer picks up a job enqueued later without anyone asking.
    repository_->enqueue(1, PrintDocumentKind::receipt, QStringLiteral("zamanlayici"));
    ASSERT_TRUE(printer.waitForBytes(20, 60'000));
    EXPECT_EQ(QCoro::waitFor(runtime_->start()), summary);  // no second recovery

    runtime_->stop();
    EXPECT_FALSE(runtime_->isStarted());
    // A pass already running completes; after it nothing drains any more.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !runtime_->snapshot().isProcessing; }, 60'000));
    repository_->enqueue(1, PrintDocumentKind::receipt, QStringLiteral("durdu"));
    QTest::qWait(400);
    EXPECT_EQ(printer.allReceived(), QByteArray("kurtarilanzamanlayici"));
}

TEST_F(PrintingRuntimeTest, StartFailsWhenNoRendererCanPrintARoute) {
    makeTcpCoordinator();
    makeRuntime();
    routeReceiptsTo(QStringLiteral("p1"), 9100);
    db().execute(QStringLiteral("UPDATE print_design_profiles SET renderer_version = '9.9' WHERE kind = 'receipt'"));
    // QCoro's waitFor does not return from a failed task, so the error is caught inside one.
    const auto startError = [](std::shared_ptr<PrintingRuntime> runtime) -> QCoro::Task<QString> {
        try {
            co_await runtime->start();
        } catch (const StateError& error) {
            co_return error.message();
        }
        co_return QString();
    };
    EXPECT_EQ(QCoro::waitFor(startError(runtime_)), QStringLiteral("receipt rotası için 9.9 renderer kayıtlı değil."));
    EXPECT_FALSE(runtime_->isStarted());
    EXPECT_EQ(runtime_->snapshot().lastError, QStringLiteral("receipt rotası için 9.9 renderer kayıtlı değil."));
}

}  // namespace
}  // namespace korvala::testing
