/*
 * Drives the admin step, the success page and the first sync view through their widgets, with
 * simulated keys and clicks against a scripted cloud. A submitted form leads to a registration
 * request and then a sign-in; the outcome decides whether the router moves to the success page,
 * moves to the sign-in form or stays on the admin step. The gate is on while a save runs and stays
 * on through the success page until the first sync succeeds, whereas a failed save or sign-in
 * turns it off. Results are read from the route, the gate, the notices, the preferences and the
 * database.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "config/theme/pos_color_palette.h"
#include "infrastructure/repositories/sqlite_audit_repository.h"
#include "infrastructure/repositories/sqlite_settings_repository.h"
#include "onboarding_screens_fixture.h"
#include "presentation/controllers/admin_step_form.h"
#include "presentation/controllers/first_sync_notifier.h"
#include "presentation/pages/onboarding/bootstrap_loading_view.h"
#include "presentation/pages/onboarding/onboarding_step1_page.h"
#include "presentation/pages/onboarding/onboarding_step2_page.h"
#include "presentation/pages/onboarding/onboarding_success_page.h"
#include "presentation/pages/onboarding/steps/step2_admin_account.h"
#include "presentation/pages/onboarding/steps/step3_success.h"
#include "presentation/widgets/onboarding/onboarding_header.h"

namespace korvala::testing {
namespace {

// The form types these two values and some tests also give them to a cloud account. The sign-in
// after registration succeeds when both sides match, so a test that wants a refusal gives the
// account another password.
const QString kAdmin = QStringLiteral("mehmet@cinar.test");
const QString kStrong = QStringLiteral("Çınar-Şifre42");

class AdminAndFinishPagesTest : public OnboardingScreensTest {
protected:
    void SetUp() override {
        OnboardingScreensTest::SetUp();
        BusinessInfo business;
        business.businessName = QStringLiteral("Çınar Kuruyemiş");
        business.phone = QStringLiteral("05321112233");
        business.city = QStringLiteral("Giresun");
        business.district = QStringLiteral("Bulancak");
        business.businessType = QStringLiteral("Kuruyemişçi");
        // Saved before the screens start, so the admin step completes an existing business. No
        // setup mode is chosen here, which is why the summary later shows the default, demo.
        OnboardingPersistence(borrowed(*preferences_)).saveState(OnboardingState{}.withBusiness(business));
        startScreens({900, 700});
    }

    OnboardingStep2Page* openAdminStep() {
        // The cast gives null when the router ends up on a page of another type, so an unexpected
        // redirect is reported here.
        auto* page = dynamic_cast<OnboardingStep2Page*>(goTo(QStringLiteral("/onboarding/admin")));
        EXPECT_NE(page, nullptr);
        return page;
    }
    // Fills the form by keyboard and submits with Enter from the password.
    void fillAndSubmit(OnboardingStep2Page* page) {
        QLineEdit* fullName = child<QLineEdit>(page, "fullNameField");
        // The form must open with the cursor in its first field, or filling it by keyboard would
        // need a click first.
        EXPECT_TRUE(fullName->hasFocus());
        // The spaces around the name are deliberate: a successful save stores the name trimmed,
        // while a failed save must bring the text back with them.
        typeText(fullName, QStringLiteral(" Mehmet Işık "));
        QTest::keyClick(fullName, Qt::Key_Return);
        typeText(child<QLineEdit>(page, "usernameField"), kAdmin);
        QTest::keyClick(child<QLineEdit>(page, "usernameField"), Qt::Key_Return);
        QTest::keyClicks(child<QLineEdit>(page, "pinField"), QStringLiteral("4829"));
        QTest::keyClick(child<QLineEdit>(page, "pinField"), Qt::Key_Return);
        QTest::keyClicks(child<QLineEdit>(page, "pinAgainField"), QStringLiteral("4829"));
        QTest::keyClick(child<QLineEdit>(page, "pinAgainField"), Qt::Key_Return);
        QLineEdit* password = child<QLineEdit>(page, "passwordField");
        // The keys are sent straight to each named field, so they would arrive even if Return did
        // not move the focus. This check is what shows that Return in the second PIN field leads
        // on to the password.
        EXPECT_TRUE(password->hasFocus());
        typeText(password, kStrong);
        QTest::keyClick(password, Qt::Key_Return);
    }
    void slowRegistration(std::chrono::milliseconds delay) {
        // Holding the answer back keeps the page in its saving state long enough to be observed.
        // The handler returns 201 with recovery codes but creates no cloud account, so a test that
        // needs the sign-in to succeed must add one itself. The delay is captured by value because
        // the handler runs after this function has returned.
        cloud_.route("POST", QStringLiteral("/api/v1/auth/register"), [delay](const HttpRequestRecord&) -> std::optional<ScriptedResponse> {
            Json codes = Json::array();
            for (const QString& code : FakeRegistration::codes()) codes.push_back(toStd(code));
            ScriptedResponse answer = ScriptedResponse::json(201, dumpJsonBytes(Json{{"recovery_codes", codes}}));
            answer.delay = delay;
            return answer;
        });
    }
};

TEST_F(AdminAndFinishPagesTest, PinInputsTakeDigitsOnlyAndAChipEmptiesThem) {
    OnboardingStep2Page* page = openAdminStep();
    QLineEdit* pin = child<QLineEdit>(page, "pinField");
    QLineEdit* again = child<QLineEdit>(page, "pinAgainField");
    EXPECT_EQ(pin->echoMode(), QLineEdit::Password);
    EXPECT_EQ(pin->placeholderText(), QStringLiteral("••••"));
    // The letters and the space are dropped, leaving 12345, and the length of four then cuts off
    // the 5.
    QTest::keyClicks(pin, QStringLiteral("1a2 3b45"));
    EXPECT_EQ(pin->text(), QStringLiteral("1234"));
    pin->selectAll();
    // Inserted text does not pass through key events, so it needs its own check. The selection is
    // replaced, and the six characters must be filtered before the length applies: cutting "9
    // 8-x7" at four first would lose the 7 and leave 98.
    pin->insert(QStringLiteral("9 8-x7"));
    emit pin->textEdited(pin->text());
    EXPECT_EQ(pin->text(), QStringLiteral("987"));
    QTest::keyClicks(again, QStringLiteral("987"));
    auto* six = child<QPushButton>(page, "pinChip6");
    six->setFocus();
    // Choosing another length empties both PIN fields, so no entry made for the old length is left
    // behind, and the placeholder grows from four dots to six.
    QTest::keyClick(six, Qt::Key_Space);
    EXPECT_TRUE(six->isChecked());
    EXPECT_FALSE(child<QPushButton>(page, "pinChip4")->isChecked());
    EXPECT_TRUE(pin->text().isEmpty());
    EXPECT_TRUE(again->text().isEmpty());
    EXPECT_EQ(again->placeholderText(), QStringLiteral("••••••"));
    // The header of the second step.
    auto* indicator = child<StepIndicator>(page, "stepIndicator");
    EXPECT_EQ(indicator->shownItems().size(), 5u);
    // The current step sits at index 2 of the five items: the first is done, the one just before
    // the current step is already green and the one just after it is not.
    EXPECT_TRUE(indicator->shownItems()[0].isDone);
    EXPECT_TRUE(indicator->shownItems()[2].isCurrent);
    EXPECT_TRUE(indicator->shownItems()[1].isGreen);
    EXPECT_FALSE(indicator->shownItems()[3].isGreen);
    // The strong-password switch stays on; the eye shows and hides the password.
    QCheckBox* strong = child<QCheckBox>(page, "strongPasswordSwitch");
    strong->click();
    EXPECT_TRUE(strong->isChecked());
    QLineEdit* password = child<QLineEdit>(page, "passwordField");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    child<QPushButton>(page, "eyeButton")->click();
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    child<QPushButton>(page, "eyeButton")->click();
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // The PIN fields were emptied by the chip and nothing was typed elsewhere, so this press
    // submits an unfilled form and the pictures show its errors.
    QTest::keyClick(child<QPushButton>(page, "bottomButton"), Qt::Key_Space);
    saveAtSizes(QStringLiteral("onboarding_admin_errors"));
    // Escape works from inside a text field and leads back to the business step.
    QTest::keyClick(pin, Qt::Key_Escape);
    ASSERT_TRUE(waitForLocation(QStringLiteral("/onboarding/business")));
    auto* business = dynamic_cast<OnboardingStep1Page*>(router_->currentPage());
    ASSERT_NE(business, nullptr);
    // The business page is still loading when its route appears, so the test lets that load end
    // before it finishes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !business->isLoading(); }, 60'000));
}

TEST_F(AdminAndFinishPagesTest, ASavedStepShowsItsProgressThenTheSummary) {
    // The account has to exist beforehand because the delayed registration answer does not create
    // it. Its password equals the one typed, so the sign-in goes through.
    cloud_.addAccount(cloudUser(QStringLiteral("u-9"), kAdmin, QStringLiteral("owner")), kStrong);
    slowRegistration(std::chrono::milliseconds(400));
    OnboardingStep2Page* page = openAdminStep();
    saveAtSizes(QStringLiteral("onboarding_admin"));
    fillAndSubmit(page);
    // Checked directly after Enter, while the 400 ms answer is still outstanding: the form is
    // hidden and the progress view has taken its place.
    EXPECT_TRUE(child<QWidget>(page, "savingView")->isVisible());
    EXPECT_FALSE(page->form()->isVisible());
    EXPECT_EQ(page->statusText(), QStringLiteral("Hesabınız oluşturuluyor..."));
    EXPECT_TRUE(gate());
    saveAtSizes(QStringLiteral("onboarding_admin_saving"));
    ASSERT_TRUE(waitForLocation(QStringLiteral("/onboarding/success")));
    // The gate outlasts the save, although the user is already signed in. It closes after the
    // first sync at the end of this test.
    EXPECT_TRUE(gate());
    EXPECT_TRUE(notifier_->currentUser().has_value());
    const auto notices = shownNotices();
    // The count is asserted first because calling front() on an empty list is undefined.
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.front().first, QStringLiteral("Hesabınız ve işletme kurulumunuz hazır!"));
    EXPECT_EQ(notices.front().second, PosFixedColors::brandGreen);
    // The form was given the name with a space on each side; the stored value has neither.
    EXPECT_EQ(preferences_->getString(QStringLiteral("admin_full_name")), QStringLiteral("Mehmet Işık"));

    auto* success = dynamic_cast<OnboardingSuccessPage*>(router_->currentPage());
    ASSERT_NE(success, nullptr);
    EXPECT_EQ(success->success()->summaryValue(QStringLiteral("İşletme")), QStringLiteral("Çınar Kuruyemiş"));
    EXPECT_EQ(success->success()->summaryValue(QStringLiteral("Admin")), QStringLiteral("Mehmet Işık"));
    EXPECT_EQ(success->success()->summaryValue(QStringLiteral("Kurulum")), QStringLiteral("Demo"));
    // Gives the check mark animation time to end, so the pictures show the finished page. The test
    // of the standard summary takes its picture after 300 ms to catch it half drawn.
    QTest::qWait(1500);
    saveAtSizes(QStringLiteral("onboarding_success"));
    // Enter starts the shop.
    QTest::keyClick(success->success(), Qt::Key_Return);
    EXPECT_TRUE(waitForLocation(QStringLiteral("/onboarding/bootstrap")));
    // The first sync succeeds: the gate closes and the home screen opens.
    ASSERT_TRUE(waitForLocation(QStringLiteral("/")));
    EXPECT_FALSE(gate());
}

TEST_F(AdminAndFinishPagesTest, AFailedSignInOpensTheSignInFormWithTheReason) {
    // The cloud registers the shop, but the address already has an account with another
    // password, which the registration leaves as it is: the sign-in is refused.
    cloud_.addAccount(cloudUser(QStringLiteral("u-9"), kAdmin, QStringLiteral("owner")), QStringLiteral("Baska.Sifre-42"));
    OnboardingStep2Page* page = openAdminStep();
    fillAndSubmit(page);
    ASSERT_TRUE(waitForLocation(QStringLiteral("/login/form")));
    // The setup itself is complete and just the sign-in is missing, so the gate must not hold the
    // user back from the sign-in form.
    EXPECT_FALSE(gate());
    const auto notices = shownNotices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.front().first.startsWith(QStringLiteral("Kurulum kaydedildi, ancak giriş yapılamadı: ")));
    // The prefix alone would satisfy the check above. The greater length proves that a reason
    // follows it.
    EXPECT_GT(notices.front().first.size(), QStringLiteral("Kurulum kaydedildi, ancak giriş yapılamadı: ").size());
    EXPECT_EQ(notices.front().second, PosFixedColors::dangerRed);
    // What the save wrote stays.
    const Settings settings = SqliteSettingsRepository(*gateway_).getSettings();
    // Read from the database through a new repository: the refused sign-in has not undone the
    // business name or the PIN.
    EXPECT_EQ(settings.businessName, QStringLiteral("Çınar Kuruyemiş"));
    EXPECT_TRUE(settings.adminPinCode.has_value());
    // The refused sign-in does not cause a second registration.
    EXPECT_EQ(registration_->registrations(), 1);
}

TEST_F(AdminAndFinishPagesTest, AFailedSaveBringsTheFormBackAsTyped) {
    // Scripts the next answer alone. The server's message must reach the notice behind the "Kayıt
    // hatası: " prefix.
    registration_->scriptNext(ScriptedResponse::json(422, R"({"error": {"message": "Bu e-posta zaten kayıtlı."}})"));
    OnboardingStep2Page* page = openAdminStep();
    fillAndSubmit(page);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->form()->isVisible(); }, 60'000));
    EXPECT_FALSE(gate());
    const auto notices = shownNotices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.front().first, QStringLiteral("Kayıt hatası: Bu e-posta zaten kayıtlı."));
    // The outer spaces are still there: trimming applies to what is stored, not to the text in the
    // field.
    EXPECT_EQ(child<QLineEdit>(page, "fullNameField")->text(), QStringLiteral(" Mehmet Işık "));
    EXPECT_EQ(child<QLineEdit>(page, "usernameField")->text(), kAdmin);
    EXPECT_EQ(child<QLineEdit>(page, "pinField")->text(), QStringLiteral("4829"));
    EXPECT_EQ(child<QLineEdit>(page, "pinAgainField")->text(), QStringLiteral("4829"));
    EXPECT_EQ(child<QLineEdit>(page, "passwordField")->text(), kStrong);
    EXPECT_EQ(router_->location(), QStringLiteral("/onboarding/admin"));
    // A second press while a save runs does nothing more.
    slowRegistration(std::chrono::milliseconds(300));
    QTest::keyClick(child<QLineEdit>(page, "passwordField"), Qt::Key_Return);
    // Calls the saver directly while the 300 ms answer is outstanding. The empty arguments do not
    // matter, since a running save makes the call return as ignored without using them.
    EXPECT_EQ(runTask(page->saver().complete(OnboardingState{}, AdminInfo{})).kind, AdminSaveOutcome::Kind::ignored);
    // Any route other than the admin step will do, because this part is about the number of
    // requests and not about where the save leads.
    ASSERT_TRUE(QTest::qWaitFor([&] { return router_->location() != QStringLiteral("/onboarding/admin"); }, 60'000));
    // One request was refused with 422 and one came from the retry; the ignored call added none,
    // so the total is two.
    EXPECT_EQ(cloud_.requestsTo("POST", QStringLiteral("/api/v1/auth/register")).size(), 2);
    shownNotices();
}

TEST_F(AdminAndFinishPagesTest, LeavingMidSaveLetsTheSaveFinishWithoutNoticeOrNavigation) {
    cloud_.addAccount(cloudUser(QStringLiteral("u-9"), kAdmin, QStringLiteral("owner")), kStrong);
    slowRegistration(std::chrono::milliseconds(300));
    fillAndSubmit(openAdminStep());
    // Leaves while the registration answer is still 300 ms away, so the page is gone before its
    // save ends.
    goTo(QStringLiteral("/onboarding"));
    // With the page left, the completed flag in the preferences is the sign that the save has
    // finished. An absent flag does not equal true, so the wait continues until it is written.
    ASSERT_TRUE(QTest::qWaitFor([&] { return preferences_->getBool(OnboardingKeys::completed) == true; }, 60'000));
    // Calls still queued at this point could navigate or show a notice. They must run first, or
    // the two checks below could pass too early.
    ASSERT_TRUE(drainPostedCalls());
    EXPECT_EQ(router_->location(), QStringLiteral("/onboarding"));
    EXPECT_TRUE(shownNotices().isEmpty());
}

TEST_F(AdminAndFinishPagesTest, SummaryOfAStandardRecordWithoutAType) {
    BusinessInfo business;
    business.businessName = QStringLiteral("Öz Şarküteri");
    // Replaces the record from SetUp with one that has a name but no type and no admin. The
    // summary must show a dash for both instead of an empty value.
    OnboardingPersistence(borrowed(*preferences_)).saveState(OnboardingState{}.withBusiness(business).withInitialData({SetupMode::standard}));
    auto* page = dynamic_cast<OnboardingSuccessPage*>(goTo(QStringLiteral("/onboarding/success")));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->success()->summaryValue(QStringLiteral("Tür")), QStringLiteral("—"));
    EXPECT_EQ(page->success()->summaryValue(QStringLiteral("Kurulum")), QStringLiteral("Standart"));
    EXPECT_EQ(page->success()->summaryValue(QStringLiteral("Admin")), QStringLiteral("—"));
    // Mid-animation: the check is drawn in part.
    QTest::qWait(300);
    saveScreen(QStringLiteral("onboarding_success_animating_900x700"));
}

TEST_F(AdminAndFinishPagesTest, AFailedFirstSyncIsAuditedShownAndRetried) {
    // One failure is queued, so the first attempt fails and the retry succeeds. The text has a
    // prefix and a line break to show what the screen keeps of it.
    bootstrapFailures_ = {QStringLiteral("Exception: Sunucuya ulaşılamadı\nSenkronizasyon durdu")};
    // No save runs in this test, so the gate is set by hand to the state a finished save would
    // leave.
    setGate(true);
    QWidget* view = goTo(QStringLiteral("/onboarding/bootstrap"));
    ASSERT_NE(dynamic_cast<BootstrapLoadingView*>(view), nullptr);
    QLabel* error = child<QLabel>(view, "splashError");
    ASSERT_TRUE(QTest::qWaitFor([&] { return error->isVisible(); }, 60'000));
    // The screen drops the "Exception: " prefix and keeps the line break. The audit note checked
    // below keeps the prefix, so the full error stays on record.
    EXPECT_EQ(error->text(), QStringLiteral("Sunucuya ulaşılamadı\nSenkronizasyon durdu"));
    QPushButton* retry = child<QPushButton>(view, "splashRetry");
    EXPECT_TRUE(retry->isVisible());
    EXPECT_FALSE(child<QWidget>(view, "splashProgress")->isVisible());
    saveAtSizes(QStringLiteral("onboarding_first_sync_failed"));
    const std::vector<AuditEvent> events =
        SqliteAuditRepository(*gateway_).getEvents(QStringLiteral("bootstrap_sync_failed"), std::nullopt, std::nullopt);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events.front().entityId, QStringLiteral("bootstrap"));
    EXPECT_TRUE(events.front().notes.value_or(QString()).startsWith(QStringLiteral("Bootstrap senkronizasyonu başarısız: Exception: ")));
    // A failed sync leaves both the route and the gate as they were, so the home screen stays
    // closed until a retry succeeds.
    EXPECT_EQ(router_->location(), QStringLiteral("/onboarding/bootstrap"));
    EXPECT_TRUE(gate());

    // Enter is the retry: the error goes and the bar shows the last percentage.
    QTest::keyClick(view->findChild<QWidget*>(QStringLiteral("brandedSplashScreen")), Qt::Key_Return);
    EXPECT_FALSE(error->isVisible());
    EXPECT_TRUE(child<QWidget>(view, "splashProgress")->isVisible());
    EXPECT_EQ(child<QLabel>(view, "splashProgressText")->text(), QStringLiteral("%10"));
    saveAtSizes(QStringLiteral("onboarding_first_sync"));
    ASSERT_TRUE(waitForLocation(QStringLiteral("/")));
    EXPECT_FALSE(gate());
}

}  // namespace
}  // namespace korvala::testing
