#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "../infrastructure/network/cloud_test_support.h"
#include "domain/services/customer_statement_exporter.h"
#include "infrastructure/network/whatsapp_notification_outbox.h"
#include "platform/documents/export_folder.h"
#include "platform/errors.h"
#include "platform/shared_preferences.h"
#include "presentation/controllers/statement_export_sheet.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/export_bottom_sheet.h"
#include "config/theme/pos_color_palette.h"
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QPointer>

namespace korvala::testing {

// A statement writer over a real export folder: a few bytes per statement under the agreed
// name. The next export can be held on `gate` until it is started, and the written file can
// be taken away before it is shared.
class FolderStatementExporter final : public CustomerStatementExporter {
public:
    explicit FolderStatementExporter(QString folder) : folder_(std::move(folder)) {}

    // The arguments are taken by value because the coroutine can stay suspended on the gate after
    // the caller's own objects are gone; the frame keeps its copies.
    QCoro::Task<QString> exportCustomerStatementExcel(CustomerEntity customer,
                                                      std::vector<FinancialTransactionEntity> transactions,
                                                      QString currency) override {
        // Only the number of transactions goes on to the shared writer; the rows themselves do not
        // affect the file.
        co_return co_await write(std::move(customer), transactions.size(), std::move(currency), QStringLiteral(".xlsx"));
    }
    QCoro::Task<QString> exportCustomerStatementPdf(CustomerEntity customer,
                                                    std::vector<FinancialTransactionEntity> transactions,
                                                    QString currency) override {
        co_return co_await write(std::move(customer), transactions.size(), std::move(currency), QStringLiteral(".pdf"));
    }
    QCoro::Task<> shareFile(QString path, QString subject) override {
        // The error text matters: the failing export test expects it word for word after the
        // sheet's own prefix.
        if (!QFileInfo::exists(path)) throw StateError(QStringLiteral("Paylasilacak dosya bulunamadı."));
        shared.append(path + QStringLiteral(" | ") + subject);
        co_return;
    }

    // Belongs to the writer so that a test can restart it from outside while an export is waiting
    // on it.
    QTimer gate;
    bool isHeld = false;
    bool removesBeforeSharing = false;
    // One entry per successful share, as "path | subject"; a share that throws adds nothing.
    QStringList shared;
    // One entry per export that reached the writer, so its length also tells how many got through.
    QStringList currencies;

private:
    // Both formats end here and differ only in the extension. The content is the row count as
    // text, so two transactions give a file holding "2".
    QCoro::Task<QString> write(CustomerEntity customer, std::size_t count, QString currency, QString extension) {
        // Recorded before the gate, so a test can see that the export began while it is still
        // held.
        currencies.append(currency);
        if (isHeld) {
            // Held until the test starts the gate again with no delay.
            gate.setSingleShot(true);
            // The timer must be running before it is awaited, since awaiting an inactive one does
            // not suspend. The hour is only a ceiling; `gate.start(0)` replaces it and lets the
            // export continue on the next pass of the event loop.
            gate.start(std::chrono::hours(1));
            co_await gate;
        }
        // The date is fixed to the same day as the fixture's clock, which makes the expected file
        // name constant.
        const QString path = folder_.writeFile(
            CustomerStatementExporter::statementFileName(customer.name, QDate(2026, 3, 16), extension),
            QByteArray::number(qulonglong(count)));
        // The path is still returned as if all went well, so the failure first appears in
        // `shareFile`.
        if (removesBeforeSharing) QFile::remove(path);
        co_return path;
    }

