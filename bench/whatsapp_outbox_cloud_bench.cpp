// A WhatsApp flush of 200 queued events (one rewrite of the preferences file per round) beside 200
// bare POSTs through the API client, against the fake cloud on 127.0.0.1.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "infrastructure/network/api_client.h"
#include "infrastructure/network/whatsapp_notification_outbox.h"
#include "platform/shared_preferences.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/run_task.h"

using namespace korvala;
using korvala::testing::FakeCloud;
using korvala::testing::runTask;

namespace {

constexpr int kEvents = 200;
// An odd number of rounds gives the median one true middle value.
constexpr int kRounds = 5;

// The id carries round and index, as in "r2-e17", so no event repeats an earlier one.
Json event(int round, int index) {
    return Json{{"client_event_id", toStd(QStringLiteral("r%1-e%2").arg(round).arg(index))},
                {"event_key", "sale_created"},
                {"recipient", "+905551112233"},
                {"parameters", {"Ayşe Yılmaz", "1.250,50 TL", "Fiş 000123"}},
                {"fallback_body", "Sayın Ayşe Yılmaz, 1.250,50 TL tutarındaki alışverişiniz için teşekkür ederiz."}};
}

// Sends one request at a time, each awaited before the next. Adding 100 to the round keeps these
// ids apart from the flushed ones: round 0 flushes "r0-e5" and posts "r100-e5". The client is held
// by reference and must outlive the task.
QCoro::Task<> postAll(ApiClient& client, int round) {
    for (int i = 0; i < kEvents; ++i) {
        const QString key = QStringLiteral("bare-%1-%2").arg(round).arg(i);
        co_await client.send("POST", WhatsappNotificationOutbox::kPath, event(round + 100, i), key);
    }
}

// Sorts its own copy and takes the middle, index 2 of five. It needs at least one value.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    FakeCloud cloud;
    if (!folder.isValid() || !cloud.listen()) return 1;
    auto client = std::make_shared<ApiClient>(cloud.baseUrl());
    client->setJwtToken(cloud.issueToken());
    auto preferences = std::make_shared<SharedPreferences>(folder.filePath("shared_preferences.json"));
    preferences->setString(QStringLiteral("last_authenticated_company_id"), FakeCloud::kCompanyId);
    WhatsappNotificationOutbox outbox(client, preferences);

    std::vector<double> flushMs;
    std::vector<double> postMs;
    for (int round = 0; round < kRounds; ++round) {
        // Queued before the timer starts, so the figure covers the flush but not the filling of
        // the queue.
        for (int i = 0; i < kEvents; ++i) runTask(outbox.enqueue(event(round, i)));
        QElapsedTimer timer;
        timer.start();
        const int accepted = runTask(outbox.flush());
        flushMs.push_back(timer.nsecsElapsed() / 1e6);
        // A flush that delivered only part of the events would look faster than it is, so the run
        // ends here without printing a ratio.
        if (accepted != kEvents) {
            std::fprintf(stderr, "flush accepted %d of %d\n", accepted, kEvents);
            return 1;
        }
        // Restarted so that the check above is not counted.
        timer.restart();
        runTask(postAll(*client, round));
        postMs.push_back(timer.nsecsElapsed() / 1e6);
    }
    const double flush = median(flushMs);
    const double posts = median(postMs);
    std::printf("whatsapp flush of %d events: %.1f ms (median of %d)\n", kEvents, flush, kRounds);
    std::printf("%d bare POSTs through ApiClient: %.1f ms (median of %d)\n", kEvents, posts, kRounds);
    // A flush of 300 ms beside posts of 200 ms prints 1.50. The goal is only printed: a ratio
    // above it still exits with 0.
    std::printf("ratio flush / bare POSTs: %.2f (goal at most 2.00)\n", flush / posts);
    return 0;
}
