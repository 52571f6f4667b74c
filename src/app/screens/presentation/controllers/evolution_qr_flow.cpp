#include "presentation/controllers/evolution_qr_flow.h"

#include <QBuffer>
#include <QCoro/QCoroTimer>
#include <QDebug>
#include <QImageReader>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "domain/exceptions/cloud_error.h"
#include "platform/errors.h"
#include "platform/guarded_task_runner.h"
#include "presentation/controllers/task_cancellation.h"
#include "platform/json.h"

namespace korvala {

namespace {

// Past the client's own 20 s, so its time-out is the error that ends a request.
constexpr std::chrono::seconds kRequestLimit{25};

const QString kNotReady = QStringLiteral("QR kodu hazırlanıyor, lütfen tekrar deneyin.");
const QString kNoCode = QStringLiteral("Sunucudan QR verisi gelmedi");
const QString kBadImage = QStringLiteral("Geçersiz QR görüntüsü alındı: ");

class QrLoadFailure : public std::runtime_error {
public:
    explicit QrLoadFailure(const QString& text) : std::runtime_error(text.toStdString()) {}
};

std::optional<int> statusOf(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const CloudError& error) {
        return error.statusCode();
    } catch (...) {
        return std::nullopt;
    }
}

QString flowTextOf(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const CloudError& error) {
        return error.toString();
    } catch (const StateError& error) {
        return error.errorCode() == AppErrorCode::timeout ? QStringLiteral("timeout") : error.userMessage();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Bilinmeyen hata");
    }
}

Json objectOf(const QByteArray& body) {
    std::optional<Json> parsed = tryParseJson(body);
    if (parsed && parsed->is_object()) return std::move(*parsed);
    return Json::object();
}

std::optional<QString> textMember(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return jsonToQString(*found);
}

bool containsAny(const QString& text, std::initializer_list<const char*> words) {
    for (const char* word : words) {
        if (text.contains(QString::fromUtf8(word))) return true;
    }
    return false;
}

std::chrono::milliseconds expiryOf(const Json& answer, std::chrono::milliseconds fallback) {
    const auto found = answer.find("expiresInMs");
    if (found == answer.end() || !found->is_number()) return fallback;
    const double value = found->get<double>();
    if (!std::isfinite(value)) return fallback;
    // A fraction is cut off; a day bounds what a timer is asked to wait.
    return std::chrono::milliseconds(static_cast<qint64>(std::clamp(std::trunc(value), -1.0, 86'400'000.0)));
}

}  // namespace

QString evolutionFriendlyError(std::optional<int> status, const QString& text) {
    const QString lower = text.toLower();
    const QString permission = QStringLiteral("Bu işlem için WhatsApp yönetim yetkisi gereklidir.");
    const QString session = QStringLiteral("Oturum süresi doldu. Lütfen tekrar giriş yapın.");
    const QString preparing = QStringLiteral("QR kodu hazırlanıyor, lütfen birkaç saniye bekleyin…");
    if (status == 403) return permission;
    if (status == 401) return session;
    if (status == 202) return preparing;
    if (containsAny(lower, {"timeout", "zaman aşımı"})) {
        return QStringLiteral("Sunucu yanıt vermedi. İnternet bağlantınızı kontrol edin.");
    }
    if (containsAny(lower, {"403", "forbidden", "yetki"})) return permission;
    if (containsAny(lower, {"202", "hazırlanıyor"})) return preparing;
    if (containsAny(lower, {"503", "bağlantı hatası"})) {
        return QStringLiteral("WhatsApp sunucusuna bağlanılamadı. Sunucu durumunu kontrol edin.");
    }
    if (containsAny(lower, {"401", "unauthorized"})) return session;
    return QStringLiteral("QR kodu yüklenemedi. Lütfen tekrar deneyin.");
}

QString evolutionFriendlyError(std::exception_ptr failure) {
    return evolutionFriendlyError(statusOf(failure), flowTextOf(failure));
}