    ExportFolder folder_;
};

namespace {

const QString kEvents = QStringLiteral("/api/v1/whatsapp/events");

// The default phone has spaces at both ends to show where the sheet trims it and where it does
// not. A negative balance is a debt, so -1250.5 reads as "Borç" 1.250,50.
CustomerEntity debtor(const QString& phone = QStringLiteral(" +90 555 111 22 33 "), double balance = -1250.5) {
    CustomerEntity customer;
    customer.id = QStringLiteral("C7");
    customer.name = QStringLiteral("Ayşe Öztürk");
    customer.phone = phone;
    customer.balance = balance;
    return customer;
}

// Only the ids are filled in, because these tests depend on how many rows there are and not on
// their content.
std::vector<FinancialTransactionEntity> twoRows() {
    std::vector<FinancialTransactionEntity> rows(2);
    rows[0].id = QStringLiteral("t1");
    rows[1].id = QStringLiteral("t2");
    return rows;
}

// The sheet over a real WhatsApp outbox, signed in to the fake cloud, and a real export folder.
class StatementSheetTest : public CloudTest {
protected:
    void SetUp() override {
        CloudTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        preferences_ = std::make_shared<SharedPreferences>(dir_.filePath(QStringLiteral("shared_preferences.json")));
        preferences_->setString(QStringLiteral("last_authenticated_company_id"), FakeCloud::kCompanyId);
        client_->setJwtToken(cloud_.issueToken());
        // The empty deleter makes this a non-owning handle: `client_` keeps ownership, and a
        // normal shared pointer would delete the client a second time.
        const std::shared_ptr<ApiClient> shared(client_.get(), [](ApiClient*) {});
        outbox_ = std::make_shared<WhatsappNotificationOutbox>(shared, preferences_);
        exporter_ = std::make_shared<FolderStatementExporter>(dir_.filePath(QStringLiteral("exports")));
        // Deliberately "TL" and not the lira sign, so a test can tell the shop's currency from the
        // sheet's fallback.
        settings_.currency = QStringLiteral("TL");
        settings_.businessName = QStringLiteral("Fındık Evi");
    }

    // The services point back into the fixture, through the raw outbox pointer, `this` and the
    // clock's address, so a sheet built on them must not outlive the fixture.
    StatementExportServices services(bool withExporter = true) {
        StatementExportServices services;
        // Without this the exporter stays empty, which is how the sheet learns that no writer is
        // wired.
        if (withExporter) services.exporter = exporter_;
        WhatsappNotificationOutbox* outbox = outbox_.get();
        services.sendDirectly = [outbox](Json event) { return outbox->sendSingleDirectly(std::move(event)); };
        services.enqueue = [outbox](Json event) { return outbox->enqueue(std::move(event)); };
        services.startFlush = [outbox] { outbox->startFlush(); };
        // Read at each call, so a change to `settings_` after the sheet is built is still seen.
        services.settings = [this] { return settings_; };
        services.clock = &clock_;
        return services;
    }

    // Answers every event with this status and body from now on.
    void answerEvents(int status, const char* body) {
        // The handler keeps the `body` pointer and not the text, so the caller has to pass
        // something that lives as long as the route, such as a string literal.
        cloud_.route("POST", kEvents, [status, body](const HttpRequestRecord&) -> std::optional<ScriptedResponse> {
            return ScriptedResponse::json(status, body);
        });
    }

    // Plays the user at the confirmation: it stores the question for later checks and answers
    // without suspending, so no dialog is needed.
    StatementExportSheet::Confirm answering(bool answer) {
        return [this, answer](StatementExportSheet::SummaryQuestion question) -> QCoro::Task<bool> {
            questions_.push_back(std::move(question));
            co_return answer;
        };
    }

    // Reads the outbox's stored list from the preferences instead of asking the outbox, so it
    // shows what was really saved. With nothing stored the result is empty.
    QStringList queuedIds() const {
        QStringList ids;
        for (const QString& text : preferences_->getStringList(WhatsappNotificationOutbox::kStorageKey).value_or(QStringList())) {
            ids.append(jsonString(parseJson(text.toUtf8()), "client_event_id"));
        }
        return ids;
    }

