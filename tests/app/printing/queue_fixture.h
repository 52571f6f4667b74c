#pragma once

#include <QCoreApplication>
#include <qcorotimer.h>

#include "infrastructure/printing/print_queue_coordinator.h"
#include "infrastructure/printing/printing_runtime.h"
#include "infrastructure/printing/tcp_print_transport.h"
#include "printing_fixture.h"
#include "support/fake_tcp_printer.h"

namespace korvala::testing {

using namespace std::chrono_literals;

// A TCP-kind transport that takes its time: each send logs "start <host>" and "end <host>",
// waits `delay`, may mark the send begun first and may run a hook when it starts.
class SlowTransport final : public PrintTransport {
public:
    struct Script {
        std::chrono::milliseconds delay{100};
        bool beginFirst = false;
        std::function<void(const QString& host)> onStart;
        QStringList log;
        int inFlight = 0;
        int maxInFlight = 0;
    };
    explicit SlowTransport(std::shared_ptr<Script> script) : script_(std::move(script)) {}
    bool supports(PrinterTransportKind kind) const override { return kind == PrinterTransportKind::tcp; }
    QCoro::Task<PrintTransportObservation> send(QByteArray, Json config, int,
                                                std::shared_ptr<PrintSendProgress> progress) override {
        return run(script_, jsonString(config, "host"), progress);
    }

private:
    static QCoro::Task<PrintTransportObservation> run(std::shared_ptr<Script> script, QString host,
                                                      std::shared_ptr<PrintSendProgress> progress) {
        script->log << QStringLiteral("start ") + host;
        script->maxInFlight = std::max(script->maxInFlight, ++script->inFlight);
        if (script->onStart) script->onStart(host);
        if (script->beginFirst) progress->begun = true;
        co_await QCoro::sleepFor(script->delay);
        --script->inFlight;
        script->log << QStringLiteral("end ") + host;
        co_return PrintTransportObservation{QStringLiteral("tcp"), SystemClock::instance().now(), Json::object(), false};
    }
    std::shared_ptr<Script> script_;
};

// The repository plus a coordinator over an echo renderer; events are logged as
// "type: message".
class QueueTest : public PrintingTest {
protected:
    void TearDown() override {
        // Late sends may still be running; let them end before the fixture goes.
        QTest::qWait(50);
        runtime_.reset();
        coordinator_.reset();
        PrintingTest::TearDown();
    }

    // The limits by default are out of a busy machine's reach; a test of a time-out passes its own.
    void makeCoordinator(std::vector<std::shared_ptr<PrintTransport>> transports,
                         std::chrono::milliseconds sendLimit = 2min) {
        coordinator_ = std::make_shared<PrintQueueCoordinator>(
            repository_, std::vector<std::shared_ptr<const PrintRenderer>>{std::make_shared<EchoRenderer>()},
            std::move(transports), sendLimit);
        QObject::connect(coordinator_.get(), &PrintQueueCoordinator::eventPublished, coordinator_.get(),
                         [this](const PrintCoordinatorEvent& event) {
                             events_ << printingName(event.type) + QStringLiteral(": ") + event.message;
                         });
    }
    void makeTcpCoordinator(TcpPrintLimits limits = {2min, 2min}, std::chrono::milliseconds sendLimit = 3min) {
        makeCoordinator({std::make_shared<TcpPrintTransport>(limits)}, sendLimit);
    }
    void makeRuntime(PrintingRuntimeLimits limits = {}) {
        runtime_ = std::make_shared<PrintingRuntime>(repository_, coordinator_, limits);
    }

    bool processNext(const QString& deviceId) {
        const bool handled = QCoro::waitFor(coordinator_->processNext(deviceId));
        QCoreApplication::processEvents();  // events are delivered queued
        return handled;
    }

    QStringList takeEvents() {
        QCoreApplication::processEvents();
        return std::exchange(events_, {});
    }

    std::shared_ptr<PrintQueueCoordinator> coordinator_;
    std::shared_ptr<PrintingRuntime> runtime_;
    QStringList events_;
};

}  // namespace korvala::testing
