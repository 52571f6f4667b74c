/*
 * Exercises the audit trail against a real database file: AuditService logs events into
 * audit_events, and SqliteAuditRepository lists them, searches them and checks their hash chain.
 * An event after the first carries its predecessor's record hash, so a test that edits rows
 * through raw SQL can predict which event the check will name. The tests share the fixture's
 * manual clock, its counting ids and an optional signed-in user that the service reads through a
 * callback. The last test turns to audit_logs, whose writers swallow storage errors where the
 * audit service passes them on.
 */
#include <gtest/gtest.h>

#include "accounts_fixture.h"
#include "infrastructure/repositories/sqlite_audit_repository.h"
#include "infrastructure/services/audit_log_service.h"
#include "infrastructure/services/audit_logger.h"
#include "infrastructure/services/audit_service.h"

namespace korvala {
namespace {

class AuditTrailTest : public testing::AccountsDbTest {
protected:
    void SetUp() override {
        AccountsDbTest::SetUp();
        repository_ = std::make_unique<SqliteAuditRepository>(*gateway_);
        // The user callback reads user_ when it is called, not here, so a test can reset user_
        // midway and the events logged afterwards see nobody signed in.
        service_ = std::make_unique<AuditService>(
            *repository_, [this] { return user_; }, [] { return std::optional<QString>(QStringLiteral("PC-01")); },
            uuids_, clock_);
    }

    // Twenty events a second apart.
    std::vector<AuditEvent> writeChain() {
        // The previous case leaves a broken chain behind, so the table is emptied and the next
        // chain starts without a predecessor.
        db().exec(QStringLiteral("DELETE FROM audit_events"));
        std::vector<AuditEvent> events;
        for (int i = 0; i < 20; ++i) {
            // Distinct stamps matter to the reordering case: swapping two equal stamps would
            // change nothing.
            clock_.advanceMilliseconds(1000);
            events.push_back(service_->logCustomerUpdate(QStringLiteral("c-%1").arg(i), QStringLiteral("Ayşe"),
                                                         QStringLiteral("telefon")));
        }
        return events;
    }

