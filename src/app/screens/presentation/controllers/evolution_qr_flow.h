#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QObject>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>

class QTimer;

namespace korvala {

enum class EvolutionQrState { loading, waitingForScan, connected, error };

// The QR endpoint's answer: 202 means the code is not ready yet.
struct EvolutionQrAnswer {
    int status = 200;
    QByteArray body;
};

struct EvolutionQrServices {
    // Each throws on a failed request (a CloudError when the cloud answered).
    std::function<QCoro::Task<EvolutionQrAnswer>()> fetchQr;
    std::function<QCoro::Task<QByteArray>()> fetchStatus;
    std::function<QCoro::Task<>()> disconnect;
    // The link changed: whatever reads the shop's settings reads them again.
    std::function<void()> linkChanged;
};

struct EvolutionQrTimings {
    std::chrono::milliseconds statusPoll{4000};
    std::chrono::milliseconds retryDelay{2000};
    std::chrono::milliseconds autoClose{2000};
    // A code's life when the answer names none.
    std::chrono::milliseconds defaultExpiry{60000};
    // How long a renewal may take before the dialog's spinner replaces the code shown.
    std::chrono::milliseconds loadingGrace{250};
    int maxAutoRefreshes = 3;
    int maxAttempts = 4;
};

// The text the error view shows for a failure: by HTTP status first, then by its words.
QString evolutionFriendlyError(std::optional<int> status, const QString& text);
QString evolutionFriendlyError(std::exception_ptr failure);

// The base64 of a "qrcode" member (a data URL keeps only what follows its last comma) as an
// image; the failure text otherwise, starting "Geçersiz QR görüntüsü alındı: ".
struct DecodedQr {
    QImage image;
    std::optional<QString> failure;
};
DecodedQr decodeEvolutionQr(const QString& qrcode);

// Linking the shop's WhatsApp number: fetch a code, renew it when it runs out, poll the link
// status until the phone has scanned it, then close by itself; unlink from the success view.
// No widgets: the dialog binds to it. Main thread; every step after a wait checks it is still
// open, and one status check runs at a time.
class EvolutionQrFlow final : public QObject {
    Q_OBJECT

public:
    static inline const QString unlinkNoticePrefix = QStringLiteral("Hata: ");

    EvolutionQrFlow(EvolutionQrServices services, EvolutionQrTimings timings = {}, QObject* parent = nullptr);
    ~EvolutionQrFlow() override;

    EvolutionQrState state() const { return state_; }
    const std::optional<QString>& error() const { return error_; }
    // The raw failure behind the error view, for the log.
    const std::optional<QString>& failureText() const { return failureText_; }
    const QImage& qrImage() const { return qrImage_; }
    const std::optional<QString>& phone() const { return phone_; }
    const std::optional<QString>& name() const { return name_; }
    int autoRefreshCount() const { return autoRefreshCount_; }
    bool isExpired() const { return isExpired_; }
    bool isDisconnecting() const { return isDisconnecting_; }
    bool isPolling() const;
    bool isClosed() const { return isClosed_; }
    bool isCheckingStatus() const { return isChecking_; }
    // true: linked; false: unlinked; none: closed otherwise.
    std::optional<bool> result() const { return result_; }

    // A manual load ("QR'ı Yenile", "Tekrar Dene", the first show): the renewal count restarts.
    void reload();
    // The close button: true when linked.
    void close();
    // The dialog went away another way: later answers change nothing.
    void dispose();

    // Before asking to unlink: no timer may close the success view meanwhile.
    void beginUnlink();
    // After the user confirmed; a failure leaves the success view and gives the notice text.
    QCoro::Task<std::optional<QString>> unlink();

    QCoro::Task<> loadQr(bool isAutoRefresh);
    QCoro::Task<> checkStatus();

signals:
    void changed();
    void finished(std::optional<bool> result);

private:
    void cancelTimers();
    void redraw();
    void finish(std::optional<bool> result);
    void showError(std::exception_ptr failure);
    void markConnected(const QString& phone, const QString& name);
    void onExpiry();
    void onPollTick();

    EvolutionQrServices services_;
    const EvolutionQrTimings timings_;
    EvolutionQrState state_ = EvolutionQrState::loading;
    std::optional<QString> error_;
    std::optional<QString> failureText_;
    QImage qrImage_;
    std::optional<QString> phone_;
    std::optional<QString> name_;
    int autoRefreshCount_ = 0;
    bool isExpired_ = false;
    bool isDisconnecting_ = false;
    bool isClosed_ = false;
    bool isChecking_ = false;
    std::optional<bool> result_;
    // A newer load makes an older one's answers stale.
    int loadSerial_ = 0;
    QTimer* pollTimer_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    QTimer* autoCloseTimer_ = nullptr;
};

}  // namespace korvala
