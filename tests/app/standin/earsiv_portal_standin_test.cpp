#include <gtest/gtest.h>

#include "infrastructure/network/gib_earsiv_client.h"
#include "support/fake_earsiv_portal/fake_earsiv_portal.h"
#include "support/run_task.h"
#include "support/standin_process.h"
#include "support/temp_dir.h"

namespace korvala::testing {
namespace {

class EArsivPortalStandinTest : public TempDirTest {};

TEST_F(EArsivPortalStandinTest, theOptionServesThePortalForBothModes) {
    StandinProcess cloud(
        QStringLiteral("korvala-cloud-standin"),
        {QStringLiteral("--data"), file("cloud.sqlite"), QStringLiteral("--earsiv-portal-port"), QStringLiteral("0")});
    ASSERT_TRUE(cloud.start()) << cloud.errors().toStdString();
    QString portal;
    // The prefix with its space is 14 characters, so mid(14) leaves the address. With no such line
    // portal stays empty and the ASSERT below ends the test.
    for (const QString& line : cloud.linesBefore()) {
        if (line.startsWith(QLatin1String("earsiv-portal "))) portal = line.mid(14).trimmed();
    }
    ASSERT_TRUE(portal.startsWith(QLatin1String("http://127.0.0.1:"))) << portal.toStdString();

    for (const bool isTestMode : {true, false}) {
        SCOPED_TRACE(isTestMode ? "test mode" : "production mode");
        GibEArsivClient client(isTestMode, portal, std::chrono::seconds(10));
        const QString token = runTask(client.login(FakeEArsivPortal::kTestUser, FakeEArsivPortal::kTestPassword));
        GibInvoiceItem line;
        line.name = QStringLiteral("Çay");
        line.unitPrice = 100;
        // Both passes talk to one portal, so each has its own ettn; with a shared one the second
        // could read back the first one's row.
        const QString ettn = isTestMode ? QStringLiteral("standin-test") : QStringLiteral("standin-production");
        runTask(client.createDraftInvoice(GibInvoiceType::satis, {line}, std::nullopt, ettn, GibInvoiceRecipient(), 20,
                                          120, 100, token));
        runTask(client.requestSmsCode(token));
        EXPECT_TRUE(runTask(
            client.verifySmsCodeAndSign(QStringLiteral("FATURA"), ettn, FakeEArsivPortal::kDefaultSmsCode, token)));
        const std::optional<Json> row = runTask(client.fetchDraftSummary(std::nullopt, token, ettn));
        // ASSERT, since the next line dereferences the optional.
        ASSERT_TRUE(row);
        EXPECT_FALSE(jsonString(*row, "belgeNumarasi").isEmpty());
    }
    // Without the option there is no portal line.
    StandinProcess plain(QStringLiteral("korvala-cloud-standin"), {QStringLiteral("--data"), file("other.sqlite")});
    ASSERT_TRUE(plain.start());
    for (const QString& line : plain.linesBefore()) EXPECT_FALSE(line.startsWith(QLatin1String("earsiv-portal")));
}

}  // namespace
}  // namespace korvala::testing