    static AuthUser cashier() {
        AuthUser user;
        user.id = QStringLiteral("u-1");
        user.name = QStringLiteral("Kasiyer Ali");
        return user;
    }
    std::optional<AuthUser> user_ = cashier();
    std::unique_ptr<SqliteAuditRepository> repository_;
    // Declared after repository_, so it is destroyed before the repository it was built on.
    std::unique_ptr<AuditService> service_;
};

TEST_F(AuditTrailTest, ChainVerifiesAndEachTamperingIsNamed) {
    // tamper receives the events as the service returned them, so it can address rows by id and
    // still knows the original values. Indexes count from 0 in the order of writing.
    struct Case {
        const char* name;
        std::function<void(SqliteConnection&, const std::vector<AuditEvent>&)> tamper;
        AuditIntegrityReport::Break expectedBreak;
        int namedIndex;  // index into the chain of the event reported
    };
    const std::vector<Case> cases = {
        {"one stored field changed",
         [](SqliteConnection& db, const std::vector<AuditEvent>& e) {
             // record_hash stays as it was and no longer fits the row's content, so event 7 itself
             // is named. The link from event 8 still holds.
             db.execute(QStringLiteral("UPDATE audit_events SET notes = 'düzeltildi' WHERE id = ?"), {e[7].id});
         },
         AuditIntegrityReport::Break::recordHashMismatch, 7},
        {"middle row deleted",
         [](SqliteConnection& db, const std::vector<AuditEvent>& e) {
             // Event 11 still names the hash of event 10, but the row before it is now event 9, so
             // the break shows at the survivor after the gap.
             db.execute(QStringLiteral("DELETE FROM audit_events WHERE id = ?"), {e[10].id});
         },
         AuditIntegrityReport::Break::previousHashMismatch, 11},
        {"two rows reordered",
         [](SqliteConnection& db, const std::vector<AuditEvent>& e) {
             // Both stamps are read before either row is written, so neither is lost in the swap.
             // The stored order becomes 3, 5, 4, 6: event 5 now follows event 3 while naming the
             // hash of event 4, and is the first one out of place.
             const QString t4 = *db.queryText(QStringLiteral("SELECT timestamp FROM audit_events WHERE id = ?"), {e[4].id});
             const QString t5 = *db.queryText(QStringLiteral("SELECT timestamp FROM audit_events WHERE id = ?"), {e[5].id});
             db.execute(QStringLiteral("UPDATE audit_events SET timestamp = ? WHERE id = ?"), {t5, e[4].id});
             db.execute(QStringLiteral("UPDATE audit_events SET timestamp = ? WHERE id = ?"), {t4, e[5].id});
         },
         AuditIntegrityReport::Break::previousHashMismatch, 5},
        {"hash recomputed after an edit",
         [](SqliteConnection& db, const std::vector<AuditEvent>& e) {
             // The new hash is computed over the edited copy, so row 3 agrees with itself. Event 4
             // still names the old hash of event 3, which is why the break is reported one row
             // later, and as a broken link.
             AuditEvent forged = e[3];
             forged.notes = QStringLiteral("sahte");
             db.execute(QStringLiteral("UPDATE audit_events SET notes = ?, record_hash = ? WHERE id = ?"),
                        {*forged.notes, forged.computeRecordHash(), e[3].id});
         },
         AuditIntegrityReport::Break::previousHashMismatch, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto events = writeChain();
        ASSERT_EQ(events.size(), 20u);
        // The chain must be whole before tampering, or the break found below could have another
        // cause.
        EXPECT_TRUE(repository_->verifyIntegrity());
        c.tamper(db(), events);
        const auto report = repository_->checkIntegrity();
        EXPECT_FALSE(report.isValid);
        EXPECT_FALSE(repository_->verifyIntegrity());
        EXPECT_EQ(report.breakKind, c.expectedBreak);
        EXPECT_EQ(report.eventId, events[static_cast<size_t>(c.namedIndex)].id);
    }
}

// The check hashes most rows from their stored bytes: every text the writer may hold must give
// the hash the event itself computed, and one changed byte in any of them must still break it.
TEST_F(AuditTrailTest, EveryKindOfStoredTextChainsAndOneChangedByteBreaksIt) {
    // Covers JSON's special characters, control characters, letters and symbols beyond ASCII, an
    // emoji that takes two UTF-16 units, and an empty string. The loop below stores each text as
    // notes and new value, and as entity id unless it is empty.
    const QString texts[] = {
        QStringLiteral("düz metin: Şükrü Öztürk, ığüşöç İĞÜŞÖÇ"),
        QStringLiteral("tırnak \" ve ters eğik çizgi \\ ve /"),
        QStringLiteral("satır\nsonu\r\tsekme\b\f"),
        QString(QChar(0x01)) + QStringLiteral("kontrol") + QChar(0x1F) + QChar(0x7F),
        QStringLiteral("{\"fiyat\": 87.40, \"eski\": null}"),
        QStringLiteral("emoji 😀 ve ₺"),
        QStringLiteral("abcdefg\"hijklmnopqrstuvw\\"),
        QString(),
        QStringLiteral(" "),
    };
    db().exec(QStringLiteral("DELETE FROM audit_events"));
    std::vector<AuditEvent> events;
    for (const QString& text : texts) {
        clock_.advanceMilliseconds(1000);
        AuditEventDetails details;
        details.notes = text;
        details.newValue = text;
        details.entityId = text.isEmpty() ? std::nullopt : std::optional(text);
        events.push_back(service_->logEvent(QStringLiteral("product"), QStringLiteral("price_changed"), details));
    }
    // A number where text is kept (an older writer's row) is read as its text.
    db().execute(QStringLiteral("UPDATE audit_events SET entity_id = 42 WHERE id = ?"), {events[7].id});
    // events[7] was logged without an entity id. Its hash is recomputed over a copy holding the
    // text "42", so the row passes only if the check reads the stored number 42 as that same text.
    db().execute(QStringLiteral("UPDATE audit_events SET record_hash = ? WHERE id = ?"), {[&] {
                     AuditEvent renumbered = events[7];
                     renumbered.entityId = QStringLiteral("42");
                     return renumbered.computeRecordHash();
                 }(), events[7].id});
    // The next row names the changed hash as its predecessor.
    const QString changedHash = *db().queryText(QStringLiteral("SELECT record_hash FROM audit_events WHERE id = ?"), {events[7].id});
    // previousHash is replaced before computeRecordHash() runs, so the new hash is taken over the
    // new link. This is the last of the nine events, so no later row needs mending.
    AuditEvent following = events[8];
    following.previousHash = changedHash;
    db().execute(QStringLiteral("UPDATE audit_events SET previous_hash = ?, record_hash = ? WHERE id = ?"),
                 {changedHash, following.computeRecordHash(), events[8].id});
    // Guards the loop below, which relies on an intact chain; on failure the message gives the id
    // of the event at fault.
    const AuditIntegrityReport intact = repository_->checkIntegrity();
    ASSERT_TRUE(intact.isValid) << intact.eventId.value_or(QString()).toStdString();

    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        const QString kept = *db().queryText(QStringLiteral("SELECT notes FROM audit_events WHERE id = ?"), {events[i].id});
        // Only notes changes. The stored hashes and links stay, so the break is a record hash
        // mismatch at this very row and not at its successor.
        db().execute(QStringLiteral("UPDATE audit_events SET notes = ? WHERE id = ?"), {kept + QStringLiteral("x"), events[i].id});
        const AuditIntegrityReport report = repository_->checkIntegrity();
        EXPECT_FALSE(report.isValid);
        EXPECT_EQ(report.breakKind, AuditIntegrityReport::Break::recordHashMismatch);
        EXPECT_EQ(report.eventId, events[i].id);
        // Puts the text back so that the next round again has exactly one damaged row. The check
        // after the loop confirms that nothing was left changed.
        db().execute(QStringLiteral("UPDATE audit_events SET notes = ? WHERE id = ?"), {kept, events[i].id});
    }
    EXPECT_TRUE(repository_->verifyIntegrity());
}

TEST_F(AuditTrailTest, EmptyTrailVerifiesAndFirstEventHasNoPredecessor) {
    // A trail without rows counts as valid, not as an error.
    EXPECT_TRUE(repository_->verifyIntegrity());
    const auto first = service_->logEvent(QStringLiteral("system"), QStringLiteral("system_backup"));
    EXPECT_EQ(first.previousHash, std::nullopt);
    const auto second = service_->logEvent(QStringLiteral("system"), QStringLiteral("system_backup"));
    EXPECT_EQ(second.previousHash, first.recordHash);
    EXPECT_TRUE(repository_->verifyIntegrity());
}

TEST_F(AuditTrailTest, ClockSetBackStillChainsInOrder) {
    const auto first = service_->logEvent(QStringLiteral("system"), QStringLiteral("a"));
    // One hour back. The second event must still be stamped later than the first, because the
    // chain is read in stamp order and a smaller stamp would put it ahead of its own predecessor.
    clock_.advanceMilliseconds(-3'600'000);
    const auto second = service_->logEvent(QStringLiteral("system"), QStringLiteral("b"));
    // The clock now reads exactly the last stamp. A tie is not enough either: the third stamp must
    // be strictly greater.
    clock_.set(second.timestamp);
    const auto third = service_->logEvent(QStringLiteral("system"), QStringLiteral("c"));
    EXPECT_GT(second.timestamp, first.timestamp);
    EXPECT_GT(third.timestamp, second.timestamp);
    EXPECT_TRUE(repository_->verifyIntegrity());
}

// The clock goes back from March to January before anything is logged. With a March event already
// in the trail, these stamps would be moved past it, as the test above shows.
TEST_F(AuditTrailTest, LocalDayFilterUsesUtcBounds) {
    // 23:30 on 31 January in Istanbul is 20:30 UTC; 00:30 on 1 February is 21:30 UTC.
    clock_.set(Timestamp::fromLocal(2026, 1, 31, 23, 30));
    const auto late = service_->logEvent(QStringLiteral("sale"), QStringLiteral("sale_created"));
    clock_.set(Timestamp::fromLocal(2026, 2, 1, 0, 30));
    const auto early = service_->logEvent(QStringLiteral("sale"), QStringLiteral("sale_created"));

    const auto ids = [this](int month, int day, std::optional<QString> type = std::nullopt) {
        // In Istanbul 1 February begins at 21:00 UTC on 31 January. The bounds therefore part the
        // stamps 20:30 and 21:30, although both carry the UTC date 31 January.
        const auto [start, end] = SqliteAuditRepository::localDayBounds(QDate(2026, month, day));
        QStringList found;
        for (const auto& event : repository_->getEvents(type, start, end)) found << event.id;
        return found;
    };
    EXPECT_EQ(ids(1, 31), QStringList{late.id});
    EXPECT_EQ(ids(2, 1), QStringList{early.id});
    // An unknown type finds nothing, whereas a null string in the next line counts as no type
    // filter at all.
    EXPECT_EQ(ids(2, 1, QStringLiteral("other")), QStringList{});
    EXPECT_EQ(ids(2, 1, QString()), QStringList{early.id});
    const auto all = repository_->getEvents(std::nullopt, std::nullopt, std::nullopt);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].id, early.id);  // newest first
}

