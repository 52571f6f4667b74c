// Card authorisations against the loopback bridge, each followed by its commit mark, on a
// WAL + FULL legacy file. The bridge answers from its own thread, so the main thread's CPU
// time is the application's share of a payment.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cstdio>

#include "infrastructure/database/database_manager.h"
#include "infrastructure/hardware/tcp_payment_terminal_adapter.h"
#include "infrastructure/services/physical_card_payment_service.h"
#include "infrastructure/services/terminal_payment_journal.h"
#include "support/fake_terminal_bridge.h"

namespace korvala {
namespace {

// Owns the bridge for its whole life. Control passes through port_: run() publishes it once the
// bridge listens, waitForPort() hands it to the main thread, and quit() then wait() end it.
class BridgeThread : public QThread {
public:
    // Polls every 100 microseconds and blocks the caller. Port 0 stands for "not listening yet",
    // as a bound port is never 0.
    quint16 waitForPort() {
        while (port_.load() == 0) QThread::usleep(100);
        return port_.load();
    }

protected:
    void run() override {
        // Built inside run() so that the bridge belongs to this thread and its socket events are
        // handled by the exec() below, not by the measured main thread.
        testing::FakeTerminalBridge bridge;
        if (!bridge.listen()) return;
        port_.store(bridge.port());
        exec();
    }

private:
    std::atomic<quint16> port_{0};
};

// Both parameters are taken by value: the coroutine frame then holds its own copies, which stay
// valid while the authorisation is suspended. An exception becomes false, so the loop can stop the
// run in an orderly way.
QCoro::Task<bool> payOnce(std::shared_ptr<PhysicalCardPaymentService> service, QString key) {
    try {
        const AuthorizedCardPayment payment = co_await service->authorize(key, MoneyCents(1250));
        // Runs only after the authorisation has come back, since it needs the payment. Key
        // "bench-7" is marked with sale "sale-bench-7".
        service->markLocalCommit(payment, QStringLiteral("sale-") + key);
        co_return true;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "payment failed: %s\n", error.what());
        co_return false;
    }
}

void BM_CardPaymentWithCommit(benchmark::State& state) {
    QTemporaryDir folder;
    BridgeThread bridgeThread;
    bridgeThread.start();
    const quint16 port = bridgeThread.waitForPort();

    DatabaseManagerOptions options;
    options.applicationSupportFolder = [path = folder.path()] { return path; };
    options.inMemory = false;
    DatabaseManager manager(std::move(options));
    // Opened ahead of the loop, so that creating the file is not counted as part of a payment.
    manager.getDatabase();
    auto adapter = std::make_shared<TcpPaymentTerminalAdapter>(TcpPaymentTerminalAdapter::Settings{
        QStringLiteral("127.0.0.1"), port, QStringLiteral("generic"), QStringLiteral("vendor_sdk")});
    auto service =
        std::make_shared<PhysicalCardPaymentService>(adapter, std::make_shared<TerminalPaymentJournal>(manager));

    int next = 0;
    for (auto _ : state) {
        // Spins an event loop on this thread until the coroutine ends, which is why main() creates
        // a QCoreApplication first. The counter gives each payment a key of its own within the
        // folder.
        if (!QCoro::waitFor(payOnce(service, QStringLiteral("bench-%1").arg(++next)))) {
            state.SkipWithError("payment failed");
            break;
        }
    }
    // Reached after a failed payment too. The thread must have finished before bridgeThread is
    // destroyed, because Qt aborts when a running QThread is destructed.
    bridgeThread.quit();
    bridgeThread.wait();
}
BENCHMARK(BM_CardPaymentWithCommit)->Iterations(1000)->Unit(benchmark::kMillisecond);

class PerPaymentReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Aggregate rows such as means are left out, and a run with no iterations would divide
            // by zero.
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            const double iterations = double(run.iterations);
            // The accumulated times are seconds over all iterations: 2.5 s over 1000 payments
            // prints as 2.500 ms.
            std::printf("per payment: wall %.3f ms, cpu %.3f ms (goal: cpu at most 1 ms)\n",
                        run.real_accumulated_time * 1e3 / iterations, run.cpu_accumulated_time * 1e3 / iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    korvala::PerPaymentReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
