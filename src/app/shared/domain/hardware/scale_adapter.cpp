/*
 * Turns the bytes a concrete scale adapter receives into queued signals. Chunks pass through the
 * line cutter, each line goes out as a raw frame, and the parser may add a reading. All of these
 * events leave through post, which stops accepting them after dispose.
 */
#include "domain/hardware/scale_adapter.h"

#include <QCoreApplication>
#include <QPointer>

#include "domain/hardware/scale_frame_parser.h"
#include "platform/timestamp.h"

namespace korvala {

IScaleAdapter::IScaleAdapter(QString defaultUnit, const Clock& clock)
    : defaultUnit_(std::move(defaultUnit)), clock_(clock), cutter_(std::make_unique<ScaleLineCutter>()) {}

// Defined here because the header only forward-declares ScaleLineCutter, and unique_ptr needs the
// complete type to delete it.
IScaleAdapter::~IScaleAdapter() = default;

void IScaleAdapter::dispose() {
    if (isDisposed_) return;
    disconnect();
    // Must come before the flag is set, since post drops everything afterwards. It also follows
    // disconnect, so whatever that publishes is queued ahead of the closing signal.
    post([](IScaleAdapter& adapter) { emit adapter.channelsClosed(); });
    isDisposed_ = true;
}

template <class Publish>
void IScaleAdapter::post(Publish publish) {
    // Tested when an event is posted, not when it is delivered: events queued before dispose still
    // arrive.
    if (isDisposed_) return;
    // Queued on this object, so a listener never runs inside the call that received the bytes
    // and nothing runs once the adapter is gone.
    QMetaObject::invokeMethod(
        this, [this, publish = std::move(publish)] { publish(*this); }, Qt::QueuedConnection);
}

void IScaleAdapter::receiveBytes(const QByteArray& bytes) {
    for (const QString& line : cutter_->push(bytes)) receiveLine(line);
}

void IScaleAdapter::finishStream() {
    for (const QString& line : cutter_->finish()) receiveLine(line);
}

void IScaleAdapter::resetCutter() { cutter_ = std::make_unique<ScaleLineCutter>(); }

void IScaleAdapter::receiveLine(const QString& line) {
    post([line](IScaleAdapter& adapter) { emit adapter.rawFrameReceived(line); });
    // Counts every line, including those without a weight, so sequence numbers rise but can skip.
    // With CR LF line ends the readings are numbered 1, 3, 5.
    ++lineCounter_;
    if (std::optional<ScaleReading> reading = ScaleFrameParser::parse(line, defaultUnit_, lineCounter_, clock_)) {
        post([reading = *reading](IScaleAdapter& adapter) { emit adapter.readingReceived(reading); });
    }
}

void IScaleAdapter::publishFailure(const HardwareFailure& failure) {
    post([failure](IScaleAdapter& adapter) { emit adapter.readFailed(failure); });
}

UnconfiguredScaleAdapter::UnconfiguredScaleAdapter() : IScaleAdapter(QStringLiteral("kg"), SystemClock::instance()) {
    // Queued so that a listener connected right after construction still hears it.
    QMetaObject::invokeMethod(this, [this] { emit channelsClosed(); }, Qt::QueuedConnection);
}

QCoro::Task<> UnconfiguredScaleAdapter::connect() {
    throw HardwareFailure(QStringLiteral("SCALE_NOT_CONFIGURED"), QStringLiteral("Terazi IP ve port ayarı yapılmamış."));
    co_return;
}

}  // namespace korvala