// Every list comes newest first in the order the database itself gives "timestamp, id",
// whatever order the rows were written in: ties on the stamp, an older writer's stamps, bytes
// beyond ASCII, a blob and a row without an id.
TEST_F(AuditTrailTest, ListsComeNewestFirstInTheStoredOrder) {
    db().exec(QStringLiteral("DELETE FROM audit_events"));
    // With SQLite's default collation the descending order is f, e, é, h, b, a, the row without an
    // id, d, c, g. A blob sorts above any text, é has higher bytes than h, and NULL is lowest.
    // Stamp d lacks the final Z and so sorts below the longer ones; c has a space where they have
    // T and falls below d, though its hour is later.
    const std::vector<std::pair<QString, QString>> rows = {  // id and stamp as SQL literals
        {QStringLiteral("'b'"), QStringLiteral("'2026-01-02T10:00:00.000Z'")},
        {QStringLiteral("'a'"), QStringLiteral("'2026-01-02T10:00:00.000Z'")},
        {QStringLiteral("'é'"), QStringLiteral("'2026-01-02T10:00:00.000Z'")},
        {QStringLiteral("NULL"), QStringLiteral("'2026-01-02T10:00:00.000Z'")},
        {QStringLiteral("'c'"), QStringLiteral("'2026-01-02 11:00:00'")},
        {QStringLiteral("'d'"), QStringLiteral("'2026-01-02T10:00:00.000'")},
        {QStringLiteral("'e'"), QStringLiteral("'2026-01-03T00:00:00.000Z'")},
        {QStringLiteral("'f'"), QStringLiteral("X'323032362D30312D3031'")},
        {QStringLiteral("'g'"), QStringLiteral("'2026-01-01T09:00:00.000Z'")},
        {QStringLiteral("'h'"), QStringLiteral("'2026-01-02T10:00:00.000Z'")},
    };
    for (const auto& [id, stamp] : rows) {
        // The hashes are random and no previous hash is given, so these rows form no valid chain;
        // only their order is tested.
        db().exec(QStringLiteral("INSERT INTO audit_events (id, event_type, entity_type, timestamp, notes, record_hash) "
                                 "VALUES (%1, 'price_changed', 'product', %2, 'sıralama', lower(hex(randomblob(16))))")
                      .arg(id, stamp));
    }
    QStringList expected;
    // The expected order comes from the database instead of being written out, so the lists are
    // held to SQLite's own comparison.
    for (const auto& row : db().query(QStringLiteral("SELECT id FROM audit_events ORDER BY timestamp DESC, id DESC"))) {
        expected << row.textOr(QStringLiteral("id"));
    }
    // Makes sure that every insert took effect, the row with a NULL id included, before the lists
    // are compared.
    ASSERT_EQ(expected.size(), static_cast<qsizetype>(rows.size()));
    const auto ids = [](const std::vector<AuditEvent>& events) {
        QStringList found;
        for (const auto& event : events) found << event.id;
        return found;
    };
    const QString type = QStringLiteral("price_changed");
    EXPECT_EQ(ids(repository_->getEvents(std::nullopt, std::nullopt, std::nullopt)), expected);
    EXPECT_EQ(ids(repository_->getEvents(type, std::nullopt, std::nullopt)), expected);
    EXPECT_EQ(ids(repository_->search(QStringLiteral("sıralama"))), expected);
    EXPECT_EQ(ids(SqliteAuditRepository::getEventsOn(db(), type, std::nullopt, std::nullopt)), expected);
    // "product" occurs only in the entity type of these rows, so this search matches through
    // another column than the one for the notes text.
    EXPECT_EQ(ids(SqliteAuditRepository::searchOn(db(), QStringLiteral("product"))), expected);
}

