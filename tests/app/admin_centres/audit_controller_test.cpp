/*
 * Checks the audit trail from writing to display: who is recorded as the actor, how filters and
 * search select events, how the hash chain is verified, and how an event is turned into card and
 * detail text. The trail tests share a fixture that appends events with predictable ids and runs
 * the model's asynchronous load to its end. A model's filters are set first, then load() is
 * awaited, and then its state is compared. The card tests need neither database nor container, as
 * they call plain functions on hand-made events.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "admin_centres_fixture.h"
#include "infrastructure/services/audit_service.h"
#include "presentation/controllers/audit_center_model.h"
#include "providers/audit_backup_repository_providers.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

// The trail lives in the legacy file on either engine; one engine is enough here.
class AuditTrailTest : public AdminCentresTest {
protected:
    // An event stored at a local time, through the chain's own append.
    AuditEvent at(const Timestamp& time, const QString& type, const QString& userName, const QString& notes) {
        // Ids follow the order of the calls: the first event is ev-1 for entity p-1, the second
        // ev-2 for p-2. The expected lists in the tests rest on this, so adding a call in the
        // middle shifts the ids after it. The counter is raised once, in the id line, and just
        // read for the entity.
        AuditEvent event;
        event.id = QStringLiteral("ev-%1").arg(++number_);
        event.eventType = type;
        event.entityType = QStringLiteral("product");
        event.entityId = QStringLiteral("p-%1").arg(number_);
        event.userId = QStringLiteral("u-") + userName;
        event.userName = userName;
        event.notes = notes;
        event.timestamp = time;
        return container().read(auditRepositoryProvider)->append(event);
    }

    // Loads the centre's model to the end of its chain check.
    void load(AuditCenterModel& model) {
        // Waits for the whole task, so both the list and the banner's answer are in when the test
        // goes on.
        runTask(model.load(), 10000);
    }
    // Keeps the order of the events, so comparing the result checks the sorting as well as the
    // selection.
    static QStringList idsOf(const std::vector<AuditEvent>& events) {
        QStringList ids;
        for (const AuditEvent& event : events) ids << event.id;
        return ids;
    }

    // GoogleTest builds a new fixture for each test, so numbering starts at ev-1 again every time.
    int number_ = 0;
};

TEST_P(AuditTrailTest, everyEventCarriesTheSignedInUserWhoeverTheCallerNames) {
    AuthUser cashier = frameUser(UserRole::cashier);
    cashier.id = QStringLiteral("u-kasa");
    cashier.name = QStringLiteral("Gülşen Öztürk");
    signIn(cashier);
    // The controller is fetched once and held over the later sign-ins. The owner and signed-out
    // checks therefore show that it looks up the user at the time of the call and not when it was
    // created.
    const std::shared_ptr<AuditController> audit = container().read(auditControllerProvider);
    const std::shared_ptr<AuditService> service = container().read(auditServiceProvider);
    // The remainder picks one of three ways to write, 100 events each: 0 logs a price change, 1 a
    // customer deletion through the service, 2 a system action.
    for (int index = 0; index < 300; ++index) {
        if (index % 3 == 0) {
            audit->logEvent({QStringLiteral("price_changed"), QStringLiteral("product"), QStringLiteral("p-%1").arg(index),
                             QStringLiteral("₺12.50"), QStringLiteral("Fiyat değişti"), QStringLiteral("₺10.00")});
        } else if (index % 3 == 1) {
            // The name passed here must not become the event's user. The loop below expects the
            // cashier on these events as well.
            service->logDelete(QStringLiteral("customer"), QStringLiteral("c-%1").arg(index), QStringLiteral("Ali"));
        } else {
            audit->logSystemAction(QStringLiteral("backup"), QStringLiteral("yedek %1").arg(index));
        }
    }
    // A user signed in later is the actor from then on, without a rebuild.
    AuthUser owner = frameUser(UserRole::owner);
    owner.id = QStringLiteral("u-owner");
    signIn(owner);
    audit->logSystemAction(QStringLiteral("entity_restored"), QStringLiteral("Tur: product"));

    // 300 events from the loop and one by the owner. The trail is read oldest first, so the
    // owner's event is at the back.
    const std::vector<AuditEvent> events = trail();
    ASSERT_EQ(events.size(), 301u);
    for (std::size_t index = 0; index < 300; ++index) {
        EXPECT_EQ(events[index].userId, QStringLiteral("u-kasa")) << index;
        EXPECT_EQ(events[index].userName, QStringLiteral("Gülşen Öztürk")) << index;
        // The optional is tested before it is read, so an event without a device fails the check
        // and does not end the run.
        EXPECT_TRUE(events[index].deviceId && !events[index].deviceId->isEmpty()) << index;
    }
    EXPECT_EQ(events.back().userId, QStringLiteral("u-owner"));
    // The action's name does not become the event type. It goes into the notes in brackets, in
    // front of the caller's text.
    EXPECT_EQ(events.back().eventType, QStringLiteral("system_action"));
    EXPECT_EQ(events.back().notes, QStringLiteral("Sistem İşlemi (entity_restored): Tur: product"));
    EXPECT_TRUE(audit->verifyIntegrity());

    // With nobody signed in the event is still written, with no user id, and the card puts System
    // in the user's place.
    signIn(std::nullopt);
    audit->logSystemAction(QStringLiteral("reset"), QStringLiteral("x"));
    EXPECT_EQ(trail().back().userId, std::nullopt);
    EXPECT_EQ(auditEventCard(trail().back()).user, QStringLiteral("System"));
}

// Days of 9 to 11 March 2025, each with a price change at 00:30 and one at 23:30 local time.
TEST_P(AuditTrailTest, typeSearchAndDayRangeCombineAlikeOnBothPaths) {
    // Four events a day give ev-1 to ev-4 on the 9th, ev-5 to ev-8 on the 10th and ev-9 to ev-12
    // on the 11th. Within a day the second is a product_created event and the third belongs to
    // another user, so type filter and search each have something to drop.
    for (int day = 9; day <= 11; ++day) {
        at(Timestamp::fromLocal(2025, 3, day, 0, 30), QStringLiteral("price_changed"), QStringLiteral("Ayşe"), QStringLiteral("Fiyat"));
        at(Timestamp::fromLocal(2025, 3, day, 1, 0), QStringLiteral("product_created"), QStringLiteral("Ayşe"), QStringLiteral("Yeni"));
        at(Timestamp::fromLocal(2025, 3, day, 12, 0), QStringLiteral("price_changed"), QStringLiteral("Mehmet"), QStringLiteral("Fiyat"));
        at(Timestamp::fromLocal(2025, 3, day, 23, 30), QStringLiteral("price_changed"), QStringLiteral("Ayşe"), QStringLiteral("Fiyat"));
    }
    AuditCenterModel model(container().read(auditControllerProvider));
    model.setType(QStringLiteral("price_changed"));
    // Start and end on the same day mean that whole local day. The events at 00:30 and 23:30 catch
    // bounds taken in UTC: three hours ahead of UTC, 00:30 on the 10th is 21:30 on the 9th and
    // would fall out.
    model.setRange(AuditDayRange{QDate(2025, 3, 10), QDate(2025, 3, 10)});
    load(model);
    // Without a search: the day's three price changes, newest first, nothing of the 9th or 11th.
    EXPECT_EQ(idsOf(model.state().events), (QStringList{"ev-8", "ev-7", "ev-5"}));

    // The search text also matches the user's name, so ev-7 by the other user goes while the type
    // and day filters stay in force.
    model.setSearchText(QStringLiteral("Ayşe"));
    load(model);
    EXPECT_EQ(idsOf(model.state().events), (QStringList{"ev-8", "ev-5"}));
    EXPECT_TRUE(model.hasActiveFilter());

    // A range of two days keeps its end day whole on both paths.
    model.setRange(AuditDayRange{QDate(2025, 3, 9), QDate(2025, 3, 10)});
    load(model);
    // ev-2 and ev-6 fail on type, ev-3 and ev-7 on the user. ev-9, half an hour into the 11th,
    // must stay out.
    EXPECT_EQ(idsOf(model.state().events), (QStringList{"ev-8", "ev-5", "ev-4", "ev-1"}));
    model.setSearchText({});
    load(model);
    // Without the search text ev-3 and ev-7 come back, while the type filter still holds back ev-2
    // and ev-6.
    EXPECT_EQ(idsOf(model.state().events), (QStringList{"ev-8", "ev-7", "ev-5", "ev-4", "ev-3", "ev-1"}));

    model.clearFilters();
    EXPECT_FALSE(model.hasActiveFilter());
    load(model);
    // Three days of four events, so type, text and range are all gone after clearFilters().
    EXPECT_EQ(model.state().events.size(), 12u);
    EXPECT_EQ(model.state().integrity, AuditIntegrity::verified);
}

TEST_P(AuditTrailTest, searchTextIsMatchedLiterally) {
    // The events come in pairs that differ just where a LIKE wildcard would blur them: "%50"
    // beside "50", and "a_b" beside "axb".
    at(Timestamp::fromLocal(2025, 5, 1, 9), QStringLiteral("product_updated"), QStringLiteral("Ali"), QStringLiteral("indirim %50"));
    at(Timestamp::fromLocal(2025, 5, 1, 10), QStringLiteral("product_updated"), QStringLiteral("Ali"), QStringLiteral("indirim 50"));
    at(Timestamp::fromLocal(2025, 5, 1, 11), QStringLiteral("product_updated"), QStringLiteral("Ali"), QStringLiteral("kod a_b"));
    at(Timestamp::fromLocal(2025, 5, 1, 12), QStringLiteral("product_updated"), QStringLiteral("Ali"), QStringLiteral("kod axb"));
    at(Timestamp::fromLocal(2025, 5, 1, 13), QStringLiteral("product_updated"), QStringLiteral("Ali"), QStringLiteral("Ali'nin \"özel\" notu"));
    const std::shared_ptr<AuditController> audit = container().read(auditControllerProvider);
    struct Case {
        QString query;
        QStringList ids;
    };
    // As a wildcard, "%50" would also find ev-2, "a_b" would also find ev-4, and a lone "%" would
    // find all five. The third query holds both kinds of quote, so it must reach the database as a
    // value and not as part of the statement.
    const std::vector<Case> cases{
        {QStringLiteral("%50"), {"ev-1"}},
        {QStringLiteral("a_b"), {"ev-3"}},
        {QStringLiteral("'nin \"özel"), {"ev-5"}},
        {QStringLiteral("%"), {"ev-1"}},
    };
    for (const Case& c : cases) EXPECT_EQ(idsOf(audit->search(c.query)), c.ids) << c.query.toStdString();
}

TEST_P(AuditTrailTest, theBannerFollowsTheListAndTurnsRedWhenAStoredFieldChanges) {
    // An empty trail counts as verified, not as pending or broken.
    AuditCenterModel empty(container().read(auditControllerProvider));
    load(empty);
    EXPECT_TRUE(empty.state().events.empty());
    EXPECT_EQ(empty.state().integrity, AuditIntegrity::verified);

    for (int hour = 8; hour < 12; ++hour) {
        at(Timestamp::fromLocal(2025, 6, 2, hour), QStringLiteral("sale_created"), QStringLiteral("Ayşe"), QStringLiteral("Satış"));
    }
    AuditCenterModel model(container().read(auditControllerProvider));
    std::vector<std::pair<std::size_t, AuditIntegrity>> seen;
    // Records the list size and banner state at each notification, so the test can look at the
    // steps in between and not just at the end state.
    model.setListener([&] { seen.emplace_back(model.state().events.size(), model.state().integrity); });
    load(model);
    // The list first, with the banner still pending; then the chain's answer.
    ASSERT_GE(seen.size(), 2u);
    // Just the last two notifications are pinned, because load() may report other changes earlier.
    // Both must show the four events of hours 8 to 11, which means the list does not wait for the
    // chain check.
    EXPECT_EQ(seen[seen.size() - 2], std::make_pair(std::size_t{4}, AuditIntegrity::pending));
    EXPECT_EQ(seen.back(), std::make_pair(std::size_t{4}, AuditIntegrity::verified));

    // Writes past append(), changing the notes of the second of four events and no hash column.
    // The stored hash then no longer fits the row, which both the model's load and the
    // controller's own check must notice.
    db().execute(QStringLiteral("UPDATE audit_events SET notes = 'Satış (düzeltildi)' WHERE id = 'ev-2'"));
    load(model);
    EXPECT_EQ(model.state().integrity, AuditIntegrity::broken);
    EXPECT_FALSE(container().read(auditControllerProvider)->verifyIntegrity());
}

TEST_P(AuditTrailTest, aModelGoneBeforeItsReadsEndIsLeftAlone) {
    at(Timestamp::fromLocal(2025, 6, 2, 8), QStringLiteral("sale_created"), QStringLiteral("Ayşe"), QStringLiteral("Satış"));
    // Held by pointer so that the test can destroy the model while its load is still under way.
    auto model = std::make_unique<AuditCenterModel>(container().read(auditControllerProvider));
    int heard = 0;
    model->setListener([&] { ++heard; });
    // A QCoro task starts running at the call, so the busy flag is already up before anything is
    // awaited.
    QCoro::Task<> loading = model->load();
    EXPECT_TRUE(model->state().isBusy) << "the events are read off the UI thread";
    // The task outlives the model here. When it resumes it must not touch the model's state or
    // call its listener.
    model.reset();
    // Counted after the destruction, so the notification at the start of the load does not matter.
    // Any later one would be the fault this test looks for.
    const int before = heard;
    runTask(std::move(loading), 10000);
    EXPECT_EQ(heard, before);
}

TEST_P(AuditTrailTest, aNewerLoadWinsOverAnOlderOneStillReading) {
    at(Timestamp::fromLocal(2025, 6, 2, 8), QStringLiteral("sale_created"), QStringLiteral("Ayşe"), QStringLiteral("Satış"));
    at(Timestamp::fromLocal(2025, 6, 2, 9), QStringLiteral("price_changed"), QStringLiteral("Ayşe"), QStringLiteral("Fiyat"));
    AuditCenterModel model(container().read(auditControllerProvider));
    // The two filters select one event each, so the list's size alone could not tell which load
    // won. The event type does.
    model.setType(QStringLiteral("sale_created"));
    QCoro::Task<> first = model.load();
    model.setType(QStringLiteral("price_changed"));
    QCoro::Task<> second = model.load();
    // Both tasks are awaited, so the older load has had its chance to overwrite the newer result
    // before the state is compared.
    runTask(std::move(first), 10000);
    runTask(std::move(second), 10000);
    ASSERT_EQ(model.state().events.size(), 1u);
    EXPECT_EQ(model.state().events.front().eventType, QStringLiteral("price_changed"));
    // The load that lost must not leave the busy flag up or the banner pending.
    EXPECT_FALSE(model.state().isBusy);
    EXPECT_EQ(model.state().integrity, AuditIntegrity::verified);
}

// The suite is parameterised because its base fixture takes the engine as parameter, so even a
// single engine has to be passed in this way.
INSTANTIATE_TEST_SUITE_P(LegacyFile, AuditTrailTest, ::testing::Values(ListBackend::legacy), listBackendName);

TEST(AuditCardTest, colourRuleTakesTheFirstMatchingWord) {
    struct Case {
        const char* type;
        QRgb colour;
    };
    const QRgb green = qRgb(0x4C, 0xAF, 0x50), red = qRgb(0xF4, 0x43, 0x36), orange = qRgb(0xFF, 0x98, 0x00),
               lightBlue = qRgb(0x03, 0xA9, 0xF4), amber = qRgb(0xFF, 0xC1, 0x07);
    // created_then_deleted holds two words of the rule and comes out green, so created wins over
    // deleted. price_deleted is red although price_changed is orange. Types without a known word,
    // the empty one included, fall back to amber.
    const std::vector<Case> cases{
        {"customer_deleted", red},      {"price_changed", orange},      {"system_restore", lightBlue},
        {"payment_recorded", amber},    {"order_created", green},       {"created_then_deleted", green},
        {"price_deleted", red},         {"status_changed", orange},     {"system_action", amber},
        {"", amber},
    };
    for (const Case& c : cases) EXPECT_EQ(auditEventColour(QString::fromLatin1(c.type)), c.colour) << c.type;
}

TEST(AuditCardTest, cardAndDetailShowEveryFieldOrItsStandIn) {
    AuditEvent full;
    full.id = QStringLiteral("ev-1");
    full.eventType = QStringLiteral("price_changed");
    full.entityType = QStringLiteral("product");
    full.entityId = QStringLiteral("p-9");
    full.userId = QStringLiteral("u-1");
    full.userName = QStringLiteral("Ayşe Çelik");
    full.timestamp = Timestamp::fromLocal(2025, 3, 10, 23, 30, 5);
    full.deviceId = QStringLiteral("0123456789abcdef");
    full.notes = QStringLiteral("Fiyat: ₺10.00 → ₺12.50");
    full.previousHash = QStringLiteral("aa");
    full.recordHash = QStringLiteral("bb");
    AuditEvent bare;
    bare.id = QStringLiteral("ev-2");
    bare.eventType = QStringLiteral("mystery_kind");
    bare.entityType = QStringLiteral("product");
    bare.timestamp = Timestamp::fromLocal(2025, 3, 11, 0, 30);

    const AuditEventCard fullCard = auditEventCard(full);
    EXPECT_EQ(fullCard.type, QStringLiteral("PRICE_CHANGED"));
    EXPECT_EQ(fullCard.time, QStringLiteral("10.03.2025 23:30:05"));
    EXPECT_EQ(fullCard.headline, QStringLiteral("Fiyat: ₺10.00 → ₺12.50"));
    EXPECT_EQ(fullCard.user, QStringLiteral("Ayşe Çelik"));
    // The card shortens the device id to its first eight characters, while the detail rows below
    // show all sixteen.
    EXPECT_EQ(fullCard.device, QStringLiteral("01234567"));
    const AuditEventCard bareCard = auditEventCard(bare);
    EXPECT_EQ(bareCard.type, QStringLiteral("MYSTERY_KIND"));
    // Without notes the headline is built from the entity type.
    EXPECT_EQ(bareCard.headline, QStringLiteral("product mutation"));
    EXPECT_EQ(bareCard.user, QStringLiteral("System"));
    EXPECT_EQ(bareCard.device, QStringLiteral("unknown"));

    using Rows = std::vector<std::pair<QString, QString>>;
    // Compared as an ordered list, so moving or renaming a row in the detail breaks this as much
    // as a wrong value does.
    EXPECT_EQ(auditDetailRows(full), (Rows{{"İşlem ID", "ev-1"},
                                           {"İşlem Zamanı", "10.03.2025 23:30:05"},
                                           {"Kullanıcı", "Ayşe Çelik (u-1)"},
                                           {"Varlık Tipi", "product"},
                                           {"Varlık ID", "p-9"},
                                           {"Cihaz UUID", "0123456789abcdef"},
                                           {"Önceki Kayıt Özeti", "aa"},
                                           {"Kayıt Kanıtı (SHA-256)", "bb"},
                                           {"Açıklama/Not", "Fiyat: ₺10.00 → ₺12.50"}}));
    // The detail marks a missing value with a dash. The missing device is therefore "-" here but
    // "unknown" on the card, and the user line keeps System with a dash for the id.
    EXPECT_EQ(auditDetailRows(bare), (Rows{{"İşlem ID", "ev-2"},
                                           {"İşlem Zamanı", "11.03.2025 00:30:00"},
                                           {"Kullanıcı", "System (-)"},
                                           {"Varlık Tipi", "product"},
                                           {"Varlık ID", "-"},
                                           {"Cihaz UUID", "-"},
                                           {"Önceki Kayıt Özeti", "-"},
                                           {"Kayıt Kanıtı (SHA-256)", "-"},
                                           {"Açıklama/Not", "-"}}));
}

TEST(AuditCardTest, typeListAndRangeText) {
    // The first entry stands for no type filter, which leaves 16 event types. The audit page's
    // type box relies on that entry being at index 0.
    EXPECT_EQ(auditTypeFilters().size(), 17);
    EXPECT_EQ(auditTypeFilters().front(), QStringLiteral("Tümü"));
    EXPECT_EQ(auditTypeFilters().back(), QStringLiteral("system_restore"));
    // Events written by logSystemAction carry this type, so they have no entry of their own in the
    // list.
    EXPECT_FALSE(auditTypeFilters().contains(QStringLiteral("system_action")));
    EXPECT_EQ(auditRangeText(std::nullopt), QStringLiteral("Tarih Aralığı Seçin"));
    // Day, month and two-digit year for both ends. Without a range the text is the prompt to pick
    // one.
    EXPECT_EQ(auditRangeText(AuditDayRange{QDate(2025, 3, 9), QDate(2025, 3, 10)}), QStringLiteral("09.03.25 - 10.03.25"));
}

}  // namespace
}  // namespace korvala::testing
