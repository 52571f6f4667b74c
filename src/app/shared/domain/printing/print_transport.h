#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <qcorotask.h>

#include "domain/printing/print_enums.h"
#include "platform/errors.h"
#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

// What a transport saw of a successful send.
struct PrintTransportObservation {
    // "tcp", "windowsSpooler", "bluetooth", "embedded" or "cloudRelay".
    QString transport;
    // When the last byte was handed over (local time).
    Timestamp acceptedAt;
    Json details = Json::object();
    // The transport has no view of the printer; a person must confirm the paper.
    bool physicalConfirmationRequired = false;

    // {"transport", "acceptedAt", "details", "physicalConfirmationRequired"} in this order.
    Json toJson() const;

    bool operator==(const PrintTransportObservation&) const = default;
};

// A failed delivery attempt. The flags tell the queue what to do: uncertain deliveries wait
// for a person, retryable ones wait and try again, the rest fail.
class PrintTransportException : public AppError {
public:
    PrintTransportException(QString errorCode, QString message, bool retryable, bool deliveryUncertain)
        : AppError(std::move(message)),
          errorCode_(std::move(errorCode)),
          retryable_(retryable),
          deliveryUncertain_(deliveryUncertain) {}

    const QString& errorCode() const { return errorCode_; }
    bool retryable() const { return retryable_; }
    bool deliveryUncertain() const { return deliveryUncertain_; }

private:
    QString errorCode_;
    bool retryable_;
    bool deliveryUncertain_;
};

// Shared between a send and whoever waits on it with a time limit: the transport sets
// `begun` once any byte may have left, so a limit that passes later is not retried blindly
// (a second receipt, a second drawer kick).
struct PrintSendProgress {
    bool begun = false;
};

// Carries rendered bytes to one printer; never renders, never touches the print tables and
// never retries. A send may outlive its caller's time limit, so it keeps only what it owns
// and `progress`.
class PrintTransport {
public:
    virtual ~PrintTransport() = default;
    virtual bool supports(PrinterTransportKind kind) const = 0;
    // `config` is the transport snapshot's configuration (an empty object when it has none).
    // Fails with PrintTransportException.
    virtual QCoro::Task<PrintTransportObservation> send(QByteArray bytes, Json config, int copies,
                                                        std::shared_ptr<PrintSendProgress> progress) = 0;
};

}  // namespace korvala