TEST_F(AuditTrailTest, SearchMatchesWildcardsLiterally) {
    AuditEventDetails percent;
    percent.notes = QStringLiteral("%10 indirim");
    service_->logEvent(QStringLiteral("sale"), QStringLiteral("discount"), percent);
    AuditEventDetails plain;
    // The decoy: as a LIKE wildcard, the percent sign in "%10" would match "110 indirim" too,
    // giving two hits instead of one.
    plain.notes = QStringLiteral("110 indirim");
    service_->logEvent(QStringLiteral("sale"), QStringLiteral("discount"), plain);
    AuditEventDetails underscore;
    underscore.entityId = QStringLiteral("p_1");
    service_->logEvent(QStringLiteral("product"), QStringLiteral("x"), underscore);

    EXPECT_EQ(repository_->search(QStringLiteral("%10")).size(), 1u);
    EXPECT_EQ(repository_->search(QStringLiteral("p_1")).size(), 1u);
    // As a wildcard the underscore would match any single character and so all three events;
    // literally it occurs only in "p_1".
    EXPECT_EQ(repository_->search(QStringLiteral("_")).size(), 1u);
    EXPECT_EQ(repository_->search(QStringLiteral("indirim")).size(), 2u);
    // Matches the user name, which all three events took from the signed-in user.
    EXPECT_EQ(repository_->search(QStringLiteral("Kasiyer")).size(), 3u);
}

