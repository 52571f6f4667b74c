/*
 * Walks the splash and the business step by route, key presses and combo box signals, then checks
 * the location, the stored state and the notices that follow. The router builds each page through
 * a factory registered in SetUp, and the tests reach its inputs by object name. Stored data is
 * read back through a new OnboardingPersistence over the same preferences, so those checks do not
 * lean on what the widgets show. Loading runs on the event loop, so a test waits for it before it
 * types or ends.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

#include "infrastructure/repositories/sqlite_settings_repository.h"
#include "onboarding_screens_fixture.h"
#include "presentation/controllers/business_step_form.h"
#include "presentation/pages/onboarding/onboarding_splash_screen.h"
#include "presentation/pages/onboarding/onboarding_step1_page.h"
#include "presentation/pages/onboarding/onboarding_step2_page.h"
#include "presentation/pages/onboarding/steps/step1_business_info.h"
#include "presentation/widgets/onboarding/onboarding_form_elements.h"
#include "presentation/widgets/onboarding/onboarding_header.h"
#include "support/test_paths.h"

namespace korvala::testing {
namespace {

// Both paths are worked out before main runs, so testsPath has to manage without an application
// object.
const QString kCities = korvala::testing::testsPath(QStringLiteral("../assets/data/cities.json"));
const QString kMark = korvala::testing::testsPath(QStringLiteral("../assets/branding/app/mark-color-112.png"));

class WizardPagesTest : public OnboardingScreensTest {
protected:
    void SetUp() override {
        OnboardingScreensTest::SetUp();
        startScreens({900, 700});
        // The bundled files lie in the source tree here, not next to the test program.
        router_->registerPage(QStringLiteral("/onboarding"),
                              [this](const RouteState&) { return new OnboardingSplashScreen(*router_, nullptr, kMark); });
        router_->registerPage(QStringLiteral("/onboarding/business"),
                              [this](const RouteState&) { return new OnboardingStep1Page(*container_, *router_, nullptr, kCities); });
    }

    // The company look-up and the province list finish separately, so both are awaited. Without
    // the second wait a search for a province could meet an empty list and give -1. The page may
    // have to stay on its route for this: a look-up that finds a usable company leads on to the
    // admin step instead.
    OnboardingStep1Page* openBusinessStep() {
        auto* page = dynamic_cast<OnboardingStep1Page*>(goTo(QStringLiteral("/onboarding/business")));
        EXPECT_NE(page, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !page->isLoading(); }, 60'000));
        // The province file is read after the first frame.
        EXPECT_TRUE(QTest::qWaitFor([&] { return page->form()->form().state().isProvincesLoaded; }, 60'000));
        return page;
    }
};

TEST_F(WizardPagesTest, SplashMarginsEntranceAndTheMissingMark) {
    auto* splash = dynamic_cast<OnboardingSplashScreen*>(goTo(QStringLiteral("/onboarding")));
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isMarkImage());
    // This must come right after goTo: once the event loop has run long enough, the entrance is
    // over and the check has nothing to catch.
    EXPECT_LT(splash->entranceProgress(), 1.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return splash->entranceProgress() >= 1.0; }, 60'000));
    saveAtSizes(QStringLiteral("onboarding_splash"));
    // At 600 the margins are still the fixed 28, which leaves 544 for the content. At 1000 they
    // are 250 each, which leaves 500, so the rule changes somewhere between these two widths.
    for (const auto& [width, margin] : {std::pair{500, 28}, std::pair{600, 28}, std::pair{1000, 250}}) {
        SCOPED_TRACE(width);
        root_->resize(width, 700);
        QApplication::processEvents();
        EXPECT_EQ(splash->sideMargin(), margin);
    }
    // With no file at the path the label still carries a pixmap, so a missing mark does not leave
    // a gap.
    OnboardingSplashScreen without(*router_, nullptr, QStringLiteral("/nonexistent/mark.png"));
    EXPECT_FALSE(without.isMarkImage());
    EXPECT_FALSE(child<QLabel>(&without, "mark")->pixmap().isNull());
    // Enter starts the wizard.
    root_->resize(900, 700);
    EXPECT_TRUE(child<QPushButton>(splash, "startButton")->hasFocus());
    // The key goes to the page itself and not to the focused button, so it is the page that has to
    // act on Enter.
    QTest::keyClick(splash, Qt::Key_Return);
    ASSERT_TRUE(waitForLocation(QStringLiteral("/onboarding/business")));
    // The company look-up ends before the test does.
    auto* next = dynamic_cast<OnboardingStep1Page*>(router_->currentPage());
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !next->isLoading(); }, 60'000));
}

// Nothing is typed or clicked here: opening the business route is enough to reach the admin step
// when the cloud has a company with a name.
TEST_F(WizardPagesTest, TheCloudsCompanyIsTakenOverAndTheStepSkipped) {
    // An admin name and a set-up mode are stored beforehand. Finding them unchanged further down
    // shows that taking the company over replaces the business part and leaves the rest of the
    // record.
    OnboardingPersistence(borrowed(*preferences_))
        .saveState(OnboardingState{}.withAdmin({QStringLiteral("Mehmet"), QStringLiteral("m@x.test"), {}, {}}).withInitialData({SetupMode::standard}));
    api_->setJwtToken(cloud_.issueToken());
    cloud_.company()["name"] = "Fındık Evi";
    cloud_.company()["type"] = "Şarküteri";
    goTo(QStringLiteral("/onboarding/business"));
    ASSERT_TRUE(waitForLocation(QStringLiteral("/onboarding/admin")));
    const OnboardingState saved = OnboardingPersistence(borrowed(*preferences_)).loadState();
    EXPECT_EQ(saved.business().businessName, QStringLiteral("Fındık Evi"));
    EXPECT_EQ(saved.business().businessType, QStringLiteral("Şarküteri"));
    EXPECT_EQ(saved.admin().username, QStringLiteral("m@x.test"));
    EXPECT_EQ(saved.initialData().mode, SetupMode::standard);
    // The step number is stored next to the state and has to agree with the route just reached.
    EXPECT_EQ(preferences_->getInt(OnboardingKeys::step), 2);
    EXPECT_TRUE(shownNotices().isEmpty());

    // A blank name is not taken over: the form shows the saved record.
    cloud_.company()["name"] = "   ";
    OnboardingStep1Page* page = openBusinessStep();
    // The location is checked after loading has ended. Checked earlier, it would hold even if the
    // page were about to move on.
    EXPECT_EQ(router_->location(), QStringLiteral("/onboarding/business"));
    EXPECT_EQ(child<QLineEdit>(page, "businessNameField")->text(), QStringLiteral("Fındık Evi"));
    // Fields that are no texts: the form as well.
    cloud_.company()["name"] = "Fındık Evi";
    // The phone is a JSON number here, not a string. The suffix is needed for a value beyond the
    // 32-bit range.
    cloud_.company()["phone"] = 5321112233LL;
    page = openBusinessStep();
    EXPECT_EQ(router_->location(), QStringLiteral("/onboarding/business"));
    EXPECT_TRUE(shownNotices().isEmpty());
}

// Submits three times: with a short phone, then without a business type, then complete. Each
// refusal has to leave the entered values in place for the next try.
TEST_F(WizardPagesTest, BusinessFormByKeyboardWithTheTypeNoticeAndTrimmedResult) {
    OnboardingStep1Page* page = openBusinessStep();
    ASSERT_EQ(router_->location(), QStringLiteral("/onboarding/business"));
    QLineEdit* name = child<QLineEdit>(page, "businessNameField");
    EXPECT_TRUE(name->hasFocus());
    typeText(name, QStringLiteral("  Çınar Kuruyemiş  "));
    QTest::keyClick(name, Qt::Key_Return);
    QLineEdit* owner = child<QLineEdit>(page, "ownerNameField");
    EXPECT_TRUE(owner->hasFocus());
    typeText(owner, QStringLiteral("Ayşe Öztürk"));
    QTest::keyClick(owner, Qt::Key_Return);
    QLineEdit* phone = child<QLineEdit>(page, "phoneField");
    typeText(phone, QStringLiteral("0532 111"));
    QTest::keyClick(phone, Qt::Key_Return);
    typeText(child<QLineEdit>(page, "taxNumberField"), QStringLiteral("1234567890"));
    QTest::keyClick(child<QLineEdit>(page, "taxNumberField"), Qt::Key_Return);
    QLineEdit* email = child<QLineEdit>(page, "emailField");
    EXPECT_TRUE(email->hasFocus());
    // Enter on the last input submits: the phone is too short.
    QTest::keyClick(email, Qt::Key_Return);
    // Focus goes back to the field at fault, although the submit came from the e-mail field
    // further down.
    EXPECT_TRUE(phone->hasFocus());
    saveAtSizes(QStringLiteral("onboarding_business_errors"));
    // The new characters follow those already there: "0532 111" and " 22 33" make "0532 111 22
    // 33", which is also how the phone is stored, spaces included.
    typeText(phone, QStringLiteral(" 22 33"));

    // Province, then district; another province empties the district.
    QComboBox* city = child<QComboBox>(page, "cityField");
    QComboBox* district = child<QComboBox>(page, "districtField");
    EXPECT_FALSE(district->isEnabled());
    EXPECT_EQ(district->placeholderText(), QStringLiteral("Önce il seçin"));
    const int giresun = city->findText(QStringLiteral("Giresun"));
    ASSERT_GE(giresun, 0);
    city->setCurrentIndex(giresun);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex, so
    // the signal is sent by hand after the index is set.
    emit city->activated(giresun);
    ASSERT_TRUE(district->isEnabled());
    const int bulancak = district->findText(QStringLiteral("Bulancak"));
    ASSERT_GE(bulancak, 0);
    district->setCurrentIndex(bulancak);
    emit district->activated(bulancak);
    EXPECT_EQ(page->form()->form().state().business.district, QStringLiteral("Bulancak"));
    const int ordu = city->findText(QStringLiteral("Ordu"));
    city->setCurrentIndex(ordu);
    emit city->activated(ordu);
    // Bulancak belongs to Giresun. Had it survived the change to Ordu, the record would pair a
    // province with a district of another one.
    EXPECT_TRUE(page->form()->form().state().business.district.isEmpty());
    // Index -1 means no selection, which lets the placeholder show; its text no longer asks for a
    // province first.
    EXPECT_EQ(district->currentIndex(), -1);
    EXPECT_EQ(district->placeholderText(), QStringLiteral("İlçe seçin"));

    QTest::keyClick(email, Qt::Key_Return);
    // This covers the whole test so far. Exactly one notice means that the first submit, stopped
    // by the phone, did not also complain about the missing type.
    const auto notices = shownNotices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.front().first, QStringLiteral("Lütfen işletme türünü seçin"));
    // A navigation still waiting in the event queue gets its chance to run, so the location check
    // cannot pass merely by being early.
    QApplication::processEvents();
    EXPECT_EQ(router_->location(), QStringLiteral("/onboarding/business"));

    // The tiles and mode cards take Space.
    auto* market = child<BusinessTypeCard>(page, "typeTile1");
    market->setFocus();
    QTest::keyClick(market, Qt::Key_Space);
    EXPECT_TRUE(market->isSelected());
    auto* standard = child<SetupModeCard>(page, "standardMode");
    standard->setFocus();
    QTest::keyClick(standard, Qt::Key_Space);
    EXPECT_TRUE(standard->isSelected());
    // The two modes exclude each other.
    EXPECT_FALSE(child<SetupModeCard>(page, "demoMode")->isSelected());
    // The mode cards can lie below the visible part of the scroll area, and the saved picture
    // should show them.
    page->findChild<QScrollArea*>()->ensureWidgetVisible(standard);
    saveAtSizes(QStringLiteral("onboarding_business"));
    // No district has been chosen since the province changed, and the step is passed all the same:
    // the district is optional.
    QTest::keyClick(email, Qt::Key_Return);
    ASSERT_TRUE(waitForLocation(QStringLiteral("/onboarding/admin")));
    const OnboardingState saved = OnboardingPersistence(borrowed(*preferences_)).loadState();
    // The name was typed with two spaces on either side; they are gone from the stored record.
    EXPECT_EQ(saved.business().businessName, QStringLiteral("Çınar Kuruyemiş"));
    EXPECT_EQ(saved.business().phone, QStringLiteral("0532 111 22 33"));
    EXPECT_EQ(saved.business().city, QStringLiteral("Ordu"));
    EXPECT_EQ(saved.business().businessType, QStringLiteral("Market"));
    EXPECT_EQ(saved.initialData().mode, SetupMode::standard);
    EXPECT_EQ(preferences_->getInt(OnboardingKeys::step), 2);
}

// Escape is sent to an input inside the page, so it has to work while a field has the focus.
TEST_F(WizardPagesTest, EscIsTheBackArrowAndTheHeaderShowsTheStep) {
    OnboardingStep1Page* page = openBusinessStep();
    auto* indicator = child<StepIndicator>(page, "stepIndicator");
    // The indicator lists five items while the label counts three steps, so the two numbers must
    // not be derived from each other.
    EXPECT_EQ(indicator->shownItems().size(), 5u);
    EXPECT_TRUE(indicator->shownItems().front().isCurrent);
    EXPECT_EQ(child<QLabel>(page, "stepLabel")->text(), QStringLiteral("Adım 1 / 3"));
    QTest::keyClick(child<QLineEdit>(page, "ownerNameField"), Qt::Key_Escape);
    EXPECT_TRUE(waitForLocation(QStringLiteral("/onboarding")));
    // Nothing was saved on the way back.
    EXPECT_FALSE(preferences_->contains(OnboardingKeys::state));
}

}  // namespace
}  // namespace korvala::testing
