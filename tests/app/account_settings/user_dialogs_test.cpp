/*
 * Drives the users page's add, edit and delete dialogs with clicks and key presses, then checks
 * field messages, notices, requests, stored accounts and audit rows. A test signs in first, opens
 * the page, and fetches the current dialog through `openDialog()`, cast to the type it expects.
 * Portal calls go to the fixture's fake cloud, whose answer for a route can be replaced through
 * `answerPortal`. Saves finish after the press returns, so the tests wait on page, form or cloud
 * state before they check results.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "presentation/pages/settings/widgets/user_dialogs.h"
#include "presentation/pages/settings/widgets/user_management_page.h"
#include "presentation/widgets/pos_dialog_footer.h"
#include "support/shown_notices.h"
#include "support/test_paths.h"
#include "user_management_fixture.h"

namespace korvala::testing {
namespace {

class UserDialogsTest : public UserManagementTest {
protected:
    // Returns only after the first load has finished or the wait has run out. The check is an
    // EXPECT because an ASSERT cannot be used in a function that returns a value, so a failed load
    // is reported here and the test still goes on.
    std::unique_ptr<UserManagementPage> openPage() {
        auto page = std::make_unique<UserManagementPage>(*container_, *router_);
        page->resize(1280, 720);
        page->show();
        EXPECT_TRUE(waitUntil([&] { return page->load() == UserManagementPage::Load::loaded; }));
        return page;
    }
    // `setText` replaces what a field holds and, unlike typing, does not emit `textEdited`. Tests
    // that need the effect of real typing use `QTest::keyClicks` instead.
    static void fill(const UserFormWidgets& w, const UserFormFields& fields) {
        w.name->setText(fields.name);
        w.email->setText(fields.email);
        w.username->setText(fields.username);
        w.password->setText(fields.password);
    }
    // A hidden line reads as an empty string even if it still holds old text, so an empty
    // expectation means that no message is visible.
    static QString shown(QLabel* line) { return line->isVisibleTo(line->window()) ? line->text() : QString(); }
    // The handler runs after this call has returned, so it captures status, body and delay by
    // value. A delay above zero keeps a save pending long enough for a test to act in the
    // meantime.
    void answerPortal(const QByteArray& method, const QString& path, int status, QByteArray body, int delayMs = 0) {
        cloud_.route(method, path, [status, body, delayMs](const auto&) {
            ScriptedResponse answer = ScriptedResponse::json(status, body);
            answer.delay = std::chrono::milliseconds(delayMs);
            return std::optional(answer);
        });
    }
    // Counts from the start of the test, not since the last call: a loop that saves once per pass
    // sees 1, then 2.
    int posts() const { return cloud_.requestsTo("POST", QStringLiteral("/api/v1/portal/users")).size(); }
};

// Each row opens a fresh dialog, presses the confirm button once and compares all three message
// lines, so a row also proves that the fields it leaves valid stay silent.
TEST_F(UserDialogsTest, TheAddFormShowsEachRuleUnderItsFieldAndSendsNothingUntilAllPass) {
    signInOnline(UserRole::owner);
    auto page = openPage();
    const QString rule = QStringLiteral("Şifre en az 8 karakter olmalı ve harf ile rakam içermelidir.");
    // The last three members are the expected messages; an empty one means that the line must not
    // be visible. The username is left empty in every row and no message is expected for it.
    struct Case {
        const char* what;
        UserFormFields fields;
        QString name, email, password;
    };
    // Eight characters with letters and a digit, so it just meets the rule. "Parola1" has seven,
    // and "Parolalar" is long enough at nine but has no digit. Eight blanks reach the length too,
    // yet count as a missing password.
    const QString ok = QStringLiteral("Parola12");
    const std::vector<Case> cases = {
        {"all empty", {}, "Ad Soyad gerekli", "E-posta gerekli", "Şifre gerekli"},
        {"blanks only", {"   ", "  ", {}, "        "}, "Ad Soyad gerekli", "E-posta gerekli", "Şifre gerekli"},
        {"a blank inside the address", {"Ali", "ali veli@example.com", {}, ok}, {}, "Geçerli bir e-posta girin", {}},
        {"a second at sign", {"Ali", "ali@x@example.com", {}, ok}, {}, "Geçerli bir e-posta girin", {}},
        {"nothing before the at sign", {"Ali", "@example.com", {}, ok}, {}, "Geçerli bir e-posta girin", {}},
        {"one character after the last dot", {"Ali", "ali@example.c", {}, ok}, {}, "Geçerli bir e-posta girin", {}},
        {"no dot after the at sign", {"Ali", "ali@localhost", {}, ok}, {}, "Geçerli bir e-posta girin", {}},
        {"seven characters", {"Ali", "ali@example.com", {}, "Parola1"}, {}, {}, rule},
        {"no digit", {"Ali", "ali@example.com", {}, "Parolalar"}, {}, {}, rule},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        page->showAddUserDialog();
        auto* dialog = qobject_cast<AddUserDialog*>(page->openDialog());
        ASSERT_TRUE(dialog);
        fill(dialog->widgets(), c.fields);
        QTest::mouseClick(dialog->footer()->confirmButton(), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(shown(dialog->widgets().nameError), c.name);
        EXPECT_EQ(shown(dialog->widgets().emailError), c.email);
        EXPECT_EQ(shown(dialog->widgets().passwordError), c.password);
        // A rejected form must stay open so that the entries can be corrected.
        EXPECT_TRUE(dialog->isVisible());
        dialog->reject();
        QApplication::processEvents();
    }
    // Checked once after all rows: a single request from any of them would make this fail.
    EXPECT_EQ(posts(), 0);

    // Accepted: several dots after the at sign, a two-letter ending, and a password of seven
    // characters and a blank, kept as typed (sign-in sends it untrimmed).
    for (const QString& email : {QStringLiteral("ali@mail.example.com.tr"), QStringLiteral("veli@x.co")}) {
        SCOPED_TRACE(email.toStdString());
        page->showAddUserDialog();
        auto* dialog = qobject_cast<AddUserDialog*>(page->openDialog());
        fill(dialog->widgets(), {QStringLiteral("ali kaya"), email, {}, QStringLiteral("Parola1 ")});
        // `setText` leaves the cursor at the end, so the typed text is appended. "ali kaya"
        // followed by " i" must become "Ali Kaya İ", with the Turkish dotted capital rather than a
        // plain I.
        QTest::keyClicks(dialog->widgets().name, QStringLiteral(" i"));
        EXPECT_EQ(dialog->widgets().name->text(), "Ali Kaya İ");
        QTest::mouseClick(dialog->footer()->confirmButton(), Qt::LeftButton);
        // The dialog closes once the save has succeeded, so a null `openDialog()` marks the end of
        // this save before the next one starts.
        ASSERT_TRUE(waitUntil([&] { return page->openDialog() == nullptr; }));
    }
    // Three users are the signed-in owner and the two just added. The portal list holds two, as
    // the owner is not in it.
    ASSERT_TRUE(waitUntil([&] { return page->load() == UserManagementPage::Load::loaded && page->users().size() == 3; }));
    ASSERT_EQ(cloud_.portalUsers().size(), 2u);
    const std::optional<QString> hash = store_->getPasswordHash(QStringLiteral("portal-2"));
    ASSERT_TRUE(hash);
    // The pair proves that the blank is part of the stored password: the typed form verifies and
    // the trimmed one does not.
    EXPECT_TRUE(PasswordHashService(1000).verifyPassword(QStringLiteral("Parola1 "), *hash).isValid);
    EXPECT_FALSE(PasswordHashService(1000).verifyPassword(QStringLiteral("Parola1"), *hash).isValid);
}

// A message goes as soon as its field passes, and the fields below it stay where they were: a
// click aimed at a field never lands on the line a message left.
TEST_F(UserDialogsTest, EachMessageClearsAsItsFieldIsFixedAndNothingMoves) {
    signInOnline(UserRole::owner);
    auto page = openPage();
    page->showAddUserDialog();
    auto* dialog = qobject_cast<AddUserDialog*>(page->openDialog());
    ASSERT_TRUE(dialog);
    const UserFormWidgets& w = dialog->widgets();
    // Pending layout work has to run before the positions are taken, or the comparison would start
    // from places the fields had not settled in.
    QApplication::processEvents();
    const auto places = [&] { return QList<int>{w.email->y(), w.username->y(), w.password->y()}; };
    const QList<int> before = places();
    QTest::mouseClick(dialog->footer()->confirmButton(), Qt::LeftButton);
    QApplication::processEvents();
    // These stop the test if no message came up; without visible messages the unchanged positions
    // below would prove nothing.
    ASSERT_EQ(shown(w.nameError), QStringLiteral("Ad Soyad gerekli"));
    ASSERT_EQ(shown(w.emailError), QStringLiteral("E-posta gerekli"));
    EXPECT_EQ(places(), before);
    const QString shots = buildPath(QStringLiteral("screens"));
    QDir().mkpath(shots);
    // The picture is for people to look at; no check depends on it or on whether it could be
    // saved.
    dialog->grab().save(QDir(shots).filePath(QStringLiteral("user_form_messages.png")));

    QTest::keyClicks(w.name, QStringLiteral("Elif"));
    QApplication::processEvents();
    EXPECT_EQ(shown(w.nameError), QString());
    EXPECT_EQ(places(), before);
    // Half an address: the message follows what the field holds now.
    QTest::keyClicks(w.email, QStringLiteral("elif@"));
    EXPECT_EQ(shown(w.emailError), QStringLiteral("Geçerli bir e-posta girin"));
    QTest::keyClicks(w.email, QStringLiteral("example.com"));
    EXPECT_EQ(shown(w.emailError), QString());
    // Four letters break the rule at once, since messages follow the typing after the first press.
    // Adding "1234" gives "kisa1234", eight characters with letters and digits, and the message
    // goes.
    QTest::keyClicks(w.password, QStringLiteral("kisa"));
    EXPECT_EQ(shown(w.passwordError), QStringLiteral("Şifre en az 8 karakter olmalı ve harf ile rakam içermelidir."));
    QTest::keyClicks(w.password, QStringLiteral("1234"));
    EXPECT_EQ(shown(w.passwordError), QString());
    // A field emptied again shows nothing before the next press.
    w.name->clear();
    EXPECT_EQ(shown(w.nameError), QString());
    QApplication::processEvents();
    EXPECT_EQ(places(), before);
    dialog->reject();
}

// Walks through three refused calls, one each for add, edit and delete, and reads their notices
// together at the end. The edit dialog stays open beneath the delete confirmation, so the order of
// the steps matters.
TEST_F(UserDialogsTest, RefusalsAreToldInRedWithoutTheClassPrefixAndTheDialogStaysUsable) {
    signInOnline(UserRole::owner);
    // Stored before the page opens and only on this computer. The portal does not know the
    // account, so the scripted answers below stand for it.
    store(person(QStringLiteral("kasa"), UserRole::cashier));
    auto page = openPage();
    // The three bodies cover the shapes an answer can take: a message nested under "error", a
    // message at the top level, and none at all, for which the delete notice falls back to a fixed
    // sentence.
    answerPortal("POST", QStringLiteral("/api/v1/portal/users"), 422, R"({"error":{"message":"E-posta zaten kayıtlı."}})");
    answerPortal("PATCH", QStringLiteral("/api/v1/portal/users/kasa"), 400, R"({"message":"Geçersiz rol."})");
    answerPortal("DELETE", QStringLiteral("/api/v1/portal/users/kasa"), 403, "{}");
    // Drops earlier notices, so that the three counted at the end come from the refusals alone.
    takeShownNotices();

    page->showAddUserDialog();
    auto* add = qobject_cast<AddUserDialog*>(page->openDialog());
    fill(add->widgets(), {QStringLiteral("Ali"), QStringLiteral("ali@example.com"), {}, QStringLiteral("Parola12")});
    QTest::keyClick(add->widgets().password, Qt::Key_Return);
    // `isSaving()` is also false when no save ever began; the request count shows that the Return
    // key really sent one.
    ASSERT_TRUE(waitUntil([&] { return !add->form().isSaving() && posts() == 1; }));
    QApplication::processEvents();
    EXPECT_TRUE(add->isVisible());
    EXPECT_TRUE(add->widgets().name->isEnabled());
    EXPECT_TRUE(add->footer()->confirmButton()->isEnabled());
    EXPECT_EQ(add->widgets().name->text(), "Ali");
    add->reject();

    const AuthUser kasa = *stored(QStringLiteral("kasa"));
    page->showEditUserDialog(kasa);
    auto* edit = qobject_cast<EditUserDialog*>(page->openDialog());
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->windowTitle(), kasa.name + QStringLiteral(" Düzenle"));
    QTest::mouseClick(edit->footer()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !edit->form().isSaving(); }));
    QApplication::processEvents();
    EXPECT_TRUE(edit->isVisible());
    ASSERT_TRUE(edit->deleteButton());
    QTest::mouseClick(edit->deleteButton(), Qt::LeftButton);
    // `openDialog()` now gives the confirmation rather than the edit dialog, though `edit` is
    // still open and is checked again at the end.
    auto* confirm = qobject_cast<DeleteUserDialog*>(page->openDialog());
    ASSERT_TRUE(confirm);
    QTest::mouseClick(confirm->footer()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return cloud_.requestsTo("DELETE", QStringLiteral("/api/v1/portal/users/kasa")).size() == 1; }));
    // The request count only shows that the cloud was asked. The pause leaves time for its answer
    // to reach the dialog before the state is checked.
    QTest::qWait(50);
    EXPECT_TRUE(confirm->isVisible());
    EXPECT_TRUE(confirm->footer()->confirmButton()->isEnabled());
    // A refusal by the portal must leave the local account in place; otherwise the two lists would
    // differ.
    EXPECT_TRUE(stored(QStringLiteral("kasa")));

    const auto notices = takeShownNotices();
    ASSERT_EQ(notices.size(), 3);
    EXPECT_EQ(notices[0].first, "Kullanıcı eklenemedi: E-posta zaten kayıtlı.");
    EXPECT_EQ(notices[1].first, "Kullanıcı güncellenemedi: Geçersiz rol.");
    EXPECT_EQ(notices[2].first, "Kullanıcı silinemedi: Kullanıcı sunucudan silinemedi.");
    for (const auto& [text, colour] : notices) EXPECT_EQ(colour, QColor(0xDC, 0x26, 0x26)) << text.toStdString();
    EXPECT_TRUE(auditRows().empty());

    // Cancelled: answers false, changes nothing, and the edit dialog stays.
    confirm->reject();
    QApplication::processEvents();
    EXPECT_TRUE(edit->isVisible());
    EXPECT_TRUE(stored(QStringLiteral("kasa")));
}

// The 300 ms delay holds the first save open while the second attempts are made.
TEST_F(UserDialogsTest, ASecondPressWhileSavingDoesNothing) {
    signInOnline(UserRole::owner);
    auto page = openPage();
    answerPortal("POST", QStringLiteral("/api/v1/portal/users"), 201, R"({"user_id":"slow-1"})", 300);
    page->showAddUserDialog();
    auto* dialog = qobject_cast<AddUserDialog*>(page->openDialog());
    fill(dialog->widgets(), {QStringLiteral("Ali"), QStringLiteral("ali@example.com"), {}, QStringLiteral("Parola12")});
    QTest::mouseClick(dialog->footer()->confirmButton(), Qt::LeftButton);
    // Checked with no event processing in between, so the form must lock itself within the click
    // and not when the request goes out.
    EXPECT_FALSE(dialog->footer()->confirmButton()->isEnabled());
    EXPECT_FALSE(dialog->widgets().name->isEnabled());
    // Calls the dialog directly, past the disabled button, so the form itself has to ignore a
    // submit while it is saving. The Return key then tries the keyboard path.
    dialog->submit();
    QTest::keyClick(dialog, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return page->openDialog() == nullptr; }));
    EXPECT_EQ(posts(), 1);
    // Two users are the owner and the one new account; a save that ran twice would also show up in
    // the request count or the audit rows.
    ASSERT_TRUE(waitUntil([&] { return page->load() == UserManagementPage::Load::loaded && page->users().size() == 2; }));
    EXPECT_EQ(auditRows().size(), 1u);
}

TEST_F(UserDialogsTest, ADialogClosedWhileItsSaveRunsStillReloadsOnSuccessAndStillTellsAFailure) {
    signInOnline(UserRole::owner);
    auto page = openPage();
    takeShownNotices();
    // The order matters for the counts: the first pass adds "late-1", which stays, and the refused
    // second pass adds nobody, so both passes expect two users.
    for (const bool isRefused : {false, true}) {
        SCOPED_TRACE(isRefused ? "refused" : "saved");
        answerPortal("POST", QStringLiteral("/api/v1/portal/users"), isRefused ? 422 : 201,
                     isRefused ? R"({"message":"Kota dolu."})" : R"({"user_id":"late-1"})", 300);
        page->showAddUserDialog();
        auto* dialog = qobject_cast<AddUserDialog*>(page->openDialog());
        fill(dialog->widgets(), {QStringLiteral("Geç Kalan"), QStringLiteral("gec@example.com"), {}, QStringLiteral("Parola12")});
        QTest::mouseClick(dialog->footer()->confirmButton(), Qt::LeftButton);
        // Closes the dialog while the answer is still 300 ms away. `dialog` must not be used after
        // this point, as the closed dialog may be gone.
        QTest::keyClick(dialog, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return page->openDialog() == nullptr; }));
        // The late answer lands: the refusal's notice, or the saved account.
        QList<std::pair<QString, QColor>> notices;
        ASSERT_TRUE(waitUntil([&] {
            // Taking notices also removes them, so the ones seen while polling have to be
            // collected here or they would be lost to the checks below.
            notices += takeShownNotices();
            return isRefused ? !notices.isEmpty() : static_cast<bool>(stored(QStringLiteral("late-1")));
        }));
        ASSERT_TRUE(waitUntil([&] { return page->load() == UserManagementPage::Load::loaded && page->users().size() == 2u; }));
        ASSERT_TRUE(drainPostedCalls());
        EXPECT_EQ(posts(), isRefused ? 2 : 1);
        EXPECT_EQ(page->users().size(), 2u);
        // A second look after the posted calls have run, so that a repeated notice, or one shown
        // after a successful save, is caught as well.
        notices += takeShownNotices();
        if (isRefused) {
            ASSERT_EQ(notices.size(), 1);
            EXPECT_EQ(notices[0].first, "Kullanıcı eklenemedi: Kota dolu.");
        } else {
            EXPECT_TRUE(notices.isEmpty());
            EXPECT_TRUE(stored(QStringLiteral("late-1")));
        }
    }
}

}  // namespace
}  // namespace korvala::testing