TEST_F(AuditTrailTest, TypedHelpersFillUserDeviceAndTexts) {
    std::vector<AuditEvent> heard;
    // The listener holds a reference to heard. Nothing waits before the count below is checked, so
    // it must have been called by the time each log call returns.
    service_->setListener([&](const AuditEvent& event) { heard.push_back(event); });

    const auto payment = service_->logPayment(QStringLiteral("c-9"), QStringLiteral("Mehmet"), QStringLiteral("Nakit"), 150.005);
    EXPECT_EQ(payment.entityType, QStringLiteral("payment"));
    EXPECT_EQ(payment.eventType, QStringLiteral("payment_recorded"));
    // Amounts are rounded to two decimals with the half going up: 150.005 becomes 150.01.
    EXPECT_EQ(payment.newValue, QStringLiteral("₺150.01"));
    EXPECT_EQ(payment.notes, QStringLiteral("Tahsilat/Ödeme Yapıldı: Mehmet (Nakit)"));
    EXPECT_EQ(payment.userId, QStringLiteral("u-1"));
    EXPECT_EQ(payment.userName, QStringLiteral("Kasiyer Ali"));
    EXPECT_EQ(payment.deviceId, QStringLiteral("PC-01"));

    const auto deleted = service_->logDelete(QStringLiteral("product"), QStringLiteral("p-1"), QStringLiteral("Fındık"),
                                             QStringLiteral("m-1"), QStringLiteral("Müdür Can"));
    EXPECT_EQ(deleted.eventType, QStringLiteral("entity_deleted"));
    EXPECT_EQ(deleted.notes, QStringLiteral("Varlık Silindi (product): Fındık"));
    // The id and name passed to logDelete win over the signed-in user u-1.
    EXPECT_EQ(deleted.userId, QStringLiteral("m-1"));
    EXPECT_EQ(deleted.userName, QStringLiteral("Müdür Can"));

    const auto price = service_->logPriceChange(QStringLiteral("p-1"), QStringLiteral("Fındık"), 10, 12.5);
    EXPECT_EQ(price.oldValue, QStringLiteral("₺10.00"));
    EXPECT_EQ(price.newValue, QStringLiteral("₺12.50"));
    EXPECT_EQ(price.notes, QStringLiteral("Ürün Fiyatı Değiştirildi: Fındık"));

    // From here on the callback reports nobody. As the call below passes no user either, the event
    // is stored without a user id.
    user_.reset();
    const auto system = service_->logSystemAction(QStringLiteral("yedek"), QStringLiteral("tamam"), std::nullopt, std::nullopt);
    EXPECT_EQ(system.notes, QStringLiteral("Sistem İşlemi (yedek): tamam"));
    EXPECT_EQ(system.userId, std::nullopt);

    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[0], payment);
    // The clock was not moved between the four calls, yet the last event logged must come first in
    // the list.
    EXPECT_EQ(repository_->getEvents(std::nullopt, std::nullopt, std::nullopt).front(), system);
    EXPECT_TRUE(repository_->verifyIntegrity());
}

