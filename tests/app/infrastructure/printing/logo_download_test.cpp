/*
 * Checks how downloadLogo sorts answers into received, failed and tooLarge, using a scripted local
 * server and addresses that can't be requested at all. QCoro::waitFor blocks until each download
 * has finished, so the cases run strictly one after another.
 */
#include <gtest/gtest.h>

#include "infrastructure/printing/logo_download.h"
#include "support/fake_http_server.h"

namespace korvala::testing {
namespace {

using namespace std::chrono_literals;

TEST(LogoDownloadTest, OutcomesByAnswer) {
    FakeHttpServer server;
    ASSERT_TRUE(server.listen());
    struct Case {
        const char* name;
        ScriptedResponse response;
        LogoDownload::Outcome outcome;
        int status;
    };
    ScriptedResponse late;
    late.body = "late";
    // Far beyond the 300 ms limit passed below, so a slow machine doesn't turn this into an answer
    // in time.
    late.delay = 2s;
    ScriptedResponse dropped;
    dropped.dropConnection = true;
    ScriptedResponse large;
    // The limit passed below is 2048 bytes, so this is the smallest body that must be refused.
    large.body = QByteArray(2049, 'x');
    const Case cases[] = {
        {"whole answer", ScriptedResponse::json(200, "{}"), LogoDownload::Outcome::received, 200},
        {"not found is an answer", ScriptedResponse::json(404, "yok"), LogoDownload::Outcome::received, 404},
        // Waiting past the limit counts as no network, so the caller falls back to its disk copy.
        {"no answer within the limit", late, LogoDownload::Outcome::failed, 0},
        {"connection closed", dropped, LogoDownload::Outcome::failed, 0},
        {"one byte over the size limit", large, LogoDownload::Outcome::tooLarge, 0},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own path, so a scripted response can't answer for another case.
        const QString path = QStringLiteral("/logo%1.png").arg(index++);
        server.script("GET", path, c.response);
        const LogoDownload result = QCoro::waitFor(downloadLogo(server.url(path).toString(), 300ms, 2048));
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.status, c.status);
        if (c.outcome == LogoDownload::Outcome::received) {
            EXPECT_EQ(result.body, c.response.body);
        }
    }
    // The first address has no host and the second has a space in it. Both must come back as an
    // ordinary failed outcome, not as an exception.
    for (const char* address : {"http://", "https://bad host/logo.png"}) {
        SCOPED_TRACE(address);
        EXPECT_EQ(QCoro::waitFor(downloadLogo(QString::fromLatin1(address), 300ms, 2048)).outcome,
                  LogoDownload::Outcome::failed);
    }
}

}  // namespace
}  // namespace korvala::testing
