/*
 * Checks how the link to a customer's statement is requested from the cloud and how the answer
 * becomes an address. The first group goes the whole way, from the customers page through an HTTP
 * client to a local server with scripted answers; the second calls PortalLinkGenerator directly
 * with a chosen base. The rule throughout is that a link must lie under /hesap/ on the portal
 * itself. An address that does not qualify gives way to a long enough token, and without one there
 * is no link.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "customers_fixture.h"
#include "domain/utils/portal_link_generator.h"
#include "infrastructure/network/api_client.h"
#include "providers/network_providers.h"
#include "support/fake_cloud/fake_cloud.h"

namespace korvala::testing {
namespace {

// The two lengths stand on either side of the limit: 24 characters are the shortest token accepted
// here, 23 are refused.
const QString kToken24 = QStringLiteral("abcdefghijklmnopqrstuvwx");
const QString kToken23 = QStringLiteral("abcdefghijklmnopqrstuvw");

// The customer lists with the cloud client pointed at the fake cloud on 127.0.0.1.
class StatementLink : public CustomersTest {
protected:
    // The server must listen before the container is built, because the client is created with the
    // server's address. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        CustomersTest::SetUp();
        ASSERT_TRUE(cloud_.listen());
        cloud_.setRequireAuth(false);
        std::vector<ProviderOverride> overrides = signedIn();
        overrides.push_back(apiClientProvider.overrideWithValue(
            std::make_shared<ApiClient>(cloud_.baseUrl(), std::chrono::seconds(10))));
        container_ = makeContainer(std::move(overrides));
    }

    // Runs the request to its end; an empty optional means that no usable link came back.
    std::optional<QString> linkFor(const QString& id) { return runTask(page().requestStatementLink(id)); }

    FakeCloud cloud_;
};

TEST_P(StatementLink, TheCloudsAnswerBecomesAPortalAddressOrNone) {
    const QString base = PortalLinkGenerator::getPortalBaseUrl();
    // The plain-http case below is made by swapping the scheme of this base, so the base itself
    // has to be https for that case to differ.
    ASSERT_TRUE(base.startsWith(QLatin1String("https://")));
    const auto answer = [](const Json& body) { return ScriptedResponse::json(200, dumpJsonBytes(body)); };
    struct Case {
        const char* what;
        ScriptedResponse response;
        std::optional<QString> link;
    };
    // The url is judged first and wins when it is on the portal; a bare path is trimmed and joined
    // to the base. Otherwise the token decides. A 404 gives no link even though its body holds a
    // good path, and neither does JSON that is not an object.
    const std::vector<Case> cases{
        {"an https address on the portal", answer(Json{{"url", toStd(base + "/hesap/x1")}}), base + "/hesap/x1"},
        {"a /hesap/ path without a token", answer(Json{{"url", " /hesap/p-77 "}}), base + "/hesap/p-77"},
        {"a token of 24", answer(Json{{"token", toStd(kToken24)}}), base + "/hesap/" + kToken24},
        {"a token of 23", answer(Json{{"token", toStd(kToken23)}}), std::nullopt},
        {"an address elsewhere with a token of 24",
         answer(Json{{"url", "https://kotu.example/hesap/x"}, {"token", toStd(kToken24)}}), base + "/hesap/" + kToken24},
        {"an address elsewhere alone", answer(Json{{"url", "https://kotu.example/hesap/x"}}), std::nullopt},
        {"plain http on the portal host",
         answer(Json{{"url", toStd(QString(base).replace(QLatin1String("https://"), QLatin1String("http://")) +
                                   "/hesap/x")}}),
         std::nullopt},
        {"a 404", ScriptedResponse::json(404, R"({"url": "/hesap/x"})"), std::nullopt},
        {"a body that is not JSON", ScriptedResponse::json(200, "<html>bakım</html>"), std::nullopt},
        {"a JSON list", ScriptedResponse::json(200, "[\"/hesap/x\"]"), std::nullopt},
        {"a dropped connection", [] {
             ScriptedResponse dropped;
             dropped.dropConnection = true;
             return dropped;
         }(),
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same customer is asked each time with a new answer, so an earlier result must not be
        // reused.
        cloud_.statementLinks()[QStringLiteral("c1")] = c.response;
        EXPECT_EQ(linkFor(QStringLiteral("c1")), c.link);
    }
}

// An id is one path segment: its "/", "?" and blanks cannot aim the request elsewhere.
TEST_P(StatementLink, TheIdTravelsAsOneEncodedSegment) {
    const QString odd = QStringLiteral("a/b?c d");
    cloud_.statementLinks()[odd] = ScriptedResponse::json(200, dumpJsonBytes(Json{{"token", toStd(kToken24)}}));
    EXPECT_EQ(linkFor(odd), PortalLinkGenerator::getPortalBaseUrl() + "/hesap/" + kToken24);
    // Exactly one request must have gone out; the count is compared again after the refused ids.
    ASSERT_EQ(cloud_.requests().size(), 1);
    const HttpRequestRecord& sent = cloud_.requests().front();
    EXPECT_EQ(sent.method, "POST");
    // In the segment "/" becomes %2F, "?" becomes %3F and the blank %20, so the path keeps its
    // shape and no query begins.
    EXPECT_EQ(sent.target, "/api/v1/portal/customers/a%2Fb%3Fc%20d/statement-link");
    EXPECT_EQ(parseJson(sent.body), Json::object());

    // A dot segment or an empty one would change the path itself, and percent-encoding leaves dots
    // as they are. Such ids end without a link and without a request.
    for (const QString& id : {QStringLiteral(".."), QStringLiteral("."), QString()}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(linkFor(id), std::nullopt);
    }
    EXPECT_EQ(cloud_.requests().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, StatementLink, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

TEST(PortalAddress, AnOverrideMustBeHttpsOrLoopbackHttp) {
    const QString build = QStringLiteral("https://hesap.example/");
    struct Case {
        QString value;
        QString base;
    };
    for (const Case& c : {Case{"", "https://hesap.example"}, Case{"  ", "https://hesap.example"},
                          Case{"https://portal.test//", "https://portal.test"},
                          Case{"http://127.0.0.1:3001", "http://127.0.0.1:3001"},
                          Case{"http://localhost:3001/", "http://localhost:3001"}, Case{"http://portal.test", ""},
                          Case{"ftp://portal.test", ""}, Case{"portal.test", ""}}) {
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_EQ(PortalLinkGenerator::portalBaseUrlFrom(c.value, build), c.base);
    }
}

// A plain-http portal of a development build: its own scheme and port count as the portal,
// another port not; outside development plain http never counts.
TEST(PortalAddress, AnAbsoluteAddressMustBeOnThePortalItself) {
    const QString base = QStringLiteral("http://127.0.0.1:3001");
    struct Case {
        std::optional<QString> token;
        std::optional<QString> url;
        std::optional<QString> link;
    };
    // The port is part of the portal's identity: 3001 matches, 4000 does not. A token is trimmed
    // and then encoded as one segment, so "/../x" behind it becomes %2F..%2Fx and cannot climb out
    // of /hesap/.
    for (const Case& c : {Case{std::nullopt, "http://127.0.0.1:3001/hesap/t", "http://127.0.0.1:3001/hesap/t"},
                          Case{std::nullopt, "http://127.0.0.1:4000/hesap/t", std::nullopt},
                          Case{std::nullopt, "/hesap/t", "http://127.0.0.1:3001/hesap/t"},
                          Case{std::nullopt, "/baska/t", std::nullopt},
                          Case{"  " + kToken24 + "  ", std::nullopt, base + "/hesap/" + kToken24},
                          Case{kToken24 + "/../x", std::nullopt, base + "/hesap/" + kToken24 + "%2F..%2Fx"}}) {
        SCOPED_TRACE(c.url.value_or(c.token.value_or(QString())).toStdString());
        // The last argument allows a plain-http address, as in development; the calls after the
        // loop leave it out.
        EXPECT_EQ(PortalLinkGenerator::normalizeServerStatementUrl(c.token, c.url, base, true), c.link);
    }
    EXPECT_EQ(PortalLinkGenerator::normalizeServerStatementUrl(std::nullopt, "http://127.0.0.1:3001/hesap/t", base),
              std::nullopt);
    // The http address is refused here, but the token still makes a link on the given base. With
    // an empty base even a good token gives none.
    EXPECT_EQ(PortalLinkGenerator::normalizeServerStatementUrl(kToken24, "http://127.0.0.1:3001/hesap/t", base),
              base + "/hesap/" + kToken24);
    EXPECT_EQ(PortalLinkGenerator::normalizeServerStatementUrl(kToken24, std::nullopt, QString()), std::nullopt);
}

}  // namespace
}  // namespace korvala::testing
