/*
 * Checks the order and the stopping points of DataResetPlan without touching a database, a server
 * or a window. The fixture fakes both sides of the plan: services() for what it changes and
 * prompts() for what it asks, and both write to one log, so the order between questions and
 * changes can be compared line by line. Fields of the fixture script the answers and the failing
 * step, and they are read when the plan calls, not when the fakes are built. reset() and
 * clearCatalogue() each build a new plan, run it to its end and return the log.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <deque>

#include "presentation/controllers/data_reset_plan.h"
#include "support/run_task.h"

namespace korvala {
namespace {

using testing::runTask;

// Both the default typed answer and the value confirmPassword accepts, so an untouched fixture
// passes the password step.
const QString kPassword = QStringLiteral("Dogru.Sifre1");

// Every service call and every prompt, in order, as one log; answers scripted per prompt.
class ResetFlowTest : public ::testing::Test {
protected:
    QStringList log;
    std::optional<QString> kind = QStringLiteral("full");
    // Answers are taken from the front, one per question. A full reset without unsent rows uses
    // one; the second is there for the question about unsent rows.
    std::deque<bool> confirmations{true, true};
    // No value means the question was closed, which ends the flow silently; an empty string counts
    // as an answer and is refused with a notice.
    std::optional<QString> typedPassword = kPassword;
    bool isGranted = true;
    int unsent = 0;
    // Has to match the name given to record() or recordLater(); the steps written as their own
    // lambdas, such as the audit or logout, do not look at it.
    QString failingStep;
    bool isShown = true;
    // Kept beside the log because the log holds just a notice's text, and some tests check its
    // colour too.
    std::vector<AppNotice> notices;

    // Logs before it throws, so a failing step still appears in the log and the tests can look at
    // what follows it. The error leaves straight from the call. Its "Exception: " prefix is
    // missing from the notice the tests expect.
    std::function<void()> record(const char* name) {
        return [this, name] {
            log << QString::fromLatin1(name);
            if (failingStep == QLatin1String(name)) throw StateError(QStringLiteral("Exception: disk dolu"));
        };
    }
    // The coroutine counterpart of record(): the error is stored in the task and comes out where
    // the plan awaits it, so both ways of failing are covered. The body reads name and this from
    // the closure, which is fine as it finishes without suspending.
    std::function<QCoro::Task<>()> recordLater(const char* name) {
        return [this, name]() -> QCoro::Task<> {
            log << QString::fromLatin1(name);
            if (failingStep == QLatin1String(name)) throw StateError(QStringLiteral("ApiException: sunucu yok"));
            co_return;
        };
    }

    DataResetServices services() {
        DataResetServices s;
        // The arg() overload with several strings fills the places in one pass, so a percent sign
        // inside the details would not be taken for a place. A full reset gives "audit
        // database_reset (Sıfırlama Tipi: full) by u-1/Sahip".
        s.logSystemAction = [this](const QString& action, const QString& details, const ResetActor& actor) {
            log << QStringLiteral("audit %1 (%2) by %3/%4").arg(action, details, actor.userId, actor.userName);
        };
        s.resetProductCatalog = recordLater("resetProductCatalog");
        s.reloadCatalogue = record("reloadCatalogue");
        s.resetOperationalData = recordLater("resetOperationalData");
        s.reloadOperational = record("reloadOperational");
        s.waitUntilSynced = recordLater("waitUntilSynced");
        s.unsentRowCount = [this] {
            log << QStringLiteral("unsentRowCount");
            return unsent;
        };
        // Logs the call but not what was typed, so a right and a wrong password leave the same
        // line.
        s.confirmPassword = [this](const QString& password) {
            log << QStringLiteral("confirmPassword");
            return password == kPassword;
        };
        s.prepareForFactoryReset = recordLater("prepareForFactoryReset");
        s.revokeServerSession = recordLater("revokeServerSession");
        s.writeResetMarker = record("writeResetMarker");
        s.removeResetMarker = record("removeResetMarker");
        s.resetLocalDatabase = record("resetLocalDatabase");
        s.forgetActiveCoreDatabase = record("forgetActiveCoreDatabase");
        s.clearAllBackups = record("clearAllBackups");
        s.clearProductImages = record("clearProductImages");
        s.clearPreferences = record("clearPreferences");
        s.reloadAfterDeviceReset = record("reloadAfterDeviceReset");
        s.logout = [this](QString message) -> QCoro::Task<> {
            log << QStringLiteral("logout ") + message;
            co_return;
        };
        return s;
    }

    DataResetPrompts prompts() {
        DataResetPrompts p;
        p.chooseKind = [this]() -> QCoro::Task<std::optional<QString>> {
            log << QStringLiteral("ask kind");
            // A copy: the promise moves from what it is given.
            co_return std::optional<QString>(kind);
        };
        // An exhausted script answers no, so a question the test did not expect stops the flow
        // instead of letting it go on. With {true, false} the first question is accepted and the
        // second declined.
        p.confirm = [this](ResetConfirmation question) -> QCoro::Task<bool> {
            log << QStringLiteral("ask ") + question.title;
            const bool answer = !confirmations.empty() && confirmations.front();
            if (!confirmations.empty()) confirmations.pop_front();
            co_return answer;
        };
        p.askPassword = [this]() -> QCoro::Task<std::optional<QString>> {
            log << QStringLiteral("ask password");
            co_return std::optional<QString>(typedPassword);
        };
        // The label is logged before the refusal, so a denied run still shows which right was
        // asked for. The actor returned here is the one the audit line names.
        p.guard = [this](const QString& label) -> std::optional<ResetActor> {
            log << QStringLiteral("guard ") + label;
            if (!isGranted) return std::nullopt;
            return ResetActor{QStringLiteral("u-1"), QStringLiteral("Sahip")};
        };
        p.showProgress = [this] { log << QStringLiteral("show progress"); };
        p.hideProgress = [this] { log << QStringLiteral("hide progress"); };
        p.notify = [this](AppNotice notice) {
            log << QStringLiteral("notice ") + notice.text;
            notices.push_back(std::move(notice));
        };
        p.go = [this](const QString& route) { log << QStringLiteral("go ") + route; };
        p.isShown = [this] { return isShown; };
        return p;
    }

    // Clears the log but not the scripted answers: confirmations used up by one run are gone in
    // the next, so a test that runs twice must fill them again. The progress has to be closed
    // however the run ended.
    QStringList reset() {
        log.clear();
        DataResetPlan plan(services(), prompts());
        runTask(plan.reset());
        EXPECT_FALSE(plan.isProgressShown());
        return log;
    }
    QStringList clearCatalogue() {
        log.clear();
        DataResetPlan plan(services(), prompts());
        runTask(plan.clearCatalogue());
        EXPECT_FALSE(plan.isProgressShown());
        return log;
    }
    // What of the log changed something: service calls, not questions or the progress.
    static QStringList changes(const QStringList& all) {
        QStringList out;
        for (const QString& line : all) {
            // Waiting for the sync, counting unsent rows and checking the password only read or
            // wait, so they may happen in a declined run. Audit, logout and route lines are kept
            // and count as changes.
            if (line.startsWith(QStringLiteral("ask ")) || line.startsWith(QStringLiteral("guard ")) ||
                line.endsWith(QStringLiteral(" progress")) || line == QStringLiteral("confirmPassword") ||
                line.startsWith(QStringLiteral("notice ")) || line == QStringLiteral("waitUntilSynced") ||
                line == QStringLiteral("unsentRowCount"))
                continue;
            out << line;
        }
        return out;
    }
};

TEST_F(ResetFlowTest, TheDeviceResetRunsItsStepsInOrderAndEndsOnTheFirstRunScreen) {
    // The progress closes after the count and opens again, which leaves room for the question
    // about unsent rows between the two. The audit entry comes before anything is wiped. The
    // marker is written before the first local wipe and removed after the logout, so it stands for
    // the whole time in which the device is half reset.
    const QStringList expected{
        "ask kind",
        "ask Bu Cihazı Sıfırlama Onayı",
        "guard Sıfırlama Yetkisi",
        "ask password",
        "confirmPassword",
        "show progress",
        "waitUntilSynced",
        "unsentRowCount",
        "hide progress",
        "show progress",
        "audit database_reset (Sıfırlama Tipi: full) by u-1/Sahip",
        "prepareForFactoryReset",
        "revokeServerSession",
        "writeResetMarker",
        "resetLocalDatabase",
        "forgetActiveCoreDatabase",
        "clearAllBackups",
        "clearProductImages",
        "clearPreferences",
        "reloadAfterDeviceReset",
        "logout Cihaz fabrika ayarlarına sıfırlandı.",
        "removeResetMarker",
        "hide progress",
        "notice Tüm veriler silindi. Sistem ilk kuruluma hazırlanıyor...",
        "go /onboarding",
    };
    EXPECT_EQ(reset(), expected);
}

TEST_F(ResetFlowTest, TheCompanyResetAndTheCatalogueClearingAuditFirstAndStayOnThePage) {
    kind = QStringLiteral("standard");
    // Unlike the device reset, this one neither waits for the sync nor counts unsent rows, has a
    // single progress phase, and ends without a logout or a change of route.
    const QStringList company{
        "ask kind",
        "ask Firma Verilerini Sıfırlama Onayı",
        "guard Sıfırlama Yetkisi",
        "ask password",
        "confirmPassword",
        "show progress",
        "audit database_reset (Sıfırlama Tipi: standard) by u-1/Sahip",
        "resetOperationalData",
        "reloadOperational",
        "hide progress",
        "notice Operasyonel veriler başarıyla sıfırlandı. Ayarlar korundu.",
    };
    EXPECT_EQ(reset(), company);
    EXPECT_EQ(notices.back().backgroundColor, DataResetPlan::kGreen);

    // The run above took one answer; setting the script anew gives the next run exactly the one it
    // needs.
    confirmations = {true};
    // Clearing the catalogue asks for a confirmation and the right, but not for the password.
    const QStringList catalogue{
        "ask Kataloğu Temizle",
        "guard Ürün Kataloğunu Temizleme",
        "show progress",
        "audit product_catalog_reset (Firma kapsamındaki ürün kataloğu tüm cihazlarda temizlendi.) by u-1/Sahip",
        "resetProductCatalog",
        "reloadCatalogue",
        "hide progress",
        "notice Ürün kataloğu sunucudan ve bağlı cihazlardan temizlendi.",
    };
    EXPECT_EQ(clearCatalogue(), catalogue);
    // This success is expected in kRed while the company reset's is green, so the colour does not
    // tell success from failure.
    EXPECT_EQ(notices.back().backgroundColor, DataResetPlan::kRed);
}

TEST_F(ResetFlowTest, EveryWayOfDecliningChangesNothing) {
    // Each case changes one answer through arrange; a null lastNotice means that no notice may
    // appear at all.
    struct Case {
        const char* label;
        std::function<void()> arrange;
        const char* lastNotice;
    };
    const std::vector<Case> cases{
        {"no kind chosen", [this] { kind.reset(); }, nullptr},
        {"an unknown kind", [this] { kind = QStringLiteral("başka"); }, nullptr},
        {"Vazgeç", [this] { confirmations = {false}; }, nullptr},
        {"the role refused", [this] { isGranted = false; }, nullptr},
        {"the password question closed", [this] { typedPassword.reset(); }, nullptr},
        {"an empty password", [this] { typedPassword = QString(); }, "Şifre doğrulanamadı."},
        {"a wrong password", [this] { typedPassword = QStringLiteral("yanlis"); }, "Şifre doğrulanamadı."},
        {"unsent rows, declined", [this] { unsent = 3; confirmations = {true, false}; }, nullptr},
        {"the page left after the choice", [this] { isShown = false; }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The cases share one fixture, so every field that one of them changes goes back to its
        // accepting value first; arrange must run after this.
        kind = QStringLiteral("full");
        confirmations = {true, true};
        typedPassword = kPassword;
        isGranted = true;
        unsent = 0;
        isShown = true;
        notices.clear();
        c.arrange();
        const QStringList all = reset();
        EXPECT_EQ(changes(all), QStringList{}) << all.join(QLatin1Char('\n')).toStdString();
        // Only a refused password explains itself. The other cases end without a notice from the
        // plan.
        if (c.lastNotice) {
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_EQ(notices.back().text, QString::fromUtf8(c.lastNotice));
            EXPECT_EQ(notices.back().backgroundColor, DataResetPlan::kRed);
        } else {
            EXPECT_TRUE(notices.empty());
        }
    }
    kind = QStringLiteral("standard");
    confirmations = {true};
    typedPassword = QStringLiteral("yanlis");
    EXPECT_EQ(changes(reset()), QStringList{}) << "the company reset asks the password too";
    confirmations = {false};
    EXPECT_EQ(changes(clearCatalogue()), QStringList{});
    confirmations = {true};
    isGranted = false;
    EXPECT_EQ(changes(clearCatalogue()), QStringList{});
}

TEST_F(ResetFlowTest, UnsentRowsAreNamedAndTheButtonMustBePressedAgain) {
    unsent = 7;
    // Checked on the question itself, because the log records a question's title but not its text
    // or button label.
    ResetConfirmation question = DataResetPlan::unsentConfirmation(7);
    EXPECT_EQ(question.text, QStringLiteral("Bu cihazda buluta gönderilmemiş 7 kayıt var; sıfırlarsanız kaybolacak."));
    EXPECT_EQ(question.confirmLabel, QStringLiteral("Cihazı Sıfırla"));
    const QStringList all = reset();
    // The default script accepts both questions, so the run goes through to the end with this one
    // in the middle: after the count and before the first step of the factory reset.
    const qsizetype asked = all.indexOf(QStringLiteral("ask Gönderilmemiş Kayıtlar"));
    ASSERT_GE(asked, 0) << all.join(QLatin1Char('\n')).toStdString();
    EXPECT_LT(all.indexOf(QStringLiteral("unsentRowCount")), asked);
    EXPECT_LT(asked, all.indexOf(QStringLiteral("prepareForFactoryReset")));
    EXPECT_EQ(all.back(), QStringLiteral("go /onboarding"));
}

TEST_F(ResetFlowTest, AFailureHalfWayShowsItsTextClosesTheProgressOnceAndKeepsTheStepsBefore) {
    // "catalogue" is no kind that the plan knows; it makes the loop below call clearCatalogue()
    // instead of reset().
    struct Case {
        const char* kind;
        const char* step;
        const char* notice;
    };
    const std::vector<Case> cases{
        {"full", "clearAllBackups", "Sıfırlama hatası: disk dolu"},
        {"full", "revokeServerSession", "Sıfırlama hatası: sunucu yok"},
        {"standard", "resetOperationalData", "Sıfırlama hatası: sunucu yok"},
        {"catalogue", "resetProductCatalog", "Temizleme tamamlanamadı: sunucu yok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        failingStep = QString::fromLatin1(c.step);
        // Filled again for each case, since the run before has taken answers from it.
        confirmations = {true, true};
        notices.clear();
        kind = QString::fromLatin1(c.kind);
        const QStringList all = QLatin1String(c.kind) == QLatin1String("catalogue") ? clearCatalogue() : reset();
        const qsizetype failed = all.indexOf(failingStep);
        ASSERT_GE(failed, 0) << all.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(all[1].startsWith(QStringLiteral("ask")) || all[0].startsWith(QStringLiteral("ask")));
        EXPECT_TRUE(all.filter(QStringLiteral("audit ")).size() == 1) << "the audit entry stays written";
        // Nothing may follow the failed step except closing the progress and the notice. When
        // clearAllBackups fails, for example, the marker written earlier is not removed, as
        // removeResetMarker comes later in the order.
        EXPECT_EQ(all.mid(failed + 1),
                  (QStringList{QStringLiteral("hide progress"), QStringLiteral("notice ") + QString::fromUtf8(c.notice)}));
        // A full reset shows and hides the progress twice, the others once, so the difference is 0
        // either way; a second hide on failure would make it -1.
        EXPECT_EQ(all.count(QStringLiteral("show progress")) - all.count(QStringLiteral("hide progress")), 0);
        EXPECT_EQ(all.filter(QStringLiteral("go ")), QStringList{});
    }
}

}  // namespace
}  // namespace korvala
