#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <deque>
#include <map>
#include <optional>

#include "platform/json.h"
#include "support/fake_http_server.h"

namespace korvala::testing {

// One request the portal received: the login ("login") or a dispatch command.
struct EArsivPortalCall {
    QString command;
    QString pageName;
    QString token;
    // The form fields, decoded, in arrival order.
    QList<QPair<QString, QString>> fields;
    HttpHeaders headers;
    // The decoded `jp`; null for the login.
    Json jp;

    QString field(const QString& name) const;
    QStringList fieldNames() const;
};

// What the next call of one command gets instead of the ordinary answer.
struct EArsivPortalScript {
    // Answered without running the command (status 200 when only a body is given).
    std::optional<int> status;
    std::optional<QByteArray> body;
    // The command runs (a draft is stored, a document signed) and the answer comes late, or
    // never: the connection closes unanswered.
    std::chrono::milliseconds delay{0};
    bool dropAnswerAfterStoring = false;

    // An answer of status 200 holding `data`, without running the command.
    static EArsivPortalScript answering(const Json& data);
};

struct EArsivPortalDocument {
    QString ettn;
    // "FATURA" or "MÜSTAHSİL MAKBUZU".
    QString belgeTuru;
    // The document's day as the draft gave it (dd/MM/yyyy).
    QString day;
    QString recipientIdentifier;
    Json draft;
    bool isSigned = false;
    QString number;
    bool isCancelRequested = false;
};

// The e-Arşiv portal for tests and the stand-in, on 127.0.0.1: logins per mode, drafts by
// ETTN, an SMS code with an operation id, signing that checks both, the HTML of a signed
// document, deletion of drafts, cancellation requests and the draft list by day window. It
// records every call with its headers, its field order and its decoded `jp`.
class FakeEArsivPortal : public QObject {
    Q_OBJECT
public:
    static inline const QString kTestUser = QStringLiteral("33333301");
    static inline const QString kTestPassword = QStringLiteral("portal.Test-1");
    static inline const QString kDefaultSmsCode = QStringLiteral("482915");

    explicit FakeEArsivPortal(QObject* parent = nullptr);
    ~FakeEArsivPortal() override;

    // On 127.0.0.1 and the port (0: a free one).
    bool listen(quint16 port = 0);
    QString baseUrl() const;
    FakeHttpServer& server() { return server_; }

    // An account the login of one mode accepts ("login" in test mode, "anologin" otherwise).
    void addAccount(const QString& user, const QString& password, bool isTestMode);
    void script(const QString& command, EArsivPortalScript script);
    void setSmsCode(const QString& code) { smsCode_ = code; }
    const QString& smsCode() const { return smsCode_; }
    void setPhone(const QString& phone) { phone_ = phone; }
    // Tokens stop being accepted (a session the portal ended).
    void expireTokens() { tokens_.clear(); }

    const QList<EArsivPortalCall>& calls() const { return calls_; }
    QList<EArsivPortalCall> callsTo(const QString& command) const;
    const std::map<QString, EArsivPortalDocument>& documents() const { return documents_; }
    std::optional<EArsivPortalDocument> document(const QString& ettn) const;
    void clearCalls() { calls_.clear(); }
    // Starts an empty portal again (calls and documents; accounts and tokens stay).
    void forgetDocuments() {
        documents_.clear();
        calls_.clear();
    }

private:
    ScriptedResponse answer(const HttpRequestRecord& request);
    ScriptedResponse login(const EArsivPortalCall& call);
    Json run(const EArsivPortalCall& call);
    Json createDraft(const EArsivPortalCall& call, const QString& ettn, const QString& kind, const QString& day,
                     const QString& identifier);
    Json sign(const EArsivPortalCall& call);
    Json remove(const EArsivPortalCall& call);
    Json requestCancellation(const EArsivPortalCall& call);
    Json draftList(const EArsivPortalCall& call) const;

    FakeHttpServer server_;
    // (user, test mode) → password.
    std::map<std::pair<QString, bool>, QString> accounts_;
    std::map<QString, QString> tokens_;
    std::map<QString, std::deque<EArsivPortalScript>> scripts_;
    std::map<QString, EArsivPortalDocument> documents_;
    QList<EArsivPortalCall> calls_;
    QString smsCode_ = kDefaultSmsCode;
    QString phone_ = QStringLiteral("5XX XXX 12 34");
    QString oid_;
    int issued_ = 0;
    int numbered_ = 0;
};

}  // namespace korvala::testing
