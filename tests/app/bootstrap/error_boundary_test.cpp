/*
 * Checks that an exception thrown inside a guarded action stops at the guard, turns into one
 * telemetry record and leaves the event loop running. The fixture points the process-wide
 * telemetry at a file in the temporary folder, and its tests read that file back as JSON after the
 * guarded calls. A separate test without the fixture compares the reference codes made from error
 * texts.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include "infrastructure/bootstrap/error_boundary.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/errors.h"
#include "platform/json.h"
#include "support/temp_dir.h"

namespace korvala::testing {
namespace {

class ErrorBoundaryTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        TelemetryService::setInstance(std::make_unique<TelemetryService>(file("telemetry.jsonl")));
    }
    void TearDown() override { TelemetryService::setInstance(nullptr); }

    std::vector<Json> records() const {
        std::vector<Json> result;
        for (const QByteArray& line : readFile(file("telemetry.jsonl")).split('\n')) {
            // A newline after the last record makes split return an empty last piece, which must
            // not reach the parser.
            if (!line.trimmed().isEmpty()) result.push_back(parseJson(QString::fromUtf8(line)));
        }
        return result;
    }
};

TEST_F(ErrorBoundaryTest, ASlotThatThrowsLeavesTheApplicationRunningWithOneErrorRecord) {
    QObject context;
    bool laterSlotRan = false;
    QTimer::singleShot(0, &context, [] {
        ErrorBoundary::guard(QStringLiteral("sale_button"), [] { throw StateError(QStringLiteral("stok yetersiz")); });
    });
    QTimer::singleShot(0, &context, [&] { laterSlotRan = true; });
    // Both zero timers need the event loop; the second shows that the throw in the first slot did
    // not end it.
    for (int round = 0; round < 5; ++round) QCoreApplication::processEvents();
    EXPECT_TRUE(laterSlotRan);
    std::vector<Json> logged = records();
    // Other events may share the file, so the count below covers error records only.
    std::erase_if(logged, [](const Json& record) { return !record["event"].get<std::string>().starts_with("error:"); });
    ASSERT_EQ(logged.size(), 1u) << records().back().dump();
    EXPECT_EQ(logged[0]["event"], "error:sale_button");
    EXPECT_EQ(logged[0]["level"], "error");
    EXPECT_EQ(logged[0]["fields"]["error"], "stok yetersiz");
}

TEST_F(ErrorBoundaryTest, GuardReportsWhetherTheActionEndedNormally) {
    EXPECT_TRUE(ErrorBoundary::guard(QStringLiteral("fine"), [] {}));
    // An int is no std::exception, so a guard that caught only that type would let it through.
    EXPECT_FALSE(ErrorBoundary::guard(QStringLiteral("odd"), [] { throw 42; }));
    const std::vector<Json> logged = records();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0]["event"], "error:odd");
}

TEST(ErrorReference, IsStableForOneTextAndDiffersForAnother) {
    const QString reference = ErrorBoundary::generateErrorReference(QStringLiteral("Veritabanı açılamadı"));
    EXPECT_EQ(reference, ErrorBoundary::generateErrorReference(QStringLiteral("Veritabanı açılamadı")));
    EXPECT_NE(reference, ErrorBoundary::generateErrorReference(QStringLiteral("Veritabanı açılamadı.")));
    EXPECT_TRUE(reference.startsWith(QStringLiteral("ERR-")));
    // Four characters of prefix leave six for the code.
    EXPECT_EQ(reference.size(), 10);
    EXPECT_EQ(reference, reference.toUpper());
}

}  // namespace
}  // namespace korvala::testing
