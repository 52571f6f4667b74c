// 100 invoice drafts through the e-Arşiv client beside 100 bare QNetworkAccessManager POSTs of
// the same bodies and headers, against the fake portal on 127.0.0.1.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QCoro/QCoroNetworkReply>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "infrastructure/network/gib_earsiv_client.h"
#include "support/fake_earsiv_portal/fake_earsiv_portal.h"
#include "support/run_task.h"

using namespace korvala;
using korvala::testing::FakeEArsivPortal;
using korvala::testing::runTask;

namespace {

// Measures what the client adds to plain HTTP by sending the same drafts both ways to a local fake
// portal. A recorded warm-up through the client yields the request bodies, which the bare side
// then replays with the client's own headers. Five rounds run client and bare in turn, and the
// medians of the two are compared. The portal's document count is checked after every pass, so a
// pass that stored too few drafts ends the program without a ratio.
constexpr int kDrafts = 100;
constexpr int kRounds = 5;

std::vector<GibInvoiceItem> benchLines() {
    std::vector<GibInvoiceItem> lines;
    for (int i = 0; i < 5; ++i) {
        GibInvoiceItem line;
        line.name = QStringLiteral("Ürün %1 – Çay, Şeker & Un").arg(i);
        line.quantity = 1.5 + i;
        line.unit = QStringLiteral("KGM");
        line.unitPrice = 12.345 * (i + 1);
        line.vatRate = i == 4 ? 1 : 20;
        line.discountAmount = i == 2 ? 1.0 : 0.0;
        lines.push_back(line);
    }
    return lines;
}

// The token is taken by value, so the coroutine frame keeps it across suspensions; the client is a
// reference and must outlive the task.
QCoro::Task<> createAll(GibEArsivClient& client, QString token) {
    GibInvoiceRecipient buyer;
    buyer.identifier = QStringLiteral("12345678901");
    buyer.titleOrName = QStringLiteral("Ayşe Nur Yılmaz");
    buyer.type = GibRecipientType::individual;
    for (int i = 0; i < kDrafts; ++i) {
        // Awaited one after another, so no two drafts are in flight together. The lines are built
        // again for each draft, inside the client's time.
        co_await client.createDraftInvoice(GibInvoiceType::satis, benchLines(), std::nullopt,
                                           QStringLiteral("bench-%1").arg(i), buyer, 80.0, 480.0, 400.0, token);
    }
}

// Url, headers and bodies are copied into the coroutine frame, so the loop can go on iterating
// over them after each suspension.
QCoro::Task<> postAll(QNetworkAccessManager& network, QUrl url, GibHeaders headers, std::vector<QByteArray> bodies) {
    for (const QByteArray& body : bodies) {
        QNetworkRequest request(url);
        for (const auto& [name, value] : headers) request.setRawHeader(name, value);
        std::unique_ptr<QNetworkReply> reply(network.post(request, body));
        // Waits for one answer before the next POST, matching the one-at-a-time order of
        // createAll.
        co_await qCoro(reply.get()).waitForFinished();
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
            throw StateError(QStringLiteral("bare_post_failed"));
        reply->readAll();
    }
}

// Sorts its own copy and takes the middle: 12, 9, 30, 10, 11 gives 11. The list must not be empty.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    FakeEArsivPortal portal;
    if (!portal.listen()) return 1;
    portal.addAccount(FakeEArsivPortal::kTestUser, FakeEArsivPortal::kTestPassword, true);
    GibEArsivClient client(true, portal.baseUrl());
    const QString token = runTask(client.login(FakeEArsivPortal::kTestUser, FakeEArsivPortal::kTestPassword));

    // The bodies the client sends, kept once for the bare POSTs.
    portal.server().setRecording(true);
    runTask(createAll(client, token));
    std::vector<QByteArray> bodies;
    for (const auto& request : portal.server().requests()) bodies.push_back(request.body);
    portal.server().setRecording(false);
    // Exactly one request and one stored document per draft, or the replay would not be the same
    // work.
    if (bodies.size() != kDrafts || portal.documents().size() != kDrafts) {
        std::fprintf(stderr, "the warm-up stored %zu drafts of %d\n", portal.documents().size(), kDrafts);
        return 1;
    }

    QNetworkAccessManager network;
    const QUrl dispatch(portal.baseUrl() + GibEArsivClient::kDispatchPath);
    std::vector<double> clientMs;
    std::vector<double> bareMs;
    for (int round = 0; round < kRounds; ++round) {
        // Emptied before each half, so the count checked afterwards belongs to that half alone.
        portal.forgetDocuments();
        QElapsedTimer timer;
        timer.start();
        runTask(createAll(client, token));
        // The time is read before the check of the documents, which therefore stays out of it.
        clientMs.push_back(timer.nsecsElapsed() / 1e6);
        if (portal.documents().size() != kDrafts) return 1;
        portal.forgetDocuments();
        timer.restart();
        runTask(postAll(network, dispatch, client.headers(), bodies));
        bareMs.push_back(timer.nsecsElapsed() / 1e6);
        if (portal.documents().size() != kDrafts) return 1;
    }
    const double drafts = median(clientMs);
    const double bare = median(bareMs);
    std::printf("%d drafts through GibEArsivClient: %.1f ms (median of %d)\n", kDrafts, drafts, kRounds);
    std::printf("%d bare QNetworkAccessManager POSTs of the same bodies: %.1f ms (median of %d)\n", kDrafts, bare,
                kRounds);
    std::printf("ratio drafts / bare POSTs: %.2f (goal at most 1.50)\n", drafts / bare);
    return 0;
}