// With its table gone the write fails, and logEvent must let the error out. Any exception type
// satisfies the test.
TEST_F(AuditTrailTest, RepositoryErrorsReachTheAuditCaller) {
    db().exec(QStringLiteral("DROP TABLE audit_events"));
    EXPECT_ANY_THROW(service_->logEvent(QStringLiteral("system"), QStringLiteral("x")));
}

TEST_F(AuditTrailTest, AuditLogRowsAndSwallowedFailures) {
    AuditLogService logService(*gateway_, [this] { return user_; }, uuids_, clock_);
    AuditLogger logger(*gateway_, uuids_, clock_);
    logService.log(QStringLiteral("user_created"), QStringLiteral("ayse"));
    // Without a signed-in user the log service does not leave the user columns empty but writes
    // "system" and "System", as row 1 shows.
    user_.reset();
    logService.log(QStringLiteral("sale_cancelled"), QStringLiteral("{\"sale_id\":\"s-1\"}"));
    Json after = {{"price", 12.5}};
    // The new state is passed before the old one, whereas the stored JSON puts "before" first. The
    // text is compared exactly, so key order and number format count: 10 stays 10, not 10.0.
    logger.logAction(QStringLiteral("price_sync"), after, Json{{"price", 10}}, Json{{"source", "pull"}});

    // The clock stands still, so created_at cannot tell the rows apart; rowid gives the order of
    // insertion.
    const auto rows = db().query(QStringLiteral("SELECT * FROM audit_logs ORDER BY rowid"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].textOr(QStringLiteral("user_id")), QStringLiteral("u-1"));
    EXPECT_EQ(rows[0].textOr(QStringLiteral("user_name")), QStringLiteral("Kasiyer Ali"));
    // created_at holds local time. The comparison with now() works because the clock has not moved
    // since the row was written.
    EXPECT_EQ(rows[0].textOr(QStringLiteral("created_at")), clock_.now().toLocalIso());
    EXPECT_EQ(rows[1].textOr(QStringLiteral("user_id")), QStringLiteral("system"));
    EXPECT_EQ(rows[1].textOr(QStringLiteral("user_name")), QStringLiteral("System"));
    EXPECT_EQ(rows[2].textOr(QStringLiteral("user_name")), QStringLiteral("AuditLogger"));
    EXPECT_EQ(rows[2].textOr(QStringLiteral("details")),
              QStringLiteral(R"({"before":{"price":10},"after":{"price":12.5},"metadata":{"source":"pull"}})"));

    // Both writers now fail on a missing table. Unlike logEvent they must not throw, so a failed
    // log entry does not stop the action being logged.
    db().exec(QStringLiteral("DROP TABLE audit_logs"));
    EXPECT_NO_THROW(logService.log(QStringLiteral("user_deleted"), QStringLiteral("x")));
    EXPECT_NO_THROW(logger.logAction(QStringLiteral("x"), Json::object()));
}

}  // namespace
}  // namespace korvala
