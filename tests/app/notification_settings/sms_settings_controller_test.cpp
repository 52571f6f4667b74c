/*
 * Checks the controller behind the SMS settings page without any widgets, from the text of its
 * fields to the record a save hands over. Most tests inject two functions for the status fetch and
 * the settings write, run the returned coroutines to their end with runTask, and then read the
 * captured records. The write reads its outcome from fixture members at call time, so one
 * controller can meet success, refusal and an exception in turn. The link status tests instead use
 * a real ApiClient against a fake cloud, and script each reply before the load that should receive
 * it.
 */
#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <chrono>
#include <functional>
#include <vector>

#include "domain/notifications/template_entry_text.h"
#include "infrastructure/network/api_client.h"
#include "presentation/controllers/sms_settings_controller.h"
#include "presentation/controllers/sms_templates_model.h"
#include "providers/notification_settings_providers.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

using namespace std::chrono_literals;
using Result = SmsSettingsController::SaveResult;

// With a zero pause the coroutine finishes without suspending. A positive pause hands back a task
// that is still pending, which a test needs to look at the controller in the middle of a save.
QCoro::Task<bool> answerAfter(bool value, std::chrono::milliseconds pause) {
    if (pause.count() > 0) co_await QCoro::sleepFor(pause);
    co_return value;
}

QCoro::Task<QByteArray> statusBody(QByteArray body) { co_return body; }

// The co_return after the throw is never reached, but it makes this function a coroutine. The
// exception is therefore kept in the task and surfaces where the task is awaited, not at the call.
QCoro::Task<bool> throwing() {
    throw std::runtime_error("disk dolu");
    co_return false;
}

// A valid record with a 09:00 to 18:00 window. The last run is set so that a test can see it
// cleared, and smsEnabled and the channel differ from the values a save writes, so an overwrite
// shows.
Settings shopSettings() {
    Settings settings;
    settings.smsEnabled = true;
    settings.smsAutoDebtReminderEnabled = true;
    settings.smsAutoDebtReminderMinAmount = 150.5;
    settings.smsAutoDebtReminderDays = 20;
    settings.autoDebtReminderRepeatDays = 3;
    settings.autoDebtReminderChannel = QStringLiteral("both");
    settings.autoDebtReminderStartMinute = 540;
    settings.autoDebtReminderEndMinute = 1080;
    settings.autoDebtReminderLastRun = Timestamp::fromUtc(2026, 12, 29, 8);
    return settings;
}

// A controller over a save that answers `stored` (after `pause`) and records what it was given.
class SmsSettingsControllerTest : public ::testing::Test {
protected:
    // The signal is connected after construction, so redraws_ counts only what happens afterwards.
    // The lambdas hold `this`, so the controller must not outlive the fixture.
    std::unique_ptr<SmsSettingsController> open(Settings settings) {
        SmsSettingsController::Services services;
        services.fetchStatus = [] { return statusBody(R"({"status":"close"})"); };
        services.updateSettings = [this](Settings record) {
            // The record is captured before the outcome is chosen, so saves that fail or throw are
            // in saved_ too. isThrowing_ wins over stored_.
            saved_.push_back(record);
            if (isThrowing_) return throwing();
            return answerAfter(stored_, pause_);
        };
        auto controller = std::make_unique<SmsSettingsController>(std::move(settings), std::move(services));
        QObject::connect(controller.get(), &SmsSettingsController::changed, [this] { ++redraws_; });
        return controller;
    }

    std::vector<Settings> saved_;
    bool stored_ = true;
    bool isThrowing_ = false;
    std::chrono::milliseconds pause_{0};
    int redraws_ = 0;
};

