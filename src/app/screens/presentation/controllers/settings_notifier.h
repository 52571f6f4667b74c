#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "domain/models/business_profile.h"
#include "domain/models/settings.h"
#include "platform/state/async_value.h"
#include "platform/state/state_notifier.h"
#include "platform/timestamp.h"

class QObject;

namespace korvala {

class IBusinessProfileRepository;
class ISettingsRepository;
class SharedPreferences;

// The shop's settings as screens watch them: loading, the record, or a failed read (which
// keeps the last record it had). Saving goes through here so the business profile row and
// the cloud's company record follow a change of the shop's identity.
//
// Contract: main thread; nothing throws out of it. Build it through a shared_ptr (the
// provider does): a save that waits on the cloud keeps the notifier alive until it ends.
class SettingsNotifier final : public StateNotifier<AsyncValue<Settings>>,
                               public std::enable_shared_from_this<SettingsNotifier> {
public:
    // Both push the company profile; true when the cloud took it. They report failures by
    // their result and must not throw.
    using CompanyTask = std::function<QCoro::Task<bool>()>;

    struct Options {
        std::shared_ptr<ISettingsRepository> settings;
        std::shared_ptr<IBusinessProfileRepository> profiles;
        std::shared_ptr<SharedPreferences> preferences;
        // The push of a changed profile (local logo uploaded first, the cloud only gets addresses).
        CompanyTask pushCompany;
        // The two-way profile sync started after each load; none skips it.
        CompanyTask syncCompany;
        // Runs after each save so readers of the one-off settings read again.
        std::function<void()> afterSave;
        const Clock* clock = &SystemClock::instance();
        std::chrono::milliseconds pushTimeLimit{60'000};
    };

    static inline const QString dirtyKey = QStringLiteral("sync_v4_company_dirty");

    explicit SettingsNotifier(Options options);
    ~SettingsNotifier() override;

    // Reads the stored record into the state (a failed read: an error without a value), then
    // starts the company-profile sync without waiting. Never throws.
    void loadSettings();
    // Reads the stored record into the state again, without the profile sync; a failed read
    // keeps the last value beside the error.
    void readBack();
    // Stores the whole record; true on success. When an identity field changed it also marks
    // the company for upload, writes the business profile row and pushes the profile, keeping
    // the push's outcome. A failed save logs "[SettingsNotifier] updateSettings failed: " and
    // leaves the state as it was (an error only when it held no record).
    QCoro::Task<bool> updateSettings(Settings settings);
    // A record another write stored together with its own rows (a category move with the VAT
    // list): read it back and tell the one-off readers, as after a save here. Only for changes
    // outside the shop's identity, which need no profile row and no push.
    void storedAlongside();
    // The push alone; false without a push, when the cloud refused or could not be reached.
    QCoro::Task<bool> pushCompanyToServer();
    // Whether the last save's company push succeeded; true when that save needed none.
    bool lastCompanyPushSucceeded() const { return lastCompanyPushSucceeded_; }

    // Name, phone, address, tax number, logo, owner, e-mail, city, district, type, currency.
    static bool isBusinessIdentityChanged(const Settings& before, const Settings& after);
    // The business profile row for `settings`, keeping what only the row knows.
    static BusinessProfile profileOf(const Settings& settings, const std::optional<BusinessProfile>& existing,
                                     const Timestamp& now);

    void dispose() override;

private:
    std::optional<Settings> storedBefore();
    void afterStored(const Settings& saved);

    Options options_;
    // Ties the cloud waits to this notifier; gone once it is disposed.
    std::unique_ptr<QObject> context_;
    bool lastCompanyPushSucceeded_ = true;
};

}  // namespace korvala