DecodedQr decodeEvolutionQr(const QString& qrcode) {
    QString data = qrcode.trimmed();
    if (const qsizetype comma = data.lastIndexOf(QLatin1Char(',')); comma >= 0) data = data.mid(comma + 1);
    const QByteArray::FromBase64Result bytes =
        QByteArray::fromBase64Encoding(data.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    DecodedQr decoded;
    if (!bytes || bytes.decoded.isEmpty()) {
        decoded.failure = kBadImage + QStringLiteral("Base64 verisi çözülemedi");
        return decoded;
    }
    QBuffer buffer;
    buffer.setData(bytes.decoded);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    decoded.image = reader.read();
    if (decoded.image.isNull()) decoded.failure = kBadImage + reader.errorString();
    return decoded;
}

EvolutionQrFlow::EvolutionQrFlow(EvolutionQrServices services, EvolutionQrTimings timings, QObject* parent)
    : QObject(parent), services_(std::move(services)), timings_(timings) {}

EvolutionQrFlow::~EvolutionQrFlow() { isClosed_ = true; }

bool EvolutionQrFlow::isPolling() const { return pollTimer_ && pollTimer_->isActive(); }

void EvolutionQrFlow::redraw() {
    if (!isClosed_) emit changed();
}

void EvolutionQrFlow::cancelTimers() {
    for (QTimer** timer : {&pollTimer_, &refreshTimer_, &autoCloseTimer_}) {
        if (*timer) {
            (*timer)->stop();
            (*timer)->deleteLater();
            *timer = nullptr;
        }
    }
}

void EvolutionQrFlow::finish(std::optional<bool> result) {
    if (isClosed_) return;
    cancelTimers();
    isClosed_ = true;
    result_ = result;
    emit finished(result);
}

void EvolutionQrFlow::reload() {
    if (isClosed_ || isDisconnecting_) return;
    GuardedTaskRunner::start(this, loadQr(false), QStringLiteral("[EvolutionQR] load"));
}

void EvolutionQrFlow::close() { finish(state_ == EvolutionQrState::connected ? std::optional<bool>(true) : std::nullopt); }

void EvolutionQrFlow::dispose() {
    cancelTimers();
    isClosed_ = true;
}

void EvolutionQrFlow::showError(std::exception_ptr failure) {
    cancelTimers();
    failureText_ = flowTextOf(failure);
    qDebug().noquote() << "[EvolutionQR] load failed:" << *failureText_;
    error_ = evolutionFriendlyError(failure);
    state_ = EvolutionQrState::error;
    redraw();
}

void EvolutionQrFlow::markConnected(const QString& phone, const QString& name) {
    cancelTimers();
    isExpired_ = false;
    state_ = EvolutionQrState::connected;
    phone_ = phone.isEmpty() ? std::nullopt : std::optional<QString>(phone);
    name_ = name.isEmpty() ? std::nullopt : std::optional<QString>(name);
    redraw();
    if (services_.linkChanged) services_.linkChanged();
    autoCloseTimer_ = new QTimer(this);
    autoCloseTimer_->setSingleShot(true);
    connect(autoCloseTimer_, &QTimer::timeout, this, [this] {
        if (!isClosed_ && !isDisconnecting_ && state_ == EvolutionQrState::connected) finish(true);
    });
    autoCloseTimer_->start(timings_.autoClose);
}

QCoro::Task<> EvolutionQrFlow::loadQr(bool isAutoRefresh) {
    if (isClosed_) co_return;
    const int serial = ++loadSerial_;
    cancelTimers();
    if (!isAutoRefresh) autoRefreshCount_ = 0;
    isExpired_ = false;
    state_ = EvolutionQrState::loading;
    error_.reset();
    failureText_.reset();
    redraw();
    for (int attempt = 1; attempt <= timings_.maxAttempts; ++attempt) {
        const bool isLast = attempt == timings_.maxAttempts;
        bool isRetried = false;
        std::exception_ptr failure;
        try {
            const EvolutionQrAnswer answer = co_await GuardedTaskRunner::guarded(this, services_.fetchQr(), kRequestLimit);
            if (serial != loadSerial_ || isClosed_) co_return;
            const Json body = objectOf(answer.body);
            if (answer.status == 202 || textMember(body, "error") == QLatin1String("qr_pending")) {
                if (isLast) throw QrLoadFailure(kNotReady);
                isRetried = true;
            } else if (body.value("already_connected", Json()) == Json(true)) {
                markConnected(textMember(body, "phone").value_or(QString()), textMember(body, "name").value_or(QString()));
                co_return;
            } else {
                const QString qrcode = textMember(body, "qrcode").value_or(QString());
                if (qrcode.trimmed().isEmpty()) {
                    if (isLast) throw QrLoadFailure(kNoCode);
                    isRetried = true;
                } else {
                    DecodedQr decoded = decodeEvolutionQr(qrcode);
                    if (decoded.failure) throw QrLoadFailure(*decoded.failure);
                    const std::chrono::milliseconds expiry = expiryOf(body, timings_.defaultExpiry);
                    qrImage_ = std::move(decoded.image);
                    isExpired_ = false;
                    state_ = EvolutionQrState::waitingForScan;
                    redraw();
                    pollTimer_ = new QTimer(this);
                    connect(pollTimer_, &QTimer::timeout, this, [this] { onPollTick(); });
                    pollTimer_->start(timings_.statusPoll);
                    if (expiry.count() > 0) {
                        refreshTimer_ = new QTimer(this);
                        refreshTimer_->setSingleShot(true);
                        connect(refreshTimer_, &QTimer::timeout, this, [this] { onExpiry(); });
                        refreshTimer_->start(expiry);
                    }
                    co_return;
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            if (isTaskCancellation(failure)) co_return;
            if (serial != loadSerial_ || isClosed_) co_return;
            const std::optional<int> status = statusOf(failure);
            const QString lower = flowTextOf(failure).toLower();
            if (status != 403 && !isLast && containsAny(lower, {"202", "pending", "hazırlanıyor", "bekleyin"})) {
                isRetried = true;
            } else {
                showError(failure);
                co_return;
            }
        }
        if (!isRetried) co_return;
        bool isCancelled = false;
        try {
            co_await GuardedTaskRunner::guarded(this, QCoro::sleepFor(timings_.retryDelay));
        } catch (...) {
            isCancelled = true;
        }
        // Closed or replaced meanwhile: no further request.
        if (isCancelled || serial != loadSerial_ || isClosed_) co_return;
    }
}

void EvolutionQrFlow::onExpiry() {
    if (isClosed_ || state_ != EvolutionQrState::waitingForScan) return;
    if (autoRefreshCount_ >= timings_.maxAutoRefreshes) {
        cancelTimers();
        isExpired_ = true;
        redraw();
        return;
    }
    ++autoRefreshCount_;
    GuardedTaskRunner::start(this, loadQr(true), QStringLiteral("[EvolutionQR] renewal"));
}

void EvolutionQrFlow::onPollTick() {
    // A check still waiting for its answer covers this tick: "open" is handled once.
    if (isChecking_ || isClosed_) return;
    GuardedTaskRunner::start(this, checkStatus(), QStringLiteral("[EvolutionQR] status"));
}

QCoro::Task<> EvolutionQrFlow::checkStatus() {
    if (isClosed_ || isChecking_) co_return;
    isChecking_ = true;
    const int serial = loadSerial_;
    QByteArray body;
    std::exception_ptr failure;
    try {
        body = co_await GuardedTaskRunner::guarded(this, services_.fetchStatus(), kRequestLimit);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && isTaskCancellation(failure)) co_return;
    isChecking_ = false;
    if (isClosed_ || failure) co_return;
    // A code renewed or a link already seen meanwhile: this answer is about the old state.
    if (serial != loadSerial_ || state_ != EvolutionQrState::waitingForScan) co_return;
    const std::optional<Json> answer = tryParseJson(body);
    if (!answer || !answer->is_object()) co_return;
    if (textMember(*answer, "status") != QLatin1String("open")) co_return;
    markConnected(textMember(*answer, "phone").value_or(QString()), textMember(*answer, "name").value_or(QString()));
}

void EvolutionQrFlow::beginUnlink() { cancelTimers(); }

QCoro::Task<std::optional<QString>> EvolutionQrFlow::unlink() {
    if (isClosed_ || isDisconnecting_ || state_ != EvolutionQrState::connected) co_return std::nullopt;
    cancelTimers();
    isDisconnecting_ = true;
    redraw();
    std::exception_ptr failure;
    try {
        co_await GuardedTaskRunner::guarded(this, services_.disconnect(), kRequestLimit);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && isTaskCancellation(failure)) co_return std::nullopt;
    if (!failure) {
        if (services_.linkChanged) services_.linkChanged();
        finish(false);
        co_return std::nullopt;
    }
    if (isClosed_) co_return std::nullopt;
    isDisconnecting_ = false;
    redraw();
    co_return unlinkNoticePrefix + evolutionFriendlyError(failure);
}

}  // namespace korvala