// A whole amount is shown without decimals, a fractional one with a comma and two places: 250
// gives "250" and 150.5 gives "150,50". The record has no template list set, and the controller
// shows twelve entries.
TEST_F(SmsSettingsControllerTest, opensWithTheRecordsValues) {
    Settings settings = shopSettings();
    settings.smsAutoDebtReminderMinAmount = 250;
    const auto controller = open(settings);
    EXPECT_EQ(controller->minAmountText(), "250");
    EXPECT_EQ(controller->ageDaysText(), "20");
    EXPECT_EQ(controller->repeatDaysText(), "3");
    EXPECT_TRUE(controller->isReminderEnabled());
    EXPECT_EQ(controller->startMinute(), 540);
    EXPECT_EQ(controller->endMinute(), 1080);
    // The loading flag is set from construction on and stays set here, because this test never
    // starts a status load.
    EXPECT_TRUE(controller->isLoadingWhatsApp());
    EXPECT_FALSE(controller->isWhatsAppConnected());
    EXPECT_FALSE(controller->isDirty());
    EXPECT_EQ(controller->templates().size(), 12u);
    EXPECT_FALSE(controller->isStoredListUnreadable());
    EXPECT_EQ(minAmountFieldText(150.5), "150,50");
    EXPECT_EQ(minAmountFieldText(0.07), "0,07");
    EXPECT_EQ(minAmountFieldText(-3), "-3");
}

// After close() the setters and the tile toggle have no effect. The zero redraws also show that
// close() itself does not emit changed.
TEST_F(SmsSettingsControllerTest, editsAfterThePageIsGoneChangeNothing) {
    const auto controller = open(shopSettings());
    controller->close();
    controller->setReminderEnabled(false);
    controller->setMinAmountText("1");
    controller->setTemplateWhatsAppEnabled(0, false);
    controller->toggleTile(0);
    EXPECT_TRUE(controller->isReminderEnabled());
    EXPECT_EQ(controller->minAmountText(), "150,50");
    EXPECT_EQ(controller->templates()[0]["whatsapp_enabled"], true);
    EXPECT_TRUE(controller->expandedTiles().empty());
    EXPECT_FALSE(controller->isDirty());
    EXPECT_EQ(redraws_, 0);
}

