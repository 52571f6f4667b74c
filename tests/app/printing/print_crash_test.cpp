/*
 * Kills a queue worker at two points and checks what a restart makes of the job it left behind.
 * The parent enqueues one receipt, forks a child that claims it from the same database file, and
 * watches the job's state there; once the child is dead, the parent starts a runtime of its own
 * and counts the connections on a fresh printer. A job caught in `rendering` has sent nothing and
 * is printed once; one caught in `sending` may be partly on paper and is left for the user to
 * check.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTcpSocket>

#include "domain/events/event_publisher.h"
#include "queue_fixture.h"

namespace korvala::testing {
namespace {

// Dies inside render(): the process ends while the job is `rendering`.
class DyingRenderer final : public PrintRenderer {
public:
    bool supports(PrintDocumentKind, const QString&) const override { return true; }
    RenderedPrintDocument render(const PrintJobRecord&) const override {
        raise(SIGKILL);
        return {};
    }
};

using PrintCrashTest = QueueTest;

// A child process works the queue on the same file and is killed with SIGKILL; the next
// start recovers, and the printer never gets a job twice.
TEST_F(PrintCrashTest, NextStartRecoversJobsOfAKilledProcess) {
    struct Case {
        const char* name;
        bool dieInRender;
        PrintRecoverySummary recovered;
        PrintJobState finalState;
        int printedCopies;
    };
    const std::vector<Case> cases = {
        {"killed while sending", false, {0, 1}, PrintJobState::awaitingUserCheck, 0},
        {"killed while rendering", true, {1, 0}, PrintJobState::delivered, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute(QStringLiteral("DELETE FROM print_job_attempts"));
        db().execute(QStringLiteral("DELETE FROM print_jobs"));
        FakeTcpPrinter stalled;  // the child's printer takes a few bytes, then stops reading
        ASSERT_TRUE(stalled.listen());
        stalled.stopReadingAfter(1);
        routeReceiptsTo(QStringLiteral("p1"), stalled.port());
        // Eight MiB are far more than socket buffers usually take up, so with a printer that has
        // stopped reading, the child is still busy sending when the kill comes.
        const QString payload(8 * 1024 * 1024, QLatin1Char('f'));
        const PrintJobRecord queued = repository_->enqueue(1, PrintDocumentKind::receipt, payload);

        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // An SQLite connection must not be carried across fork(), so the child opens the file
            // through its own manager and builds its own gateway and repository on it.
            auto manager = makeManager();
            EventPublisher childEvents;
            DbGatewayImpl childGateway(*manager, childEvents);
            auto childRepository = std::make_shared<SqlitePrintingRepository>(
                childGateway, SystemClock::instance(), PrintingAutoProvisioner(SystemClock::instance(), {}));
            if (c.dieInRender) {
                auto childCoordinator = std::make_shared<PrintQueueCoordinator>(
                    childRepository,
                    std::vector<std::shared_ptr<const PrintRenderer>>{std::make_shared<DyingRenderer>()},
                    std::vector<std::shared_ptr<PrintTransport>>{});
                QCoro::waitFor(childCoordinator->processNext(QStringLiteral("p1")));
            } else {
                // A forked child cannot share the parent's event loop, so it sends with plain
                // blocking socket calls, as far as the stalled printer lets it.
                const auto claimed = childRepository->claimNext(QStringLiteral("p1"));
                childRepository->markRendered(claimed->id, QStringLiteral("c"));
                QTcpSocket socket;
                socket.connectToHost(QHostAddress::LocalHost, stalled.port());
                socket.waitForConnected(5000);
                socket.write(payload.toUtf8());
                while (socket.waitForBytesWritten(60000)) {
                }
            }
            // _exit() skips the exit handlers and static destructors inherited from the parent. A
            // child that gets here ended without a signal, which the WIFSIGNALED check below turns
            // into a failure.
            _exit(0);
        }
        const QString stateWhenKilled = c.dieInRender ? QStringLiteral("rendering") : QStringLiteral("sending");
        // qWaitFor keeps this process's event loop running while it polls the row that the child
        // writes.
        const bool reached = QTest::qWaitFor(
            [&] {
                return db().queryText(QStringLiteral("SELECT state FROM print_jobs WHERE id = ?"), {queued.id}) ==
                       stateWhenKilled;
            }, 60'000);
        if (!c.dieInRender) {
            // Bytes are really on their way before the kill.
            EXPECT_TRUE(stalled.waitForBytes(1, 60'000));
            kill(child, SIGKILL);
        }
        int status = 0;
        // The child is reaped before the checks that can return from the test, so a failed one
        // leaves no process behind.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(reached);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGKILL);

        FakeTcpPrinter printer;
        ASSERT_TRUE(printer.listen());
        auto moved = *repository_->getDevice(QStringLiteral("p1"));
        moved.transportConfig["port"] = printer.port();
        repository_->saveDevice(moved);
        // The queued job carries its own snapshot of the transport configuration, so saving the
        // device does not redirect it. The new port is put into that text by hand; otherwise the
        // recovered job would still point at the stalled printer.
        db().execute(QStringLiteral("UPDATE print_jobs SET transport_snapshot_json = replace(transport_snapshot_json, ?, ?)"),
                     {QString::number(stalled.port()), QString::number(printer.port())});
        makeTcpCoordinator();
        makeRuntime();
        EXPECT_EQ(QCoro::waitFor(runtime_->start()), c.recovered);
        QCoro::waitFor(runtime_->processNow());
        EXPECT_EQ(job(queued.id).state, c.finalState);
        if (c.printedCopies > 0) {
            ASSERT_TRUE(printer.waitForClosed(0));
        }
        EXPECT_EQ(printer.connectionCount(), c.printedCopies);
        EXPECT_EQ(stalled.connectionCount(), c.dieInRender ? 0 : 1);
        runtime_->dispose();
    }
}

}  // namespace
}  // namespace korvala::testing
