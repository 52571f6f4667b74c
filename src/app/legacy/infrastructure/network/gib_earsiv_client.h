#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "domain/repositories/gib_invoice_record.h"
#include "platform/json.h"
#include "platform/timestamp.h"

class QNetworkAccessManager;

namespace korvala {

using GibFormFields = QList<QPair<QString, QString>>;
using GibHeaders = QList<QPair<QByteArray, QByteArray>>;

// The shop's own account on the e-Arşiv portal, spoken to as the portal's browser pages do: a
// form login that answers a session token, and one dispatch endpoint running named commands.
// Logins fail with GibAuthException, commands with GibInvoiceException; a command that cannot
// reach the portal fails with an AppError of code network or timeout (the portal may have
// acted), and an answer that is no JSON object with ArgumentError "invalid_json". Nothing
// is stored and nothing is retried; no password or token reaches a log line or an error.
//
// Contract: main thread only; the client outlives every request it started (its owner holds
// it for the whole operation). The SMS operation id of `requestSmsCode` is kept for the next
// signing on the same client.
class GibEArsivClient : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultTimeLimit{30'000};
    static constexpr std::int64_t kTokenLifetimeSeconds = 1500;
    // The portal's answers are small JSON objects but for an invoice's HTML; a larger answer,
    // or a login token longer than kTokenCharacters, is refused.
    static constexpr qint64 kAnswerBytes = 1024 * 1024;
    static constexpr qint64 kInvoiceHtmlBytes = 4 * 1024 * 1024;
    static constexpr qsizetype kTokenCharacters = 4096;
    // A token is not reused once fewer than this many seconds of it remain.
    static constexpr std::int64_t kTokenMarginSeconds = 120;
    static inline const QString kLoginPath = QStringLiteral("/earsiv-services/assos-login");
    static inline const QString kDispatchPath = QStringLiteral("/earsiv-services/dispatch");

    // The build's address for the mode, or KORVALA_EARSIV_PORTAL_URL's; empty when that was
    // refused at start.
    static QString portalBaseUrl(bool isTestMode);

    // `timeLimit` bounds each whole request; `clock` gives the documents' dates and the token's
    // age and must outlive the client.
    GibEArsivClient(bool isTestMode, QString baseUrl, std::chrono::milliseconds timeLimit = kDefaultTimeLimit,
                    const Clock& clock = SystemClock::instance(), QObject* parent = nullptr);
    ~GibEArsivClient() override;

    bool isTestMode() const { return isTestMode_; }
    const QString& baseUrl() const { return baseUrl_; }
    const std::optional<QString>& smsOid() const { return smsOid_; }

    // The cached token while it is fresh and issued for the same trimmed code and password.
    QCoro::Task<QString> login(QString userCode, QString password);
    QCoro::Task<bool> testConnection(QString userCode, QString password);

    // The ETTN of the created draft: the portal's, else the one given.
    QCoro::Task<QString> createDraftInvoice(GibInvoiceType type, std::vector<GibInvoiceItem> items,
                                            std::optional<QString> note, QString ettn, GibInvoiceRecipient recipient,
                                            double totalVat, double totalAmount, double totalWithoutVat, QString token);
    // The phone the code went to, possibly empty.
    QCoro::Task<QString> requestSmsCode(QString token);
    // `kinds` maps an ETTN to its document kind ("FATURA" when absent).
    QCoro::Task<bool> verifySmsCodeAndSignBatch(std::map<QString, QString> kinds, QStringList ettns, QString smsCode,
                                                QString token);
    QCoro::Task<bool> verifySmsCodeAndSign(std::optional<QString> kind, QString ettn, QString smsCode, QString token);
    QCoro::Task<QString> getInvoiceHtml(QString ettn, QString token);
    // Deletes an unsigned draft, or asks to cancel a signed document. True only on an answer
    // that says it was done.
    QCoro::Task<bool> cancelInvoice(std::optional<QString> kind, QString ettn, bool isSigned, QString reason,
                                    QString token);

    // Producer receipts and the draft list (gib_earsiv_mustahsil_ops.cpp).
    QCoro::Task<QString> createDraftMustahsil(GibMustahsilDraftRequest request, QString token);
    // The portal's list row of the document, looked up a day either side of `around` (none:
    // now); none when the portal does not list it or answers otherwise.
    QCoro::Task<std::optional<Json>> fetchDraftSummary(std::optional<Timestamp> around, QString token, QString ettn);

    // Drops the pooled connections.
    void close();
    GibHeaders headers() const;

private:
    struct Reply {
        int status = 0;
        QByteArray body;
    };
    // Network failures and the time limit end it with an AppError (network, timeout).
    QCoro::Task<Reply> post(QString path, GibFormFields fields, qint64 cap = kAnswerBytes);
    QCoro::Task<Reply> sendCommand(QString command, QString pageName, QString token, QString jp);
    // The common answer rules: status, a JSON object, no `error`. Gives the answer object.
    QCoro::Task<Json> runCommand(QString command, QString pageName, QString token, Json argument, QString statusText);
    QCoro::Task<QString> loginAtPortal(QString userCode, QString password, QString key);

    const bool isTestMode_;
    const QString baseUrl_;
    const std::chrono::milliseconds timeLimit_;
    const Clock& clock_;
    std::unique_ptr<QNetworkAccessManager> network_;
    std::optional<QString> token_;
    std::optional<QString> tokenKey_;
    std::optional<Timestamp> tokenExpiry_;
    std::optional<QString> smsOid_;
};

}  // namespace korvala
