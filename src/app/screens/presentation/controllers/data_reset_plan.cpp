/*
 * Runs the catalogue, company and device resets as ordered lists of named steps, behind a chain of
 * questions. A reset first collects its confirmations and the acting user, then builds the step
 * list and awaits the steps one by one under a progress display. The first step that throws ends
 * the run, and the error is shown as a notice. The progress flag is shared by the flows and
 * doubles as the busy mark that keeps a second reset from starting while it is set.
 */
#include "presentation/controllers/data_reset_plan.h"

#include "presentation/controllers/controller_errors.h"

namespace korvala {

namespace {

// The body is taken by value so that the coroutine frame owns it for as long as the task lives.
QCoro::Task<> runNow(std::function<void()> body) {
    body();
    co_return;
}

// Wraps a plain call as a task, so that run() can await quick and slow steps alike. Nothing
// executes while the list is being built; the body runs with its step, and its exception surfaces
// at the await there.
DataResetStep now(const char* name, std::function<void()> body) {
    return {QString::fromLatin1(name), [body = std::move(body)] { return runNow(body); }};
}

DataResetStep later(const char* name, std::function<QCoro::Task<>()> body) {
    return {QString::fromLatin1(name), std::move(body)};
}

// The longer prefixes go first: removing "Exception:" first would turn "ApiException: x" into "Api
// x". Each is removed wherever it occurs, so "ApiException: Exception: x" ends as "x" after the
// trim.
QString readableError(const std::exception& error) {
    QString text = userMessageOf(error);
    for (const char* prefix : {"ApiException:", "AuthException:", "Exception:"}) text.remove(QString::fromLatin1(prefix));
    return text.trimmed();
}

}  // namespace

DataResetPlan::DataResetPlan(DataResetServices services, DataResetPrompts prompts)
    : services_(std::move(services)), prompts_(std::move(prompts)) {}

// The audit entry comes before the reset, so a log call that throws stops the run with the
// catalogue reset not yet called. The reload comes last and is skipped when the reset fails.
std::vector<DataResetStep> DataResetPlan::catalogueSteps(const ResetActor& actor) const {
    const DataResetServices& s = services_;
    return {
        now("auditEntry",
            [log = s.logSystemAction, actor] {
                log(QStringLiteral("product_catalog_reset"),
                    QStringLiteral("Firma kapsamındaki ürün kataloğu tüm cihazlarda temizlendi."), actor);
            }),
        later("resetProductCatalog", s.resetProductCatalog),
        now("reloadCatalogue", s.reloadCatalogue),
    };
}

std::vector<DataResetStep> DataResetPlan::companySteps(const ResetActor& actor) const {
    const DataResetServices& s = services_;
    return {
        now("auditEntry",
            [log = s.logSystemAction, actor] {
                log(QStringLiteral("database_reset"), QStringLiteral("Sıfırlama Tipi: standard"), actor);
            }),
        later("resetOperationalData", s.resetOperationalData),
        now("reloadOperational", s.reloadOperational),
    };
}

// Order matters here. A throw in the preparation or the session revocation ends the run before the
// marker and the wipe steps. After that the marker stays until the very last step, so a failure
// anywhere in between, logout included, leaves it in place.
std::vector<DataResetStep> DataResetPlan::deviceSteps(const ResetActor& actor) const {
    const DataResetServices& s = services_;
    const std::function<QCoro::Task<>(QString)> logout = s.logout;
    return {
        now("auditEntry",
            [log = s.logSystemAction, actor] {
                log(QStringLiteral("database_reset"), QStringLiteral("Sıfırlama Tipi: full"), actor);
            }),
        later("prepareForFactoryReset", s.prepareForFactoryReset),
        later("revokeServerSession", s.revokeServerSession),
        // From here on a stop leaves a half-wiped computer, which the next start finishes.
        now("writeResetMarker", s.writeResetMarker),
        now("resetLocalDatabase", s.resetLocalDatabase),
        now("forgetActiveCoreDatabase", s.forgetActiveCoreDatabase),
        now("clearAllBackups", s.clearAllBackups),
        now("clearProductImages", s.clearProductImages),
        now("clearPreferences", s.clearPreferences),
        now("reloadProviders", s.reloadAfterDeviceReset),
        later("logout", [logout] { return logout(QStringLiteral("Cihaz fabrika ayarlarına sıfırlandı.")); }),
        now("removeResetMarker", s.removeResetMarker),
    };
}

// The steps are taken by value, so the frame keeps them alive across the awaits. A throw skips the
// remaining steps and undoes nothing already done. The name is reported before its step runs, so
// the last one reported is the step that failed.
QCoro::Task<> DataResetPlan::run(std::vector<DataResetStep> steps, std::function<void(const QString&)> onStep) {
    for (const DataResetStep& step : steps) {
        if (onStep) onStep(step.name);
        co_await step.run();
    }
}

ResetConfirmation DataResetPlan::catalogueConfirmation() {
    return {QStringLiteral("Kataloğu Temizle"),
            QStringLiteral("Katalogdaki tüm ürünler silinecektir. Bu işlem geri alınamaz. Emin misiniz?"),
            QStringLiteral("Temizle"), kRed};
}

// Every kind other than "standard" gets the device text, so callers must rule out unknown kinds
// first, as reset() does.
ResetConfirmation DataResetPlan::confirmationFor(const QString& kind) {
    if (kind == QStringLiteral("standard")) {
        return {QStringLiteral("Firma Verilerini Sıfırlama Onayı"),
                QStringLiteral("Bu firmaya ait satışlar, siparişler, müşteriler ve ürünler sunucudan ve tüm cihazlardan "
                               "kalıcı olarak silinecek. Ayarlarınız ve yedekleriniz korunacak. İnternet bağlantısı "
                               "zorunludur.\n\nBu işlem geri alınamaz!"),
                QStringLiteral("Firmayı Sıfırla"), kAmber};
    }
    return {QStringLiteral("Bu Cihazı Sıfırlama Onayı"),
            QStringLiteral("Yalnızca bu cihazdaki veritabanı, ayarlar, PIN kodu ve yerel yedekler silinecek. Sunucudaki "
                           "firma verileri ve diğer cihazlar korunacak. Bu cihaz ilk kurulum ekranına dönecek.\n\nBu "
                           "işlem KESİNLİKLE geri alınamaz!"),
            QStringLiteral("Cihazı Sıfırla"), kRed};
}

ResetConfirmation DataResetPlan::unsentConfirmation(int unsentRows) {
    return {QStringLiteral("Gönderilmemiş Kayıtlar"),
            QStringLiteral("Bu cihazda buluta gönderilmemiş %1 kayıt var; sıfırlarsanız kaybolacak.").arg(unsentRows),
            QStringLiteral("Cihazı Sıfırla"), kRed};
}

void DataResetPlan::openProgress() {
    // Repeated calls are harmless: the display is opened once per run, and the flag is set even
    // when no display hook was given.
    if (isProgressShown_) return;
    isProgressShown_ = true;
    if (prompts_.showProgress) prompts_.showProgress();
}

void DataResetPlan::closeSpinner() {
    if (!isProgressShown_) return;
    isProgressShown_ = false;
    if (prompts_.hideProgress) prompts_.hideProgress();
}

void DataResetPlan::notify(const QString& text, const QColor& color) {
    if (!prompts_.notify) return;
    AppNotice notice;
    notice.text = text;
    notice.backgroundColor = color;
    prompts_.notify(std::move(notice));
}

QCoro::Task<bool> DataResetPlan::confirmPassword() {
    const std::optional<QString> typed = co_await prompts_.askPassword();
    // The page may have gone while the question was open, so this is checked before the answer is
    // used or a notice is shown. A missing password check counts as a refusal.
    if (!isShown()) co_return false;
    if (!typed || !services_.confirmPassword || !services_.confirmPassword(*typed)) {
        // Closing the question is a no as well; only a typed password gets the red line.
        if (typed) notify(kPasswordRefused, kRed);
        co_return false;
    }
    co_return true;
}

// Tries to send what is pending, then asks only if rows remain: a count of 0 passes without a
// question, while 3 asks with that number in the text. A count that throws refuses the reset,
// since the possible loss is then unknown.
QCoro::Task<bool> DataResetPlan::confirmUnsent() {
    openProgress();
    try {
        co_await services_.waitUntilSynced();
    } catch (const std::exception&) {
        // An offline pass is what leaves rows behind; the count below says how many.
    }
    int unsent = 0;
    try {
        unsent = services_.unsentRowCount ? services_.unsentRowCount() : 0;
    } catch (const std::exception& error) {
        closeSpinner();
        notify(QStringLiteral("Sıfırlama hatası: ") + readableError(error), kRed);
        co_return false;
    }
    // Closed before the page check, so the progress display is taken down even when the page is
    // gone, and it is out of the way of the next question.
    closeSpinner();
    if (!isShown()) co_return false;
    if (unsent <= 0) co_return true;
    QCoro::Task<bool> asking = prompts_.confirm(unsentConfirmation(unsent));
    const bool again = co_await std::move(asking);
    co_return again && isShown();
}

QCoro::Task<> DataResetPlan::clearCatalogue() {
    if (isProgressShown_) co_return;
    QCoro::Task<bool> asking = prompts_.confirm(catalogueConfirmation());
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !isShown()) co_return;
    // The guard supplies the user named in the audit entry; without one the flow ends before any
    // step is built.
    const std::optional<ResetActor> actor = prompts_.guard(QStringLiteral("Ürün Kataloğunu Temizleme"));
    if (!actor) co_return;
    openProgress();
    // Built before the await: a temporary inside it would be destroyed twice.
    QCoro::Task<> running = run(catalogueSteps(*actor));
    try {
        co_await std::move(running);
    } catch (const std::exception& error) {
        // The flag must be cleared on this path too, or later resets would return at their first
        // line.
        closeSpinner();
        notify(QStringLiteral("Temizleme tamamlanamadı: ") + readableError(error), kRed);
        co_return;
    }
    closeSpinner();
    notify(QStringLiteral("Ürün kataloğu sunucudan ve bağlı cihazlardan temizlendi."), kRed);
}

