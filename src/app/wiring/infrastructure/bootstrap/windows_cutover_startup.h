#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core_next/domain/models/sync_dtos.h"
#include "domain/models/settings.h"

namespace korvala {

class SharedPreferences;

struct WindowsCutoverStartupResult {
    // A cloud-built core file now in use; start-up makes it the core path.
    std::optional<QString> installedCorePath;
    // The shop must run on the core engine: start-up fails when the gate then refuses.
    bool cutoverRequired = false;
    bool deferred = false;
    std::optional<QString> deferralReason;
    bool operator==(const WindowsCutoverStartupResult&) const = default;
};

using BootstrapFetcher = std::function<QCoro::Task<core_next::SyncBootstrapResponseDto>()>;
// Pushes what the legacy outbox still holds; its failure only means rows stay.
using LegacyOutboxDrain = std::function<QCoro::Task<>()>;

struct WindowsCutoverInputs {
    QString coreDbPath;
    QString deviceId;
    BootstrapFetcher fetchBootstrap;
    // The shop's settings record; read for a first cut-over only.
    std::function<Settings()> readSettings;
    QString legacyDbPath;
    bool isSignedIn = false;
    std::function<void(const QString& error)> onDeferredError;
    std::shared_ptr<SharedPreferences> preferences;
    QString companyId;
    // Run before a first cut-over while the legacy outbox holds rows the cloud may not have
    // seen; unset: nothing is pushed, and such a row defers the switch.
    LegacyOutboxDrain drainLegacyOutbox;
    std::chrono::milliseconds drainTimeLimit{45'000};
};

// Puts a core database in place before the gate decides, when the shop is known to the cloud.
class WindowsCutoverStartup {
public:
    // A first cut-over that fails is deferred; once one is recorded, its failure passes on.
    static QCoro::Task<WindowsCutoverStartupResult> prepare(WindowsCutoverInputs inputs);
    static void enableCoreNextFlags(SharedPreferences& preferences);

    // Deferral code when this computer cannot ask the cloud yet.
    static inline const QString kIdentityMissing = QStringLiteral("cloud_cutover_identity_or_sign_in_missing");
};

}  // namespace korvala
