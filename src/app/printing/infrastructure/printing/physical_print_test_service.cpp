/*
 * Prints a fixed sample on one device and stores what the user saw. A test has two halves:
 * dispatch builds the payload, queues it, wakes the runtime and polls the stored job until it ends
 * or the time limit passes. A delivered job is moved to wait for confirmation and its ids go back
 * to the caller. The caller hands them to confirm, which settles the job first and then the
 * device. Progress is read from the repository, not from what the runtime returns.
 */
#include "infrastructure/printing/physical_print_test_service.h"

#include <QDeadlineTimer>
#include <cmath>
#include <qcorotimer.h>

#include "platform/errors.h"

namespace korvala {

namespace {

// A fixed moment keeps the label samples the same on each run; the receipt sample carries the same
// date and minute as ready text.
const QString sampleTime = Timestamp::fromUtc(2026, 8, 4, 12, 34).toUtcIso();

// The capability first, then the transport configuration; fractions are cut off.
std::optional<int> mediaNumber(const PrinterDeviceProfile& device, const char* capabilityKey,
                               const char* configKey) {
    // The order of the two pairs is the precedence. An absent key or a value that is no number,
    // such as the text "50", falls through to the next map instead of ending the search.
    for (const auto& [map, key] : {std::pair{&device.capabilities, capabilityKey},
                                   std::pair{&device.transportConfig, configKey}}) {
        if (!map->is_object()) continue;
        const auto found = map->find(key);
        if (found != map->end() && found->is_number()) return int(std::trunc(found->get<double>()));
    }
    return std::nullopt;
}

// Writes the media sizes into a label payload, each from the device if it has one, else from the
// fallback. With no mediaWidthMm capability and a configured labelWidthMm of 40.5 the payload gets
// 40; with neither it gets 50.
void addMediaKeys(Json& payload, const std::optional<PrinterDeviceProfile>& device) {
    struct Key {
        const char* payloadKey;
        const char* capabilityKey;
        const char* configKey;
        std::optional<int> fallback;
    };
    static const Key keys[] = {
        {"labelWidthMm", "mediaWidthMm", "labelWidthMm", 50},
        {"labelHeightMm", "mediaHeightMm", "labelHeightMm", 30},
        {"labelGapMm", "gapMm", "labelGapMm", 2},
        {"labelDpi", "dpi", "dpi", 203},
        {"printableWidthDots", "printableWidthDots", "printableWidthDots", std::nullopt},
    };
    // printableWidthDots has no fallback, so without a device value the key stays out of the
    // payload rather than carrying a guess.
    for (const Key& key : keys) {
        std::optional<int> value = device ? mediaNumber(*device, key.capabilityKey, key.configKey) : std::nullopt;
        if (!value) value = key.fallback;
        if (value) payload[key.payloadKey] = *value;
    }
}

// An empty stored message counts as none, so the user gets the general text instead of a blank
// error.
[[noreturn]] void failTest(const PrintJobRecord& job) {
    throw StateError(job.errorMessage && !job.errorMessage->isEmpty()
                         ? *job.errorMessage
                         : QStringLiteral("Test çıktısı yazıcıya teslim edilemedi."));
}

}  // namespace

// The clock is kept by reference and must outlive the service; the repository and the runtime are
// shared.
PhysicalPrintTestService::PhysicalPrintTestService(std::shared_ptr<PrintingRepository> repository,
                                                   std::shared_ptr<PrintingRuntime> runtime, const Clock& clock,
                                                   std::chrono::milliseconds limit)
    : repository_(std::move(repository)), runtime_(std::move(runtime)), clock_(clock), limit_(limit) {}

Json PhysicalPrintTestService::testPayload(PrintDocumentKind kind, const std::optional<PrinterDeviceProfile>& device) {
    switch (kind) {
    case PrintDocumentKind::receipt:
        return Json{{"business", {{"name", "KORVALA OS"}}},
                    {"document",
                     {{"number", "FIZIKSEL-TEST"},
                      {"date", "04.08.2026 12:34"},
                      {"payment", "TEST"},
                      {"customerName", "Çağrı Işıkçı DOĞUŞ İnce Öztürk Ünlü"},
                      {"total", 299.95},
                      {"paid", 299.95},
                      {"barcode", "1234567890"}}},
                    {"items", Json::array({{{"name", "Sağ kenar ölçüm ürünü"}, {"quantity", 1}, {"unitPrice", 299.95}}})},
                    {"currency", "TL"}};
    // Unknown label fields are sent as explicit nulls, so the keys are present in the payload; the
    // media keys are added last, at the top level beside the labels.
    case PrintDocumentKind::productLabel: {
        Json payload{{"labels", Json::array({{{"productName", "Ürününüzün adı"},
                                              {"weight", 1.0},
                                              {"price", 299.95},
                                              {"barcode", "1234567890"},
                                              {"qrData", "physical-test"},
                                              {"timestamp", toStd(sampleTime)},
                                              {"unit", "adet"},
                                              {"businessName", "KORVALA OS"},
                                              {"origin", "TÜRKİYE"},
                                              {"batchNo", nullptr},
                                              {"brand", nullptr},
                                              {"shelfCode", nullptr},
                                              {"vat", nullptr},
                                              {"unitPrice", nullptr}}})}};
        addMediaKeys(payload, device);
        return payload;
    }
    // The amounts agree with each other: 2 pieces at 149.975 make the total of 299.95.
    case PrintDocumentKind::orderLabel: {
        Json payload{{"orderNo", "12345678"},
                     {"customerName", "Şükrü Çağlar İçözü"},
                     {"productName", "Sipariş ürünü"},
                     {"quantity", 2.0},
                     {"items", Json::array({{{"product_name", "Sağ kenar ölçüm ürünü"},
                                             {"quantity", 2.0},
                                             {"unit_price", 149.975}}})},
                     {"note", "Özenle hazırlayınız"},
                     {"timestamp", toStd(sampleTime)},
                     {"totalAmount", 299.95},
                     {"itemsCount", 1},
                     {"businessName", nullptr}};
        addMediaKeys(payload, device);
        return payload;
    }
    }
    // Reached only by a kind that has no case above; dispatch then fails before anything is
    // queued.
    throw ArgumentError(QStringLiteral("unknown_print_kind"));
}

// QCoro tasks start running at the call, so the local copies exist before the first suspension;
// after that no member is read. An unknown device still gets a payload, built from the fallback
// sizes.
QCoro::Task<PhysicalPrintTestDispatch> PhysicalPrintTestService::dispatch(QString deviceId, PrintDocumentKind kind) {
    // The service may go while the test waits; the task keeps what it uses.
    const std::shared_ptr<PrintingRepository> repository = repository_;
    const std::shared_ptr<PrintingRuntime> runtime = runtime_;
    const std::chrono::milliseconds limit = limit_;

    const Json payload = testPayload(kind, repository->getDevice(deviceId));
    const PrintJobRecord queued = repository->enqueueForDevice(deviceId, kind, dumpJson(payload));
    if (runtime->isStarted()) {
        co_await runtime->processNow();
    } else {
        co_await runtime->start();
    }

    // The clock starts after the runtime call has finished, so the limit covers only the polling.
    // With the default values that is at most about 300 looks, 100 ms apart.
    const QDeadlineTimer deadline(limit);
    while (!deadline.hasExpired()) {
        const std::optional<PrintJobRecord> job = repository->getJob(queued.id);
        if (!job) throw StateError(QStringLiteral("Fiziksel test işi kayboldu."));
        switch (job->state) {
        case PrintJobState::delivered:
            // The job must be waiting for the verdict before its id is handed out, since confirm
            // resolves exactly that request.
            repository->requestPhysicalConfirmation(job->id);
            co_return PhysicalPrintTestDispatch{job->id, deviceId, kind};
        case PrintJobState::failed:
        case PrintJobState::rejected:
        case PrintJobState::awaitingUserCheck:
            failTest(*job);
        // States still under way, retryWait among them, keep the loop going, so a first attempt
        // that fails can still end in a delivered test.
        default:
            break;
        }
        co_await QCoro::sleepFor(pollInterval);
    }
    // Running out of time ends only the wait; the job's record is left as it stands.
    throw StateError(QStringLiteral("Yazıcı test işi zaman aşımına uğradı."));
}

// The verdict is stored on the job first, so it is kept even if the device was deleted while the
// user looked at the paper.
void PhysicalPrintTestService::confirm(const PhysicalPrintTestDispatch& dispatch, bool confirmed) {
    repository_->resolvePhysicalConfirmation(dispatch.jobId, confirmed);
    std::optional<PrinterDeviceProfile> device = repository_->getDevice(dispatch.deviceId);
    if (!device) return;
    // One reading serves both fields, so the test time and the update time are equal.
    const Timestamp now = clock_.now();
    device->lastTestedAt = now;
    device->updatedAt = now;
    device->lastTestSucceeded = confirmed;
    device->lastTestMessage = confirmed ? QStringLiteral("Fiziksel test çıktısı kullanıcı tarafından doğrulandı.")
                                        : QStringLiteral("Fiziksel test çıktısı kullanıcı tarafından reddedildi.");
    repository_->saveDevice(*device);
}

}  // namespace korvala