// Each gate can end the flow with nothing reset: kind, confirmation, acting user, password and,
// for a full reset, unsent rows. The steps are built only once all of them have passed.
QCoro::Task<> DataResetPlan::reset() {
    if (isProgressShown_) co_return;
    const std::optional<QString> kind = co_await prompts_.chooseKind();
    if (!kind || !isShown()) co_return;
    const bool isFull = *kind == QStringLiteral("full");
    // A kind that is neither "full" nor "standard" stops here; further down it would be treated as
    // a company reset while showing the device text.
    if (!isFull && *kind != QStringLiteral("standard")) co_return;
    QCoro::Task<bool> asking = prompts_.confirm(confirmationFor(*kind));
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !isShown()) co_return;
    const std::optional<ResetActor> actor = prompts_.guard(QStringLiteral("Sıfırlama Yetkisi"));
    if (!actor) co_return;
    const bool isPasswordRight = co_await confirmPassword();
    if (!isPasswordRight) co_return;
    // Only the device reset wipes the local database, so only it has to ask about rows that have
    // not been sent.
    if (isFull) {
        const bool isUnsentAccepted = co_await confirmUnsent();
        if (!isUnsentAccepted) co_return;
    }
    openProgress();
    QCoro::Task<> running = run(isFull ? deviceSteps(*actor) : companySteps(*actor));
    try {
        co_await std::move(running);
    } catch (const std::exception& error) {
        closeSpinner();
        notify(QStringLiteral("Sıfırlama hatası: ") + readableError(error), kRed);
        co_return;
    }
    closeSpinner();
    // Only the device reset leaves the page, for the first-run screen; after a company reset the
    // user stays where they are.
    if (isFull) {
        notify(QStringLiteral("Tüm veriler silindi. Sistem ilk kuruluma hazırlanıyor..."), kGreen);
        if (prompts_.go) prompts_.go(QStringLiteral("/onboarding"));
    } else {
        notify(QStringLiteral("Operasyonel veriler başarıyla sıfırlandı. Ayarlar korundu."), kGreen);
    }
}

}  // namespace korvala