    QTemporaryDir dir_;
    std::shared_ptr<SharedPreferences> preferences_;
    std::shared_ptr<WhatsappNotificationOutbox> outbox_;
    std::shared_ptr<FolderStatementExporter> exporter_;
    Settings settings_;
    // Stands still unless a test advances it, which makes event ids and creation times
    // predictable.
    ManualClock clock_{Timestamp::fromLocal(2026, 3, 16, 10, 30, 0)};
    std::vector<StatementExportSheet::SummaryQuestion> questions_;
};

TEST(StatementBalanceText, TheThreeFormsToTheKurus) {
    using Tone = StatementExportSheet::Tone;
    struct Case {
        double balance;
        const char* currency;
        QString text;
        Tone tone;
    };
    // The cut-off is one kuruş and is not a matter of rounding: 0.009 would round to 0,01 but
    // still counts as settled, while exactly 0.01 is already a credit. Signs are dropped from the
    // amount because the word before it tells the direction.
    const std::vector<Case> cases{
        {-0.005, "₺", QStringLiteral("Bakiye: ₺0,00 (Bakiyesiz)"), Tone::muted},
        {0.009, "₺", QStringLiteral("Bakiye: ₺0,00 (Bakiyesiz)"), Tone::muted},
        {0.01, "₺", QStringLiteral("Alacak: ₺0,01"), Tone::positive},
        {-0.01, "₺", QStringLiteral("Borç: ₺0,01"), Tone::negative},
        {-1250.5, "TL", QStringLiteral("Borç: TL1.250,50"), Tone::negative},
        {12345.675, "₺", QStringLiteral("Alacak: ₺12.345,68"), Tone::positive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.balance);
        EXPECT_EQ(StatementExportSheet::formatBalanceText(c.balance, QString::fromUtf8(c.currency)), c.text);
        // The tone is worked out from the balance alone, so it has to agree with the wording at
        // the same limits.
        EXPECT_EQ(StatementExportSheet::toneOf(c.balance), c.tone);
    }
}

// The statement's file name stays in the export folder whatever the customer is called.
TEST(StatementFileNames, OutsideTextStaysInsideTheFolder) {
    const ExportFolder folder(QStringLiteral("/tmp/korvala-exports-test"));
    // Slashes, backslashes and spaces each become an underscore while dots stay. "../x" turns into
    // ".._x", which is a plain name and no longer a step up to the parent folder.
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("Ayşe Öztürk"), QStringLiteral("korvala_ekstre_Ayşe_Öztürk_20260316.pdf")},
        {QStringLiteral("A/B Ltd."), QStringLiteral("korvala_ekstre_A_B_Ltd._20260316.pdf")},
        {QStringLiteral("../x"), QStringLiteral("korvala_ekstre_.._x_20260316.pdf")},
        {QStringLiteral("..\\..\\etc"), QStringLiteral("korvala_ekstre_.._.._etc_20260316.pdf")},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(CustomerStatementExporter::statementFileName(name, QDate(2026, 3, 16), QStringLiteral(".pdf")), expected);
        const QString path =
            CustomerStatementExporter::statementFilePath(folder, name, QDate(2026, 3, 16), QStringLiteral(".pdf"));
        // Compares the parent directory of the finished path, so a separator surviving in the name
        // would show up here as a different folder.
        EXPECT_EQ(QFileInfo(path).absolutePath(), folder.path());
    }
}

