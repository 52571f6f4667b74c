/*
 * Feeds error texts through the two sync classifiers and the humanizer, then throws real
 * exceptions into the failure reporter. The first table pins three answers per text: whether it is
 * a network error, whether it is an expired session, and the Turkish message shown for it. The
 * three are judged separately and may disagree, so a row has to state all of them. The second
 * table checks where a failed pass ends up: a telemetry line read back from a temporary file, or
 * the conflict resolver.
 */
#include <gtest/gtest.h>

#include "infrastructure/network/api_exception.h"
#include "infrastructure/services/telemetry_service.h"
#include "infrastructure/sync_v4/sync_error_classification.h"
#include "infrastructure/sync_v4/sync_failure_reporter.h"
#include "support/temp_dir.h"

namespace korvala::testing {
namespace {

// These messages are compared as whole strings, so a change to the wording shown to the user has
// to be made here too.
const char* const kPending = "Bu cihazdaki bekleyen işlemler gönderildikten sonra eşitleme tamamlanacak.";
const char* const kRepairWaits = "Eksik geçmiş kayıtlar tamamlanmadan önce bu cihazdaki bekleyen işlemler gönderilecek.";
const char* const kRepairFailed =
    "Geçmiş kayıtların güvenli tamamlama işlemi bitirilemedi. Veriler korunuyor; eşitleme yeniden denenecek.";
const char* const kNotVerified =
    "Sunucudan gelen veriler doğrulanamadı. Mevcut kayıtlar korundu; eşitleme yeniden denenecek.";
const char* const kOffline = "Sunucuya ulaşılamıyor. Satışlarınız ve işlemleriniz cihazda güvende saklanıyor; bağlantı "
                             "geldiğinde otomatik eşitlenecek.";
const char* const kSession = "Oturum süresi doldu. Lütfen tekrar giriş yapın.";
const char* const kUnsent = "Gönderilemeyen veya inceleme bekleyen işlemler var. Eşitleme henüz tamamlanmadı.";
const char* const kPartial = "Verilerin bir bölümü alındı. Kalan kayıtlar sonraki eşitlemede tamamlanacak.";
const char* const kConflict = "Farklı bir cihazdaki son kayıtlarla senkronizasyon çakışması tespit edildi.";
const char* const kUnknown = "Bilinmeyen bir senkronizasyon uyarısı.";

// Builds the text the way ApiException prints it, status included, so the rows built with it
// follow the exception's own format instead of a copy of it.
QString apiText(const char* message, std::optional<int> status) {
    return ApiException(QString::fromUtf8(message), status).toString();
}

// Wording and classification are checked side by side because one does not follow from the other.
// A 403 counts as an expired session but its text is shown unchanged, while "record 401 conflict"
// shows the session message although neither classifier accepts it.
TEST(SyncErrorClassification, classifiersAndMessagesAsOneTable) {
    struct Case {
        QString text;
        bool isNetwork;
        bool isSession;
        const char* message;  // nullptr: the text itself
    };
    // Several rows hold two clues at once to fix which one wins. With both incomplete codes the
    // unsent message beats the partial one, and "connection refused while unauthorized" is a
    // network error and not a session error. When a text moves to another row of the rules, these
    // combined rows are the first to show it.
    const Case cases[] = {
        {apiText("Session expired", 401), false, true, kSession},
        {apiText("HTTP Request failed with status code 403", 403), false, true, nullptr},
        {apiText("HTTP Request failed with status code 503", 503), true, false, nullptr},
        {apiText("Network error during request: Connection refused", std::nullopt), true, false, kOffline},
        {apiText("Ağ bağlantısı zaman aşımına uğradı (20s). Lütfen bağlantınızı kontrol edin.", 408), true, false, nullptr},
        {"SyncNetworkException: failed host lookup (status: null)", true, false, kOffline},
        {"SyncUnauthorizedException: token (status: 401)", false, true, kSession},
        {"sync_push_incomplete; sync_pull_incomplete", false, false, kUnsent},
        {"sync_pull_incomplete", false, false, kPartial},
        {"sync_outbox_unresolved(3)", false, false, kUnsent},
        {"sync_inbox_unresolved", false, false, kUnsent},
        // Row order: the earlier rows win over the network and session rows.
        {"sync_pull_blocked_by_local_changes after connection refused", true, false, kPending},
        {"sync_bootstrap_repair_blocked_by_local_changes; status: 401", false, true, kRepairWaits},
        {"sync_bootstrap_repair_failed: socketexception", true, false, kRepairFailed},
        {"SYNC_CURSOR_DID_NOT_ADVANCE", false, false, kNotVerified},
        {"connection refused while unauthorized", true, false, kOffline},
        {"record 401 conflict", false, false, kSession},
        {"push conflict on customer", false, false, kConflict},
        // Shown as offline, yet not offline for telemetry.
        {"operation timed out", false, false, kOffline},
        {"Upstream HTTP 503 from gateway", true, false, nullptr},
        {"HTTP 401 from proxy", false, true, kSession},
        {"HandshakeException: bad certificate", true, false, nullptr},
        {"   ", false, false, kUnknown},
        {"", false, false, kUnknown},
        {"Beklenmeyen durum: kasa kapalı", false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(isSyncNetworkError(c.text), c.isNetwork);
        EXPECT_EQ(isSyncSessionExpiredError(c.text), c.isSession);
        // A null message means the humanizer must hand the text back untouched. Blank input is
        // different: both "" and three spaces give the unknown-warning message.
        EXPECT_EQ(humanizeSyncError(c.text), c.message ? QString::fromUtf8(c.message) : c.text);
    }
    // The classifiers are also called with exception objects here. A StateError holding a sync
    // code must not pass for a network error.
    EXPECT_TRUE(isSyncSessionExpiredError(ApiException::sessionExpired()));
    EXPECT_TRUE(isSyncNetworkError(ApiException::timeout()));
    EXPECT_FALSE(isSyncNetworkError(StateError(QStringLiteral("sync_pull_incomplete"))));
}

class SyncFailureReporterTest : public TempDirTest {
protected:
    // Returns the newest telemetry record, one JSON object per line. Trimming first removes the
    // final line break; without it the split would end in an empty piece and that would be parsed
    // instead of the record.
    Json lastRecord() const {
        const QList<QByteArray> lines = readFile(file("telemetry.jsonl")).trimmed().split('\n');
        return parseJson(lines.last());
    }
    ManualClock clock_;
};

// Checks the order of the reporter's choices: an expired session comes before offline, and an
// unresolved outbox goes to the resolver when the pass is a core pass and a resolver was given.
// The same "sync_outbox_unresolved(2)" text appears in three rows, which differ just in those two
// conditions.
TEST_F(SyncFailureReporterTest, choosesTheRecordOfAFailedPass) {
    TelemetryService telemetry(file("telemetry.jsonl"), clock_);
    QStringList resolverCalls;
    // The resolver writes down the text and correlation id it receives. The list is captured by
    // reference, so it is declared before the reporter and outlives it.
    SyncFailureReporter reporter(telemetry, [&](const QString& text, const std::optional<QString>& correlation) {
        resolverCalls.append(text + " @" + correlation.value_or("none"));
    });
    SyncFailureReporter withoutResolver(telemetry);
    using Outcome = SyncFailureReporter::Outcome;
    struct Case {
        const char* name;
        // Throwing inside the row lets the test catch the error by reference with its real type
        // intact, as a failing pass would deliver it.
        std::function<void()> raise;
        bool isCorePass;
        SyncFailureReporter* reporter;
        Outcome outcome;
        // Null marks the row that goes to the resolver; its level is null as well and is not read.
        const char* event;
        const char* level;
    };
    const Case cases[] = {
        {"session wins over offline", [] { throw ApiException(QStringLiteral("Session expired; connection refused"), 401); },
         false, &reporter, Outcome::sessionExpired, "sync_session_expired", "warning"},
        {"offline", [] { throw ApiException::timeout(); }, true, &reporter, Outcome::networkOffline,
         "sync_network_offline", "warning"},
        {"timed out is shown offline but logged as an error",
         [] { throw StateError(QStringLiteral("operation timed out")); }, false, &reporter, Outcome::error,
         "error:SyncNotifier.triggerSync", "error"},
        {"stuck core outbox goes to the resolver",
         [] { throw StateError(QStringLiteral("sync_outbox_unresolved(2)")); }, true, &reporter,
         Outcome::conflictResolver, nullptr, nullptr},
        {"stuck outbox of a legacy pass is an error",
         [] { throw StateError(QStringLiteral("sync_outbox_unresolved(2)")); }, false, &reporter, Outcome::error,
         "error:SyncNotifier.triggerSync", "error"},
        {"no resolver installed yet", [] { throw StateError(QStringLiteral("sync_outbox_unresolved(2)")); }, true,
         &withoutResolver, Outcome::error, "error:SyncNotifier.triggerSync", "error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.raise();
        } catch (const std::exception& error) {
            const QString text = syncErrorText(error);
            // The call list grows over the whole table, so the size before the call is kept and
            // the check below looks at what this row added.
            const qsizetype resolverBefore = resolverCalls.size();
            EXPECT_EQ(c.reporter->report(error, QStringLiteral("#0 pass"), text, c.isCorePass, QStringLiteral("corr-1")),
                      c.outcome);
            if (!c.event) {
                EXPECT_EQ(resolverCalls.mid(resolverBefore), QStringList{text + " @corr-1"});
                // The last line of the telemetry file may belong to an earlier row here, so the
                // record checks are skipped.
                continue;
            }
            const Json record = lastRecord();
            EXPECT_EQ(record["event"], c.event);
            EXPECT_EQ(record["level"], c.level);
            EXPECT_EQ(record["correlation_id"], "corr-1");
            // Session and offline records carry the error text in their fields. For plain errors
            // the fields are left unchecked.
            if (c.outcome != Outcome::error) {
                EXPECT_EQ(record["fields"]["error"], toStd(text));
                EXPECT_EQ(record["fields"].size(), 2u);  // rss_mb and error
            }
        }
    }
}

}  // namespace
}  // namespace korvala::testing
