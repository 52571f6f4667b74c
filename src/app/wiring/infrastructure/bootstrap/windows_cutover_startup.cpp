/*
 * Decides at start-up whether the shop runs on the core database, and answers required, deferred
 * or neither. The checks go from files already on disk to the cloud: an installed cloud-built
 * file, then a finished local migration, then a new file built after the legacy outbox is drained.
 * The preferences carry the decision from one start to the next. Whether a cut-over path is
 * recorded there settles how a failure ends: as a deferral before, as an exception after.
 */
#include "infrastructure/bootstrap/windows_cutover_startup.h"

#include <QDebug>
#include <QFileInfo>

#include "core_next/infrastructure/migration/migration_bridge_outbox.h"
#include "infrastructure/bootstrap/cloud_core_cutover.h"
#include "infrastructure/bootstrap/pilot_cutover_gate.h"
#include "platform/errors.h"
#include "platform/guarded_task_runner.h"
#include "platform/shared_preferences.h"
#include "platform/sqlite.h"

namespace korvala {

namespace {

constexpr qint64 kMinimumDatabaseBytes = 512;

// The path stays unset when the core file was found at its usual place, so only a cloud-built file
// is reported.
WindowsCutoverStartupResult required(std::optional<QString> path = std::nullopt) {
    WindowsCutoverStartupResult result;
    result.installedCorePath = std::move(path);
    result.cutoverRequired = true;
    return result;
}

WindowsCutoverStartupResult deferred(QString reason) {
    WindowsCutoverStartupResult result;
    result.deferred = true;
    result.deferralReason = std::move(reason);
    return result;
}

// The connection lives for one count only and is not held open while the outbox is pushed.
std::int64_t unpushedLegacyRows(const QString& legacyDbPath) {
    SqliteConnection legacy(legacyDbPath, SqliteConnection::OpenMode::ReadOnly);
    return migration_bridge::unpushedLegacyOutboxRows(legacy);
}

// A sale the cloud has not got would be missing from its bootstrap, and the legacy file is
// no longer pushed once the core engine runs: it goes out first, or the switch waits.
QCoro::Task<std::int64_t> drainLegacyOutbox(WindowsCutoverInputs inputs) {
    std::int64_t unpushed = unpushedLegacyRows(inputs.legacyDbPath);
    if (unpushed == 0 || !inputs.drainLegacyOutbox) co_return unpushed;
    try {
        // Lives in this coroutine's frame, so it lasts until the wait below is over.
        QObject context;
        QCoro::Task<> draining = GuardedTaskRunner::guarded(&context, inputs.drainLegacyOutbox(), inputs.drainTimeLimit);
        co_await std::move(draining);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[CloudCutover] Legacy outbox push stopped:" << error.what();
    }
    // Counted again instead of relying on how the push ended: if it stops after 5 of 8 rows, 3 are
    // left and the switch waits.
    co_return unpushedLegacyRows(inputs.legacyDbPath);
}

}  // namespace

void WindowsCutoverStartup::enableCoreNextFlags(SharedPreferences& preferences) {
    preferences.setBool(cutover_keys::pilotEnabled, true);
    preferences.setBool(cutover_keys::salesEngineEnabled, true);
    preferences.setBool(cutover_keys::killSwitch, false);
}

QCoro::Task<WindowsCutoverStartupResult> WindowsCutoverStartup::prepare(WindowsCutoverInputs inputs) {
    // Must not be null. `inputs` is held by value in the coroutine frame, so the reference stays
    // good across the waits.
    SharedPreferences& preferences = *inputs.preferences;
    const QFileInfo core(inputs.coreDbPath);
    // absolutePath() is the folder of the core file: C:/data for C:/data/core.db. A recorded file
    // that is gone falls through to the checks below.
    if (const std::optional<QString> installed = CloudCoreCutover::resolveInstalledPath(preferences, core.absolutePath());
        installed && QFileInfo(*installed).isFile()) {
        CloudCoreCutover::retypeTextSettings(*installed);
        enableCoreNextFlags(preferences);
        co_return required(*installed);
    }
    // Both are needed: a file of 511 bytes does not count even when the migration is marked
    // completed, nor does a large file without that mark.
    if (core.isFile() && core.size() >= kMinimumDatabaseBytes &&
        preferences.getString(cutover_keys::migrationState) == QStringLiteral("completed")) {
        enableCoreNextFlags(preferences);
        co_return required();
    }
    const bool isRecorded = preferences.contains(cutover_keys::cloudCutoverPath);
    // Pilot flag already on and no cloud cut-over recorded: the result asks for nothing, neither
    // required nor deferred.
    if (!isRecorded && readFlag(preferences, cutover_keys::pilotEnabled)) co_return WindowsCutoverStartupResult{};
    if (!isRecorded && (inputs.deviceId.isEmpty() || !inputs.isSignedIn)) co_return deferred(kIdentityMissing);
    // Only a recorded cut-over gets here without a device id. Thrown outside the try, so it
    // reaches the caller and is not turned into a deferral.
    if (inputs.deviceId.isEmpty()) throw StateError(QStringLiteral("cloud_cutover_device_identity_missing"));

    std::optional<QString> failure;
    try {
        if (!isRecorded) {
            QCoro::Task<std::int64_t> draining = drainLegacyOutbox(inputs);
            if (const std::int64_t unpushed = co_await std::move(draining); unpushed > 0) {
                qDebug().noquote() << "[CloudCutover] Legacy outbox still holds" << unpushed
                                   << "unpushed rows; the switch waits for the next start";
                // The count is appended to the code, and onDeferredError is not called for this
                // deferral.
                co_return deferred(CloudCoreCutover::kUnpushedLegacyOutbox + QString::number(unpushed));
            }
        }
        CloudCutoverInputs cloud;
        cloud.legacyDbPath = inputs.legacyDbPath;
        if (!isRecorded && inputs.readSettings) cloud.settings = inputs.readSettings();
        cloud.deviceId = inputs.deviceId;
        cloud.fetchBootstrap = inputs.fetchBootstrap;
        cloud.preferences = inputs.preferences;
        cloud.companyId = inputs.companyId;
        QCoro::Task<QString> preparing = CloudCoreCutover::prepare(std::move(cloud));
        const QString path = co_await std::move(preparing);
        // Written once the file's path is known, so a failed attempt leaves the flags as they
        // were.
        enableCoreNextFlags(preferences);
        preferences.setString(cutover_keys::migrationState, QStringLiteral("completed"));
        co_return required(path);
    } catch (const std::exception& error) {
        // A recorded cut-over whose file is missing or wrong must stop the start.
        if (isRecorded) throw;
        failure = QString::fromUtf8(error.what());
    }
    if (inputs.onDeferredError) inputs.onDeferredError(*failure);
    co_return deferred(*failure);
}

}  // namespace korvala