// Without a writer the two file options are disabled and say why; a customer without a phone
// cannot get the summary. The line under the header always shows the lira sign.
TEST_F(StatementSheetTest, OptionsFollowTheSlotAndThePhone) {
    struct Case {
        const char* name;
        bool withExporter;
        QString phone;
        bool whatsApp;
        bool files;
        QString whatsAppSubtitle;
    };
    const std::vector<Case> cases{
        {"all there", true, QStringLiteral("+905551112233"), true, true,
         QStringLiteral("Müşteriye güncel cari bakiye özetini WhatsApp üzerinden ilet")},
        {"no writer", false, QStringLiteral("+905551112233"), true, false,
         QStringLiteral("Müşteriye güncel cari bakiye özetini WhatsApp üzerinden ilet")},
        {"blank phone", true, QStringLiteral("   "), false, true, QStringLiteral("Telefon numarası kayıtlı değil")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new sheet per case, since the writer and the phone are given at construction.
        StatementExportSheet sheet(debtor(c.phone), twoRows(), services(c.withExporter));
        const std::vector<StatementExportSheet::Option> options = sheet.options();
        ASSERT_EQ(options.size(), 3u);
        EXPECT_EQ(options[0].isEnabled, c.whatsApp);
        EXPECT_EQ(options[0].subtitle, c.whatsAppSubtitle);
        EXPECT_EQ(options[1].isEnabled, c.files);
        EXPECT_EQ(options[2].isEnabled, c.files);
        // The tooltip explains a missing writer only; a blank phone is explained in the summary's
        // subtitle instead.
        const std::optional<QString> tooltip =
            c.withExporter ? std::nullopt : std::optional<QString>(StatementExportSheet::unavailable);
        EXPECT_EQ(options[1].tooltip, tooltip);
        EXPECT_EQ(options[2].tooltip, tooltip);
        // The shop's currency is "TL" here, yet this line shows the lira sign; only the summary
        // uses the setting.
        EXPECT_EQ(sheet.countLine(), QStringLiteral("2 hareket — Borç: ₺1.250,50"));
        // Goes past the disabled button straight to the controller, which must cope with the empty
        // exporter itself and leave the sheet open.
        if (!c.withExporter) {
            EXPECT_FALSE(runTask(sheet.exportFile(StatementExportSheet::Action::pdf)).closes);
        }
    }
    // Half a kuruş of debt counts as settled, and an empty list is still counted, as 0.
    StatementExportSheet settled(debtor(QString(), -0.005), {}, services());
    EXPECT_EQ(settled.countLine(), QStringLiteral("0 hareket — Bakiye: ₺0,00 (Bakiyesiz)"));
}

// One action at a time: while the PDF is written all three options are disabled and only the
// PDF shows its spinner; it ends shared under the statement subject with the shop's currency.
TEST_F(StatementSheetTest, AnExportIsBusyThenShared) {
    StatementExportSheet sheet(debtor(), twoRows(), services());
    exporter_->isHeld = true;
    // The task starts running at once and returns here when it reaches the gate, so the sheet is
    // already busy before any event loop turns.
    QCoro::Task<StatementExportSheet::Outcome> running = sheet.exportFile(StatementExportSheet::Action::pdf);
    EXPECT_TRUE(sheet.isBusy());
    const std::vector<StatementExportSheet::Option> busy = sheet.options();
    for (const StatementExportSheet::Option& option : busy) {
        EXPECT_FALSE(option.isEnabled);
        EXPECT_EQ(option.isLoading, option.action == StatementExportSheet::Action::pdf);
    }
    // A second press meanwhile does nothing.
    EXPECT_FALSE(runTask(sheet.exportFile(StatementExportSheet::Action::excel)).closes);
    // Still a single entry: the PDF reached the writer before it was held, and the Excel press
    // never did.
    EXPECT_EQ(exporter_->currencies, QStringList{QStringLiteral("TL")});
    // Lets the held writer finish; without it the wait below would last the gate's full hour.
    exporter_->gate.start(0);
    const StatementExportSheet::Outcome outcome = runTask(std::move(running));
    EXPECT_TRUE(outcome.closes);
    // A successful export has no notice of its own; closing the sheet is the whole answer.
    EXPECT_EQ(outcome.notice, std::nullopt);
    EXPECT_FALSE(sheet.isBusy());
    ASSERT_EQ(exporter_->shared.size(), 1);
    EXPECT_EQ(exporter_->shared.front(), dir_.filePath(QStringLiteral("exports/korvala_ekstre_Ayşe_Öztürk_20260316.pdf")) +
                                             QStringLiteral(" | Cari Hesap Ekstresi — Ayşe Öztürk"));
}

// A file gone before it is shared fails the export with the sharing step's own words; the sheet
// stays open and idle.
TEST_F(StatementSheetTest, AFailingExportIsToldInRed) {
    StatementExportSheet sheet(debtor(), twoRows(), services());
    exporter_->removesBeforeSharing = true;
    // Both pairs have the same type because pair deduction turns the two literals into plain
    // character pointers, whatever their lengths. Running both actions on one sheet also shows
    // that a failure does not block the next export.
    for (const auto& [action, prefix] : {std::pair{StatementExportSheet::Action::excel, "Excel"},
                                         std::pair{StatementExportSheet::Action::pdf, "PDF"}}) {
        const StatementExportSheet::Outcome outcome = runTask(sheet.exportFile(action));
        EXPECT_FALSE(outcome.closes);
        EXPECT_EQ(outcome.notice,
                  QString::fromUtf8(prefix) + QStringLiteral(" oluşturulamadı: Paylasilacak dosya bulunamadı."));
        EXPECT_FALSE(sheet.isBusy());
    }
    EXPECT_TRUE(exporter_->shared.isEmpty());
}

// The summary as the cloud receives it: the shop's currency and name in the message and the
// parameters, the trimmed phone, the confirmation's wording and colour.
TEST_F(StatementSheetTest, AnAcceptedSummaryIsSentOnce) {
    StatementExportSheet sheet(debtor(), twoRows(), services());
    const StatementExportSheet::Outcome outcome = runTask(sheet.sendSummary(answering(true)));
    EXPECT_TRUE(outcome.closes);
    EXPECT_EQ(outcome.notice, StatementExportSheet::sentText);
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(questions_[0].title, QStringLiteral("WhatsApp Bakiye Özeti"));
    EXPECT_EQ(questions_[0].body, QStringLiteral("Sayın Ayşe Öztürk için güncel cari bakiye özeti arka planda WhatsApp "
                                                 "üzerinden iletilecektir."));
    // The question shows the phone exactly as stored, spaces included, whereas the event sent
    // below carries it trimmed.
    EXPECT_EQ(questions_[0].recipient, QStringLiteral("Alıcı:  +90 555 111 22 33 "));
    EXPECT_EQ(questions_[0].balanceText, QStringLiteral("Borç: TL1.250,50"));
    EXPECT_EQ(questions_[0].tone, StatementExportSheet::Tone::negative);
    ASSERT_EQ(cloud_.whatsappEvents().size(), 1);
    const Json& sent = cloud_.whatsappEvents().front();
    // The id joins a fixed prefix, the customer's id and the clock's milliseconds, which is why
    // the clock must not move between sending and this check.
    EXPECT_EQ(jsonString(sent, "client_event_id"), QStringLiteral("wa_stmt_C7_") +
                                                       QString::number(clock_.now().epochMilliseconds()));
    EXPECT_EQ(jsonString(sent, "event_key"), QStringLiteral("balance_reminder"));
    EXPECT_EQ(jsonString(sent, "recipient"), QStringLiteral("+90 555 111 22 33"));
    // The order is part of the contract: customer, balance text, then shop name.
    EXPECT_EQ(sent["parameters"], Json::array({"Ayşe Öztürk", "Borç: TL1.250,50", "Fındık Evi"}));
    EXPECT_EQ(jsonString(sent, "fallback_body"),
              QStringLiteral("Sayın Ayşe Öztürk, güncel hesap özetiniz (2 işlem) — Borç: TL1.250,50. Bilgilerinize "
                             "sunarız. — Fındık Evi"));
    // Local time to the millisecond, with no zone offset.
    EXPECT_EQ(jsonString(sent, "created_at"), QStringLiteral("2026-03-16T10:30:00.000"));
    // A summary the cloud accepted directly must not be left in the queue too, or it would go out
    // again later.
    EXPECT_TRUE(queuedIds().isEmpty());
}

// Missing settings fall back to the lira sign and "İşletme"; a declined question sends nothing.
TEST_F(StatementSheetTest, DeclinedOrWithoutSettings) {
    StatementExportServices bare = services();
    // The callback itself is present but returns nothing, which is the case of settings that are
    // not there.
    bare.settings = [] { return std::optional<Settings>(); };
    StatementExportSheet sheet(debtor(), twoRows(), bare);
    const StatementExportSheet::Outcome declined = runTask(sheet.sendSummary(answering(false)));
    EXPECT_FALSE(declined.closes);
    EXPECT_EQ(declined.notice, std::nullopt);
    EXPECT_FALSE(sheet.isBusy());
    EXPECT_TRUE(cloud_.requestsTo("POST", kEvents).isEmpty());
    EXPECT_EQ(questions_.back().balanceText, QStringLiteral("Borç: ₺1.250,50"));
    // The same sheet asks again after a refusal, so declining must have left it idle.
    EXPECT_TRUE(runTask(sheet.sendSummary(answering(true))).closes);
    ASSERT_EQ(cloud_.whatsappEvents().size(), 1);
    EXPECT_EQ(cloud_.whatsappEvents().front()["parameters"][2], "İşletme");
}

// The cloud's answers: a duplicate counts as sent; a refusal is told and the sheet stays, and
// the next press carries the same event id; an unreachable cloud queues the event once.
TEST_F(StatementSheetTest, TheCloudsAnswersUnderOneEventId) {
    StatementExportSheet sheet(debtor(), twoRows(), services());
    // A 422 is a final answer, so the sheet reports it and stays open; the 503 further down is
    // temporary and leads to the queue.
    answerEvents(422, R"({"error":"invalid_recipient"})");
    const StatementExportSheet::Outcome refused = runTask(sheet.sendSummary(answering(true)));
    EXPECT_FALSE(refused.closes);
    ASSERT_TRUE(refused.notice);
    EXPECT_TRUE(refused.notice->startsWith(StatementExportSheet::sendFailurePrefix)) << refused.notice->toStdString();
    EXPECT_FALSE(sheet.isBusy());
    // Kept as the reference for every later request in this test.
    const QByteArray firstKey = cloud_.requests().last().header("idempotency-key");

    // The event id contains the time, so an id made anew on the second press would differ by
    // 60000. An equal key therefore proves that the sheet held on to its first id.
    clock_.advanceMilliseconds(60'000);
    answerEvents(503, R"({"error":"unavailable"})");
    const StatementExportSheet::Outcome queued = runTask(sheet.sendSummary(answering(true)));
    EXPECT_TRUE(queued.closes);
    EXPECT_EQ(queued.notice, StatementExportSheet::queuedText);
    EXPECT_EQ(cloud_.requestsTo("POST", kEvents).at(1).header("idempotency-key"), firstKey);
    // The flush started behind it tries once more and keeps the event.
    ASSERT_TRUE(QTest::qWaitFor([this] { return cloud_.requestsTo("POST", kEvents).size() >= 3; }, 60'000));
    // The header is "wa-event-" followed by the event id, so cutting the prefix gives the id to
    // look for. A list of exactly one shows that the event was queued once.
    EXPECT_EQ(queuedIds(), QStringList{QString::fromUtf8(firstKey).mid(QStringLiteral("wa-event-").size())});

    answerEvents(200, R"({"duplicate":true})");
    const StatementExportSheet::Outcome duplicate = runTask(sheet.sendSummary(answering(true)));
    EXPECT_TRUE(duplicate.closes);
    EXPECT_EQ(duplicate.notice, StatementExportSheet::sentText);
    // Covers the direct sends and the background flush alike, so the cloud can recognise all of
    // them as one event.
    for (const HttpRequestRecord& request : cloud_.requestsTo("POST", kEvents)) {
        EXPECT_EQ(request.header("idempotency-key"), firstKey);
    }
}

// The sheet on a shown window, by keyboard alone.
class ExportSheetWidget : public StatementSheetTest {
protected:
    void SetUp() override {
        StatementSheetTest::SetUp();
        // The notification host is a single shared instance, so notices left by an earlier test
        // would otherwise be counted in this one.
        drainNotices();
        window_.resize(1280, 720);
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }
    void TearDown() override {
        // The pointer clears itself if the dialog has already been destroyed. A sheet still open
        // is deleted before the base fixture is taken down, because its services point into that
        // fixture.
        if (sheet_) delete sheet_.data();
        StatementSheetTest::TearDown();
    }
    ExportBottomSheet* openSheet(bool withExporter = true, const QString& phone = QStringLiteral("+905551112233")) {
        sheet_ = new ExportBottomSheet(&window_, debtor(phone), twoRows(), services(withExporter));
        sheet_->place();
        // The qualified call picks QDialog's own `open`, which shows the sheet and returns at
        // once, leaving the test free to send keys.
        sheet_->QDialog::open();
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a pointer.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet_));
        sheet_->activateWindow();
        // Qt reports a focus widget only for the active window, and the tests send their keys to
        // that widget.
        EXPECT_TRUE(QTest::qWaitForWindowActive(sheet_));
        return sheet_;
    }
    // Collects the pending notices in order with their colours and leaves the host empty. The loop
    // relies on `dismiss` moving on to the next notice; one without a background colour gives an
    // invalid QColor.
    static QList<std::pair<QString, QColor>> drainNotices() {
        QList<std::pair<QString, QColor>> shown;
        AppNotificationHost& host = AppNotificationHost::instance();
        host.mount();
        while (host.state().current) {
            shown.append({host.state().current->text, host.state().current->backgroundColor.value_or(QColor())});
            host.dismiss();
        }
        host.unmount();
        return shown;
    }
    // Needs a live sheet, so it must not be called once the sheet may have closed.
    QPushButton* option(StatementExportSheet::Action action) const { return sheet_->optionButton(action); }

    QWidget window_;
    QPointer<ExportBottomSheet> sheet_;
};

// Space on the summary option opens the question with "WhatsApp İlet" ready; Enter sends, the
// sheet closes and the green notice follows.
TEST_F(ExportSheetWidget, TheSummaryByKeyboard) {
    openSheet();
    option(StatementExportSheet::Action::whatsAppSummary)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // The question is opened from the running action, so the test waits for it; the minute is an
    // upper limit and the wait ends as soon as it appears.
    ASSERT_TRUE(QTest::qWaitFor([this] { return sheet_->confirmation() != nullptr; }, 60'000));
    QDialog* question = sheet_->confirmation();
    // The sheet is already busy while the question is open, not only once sending starts.
    EXPECT_FALSE(option(StatementExportSheet::Action::pdf)->isEnabled());
    EXPECT_EQ(question->findChild<QLabel*>(QStringLiteral("summaryBalance"))->text(), QStringLiteral("Borç: TL1.250,50"));
    ASSERT_NE(question->focusWidget(), nullptr);
    EXPECT_EQ(question->focusWidget()->objectName(), QStringLiteral("summaryYes"));
    QTest::keyClick(question->focusWidget(), Qt::Key_Return);
    // Closing may destroy the dialog, so the cleared pointer is checked before visibility is asked
    // for.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !sheet_ || !sheet_->isVisible(); }, 60'000));
    EXPECT_EQ(cloud_.whatsappEvents().size(), 1);
    const auto notices = drainNotices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].first, StatementExportSheet::sentText);
    EXPECT_EQ(notices[0].second, PosFixedColors::brandGreen);
}

// While the PDF is written every option is disabled and Esc does not close the sheet; once it
// is shared the sheet closes.
TEST_F(ExportSheetWidget, TheBusySheetHoldsUntilTheFileIsShared) {
    openSheet();
    exporter_->isHeld = true;
    option(StatementExportSheet::Action::pdf)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // No waiting is needed: the key press runs the export up to the gate before it returns. It is
    // an ASSERT because the checks below mean nothing on an idle sheet.
    ASSERT_TRUE(sheet_->sheet().isBusy());
    for (const auto action : {StatementExportSheet::Action::whatsAppSummary, StatementExportSheet::Action::pdf,
                              StatementExportSheet::Action::excel}) {
        EXPECT_FALSE(option(action)->isEnabled());
    }
    QTest::keyClick(sheet_, Qt::Key_Escape);
    EXPECT_TRUE(sheet_ && sheet_->isVisible());
    exporter_->gate.start(0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !sheet_ || !sheet_->isVisible(); }, 60'000));
    EXPECT_EQ(exporter_->shared.size(), 1);
    // The file's success is silent, unlike the summary's.
    EXPECT_TRUE(drainNotices().isEmpty());
}

// With no writer wired and no phone, nothing can be taken; Esc closes the sheet.
TEST_F(ExportSheetWidget, NothingToTakeAndEscCloses) {
    openSheet(false, QString());
    for (const auto action : {StatementExportSheet::Action::whatsAppSummary, StatementExportSheet::Action::pdf,
                              StatementExportSheet::Action::excel}) {
        EXPECT_FALSE(option(action)->isEnabled());
    }
    // Both file options give the missing writer as the reason, even though the phone is missing as
    // well.
    EXPECT_EQ(option(StatementExportSheet::Action::pdf)->toolTip(), StatementExportSheet::unavailable);
    EXPECT_EQ(option(StatementExportSheet::Action::excel)->toolTip(), StatementExportSheet::unavailable);
    // The counterpart of the busy case: with no action running, the same key closes the sheet.
    QTest::keyClick(sheet_, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !sheet_ || !sheet_->isVisible(); }, 60'000));
}

}  // namespace
}  // namespace korvala::testing
