/*
 * Keeps the shop's settings record as watched state and carries a save onward to the business
 * profile row and the cloud. loadSettings publishes the stored record and starts a background
 * sync. updateSettings stores the record, compares it with the earlier one, and on a changed
 * identity writes the profile and waits for the push before reading the record back. Cloud waits
 * are tied to context_, which dispose drops, so code that resumes after a wait checks for disposal
 * before touching the state.
 */
#include "presentation/controllers/settings_notifier.h"

#include <QDebug>
#include <QObject>
#include <exception>

#include "domain/repositories/i_business_profile_repository.h"
#include "domain/repositories/i_settings_repository.h"
#include "infrastructure/bootstrap/error_boundary.h"
#include "platform/guarded_task_runner.h"
#include "platform/shared_preferences.h"

namespace korvala {

namespace {

QString settingsTextOf(std::exception_ptr error) { return ErrorBoundary::errorText(std::move(error)); }

// Only the test trims; a text with content comes back as it was, so "12 " and "12" still count as
// different.
std::optional<QString> settingsNonBlank(const std::optional<QString>& text) {
    if (!text || text->trimmed().isEmpty()) return std::nullopt;
    return text;
}

void settingsLogFailure(const QString& text) {
    qDebug().noquote() << "[SettingsNotifier] updateSettings failed: " + text;
}

}  // namespace

SettingsNotifier::SettingsNotifier(Options options)
    : StateNotifier(AsyncValue<Settings>::loading()),
      options_(std::move(options)),
      context_(std::make_unique<QObject>()) {}

SettingsNotifier::~SettingsNotifier() = default;

// Dropping the context first ends the waits bound to it before the base class shuts down. Later
// calls find it null and start no cloud work.
void SettingsNotifier::dispose() {
    context_.reset();
    StateNotifier::dispose();
}

void SettingsNotifier::loadSettings() {
    try {
        setState(AsyncValue<Settings>::data(options_.settings->getSettings()));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        qDebug().noquote() << "[SettingsNotifier] loadSettings failed: " + settingsTextOf(error);
        setState(AsyncValue<Settings>::error(settingsTextOf(error), error));
        // After a failed read no sync is started.
        return;
    }
    if (!options_.syncCompany || !context_) return;
    // The server's newer profile may land in the row: read it again once it has.
    std::weak_ptr<SettingsNotifier> weak = weak_from_this();
    // The task and the weak pointer are parameters, not captures: a coroutine copies its
    // parameters into its frame, while captures would die with this lambda when loadSettings
    // returns, long before the sync ends.
    auto run = [](CompanyTask sync, std::weak_ptr<SettingsNotifier> owner) -> QCoro::Task<> {
        const bool isChanged = co_await sync();
        // The weak pointer lets the notifier go while the sync runs. A sync that reports false
        // leaves the state alone.
        if (const auto self = owner.lock(); self && isChanged && !self->isDisposed()) self->readBack();
    };
    GuardedTaskRunner::start(context_.get(), run(options_.syncCompany, weak), QStringLiteral("[SettingsNotifier]"), {},
                             options_.pushTimeLimit);
}

void SettingsNotifier::readBack() {
    try {
        setState(AsyncValue<Settings>::data(options_.settings->getSettings()));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        qDebug().noquote() << "[SettingsNotifier] reading settings back failed: " + settingsTextOf(error);
        // Built from the present state so that its last record stays beside the error, unlike the
        // bare error in loadSettings.
        setState(state().toError(settingsTextOf(error), error));
    }
}

// Prefers the stored row, then the last record in the state. With neither, the result is empty and
// updateSettings treats the identity as changed.
std::optional<Settings> SettingsNotifier::storedBefore() {
    try {
        return options_.settings->getSettings();
    } catch (const std::exception& error) {
        qDebug().noquote() << "[SettingsNotifier] stored settings unreadable before save: " << error.what();
    }
    return state().latest();
}

void SettingsNotifier::storedAlongside() {
    if (isDisposed()) return;
    readBack();
    if (!options_.afterSave) return;
    try {
        options_.afterSave();
    } catch (const std::exception& error) {
        qDebug().noquote() << "[SettingsNotifier] settings refresh failed: " << error.what();
    }
}

QCoro::Task<bool> SettingsNotifier::updateSettings(Settings settings) {
    // A push may outlast the screen that asked; the notifier stays until it ends.
    const std::shared_ptr<SettingsNotifier> keepAlive = weak_from_this().lock();
    // Must come before the write; read afterwards, the row would equal the new record and no
    // identity change would ever be noticed.
    const std::optional<Settings> previous = storedBefore();
    try {
        options_.settings->updateSettings(settings);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        settingsLogFailure(settingsTextOf(error));
        // With a record in the state, screens keep it and learn of the failure from the false
        // result alone.
        if (!state().latest()) setState(AsyncValue<Settings>::error(settingsTextOf(error), error));
        co_return false;
    }
    const bool isIdentityChanged = !previous || isBusinessIdentityChanged(*previous, settings);
    bool isProfileStored = true;
    if (isIdentityChanged) {
        try {
            afterStored(settings);
        } catch (...) {
            settingsLogFailure(settingsTextOf(std::current_exception()));
            // The settings are already stored at this point. The push is skipped, the read-back
            // below still runs, and the caller gets false.
            isProfileStored = false;
        }
    }
    // Stays true when only something outside the identity changed, as that save has nothing to
    // push.
    bool pushed = true;
    if (isIdentityChanged && isProfileStored) pushed = co_await pushCompanyToServer();
    lastCompanyPushSucceeded_ = pushed;
    // The notifier may have been disposed during the push. The result tells whether the profile
    // was stored, not whether the cloud took it: a refused push still returns true and shows in
    // lastCompanyPushSucceeded.
    if (isDisposed()) co_return isProfileStored;
    // Comes before afterSave, so that the state already holds the stored record when the other
    // readers are told.
    readBack();
    if (options_.afterSave) {
        try {
            options_.afterSave();
        } catch (const std::exception& error) {
            qDebug().noquote() << "[SettingsNotifier] settings refresh failed: " << error.what();
        }
    }
    co_return isProfileStored;
}

// Marks the upload before writing the row, so the mark is already set if the write throws. Such an
// exception is caught in updateSettings.
void SettingsNotifier::afterStored(const Settings& saved) {
    if (!options_.preferences || !options_.preferences->setBool(dirtyKey, true)) {
        // The push below still runs; a pass of the sync picks the change up when it fails.
        qDebug().noquote() << "[SettingsNotifier] company dirty flag not stored";
    }
    const std::optional<BusinessProfile> existing = options_.profiles->getProfile();
    options_.profiles->saveProfile(profileOf(saved, existing, options_.clock->now()));
}

QCoro::Task<bool> SettingsNotifier::pushCompanyToServer() {
    if (!options_.pushCompany || !context_) co_return false;
    const std::shared_ptr<SettingsNotifier> keepAlive = weak_from_this().lock();
    try {
        // Awaited inside the try, since a failure of the task surfaces at the co_await; returning
        // the task itself would let it slip past the catch.
        co_return co_await GuardedTaskRunner::guarded(context_.get(), options_.pushCompany(), options_.pushTimeLimit);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[SettingsNotifier] company push failed: " << error.what();
    }
    co_return false;
}

// Fields without the blank rule are compared exactly, so even an added space in the name counts as
// a change and leads to a push. Changing only the sound setting does not.
bool SettingsNotifier::isBusinessIdentityChanged(const Settings& before, const Settings& after) {
    // None and "" both mean no logo, no e-mail, no tax number.
    return before.businessName != after.businessName || before.businessPhone != after.businessPhone ||
           before.businessAddress != after.businessAddress ||
           settingsNonBlank(before.businessTaxId) != settingsNonBlank(after.businessTaxId) ||
           settingsNonBlank(before.businessLogo) != settingsNonBlank(after.businessLogo) || before.ownerName != after.ownerName ||
           settingsNonBlank(before.businessEmail) != settingsNonBlank(after.businessEmail) ||
           before.businessCity != after.businessCity || before.businessDistrict != after.businessDistrict ||
           before.businessType != after.businessType || before.currency != after.currency;
}

BusinessProfile SettingsNotifier::profileOf(const Settings& settings, const std::optional<BusinessProfile>& existing,
                                            const Timestamp& now) {
    // Starts from the existing row so that fields not assigned below keep their values.
    BusinessProfile profile = existing.value_or(BusinessProfile{});
    // `now` is used only for a new row; an existing one keeps its creation time.
    if (!existing) profile.createdAt = now;
    profile.name = settings.businessName;
    profile.ownerName = settings.ownerName;
    profile.type = settings.businessType;
    profile.phone = settings.businessPhone;
    // Blank optional texts are stored as none, matching how isBusinessIdentityChanged compares
    // them.
    profile.email = settingsNonBlank(settings.businessEmail);
    profile.taxNumber = settingsNonBlank(settings.businessTaxId);
    profile.city = settings.businessCity;
    profile.district = settings.businessDistrict;
    profile.currency = settings.currency;
    profile.logoPath = settingsNonBlank(settings.businessLogo);
    return profile;
}

}  // namespace korvala
