#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <memory>

#include "infrastructure/network/outbox_storage.h"

namespace korvala {

class ApiClient;
class SerialActionChain;
class SharedPreferences;

// Reports of SMS messages sent from this computer, queued in the preferences file and posted
// in order under the key "sms-local-" + client_message_id.
//
// Contract: flush never throws and runs alone on a chain shared by every SMS outbox of the
// process. A record the cloud refuses for good (400, 404, 409, 422) is dropped; 401 and 403
// stop the run without counting; any other failure counts an attempt in the record (a key
// never sent) and stops the run, and the 12th drops the record, so no record blocks the
// queue for ever. Main thread only.
class SmsCloudOutbox : public QObject {
    Q_OBJECT
public:
    static inline const QString kStorageKey = QStringLiteral("sms_cloud_dispatch_outbox_v1");
    static inline const QString kPath = QStringLiteral("/api/v1/notifications/sync-local");
    static constexpr int kMaxEntries = 1000;
    static constexpr int kMaxAttempts = 12;

    SmsCloudOutbox(std::shared_ptr<ApiClient> client, std::shared_ptr<SharedPreferences> preferences);

    // Records sent in this run.
    QCoro::Task<int> flush();
    // Starts a flush nobody awaits.
    void startFlush();

    static SerialActionChain& chain();

private:
    QCoro::Task<int> flushNow();
    QCoro::Task<> flushDiscardingCount();

    const std::shared_ptr<ApiClient> client_;
    const OutboxStorage storage_;
};

}  // namespace korvala
