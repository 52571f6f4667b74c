/*
 * Downloads a logo into memory with a byte limit and a time limit for each phase. The coroutine
 * starts the request, lets signal handlers collect the body and abort it when a limit is passed,
 * and waits for the reply to finish. Flags set by the handlers then tell a timeout from an
 * oversized body, since both end in the same abort.
 */
#include "infrastructure/printing/logo_download.h"
#include "platform/tls_roots.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <qcoro/qcorosignal.h>

namespace korvala {

namespace {

struct LaterDeleter {
    void operator()(QObject* object) const {
        if (object) object->deleteLater();
    }
};

}  // namespace

QCoro::Task<LogoDownload> downloadLogo(QString url, std::chrono::milliseconds phaseLimit, qint64 maximumBytes) {
    const QUrl address(url, QUrl::StrictMode);
    // An unusable address returns the default result without any network access.
    if (!address.isValid() || address.host().isEmpty()) co_return LogoDownload{};

    // Deleted later: the coroutine resumes inside the reply's own finished signal.
    std::unique_ptr<QNetworkAccessManager, LaterDeleter> manager(new QNetworkAccessManager);
    TlsRoots::ensureInstalled();
    QNetworkRequest request(address);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Declared after the manager, so it is released first.
    std::unique_ptr<QNetworkReply, LaterDeleter> reply(manager->get(request));

    bool isTooLarge = false;
    bool hasTimedOut = false;
    QByteArray body;
    // Re-armed at each step, so every phase gets its own limit.
    QTimer phase;
    phase.setSingleShot(true);
    phase.setInterval(phaseLimit);
    // The handlers capture locals by reference. These live in the coroutine frame, which stays
    // alive across the wait below.
    QObject::connect(&phase, &QTimer::timeout, reply.get(), [&] {
        hasTimedOut = true;
        reply->abort();
    });
    const auto rearm = [&phase] { phase.start(); };
    QObject::connect(reply.get(), &QNetworkReply::socketStartedConnecting, &phase, rearm);
    QObject::connect(reply.get(), &QNetworkReply::requestSent, &phase, rearm);
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &phase, [&] {
        // A missing length reads as 0 and passes, so the size is checked again as the data
        // arrives.
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (announced > maximumBytes) {
            isTooLarge = true;
            reply->abort();
            return;
        }
        phase.start();
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &phase, [&] {
        // Arriving data does not restart the timer, so the whole body has to fit in the limit that
        // began with the headers.
        body += reply->readAll();
        if (body.size() > maximumBytes) {
            isTooLarge = true;
            reply->abort();
        }
    });
    phase.start();
    // A reply that has already finished would not signal again, and waiting for it would not end.
    if (!reply->isFinished()) co_await qCoro(reply.get(), &QNetworkReply::finished);
    phase.stop();

    LogoDownload result;
    // Tested before the error code, because the abort for size leaves an error on the reply as
    // well.
    if (isTooLarge) {
        result.outcome = LogoDownload::Outcome::tooLarge;
        co_return result;
    }
    // Network and proxy failures (codes below 200) cut the answer off; content and server
    // errors are whole answers with a status.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int error = reply->error();
    if (hasTimedOut || !status.isValid() || (error > 0 && error < 200)) co_return result;
    // Picks up bytes not yet delivered by readyRead, which is why the limit is checked once more.
    body += reply->readAll();
    if (body.size() > maximumBytes) {
        result.outcome = LogoDownload::Outcome::tooLarge;
        co_return result;
    }
    result.outcome = LogoDownload::Outcome::received;
    // A 404 also counts as received, so the caller has to look at the status before using the
    // body.
    result.status = status.toInt();
    result.body = std::move(body);
    co_return result;
}

}  // namespace korvala
