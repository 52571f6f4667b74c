#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <qcoro/qcorotask.h>

namespace korvala {

struct LogoDownload {
    enum class Outcome {
        // An answer arrived whole: look at the status.
        received,
        // The body passed the size limit; the answer is refused, not an outage.
        tooLarge,
        // No answer: no network, refused, timed out, or an address that is no URL.
        failed,
    };
    Outcome outcome = Outcome::failed;
    int status = 0;
    QByteArray body;
};

// One HTTP GET with its own client, closed when it ends. `phaseLimit` bounds each of: connecting,
// sending the request, the response head, the body. Never throws.
QCoro::Task<LogoDownload> downloadLogo(QString url, std::chrono::milliseconds phaseLimit, qint64 maximumBytes);

}  // namespace korvala
