/*
 * Drives the register page through its widgets, with the real router, controller and session over
 * the fake cloud. Tests open the page through the router, type or set the inputs, submit, and then
 * look at messages, focus, scroll position, location and queued notices. A submission runs
 * asynchronously, so tests script or delay the cloud's answer before submitting and then wait on a
 * condition instead of a fixed time. The inputs are addressed by index throughout, and the notice
 * queue is shared by the whole process, so it is emptied before each test.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

#include "presentation/pages/register_page.h"
#include "presentation/widgets/password_strength_indicator.h"
#include "register_fixture.h"
#include "support/posted_calls.h"
#include "support/typed_text.h"

namespace korvala {
namespace {

using testing::drainPostedCalls;
using testing::ScriptedResponse;
using testing::typeText;

// The order is a contract: it is the order in which Enter walks the inputs and in which
// filledTexts() lists its values. Index 2 is the phone and index 4 the password in the tests
// below.
const char* const kFieldNames[] = {"businessNameField", "ownerNameField", "phoneField", "emailField", "passwordField"};

class RegisterPageTest : public testing::RegisterTest {
protected:
    void SetUp() override {
        RegisterTest::SetUp();
        // The process-wide notice queue keeps what earlier tests posted.
        AppNotificationHost& host = AppNotificationHost::instance();
        // Dismissing goes on until no notice is current. A welcome text left by another test would
        // otherwise satisfy isNoticeQueued() here, or break a test that expects none.
        host.mount();
        while (host.state().current) host.dismiss();
        host.unmount();
    }
    RegisterPage* open(const QSize& size = {900, 700}) {
        // One root per test: the fixture's second one would outlive its notice host.
        if (!root_) {
            startScreens(size);
        } else {
            root_->resize(size);
            // Leaves the register page first, so that the go() below is a real change of location
            // even if the router already stands on /register.
            router_->go(QStringLiteral("/login"));
        }
        router_->go(QStringLiteral("/register"));
        QApplication::processEvents();
        auto* page = dynamic_cast<RegisterPage*>(router_->currentPage());
        EXPECT_NE(page, nullptr);
        return page;
    }
    QLineEdit* field(QWidget* page, int index) {
        return page->findChild<QLineEdit*>(QString::fromLatin1(kFieldNames[index]));
    }
    // The error labels share one object name, so the search starts at the input's own parent;
    // starting from the page could return another input's label.
    QLabel* messageUnder(QLineEdit* edit) { return edit->parentWidget()->findChild<QLabel*>(QStringLiteral("fieldError")); }
    QPushButton* createButton(QWidget* page) { return page->findChild<QPushButton*>(QStringLiteral("createAccountButton")); }
    // Types the form through the keyboard: Enter walks to the next input.
    void typeForm(QWidget* page, const QStringList& texts) {
        field(page, 0)->setFocus();
        for (int i = 0; i < texts.size(); ++i) {
            QWidget* focused = QApplication::focusWidget();
            ASSERT_EQ(focused, field(page, i)) << kFieldNames[i];
            typeText(focused, texts[i]);
            // No Enter after the last text: on the password it would submit the form, which the
            // tests want to trigger themselves.
            if (i + 1 < texts.size()) QTest::keyClick(focused, Qt::Key_Return);
        }
    }
    // The capitals in the e-mail are deliberate input: the sign-up test expects them lowered in
    // the request, the refusal test expects them kept in the form.
    static QStringList filledTexts() {
        return {QStringLiteral("Çınar Kuruyemiş"), QStringLiteral("Mehmet Işık"), QStringLiteral("0532 111 22 33"),
                QStringLiteral("Mehmet@Cinar.test"), QStringLiteral("Gizli-Şifre-9")};
    }
    bool isNoticeQueued(const QString& text) const {
        const AppNotificationState& state = AppNotificationHost::instance().state();
        // A posted notice may already be showing or still be waiting behind another, so both
        // places count.
        if (state.current && state.current->text == text) return true;
        for (const AppNotice& notice : state.waiting)
            if (notice.text == text) return true;
        return false;
    }
};

TEST_F(RegisterPageTest, ShowsTheFormAtThreeSizes) {
    struct Case {
        QSize size;
        int sideMargin;
    };
    // The two wider windows expect a fifth of their width on the side: 900 / 5 = 180 and 1280 / 5
    // = 256. At 390 a fifth would be 78, but the narrow layout expects 20.
    const Case cases[] = {{{390, 844}, 20}, {{900, 700}, 180}, {{1280, 800}, 256}};
    for (const Case& item : cases) {
        SCOPED_TRACE(item.size.width());
        RegisterPage* page = open(item.size);
        ASSERT_NE(page, nullptr);
        QApplication::processEvents();
        QWidget* card = page->findChild<QWidget*>(QStringLiteral("registerCard"));
        ASSERT_NE(card, nullptr);
        // The margin belongs to the layout around the card, hence the step up to the card's
        // parent.
        EXPECT_EQ(card->parentWidget()->layout()->contentsMargins().left(), item.sideMargin);
        const QString name = QStringLiteral("register_%1x%2").arg(item.size.width()).arg(item.size.height());
        if (item.size.width() == 390) {
            // The checks' messages, on the narrow window.
            createButton(page)->click();
            QApplication::processEvents();
            EXPECT_TRUE(saveScreen(name + QStringLiteral("_errors")));
            continue;
        }
        typeForm(page, filledTexts());
        page->findChild<QCheckBox*>(QStringLiteral("consentCheck"))->setChecked(true);
        EXPECT_TRUE(saveScreen(name));
    }
}

TEST_F(RegisterPageTest, AnEmptySubmissionShowsEveryMessageAndFocusesTheFirstFailingInput) {
    RegisterPage* page = open();
    createButton(page)->click();
    QApplication::processEvents();
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(messageUnder(field(page, i))->isVisible()) << kFieldNames[i];
    EXPECT_EQ(messageUnder(field(page, 4))->text(), QStringLiteral("Şifre zorunludur"));
    EXPECT_EQ(QApplication::focusWidget(), field(page, 0));

    // The second round leaves the phone empty and gives an e-mail without an @. Two inputs now
    // fail, and focus must go to index 2, the earlier of them, not to index 3.
    typeText(field(page, 0), QStringLiteral("Çınar"));
    typeText(field(page, 1), QStringLiteral("Mehmet Işık"));
    QTest::keyClicks(field(page, 3), QStringLiteral("mehmet"));
    createButton(page)->click();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), field(page, 2));
    EXPECT_FALSE(messageUnder(field(page, 0))->isVisible());
    EXPECT_EQ(messageUnder(field(page, 3))->text(), QStringLiteral("Geçerli bir e-posta girin"));
    // Both submissions failed the page's own checks, so the cloud must not have seen a request.
    EXPECT_EQ(registerRequests(), 0);
}

TEST_F(RegisterPageTest, ChangingAnInputClearsOnlyItsOwnMessage) {
    RegisterPage* page = open();
    typeText(field(page, 2), QStringLiteral("12ab"));
    typeText(field(page, 3), QStringLiteral("deneme@"));
    createButton(page)->click();
    QApplication::processEvents();
    EXPECT_EQ(messageUnder(field(page, 2))->text(), QStringLiteral("Geçerli bir telefon numarası girin"));
    EXPECT_EQ(messageUnder(field(page, 3))->text(), QStringLiteral("Geçerli bir e-posta girin"));
    // Establishes that the messages are showing beforehand; without that, finding them hidden
    // later would prove nothing.
    for (int i : {0, 1, 4}) ASSERT_TRUE(messageUnder(field(page, i))->isVisible()) << kFieldNames[i];

    typeText(field(page, 0), QStringLiteral("Çınar"));
    // Turns "deneme@" into "deneme", which is still no valid address. The message has to go all
    // the same, because an edit clears it without checking the new text.
    QTest::keyClick(field(page, 3), Qt::Key_Backspace);
    QApplication::processEvents();
    EXPECT_FALSE(messageUnder(field(page, 0))->isVisible());
    EXPECT_FALSE(messageUnder(field(page, 3))->isVisible());
    // Untouched inputs keep theirs until the next submission.
    for (int i : {1, 2, 4}) EXPECT_TRUE(messageUnder(field(page, i))->isVisible()) << kFieldNames[i];
    EXPECT_EQ(registerRequests(), 0);
}

TEST_F(RegisterPageTest, TheFirstFailingInputIsScrolledToAFifthOfTheVisibleHeight) {
    // Low enough that the scroll range never clamps the target.
    RegisterPage* page = open({390, 480});
    QStringList texts = filledTexts();
    // Leaves the phone as the one failing input, so it is the scroll target.
    texts[2].clear();
    for (int i = 0; i < 5; ++i) field(page, i)->setText(texts[i]);
    auto* scroll = page->findChild<QScrollArea*>();
    // Starts from the bottom, so the page has to move to bring the phone input to its place.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    createButton(page)->click();
    // Measured against the viewport, so the value changes as the content scrolls; 0 is the top
    // visible edge.
    const auto topOfField = [&] { return field(page, 2)->mapTo(scroll->viewport(), QPoint(0, 0)).y(); };
    // The scroll glides there.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return QApplication::focusWidget() == field(page, 2) && std::abs(topOfField() - scroll->viewport()->height() / 5) <= 2;
    }, 60'000));
    EXPECT_EQ(QApplication::focusWidget(), field(page, 2));
    // Repeats the waited condition so that a timeout reports the actual position instead of a bare
    // false.
    EXPECT_NEAR(topOfField(), scroll->viewport()->height() / 5, 2);
}

TEST_F(RegisterPageTest, TheKeyboardFillsTheFormAndEnterOnThePasswordSignsUp) {
    RegisterPage* page = open({1280, 800});
    typeForm(page, filledTexts());
    auto* strength = dynamic_cast<PasswordStrengthIndicator*>(page->findChild<QWidget*>(QStringLiteral("passwordStrength")));
    ASSERT_NE(strength, nullptr);
    EXPECT_EQ(strength->look().filledSegments, 3);
    // Without the consent the password's Enter only shows the consent message.
    QTest::keyClick(field(page, 4), Qt::Key_Return);
    QApplication::processEvents();
    auto* error = dynamic_cast<sign_in_parts::MessageBox*>(page->findChild<QFrame*>(QStringLiteral("registerError")));
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), RegisterController::consentMissing);

    auto* consent = page->findChild<QCheckBox*>(QStringLiteral("consentCheck"));
    consent->setFocus();
    // Space toggles the focused box as a keyboard user would, and the next check shows that the
    // change reached the controller's state.
    QTest::keyClick(consent, Qt::Key_Space);
    EXPECT_TRUE(page->controller().state().isConsentAccepted);
    // Set before Enter, so that the answer is held back long enough for the busy view to be seen
    // and saved.
    registration_->delayAnswers(std::chrono::milliseconds(200));
    QTest::keyClick(field(page, 4), Qt::Key_Return);
    QApplication::processEvents();
    auto* views = page->findChild<QStackedWidget*>();
    EXPECT_EQ(views->currentWidget()->objectName(), QStringLiteral("registerBusyView"));
    EXPECT_TRUE(saveScreen(QStringLiteral("register_busy_1280x800")));

    // Arrival at "/" marks the end of the sign-up; the session, the notice and the request body
    // are checked after it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return router_->location() == QStringLiteral("/"); }, 60'000));
    EXPECT_TRUE(isSignedIn());
    EXPECT_TRUE(isNoticeQueued(QStringLiteral("Hoş geldiniz! Hesabınız hazır, hemen başlayabilirsiniz.")));
    EXPECT_EQ(jsonString(parseJson(registration_->bodies().front()), "email"), QStringLiteral("mehmet@cinar.test"));
}

TEST_F(RegisterPageTest, ARefusalBringsTheFormBackWithWhatWasTyped) {
    RegisterPage* page = open({390, 844});
    typeForm(page, filledTexts());
    page->findChild<QCheckBox*>(QStringLiteral("consentCheck"))->setChecked(true);
    // Has to be in place before the click, as it answers the next registration request.
    registration_->scriptNext(ScriptedResponse::json(409, R"({"message":"Bu e-posta zaten kayıtlı."})"));
    createButton(page)->click();
    // The wait cannot end before the request has begun: the click sets isBusy before it returns,
    // as the next test asserts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->controller().state().isBusy; }, 60'000));
    QApplication::processEvents();
    auto* error = dynamic_cast<sign_in_parts::MessageBox*>(page->findChild<QFrame*>(QStringLiteral("registerError")));
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), QStringLiteral("Kayıt tamamlanamadı: Bu e-posta zaten kayıtlı."));
    // Compared with the typed texts as they were, so the e-mail must still show its capitals even
    // though the request lowers them.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(field(page, i)->text(), filledTexts()[i]) << kFieldNames[i];
    EXPECT_EQ(router_->location(), QStringLiteral("/register"));
    EXPECT_TRUE(saveScreen(QStringLiteral("register_refused_390x844")));
}

TEST_F(RegisterPageTest, LeavingWhileTheRequestRunsCompletesItWithoutNoticeOrNavigation) {
    RegisterPage* page = open();
    typeForm(page, filledTexts());
    page->findChild<QCheckBox*>(QStringLiteral("consentCheck"))->setChecked(true);
    // Keeps the request unanswered while the test moves to /login. Without the delay the sign-up
    // could finish first and the case would not arise.
    registration_->delayAnswers(std::chrono::milliseconds(300));
    createButton(page)->click();
    ASSERT_TRUE(page->controller().state().isBusy);
    router_->go(QStringLiteral("/login"));
    QApplication::processEvents();
    // Waits for the sign-up's lasting effects together: the profile is stored, the gate is closed
    // and the session is signed in. The page pointer is not used again after the navigation above.
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedProfile().has_value() && !isGateOpen() && isSignedIn(); }, 120'000));
    // What the finished request queued has run: no navigation and no notice came of it.
    ASSERT_TRUE(drainPostedCalls());
    EXPECT_EQ(router_->location(), QStringLiteral("/login"));
    EXPECT_FALSE(isNoticeQueued(QStringLiteral("Hoş geldiniz! Hesabınız hazır, hemen başlayabilirsiniz.")));
    EXPECT_EQ(registration_->registrations(), 1);
}

TEST_F(RegisterPageTest, EscapeAndTheLinksLeadBackToSignIn) {
    RegisterPage* page = open();
    QTest::keyClick(page, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(router_->location(), QStringLiteral("/login"));
    // Escape has already left the page, so the link needs a newly opened one. The two ways out
    // differ: Escape leads to /login, the link to /login/form.
    page = open();
    page->findChild<QPushButton*>(QStringLiteral("signInLink"))->click();
    QApplication::processEvents();
    EXPECT_EQ(router_->location(), QStringLiteral("/login/form"));
}

}  // namespace
}  // namespace korvala