// Each case opens a fresh controller, applies at most one edit and compares the one record handed
// to the write. `stored` changes the record before the controller opens, `edit` acts on the open
// controller, and an empty function is skipped.
TEST_F(SmsSettingsControllerTest, saveMapsTheWorkingCopyOntoTheRecord) {
    struct Case {
        const char* name;
        std::function<void(Settings&)> stored;
        std::function<void(SmsSettingsController&)> edit;
        // True when the amount, a day count or the window differs from the opened record, or when
        // reminders go from off to on. Turning them off or switching a template keeps the last
        // run. Amounts are compared as numbers, so " 150,5 " retyped over 150.5 is no change.
        bool clearsLastRun;
        double amount;
    };
    const Case cases[] = {
        {"untouched, decimals kept", {}, {}, false, 150.5},
        {"amount changed", {}, [](SmsSettingsController& c) { c.setMinAmountText("150,75"); }, true, 150.75},
        {"amount retyped to the same value", {}, [](SmsSettingsController& c) { c.setMinAmountText(" 150,5 "); }, false,
         150.5},
        {"days changed", {}, [](SmsSettingsController& c) { c.setAgeDaysText("21"); }, true, 150.5},
        {"repeat changed", {}, [](SmsSettingsController& c) { c.setRepeatDaysText("4"); }, true, 150.5},
        {"start picked", {}, [](SmsSettingsController& c) { c.pickStartMinute(600); }, true, 150.5},
        {"end picked", {}, [](SmsSettingsController& c) { c.pickEndMinute(1290); }, true, 150.5},
        {"reminders turned off only", {}, [](SmsSettingsController& c) { c.setReminderEnabled(false); }, false, 150.5},
        {"reminders turned on only", [](Settings& s) { s.smsAutoDebtReminderEnabled = false; },
         [](SmsSettingsController& c) { c.setReminderEnabled(true); }, true, 150.5},
        {"a template switched", {}, [](SmsSettingsController& c) { c.setTemplateWhatsAppEnabled(2, false); }, false,
         150.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings settings = shopSettings();
        if (c.stored) c.stored(settings);
        // The controller has no edit for this field here, so finding it in the saved record shows
        // that a save starts from the whole opened record and does not build a new one.
        settings.businessName = QStringLiteral("Kadıköy Bakkal");
        const auto controller = open(settings);
        if (c.edit) c.edit(*controller);
        // saved_ is shared by the whole loop. Without the clear, the check for exactly one record
        // would fail from the second case on.
        saved_.clear();
        const auto outcome = runTask(controller->save());
        ASSERT_EQ(outcome.result, Result::saved);
        ASSERT_EQ(saved_.size(), 1u);
        const Settings& record = saved_[0];
        EXPECT_EQ(record.autoDebtReminderLastRun.has_value(), !c.clearsLastRun);
        EXPECT_DOUBLE_EQ(record.smsAutoDebtReminderMinAmount, c.amount);
        // These two are written the same way in every case, even the untouched one: the record
        // opens with true and "both" and is saved with false and "whatsapp".
        EXPECT_FALSE(record.smsEnabled);
        EXPECT_EQ(record.autoDebtReminderChannel, "whatsapp");
        EXPECT_EQ(record.businessName, "Kadıköy Bakkal");
        // The template list is written on every save, edited or not, and it must match the
        // controller's working list.
        EXPECT_EQ(parseJson(*record.smsTemplate), controller->templates());
        EXPECT_FALSE(controller->isDirty());
        EXPECT_FALSE(controller->isSaving());
    }
}

TEST_F(SmsSettingsControllerTest, emptyListSavesTheTwelveBuiltIns) {
    Settings settings = shopSettings();
    settings.smsTemplate = QString();
    const auto controller = open(settings);
    ASSERT_EQ(runTask(controller->save()).result, Result::saved);
    // The built-in entries are written out in full, so after one save the record carries its own
    // copy of the list.
    EXPECT_EQ(parseJson(*saved_.at(0).smsTemplate), builtInSmsTemplateList());
}

// An amount of 0 passes while an age of 0 days does not, and days must be a whole number, so "1.5"
// is refused. A comma is the decimal sign, and "1.250,50" with a dot before it is accepted.
TEST_F(SmsSettingsControllerTest, fieldsAreCheckedOnlyWithRemindersOn) {
    struct Case {
        const char* amount;
        const char* days;
        bool isValid;
    };
    const Case cases[] = {
        {"50,5", "1", true}, {"0", "15", true},  {"1.250,50", "15", true}, {"-1", "15", false},
        {"abc", "15", false}, {"", "15", false}, {"100", "0", false},      {"100", "1.5", false},
        {"100", "x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.amount) + " / " + c.days);
        const auto controller = open(shopSettings());
        controller->setMinAmountText(c.amount);
        controller->setAgeDaysText(c.days);
        saved_.clear();
        EXPECT_EQ(runTask(controller->save()).result, c.isValid ? Result::saved : Result::invalid);
        // A refused save stops before the write, so nothing is captured.
        EXPECT_EQ(saved_.empty(), !c.isValid);
    }
    EXPECT_EQ(reminderDaysError("1.5"), QStringLiteral("En az 1 gün"));
    EXPECT_EQ(minAmountError("-1"), QStringLiteral("Geçerli tutar"));

    // Off: the same bad fields fall back to 100, 15 and 7, and are saved.
    const auto controller = open(shopSettings());
    controller->setMinAmountText("abc");
    controller->setAgeDaysText("");
    controller->setRepeatDaysText("yedi");
    // Switching off after the bad edits is enough, because the fields are checked against the
    // switch as it stands when save() runs.
    controller->setReminderEnabled(false);
    saved_.clear();
    ASSERT_EQ(runTask(controller->save()).result, Result::saved);
    EXPECT_DOUBLE_EQ(saved_[0].smsAutoDebtReminderMinAmount, 100.0);
    EXPECT_EQ(saved_[0].smsAutoDebtReminderDays, 15);
    EXPECT_EQ(saved_[0].autoDebtReminderRepeatDays, 7);
}

// Start and end both at 540 leave a window of no length. With reminders on, the save stops before
// the write and clears its saving flag, so the same controller can save again. With reminders off,
// the same window is stored as it is.
TEST_F(SmsSettingsControllerTest, windowIsRefusedOnlyWithRemindersOn) {
    const auto controller = open(shopSettings());
    controller->pickStartMinute(540);
    controller->pickEndMinute(540);
    const auto refused = runTask(controller->save());
    EXPECT_EQ(refused.result, Result::windowRefused);
    EXPECT_EQ(refused.notice, SmsSettingsController::windowRefusal);
    EXPECT_TRUE(saved_.empty());
    EXPECT_FALSE(controller->isSaving());
    controller->setReminderEnabled(false);
    EXPECT_EQ(runTask(controller->save()).result, Result::saved);
    EXPECT_EQ(saved_.at(0).autoDebtReminderStartMinute, 540);
    EXPECT_EQ(saved_.at(0).autoDebtReminderEndMinute, 540);
}

// Only the shown text is clamped to the day: -30 reads "00:00" and 2000 reads "23:59", while 1290
// is 21 * 60 + 30 and reads "21:30". The record keeps the raw numbers until a time is picked, and
// since nothing counts as changed the last run survives.
TEST_F(SmsSettingsControllerTest, minutesOutsideTheDayAreShownAsReadAndSavedUnlessPicked) {
    Settings settings = shopSettings();
    settings.autoDebtReminderStartMinute = -30;
    settings.autoDebtReminderEndMinute = 2000;
    const auto controller = open(settings);
    EXPECT_EQ(formatReminderMinute(controller->startMinute()), "00:00");
    EXPECT_EQ(formatReminderMinute(controller->endMinute()), "23:59");
    EXPECT_EQ(formatReminderMinute(1290), "21:30");
    ASSERT_EQ(runTask(controller->save()).result, Result::saved);
    EXPECT_EQ(saved_[0].autoDebtReminderStartMinute, -30);
    EXPECT_EQ(saved_[0].autoDebtReminderEndMinute, 2000);
    EXPECT_TRUE(saved_[0].autoDebtReminderLastRun.has_value());
}

// One controller goes through a write that answers false, one that throws and one that succeeds.
// Both failures keep the edits dirty, and the later saves get through only because a failure,
// thrown or not, ends the saving state.
TEST_F(SmsSettingsControllerTest, aFailedSaveKeepsThePageAndItsEdits) {
    stored_ = false;
    const auto controller = open(shopSettings());
    controller->setAgeDaysText("30");
    const auto failed = runTask(controller->save());
    EXPECT_EQ(failed.result, Result::failed);
    EXPECT_EQ(failed.notice, SmsSettingsController::saveFailedNotice);
    EXPECT_TRUE(controller->isDirty());
    EXPECT_FALSE(controller->isSaving());
    EXPECT_EQ(controller->ageDaysText(), "30");

    isThrowing_ = true;
    const auto thrown = runTask(controller->save());
    EXPECT_EQ(thrown.result, Result::failed);
    // The text of the exception is appended to the fixed prefix, so what the write throws is what
    // the user reads.
    EXPECT_EQ(thrown.notice, SmsSettingsController::saveErrorPrefix + QStringLiteral("disk dolu"));
    EXPECT_TRUE(controller->isDirty());

    isThrowing_ = false;
    stored_ = true;
    EXPECT_EQ(runTask(controller->save()).result, Result::saved);
}

TEST_F(SmsSettingsControllerTest, aSaveRunsOnceAndStopsTouchingAClosedPage) {
    pause_ = 30ms;
    const auto controller = open(shopSettings());
    controller->setAgeDaysText("30");
    // A QCoro task starts running when it is called, so the save is already waiting in the 30 ms
    // write before anything awaits it.
    QCoro::Task<SmsSettingsController::SaveOutcome> first = controller->save();
    EXPECT_TRUE(controller->isSaving());
    // The edit is still unsaved, yet the controller does not count as guarded while the save is
    // pending.
    EXPECT_FALSE(controller->isGuarded());
    EXPECT_EQ(runTask(controller->save()).result, Result::ignored);
    controller->close();
    // The write itself succeeds, but the page was closed while it ran. The outcome is therefore
    // ignored and the dirty flag is left as it was.
    EXPECT_EQ(runTask(std::move(first)).result, Result::ignored);
    EXPECT_EQ(saved_.size(), 1u);
    EXPECT_TRUE(controller->isDirty());
}

TEST_F(SmsSettingsControllerTest, templateEditsGoThroughTheWorkingList) {
    const auto controller = open(shopSettings());
    controller->setTemplateWhatsAppEnabled(0, false);
    // Switching an event off remembers nothing. Only switching it on again yields a set, which
    // then holds the id of that entry.
    EXPECT_FALSE(controller->rememberedWhatsAppEvents().has_value());
    controller->setTemplateWhatsAppEnabled(0, true);
    EXPECT_EQ(*controller->rememberedWhatsAppEvents(), (std::set<QString>{QStringLiteral("sale_created")}));

    // Built-in entries offer neither reset nor delete.
    controller->removeTemplate(0);
    controller->resetTemplate(0);
    EXPECT_EQ(controller->templates().size(), 12u);

    // A copy is edited and put back with replaceTemplate. Once whatsapp_custom is true the entry
    // can be reset, which restores the built-in text and the flag, unlike entry 0 above.
    Json custom = controller->templates()[5];
    custom["whatsapp_custom"] = true;
    custom["whatsapp_template"] = "Özel";
    controller->replaceTemplate(5, custom);
    controller->resetTemplate(5);
    EXPECT_EQ(controller->templates()[5]["whatsapp_custom"], false);
    EXPECT_EQ(controller->templates()[5]["whatsapp_template"], builtInSmsTemplateList()[5]["whatsapp_template"]);

    // The new entry lands at index 12, behind the twelve built-ins, and can be removed since it is
    // not one of them.
    controller->appendTemplate(Json{{"id", "promo"}, {"name", "Kampanya"}});
    controller->toggleTile(3);
    controller->toggleTile(12);
    controller->toggleTile(11);
    controller->toggleTile(11);
    // Tile 12 was open, so its index has to leave the set with the entry, while tile 3 lies before
    // it and keeps its number. Tile 11 was toggled twice and is closed again.
    controller->removeTemplate(12);
    EXPECT_EQ(controller->templates().size(), 12u);
    EXPECT_EQ(controller->expandedTiles(), (std::set<int>{3}));
}

// Opening a tile emits changed once so that the page redraws, but it does not make the record
// dirty.
TEST_F(SmsSettingsControllerTest, openingATileIsNotAnEdit) {
    const auto controller = open(shopSettings());
    controller->toggleTile(4);
    EXPECT_EQ(controller->expandedTiles(), (std::set<int>{4}));
    EXPECT_FALSE(controller->isDirty());
    EXPECT_EQ(redraws_, 1);
}

TEST_F(SmsSettingsControllerTest, unreadableListIsNamedAndStillEditable) {
    Settings settings = shopSettings();
    // This is well-formed JSON, but an object where a list is expected. The controller reports it
    // as unreadable and works on the built-in list.
    settings.smsTemplate = QStringLiteral(R"({"id":"sale"})");
    const auto controller = open(settings);
    EXPECT_TRUE(controller->isStoredListUnreadable());
    EXPECT_EQ(controller->templates(), builtInSmsTemplateList());
}

TEST(SmsSettingsLabels, currencyInTheMinimumLabel) {
    EXPECT_EQ(minAmountLabel("TL"), "Min. Tutar (TL)");
    EXPECT_EQ(minAmountLabel(""), "Min. Tutar (₺)");
    EXPECT_EQ(minAmountLabel("₺"), "Min. Tutar (₺)");
}

// The link status over a real client and the fake cloud.
class SmsStatusLoadTest : public ::testing::Test {
protected:
    // The client gets its address and token before reopen(), because the status fetcher made there
    // takes the client.
    void SetUp() override {
        ASSERT_TRUE(cloud_.listen());
        client_ = std::make_shared<ApiClient>(cloud_.baseUrl(), std::chrono::milliseconds(3000));
        client_->setJwtToken(cloud_.issueToken());
        reopen();
    }

    // Gives a controller with no known link, so an earlier case cannot leave its connection behind
    // for the next one.
    void reopen() {
        SmsSettingsController::Services services;
        services.fetchStatus = whatsAppStatusFetcher(client_);
        services.updateSettings = [](Settings) { return answerAfter(true, 0ms); };
        controller_ = std::make_unique<SmsSettingsController>(Settings{}, std::move(services));
    }

    void answer(int status, QByteArray body) { cloud_.whatsAppStatus() = ScriptedResponse::json(status, std::move(body)); }

    FakeCloud cloud_;
    std::shared_ptr<ApiClient> client_;
    std::unique_ptr<SmsSettingsController> controller_;
};

// The phone is preferred as the label and the name is used only without one. A phone sent as a
// number becomes text, and a body that is not an object counts as not connected on a first load.
// The loading flag ends in every case, also after the 500.
TEST_F(SmsStatusLoadTest, answersSetTheLinkOnFirstLoad) {
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        bool isConnected;
        std::optional<QString> label;
    };
    const Case cases[] = {
        {"open with a phone", 200, R"({"status":"open","phone":"+905551112233","name":"Dükkan"})", true,
         QStringLiteral("+905551112233")},
        {"open with a name only", 200, R"({"status":"open","name":"Dükkan"})", true, QStringLiteral("Dükkan")},
        {"closed", 200, R"({"status":"close"})", false, std::nullopt},
        {"not an object", 200, R"(["open"])", false, std::nullopt},
        {"a number as phone", 200, R"({"status":"open","phone":905551112233})", true, QStringLiteral("905551112233")},
        {"server error", 500, R"({"error":"x"})", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reopen();
        answer(c.status, c.body);
        runTask(controller_->loadWhatsAppStatus());
        EXPECT_FALSE(controller_->isLoadingWhatsApp());
        EXPECT_EQ(controller_->isWhatsAppConnected(), c.isConnected);
        EXPECT_EQ(controller_->whatsAppLabel(), c.label);
    }
    // One request per case, which also shows that the 500 is not retried.
    EXPECT_EQ(cloud_.requestsTo("GET", "/api/v1/whatsapp/evolution/status").size(), 6);
}

// The same controller is kept throughout, so the link from the first load must survive a 500, a
// dropped connection and a body that is not JSON. Only the first reply sets the label, and it is
// still there after the drop.
TEST_F(SmsStatusLoadTest, failuresKeepTheLastKnownLink) {
    answer(200, R"({"status":"open","phone":"+905551112233"})");
    runTask(controller_->loadWhatsAppStatus());
    ASSERT_TRUE(controller_->isWhatsAppConnected());
    answer(500, R"({"error":"x"})");
    runTask(controller_->loadWhatsAppStatus());
    EXPECT_TRUE(controller_->isWhatsAppConnected());
    ScriptedResponse dropped;
    dropped.dropConnection = true;
    cloud_.whatsAppStatus() = dropped;
    runTask(controller_->loadWhatsAppStatus());
    EXPECT_TRUE(controller_->isWhatsAppConnected());
    EXPECT_EQ(controller_->whatsAppLabel(), QStringLiteral("+905551112233"));
    answer(200, "kırık{");
    runTask(controller_->loadWhatsAppStatus());
    EXPECT_TRUE(controller_->isWhatsAppConnected());
    EXPECT_FALSE(controller_->isLoadingWhatsApp());
}

TEST_F(SmsStatusLoadTest, anAnswerAfterThePageClosedIsDropped) {
    answer(200, R"({"status":"open","phone":"+905551112233"})");
    // The page is closed before the load is started. The load still runs to its end, but it
    // touches neither the link nor the loading flag.
    controller_->close();
    runTask(controller_->loadWhatsAppStatus());
    EXPECT_FALSE(controller_->isWhatsAppConnected());
    EXPECT_TRUE(controller_->isLoadingWhatsApp());
}

}  // namespace
}  // namespace korvala::testing
