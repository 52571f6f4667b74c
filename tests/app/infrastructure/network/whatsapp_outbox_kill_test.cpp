#include <gtest/gtest.h>

#include <QProcess>
#include <QSet>
#include <QTest>
#include <iostream>
#include <unistd.h>

#include "infrastructure/network/whatsapp_notification_outbox.h"
#include "outbox_test_support.h"

// A flush killed with SIGKILL halfway loses no event and has none stored twice by the cloud:
// the killed child (this program again, running only WhatsappOutboxKillChild) wrote nothing
// of its round, and the next flush sends the round again under the same keys.

namespace korvala::testing {
namespace {

constexpr const char* kKillCloudVariable = "KORVALA_WA_KILL_CLOUD";
constexpr const char* kKillTokenVariable = "KORVALA_WA_KILL_TOKEN";
constexpr const char* kKillPreferencesVariable = "KORVALA_WA_KILL_PREFERENCES";
constexpr int kKillEvents = 60;

TEST(WhatsappOutboxKillChild, FlushesUntilKilled) {
    const QString cloud = qEnvironmentVariable(kKillCloudVariable);
    if (cloud.isEmpty()) GTEST_SKIP() << "runs as a child of the outbox kill test";
    auto preferences = std::make_shared<SharedPreferences>(qEnvironmentVariable(kKillPreferencesVariable));
    auto client = std::make_shared<ApiClient>(cloud, std::chrono::seconds(30));
    client->setJwtToken(qEnvironmentVariable(kKillTokenVariable));
    WhatsappNotificationOutbox outbox(client, preferences);
    std::cout << "outbox-child flushing" << std::endl;
    const int sent = runTask(outbox.flush());
    std::cout << "outbox-child flushed " << sent << std::endl;
    for (;;) pause();
}

class WhatsappOutboxKillTest : public OutboxTest {};

TEST_F(WhatsappOutboxKillTest, AFlushKilledHalfwayLosesNothingAndTheCloudStoresEachEventOnce) {
    const QString path = WhatsappNotificationOutbox::kPath;
    {
        WhatsappNotificationOutbox outbox(shared_, preferences_);
        for (int index = 0; index < kKillEvents; ++index) {
            runTask(outbox.enqueue(Json{{"client_event_id", toStd(QStringLiteral("k%1").arg(index))},
                                        {"event_key", "sale_created"},
                                        {"recipient", "+905551112233"},
                                        {"parameters", {"Ayşe Yılmaz", "12,50 TL"}}}));
        }
    }

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kKillCloudVariable), cloud_.baseUrl());
    environment.insert(QString::fromLatin1(kKillTokenVariable), *client_->jwtToken());
    environment.insert(QString::fromLatin1(kKillPreferencesVariable), preferences_->filePath());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=WhatsappOutboxKillChild.*")});
    // This process serves the child's requests, so the child cannot run ahead of the check.
    const bool isHalfway = QTest::qWaitFor(
        [&] { return cloud_.whatsappEvents().size() >= kKillEvents / 4 || child.state() == QProcess::NotRunning; },
        120000);
    child.kill();
    child.waitForFinished(10000);
    const QByteArray output = child.readAllStandardOutput();
    ASSERT_TRUE(isHalfway) << output.toStdString();
    ASSERT_TRUE(output.contains("outbox-child flushing")) << output.toStdString();
    ASSERT_FALSE(output.contains("outbox-child flushed")) << output.toStdString();
    const qsizetype storedBeforeTheKill = cloud_.whatsappEvents().size();
    ASSERT_LT(storedBeforeTheKill, kKillEvents);

    // The next start reads the file the child left.
    auto reloaded = std::make_shared<SharedPreferences>(preferences_->filePath());
    EXPECT_EQ(reloaded->getStringList(WhatsappNotificationOutbox::kStorageKey).value_or(QStringList()).size(), kKillEvents);
    WhatsappNotificationOutbox outbox(shared_, reloaded);
    EXPECT_EQ(runTask(outbox.flush()), kKillEvents);
    EXPECT_TRUE(reloaded->getStringList(WhatsappNotificationOutbox::kStorageKey).value_or(QStringList()).isEmpty());
    EXPECT_TRUE(SharedPreferences(preferences_->filePath())
                    .getStringList(WhatsappNotificationOutbox::kStorageKey)
                    .value_or(QStringList())
                    .isEmpty());

    QStringList ids;
    for (const Json& event : cloud_.whatsappEvents()) ids << jsonString(event, "client_event_id");
    EXPECT_EQ(ids.size(), kKillEvents);
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), kKillEvents);
    // The events the killed round had sent went again and were answered as duplicates.
    EXPECT_GE(cloud_.requestsTo("POST", path).size(), kKillEvents + storedBeforeTheKill);
}

}  // namespace
}  // namespace korvala::testing
