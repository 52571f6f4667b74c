/*
 * Checks how a cloud report export becomes a local CSV file: the bytes stored, the file name, the
 * log line and the request sent, plus the refusals that must leave no file. Each test first sets
 * the fake cloud's answer with answer(), then runs the export through a repository made on the
 * fixture's client, folder and pinned clock.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "infrastructure/network/api_client.h"
#include "infrastructure/network/cloud_analytics_repository.h"
#include "platform/errors.h"
#include "app/report_exports/report_exports_fixture.h"
#include "support/fake_cloud/fake_cloud.h"

namespace korvala::testing {
namespace {

const QString kExportPath = QStringLiteral("/api/v1/analytics/export");

// Qt's message handler is a plain function and cannot capture a local list, so the running case
// publishes its list here. While this is null, messages reaching the handler are dropped.
QStringList* capturedLines = nullptr;

void captureDebug(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (capturedLines) capturedLines->append(message);
}

class CloudAnalyticsExportTest : public ReportExportTest {
protected:
    void SetUp() override {
        ReportExportTest::SetUp();
        // The cloud must be listening before its base URL is handed to the client.
        ASSERT_TRUE(cloud_.listen());
        client_ = std::make_shared<ApiClient>(cloud_.baseUrl());
        client_->setJwtToken(cloud_.issueToken());
        // Pins the time stamp in the file names, which therefore end in -1741937400123.csv.
        clock_.set(Timestamp::fromMilliseconds(1'741'937'400'123));
    }
    CloudAnalyticsRepository repository() { return CloudAnalyticsRepository(client_, folder(), clock_); }
    void answer(int status, QByteArray body, QByteArray contentType) {
        // Captured by value, because the handler runs later, when this call's arguments are gone.
        cloud_.route("GET", kExportPath, [status, body, contentType](const HttpRequestRecord&) -> std::optional<ScriptedResponse> {
            ScriptedResponse response;
            response.status = status;
            response.headers = {{"Content-Type", contentType}};
            response.body = body;
            return response;
        });
    }

    FakeCloud cloud_;
    std::shared_ptr<ApiClient> client_;
};

TEST_F(CloudAnalyticsExportTest, SavesTheBodyAsReceivedLedByABomOnlyWhereUtf8LacksOne) {
    const QByteArray turkish = QStringLiteral("Müşteri;Borç\r\nŞükrü Öğüt;150,00\r\n").toUtf8();
    const QByteArray bom("\xEF\xBB\xBF");
    // The byte 0xFC cannot occur in UTF-8, so this body must be recognised as another encoding and
    // stored without a mark in front.
    const QByteArray latin1 = QByteArray("M\xFC\x9Fteri;Bor\xE7\r\n");
    struct Case {
        const char* name;
        const char* type;
        QByteArray body;
        QByteArray contentType;
        QByteArray stored;
    };
    // A mark is expected only for non-empty UTF-8 that has none, whether or not the header names
    // the charset. A body already led by one must not get a second, and an empty body stays at
    // zero bytes.
    const Case cases[] = {
        {"UTF-8 named", "sales", turkish, "text/csv; charset=utf-8", bom + turkish},
        {"UTF-8 unnamed", "products", turkish, "text/csv", bom + turkish},
        {"already led", "debtors", bom + turkish, "text/csv; charset=utf-8", bom + turkish},
        {"another encoding", "debtors", latin1, "text/csv", latin1},
        {"empty", "sales", QByteArray(), "text/csv", QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer(200, c.body, c.contentType);
        QStringList lines;
        capturedLines = &lines;
        const QtMessageHandler previous = qInstallMessageHandler(captureDebug);
        CloudAnalyticsRepository cloud = repository();
        const QString written = runTask(cloud.exportReportCsv(QString::fromLatin1(c.type)));
        // Put back before the checks, so their own messages are not captured; the pointer is then
        // cleared because the list it refers to ends with this round.
        qInstallMessageHandler(previous);
        capturedLines = nullptr;
        EXPECT_EQ(QFileInfo(written).fileName(),
                  QStringLiteral("report-%1-1741937400123.csv").arg(QString::fromLatin1(c.type)));
        EXPECT_EQ(QFileInfo(written).absolutePath(), folder().path());
        EXPECT_EQ(readFile(written), c.stored);
        EXPECT_TRUE(lines.contains(QStringLiteral("[AnalyticsExport] Saved CSV to: ") + written)) << lines.join(u'\n').toStdString();
        const QList<HttpRequestRecord> requests = cloud_.requestsTo("GET", kExportPath);
        ASSERT_FALSE(requests.isEmpty());
        // The cloud's record grows over the rounds, so the last request is the one belonging to
        // this case.
        EXPECT_EQ(requests.last().query.queryItemValue(QStringLiteral("type")), QString::fromLatin1(c.type));
        // "sales" and "debtors" come up twice under the same pinned time and so share a file name.
        // Removing the file keeps one round's result out of the next.
        QFile::remove(written);
    }
}

TEST_F(CloudAnalyticsExportTest, UnknownTypeIsRefusedBeforeAnyRequest) {
    // The cloud would answer with success, so a refusal can only come from the repository itself.
    answer(200, "a,b\r\n", "text/csv");
    CloudAnalyticsRepository cloud = repository();
    // Two of these hold a valid name with extra characters around it: the type has to match as a
    // whole, not in part.
    for (const QString& type : {QStringLiteral("cloud_sales"), QStringLiteral("sales&x=1"), QStringLiteral("../sales"),
                                QString()}) {
        SCOPED_TRACE(type.toStdString());
        try {
            runTask(cloud.exportReportCsv(type));
            // Reached only if the export did not throw. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << "exported";
        } catch (const StateError& error) {
            EXPECT_EQ(error.userMessage(), QStringLiteral("Bilinmeyen rapor türü: ") + type);
        }
    }
    EXPECT_TRUE(cloud_.requestsTo("GET", kExportPath).isEmpty());
    EXPECT_TRUE(exportedFiles().isEmpty());
}

TEST_F(CloudAnalyticsExportTest, ServerFailureWritesNoFileAndReachesTheCaller) {
    answer(500, R"({"error":"boom"})", "application/json");
    CloudAnalyticsRepository cloud = repository();
    EXPECT_THROW(runTask(cloud.exportReportCsv(QStringLiteral("sales"))), ApiException);
    // Exactly one request: a failed export is not tried again.
    EXPECT_EQ(cloud_.requestsTo("GET", kExportPath).size(), 1);
    EXPECT_TRUE(exportedFiles().isEmpty());
}

}  // namespace
}  // namespace korvala::testing
