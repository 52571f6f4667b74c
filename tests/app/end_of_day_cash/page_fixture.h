#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "config/theme/pos_color_palette.h"
#include "drawer_fixture.h"
#include "infrastructure/printing/escpos_receipt_renderer.h"
#include "platform/json.h"
#include "presentation/pages/end_of_day_cash_panel.h"
#include "presentation/pages/end_of_day_page.h"
#include "providers/printing_providers.h"
#include "support/escpos_text.h"
#include "support/fake_tcp_printer.h"
#include "support/receipt_printer_route.h"

namespace korvala::testing {

// The end-of-day page of 10 March 2025 offscreen over the wiring's providers, receipts routed
// to a loopback printer. Notices land in `notices_` as "green|red <text>", shared files in
// `sharedFiles_` and what they were shared as in `sharedSubjects_`; the WhatsApp text is dated by `clock_`.
class EndOfDayPageTest : public DrawerTest {
protected:
    void SetUp() override {
        DrawerTest::SetUp();
        ASSERT_TRUE(printer_.listen());
        rebuild({});
    }
    // The container as the start-up wires it, with the signed-in user of the fixture and `extra`.
    void rebuild(std::vector<ProviderOverride> extra) {
        page_.reset();
        container().read(eventPublisherProvider)->unsubscribe(subscription_);
        extra.push_back(currentUserProvider.overrideWith([this](Ref&) { return user_; }));
        extra.push_back(printingDbGatewayProvider.overrideWith([](Ref& ref) { return ref.watch(dbGatewayProvider); }));
        container_.reset();
        container_ = makeContainer(std::move(extra));
        subscription_ = container().read(eventPublisherProvider)->subscribe<CashDrawerChangedEvent>(
            [this](const CashDrawerChangedEvent& event) { notices_.append(event.dayKey); });
        routeReceiptsToLoopback(*container().read(printingRepositoryProvider), printer_.port());
    }
    void TearDown() override {
        page_.reset();
        settle();
        DrawerTest::TearDown();
    }

    EndOfDayPageOptions options() {
        EndOfDayPageOptions options;
        options.notify = [this](AppNotice notice) {
            const bool isRed = notice.backgroundColor == std::optional<QColor>(PosFixedColors::dangerRed);
            shown_.append((isRed ? QStringLiteral("red ") : QStringLiteral("green ")) + notice.text);
        };
        options.share = [this](const QString& path, const QString& subject) {
            sharedSubjects_.append(subject);
            sharedFiles_.append(path);
            return true;
        };
        options.clock = &clock_;
        return options;
    }
    EndOfDayPage& openPage(QSize size = QSize(1280, 720), QDate d = day()) {
        page_.reset();
        page_ = std::make_unique<EndOfDayPage>(container(), d, options());
        page_->resize(size);
        page_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page_.get()));
        settle();
        return *page_;
    }
    static void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    static void typeInto(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }

    // A cash and a card sale, a collection-free day with 250,00 opening cash and an expense.
    void seedDay() {
        db().execute(QStringLiteral(
            "INSERT INTO sales (id, receipt_no, total_amount, paid_amount, payment_method, status, created_at, updated_at, "
            "is_deleted, discount_amount) VALUES ('s1', 'R-1', 1840.5, 1840.5, 'cash', 'completed', '2025-03-10T11:20:00.000', "
            "'2025-03-10T11:20:00.000', 0, 0), ('s2', 'R-2', 900, 900, 'card', 'completed', '2025-03-10T12:00:00.000', "
            "'2025-03-10T12:00:00.000', 0, 0)"));
        actions().saveCount(std::nullopt, at(10, 9), MoneyCents(0), MoneyCents(25000));
        actions().addExpense(QStringLiteral("Yemek & Çay"), at(10, 13), QStringLiteral("Öğle çayı"), MoneyCents(8550));
        container().invalidate(endOfDayReportProvider.of(day()));
    }

    // The payloads of the report jobs of `kind` in the print store, oldest first: the day's
    // (Z) report, or "report" for the X report.
    std::vector<Json> reportJobs(const char* kind = "day_report") {
        std::vector<Json> jobs;
        for (const SqliteRow& row : db().query(QStringLiteral("SELECT payload_json FROM print_jobs ORDER BY created_at"))) {
            const std::optional<Json> payload = tryParseJson(row.textOr(QStringLiteral("payload_json")).toUtf8());
            if (payload && payload->contains("document") && (*payload)["document"].value("kind", "") == kind) {
                jobs.push_back(*payload);
            }
        }
        return jobs;
    }
    // "name quantity×unit=total" of a job's rows.
    static QStringList rowsOf(const Json& job) {
        QStringList rows;
        for (const Json& item : job["items"]) {
            rows << QStringLiteral("%1 %2x%3=%4")
                        .arg(QString::fromStdString(item.value("name", "")))
                        .arg(item.value("quantity", 0.0))
                        .arg(item.value("unitPrice", 0.0))
                        .arg(item.value("total", 0.0));
        }
        return rows;
    }
    // The text the first day's report job prints, as the receipt renderer writes it for its
    // stored design and printer.
    QString reportText() {
        for (const SqliteRow& row : db().query(QStringLiteral(
                 "SELECT payload_json, design_snapshot_json, capability_snapshot_json FROM print_jobs ORDER BY created_at"))) {
            const QString payload = row.textOr(QStringLiteral("payload_json"));
            if (!payload.contains(QLatin1String("\"kind\":\"day_report\""))) continue;
            return escPosText(EscPosReceiptRenderer::renderBytes(payload, row.textOr(QStringLiteral("design_snapshot_json")),
                                                                 row.textOr(QStringLiteral("capability_snapshot_json"))));
        }
        return {};
    }

    ManualClock clock_{Timestamp::fromLocal(2025, 3, 11, 0, 10)};
    FakeTcpPrinter printer_;
    std::unique_ptr<EndOfDayPage> page_;
    QStringList shown_;
    QStringList sharedFiles_;
    QStringList sharedSubjects_;
};

}  // namespace korvala::testing
