/*
 * Gives the caller the path of the core database to use. A cut-over that the preferences already
 * record is checked; without one, prepare starts firstCutover. A recorded file must exist, after a
 * possible move of the data folder, and must carry the company's marker; then the switches in the
 * preferences are written again and settings stored as texts are repaired. Two places share the
 * state: the preferences say where the file is, and its app_settings table says whose it is.
 */
#include "infrastructure/bootstrap/cloud_core_cutover.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include "core_next/infrastructure/database/core_app_database.h"
#include "domain/models/settings.h"
#include "domain/services/tenant_identity_resolver.h"
#include "infrastructure/bootstrap/pilot_cutover_gate.h"
#include "platform/errors.h"
#include "platform/json.h"
#include "platform/shared_preferences.h"
#include "platform/sqlite.h"

namespace korvala {

namespace cloud_cutover_detail {
// The first cut-over, from the cloud's bootstrap (in its own file).
QCoro::Task<QString> firstCutover(CloudCutoverInputs inputs);
}  // namespace cloud_cutover_detail

namespace {

// Must stay the same name as the folder firstCutover writes to, or a moved data folder could not
// be followed.
const QString kCutoverFolder = QStringLiteral("core_cutover");

// A recorded cut-over: its file must be there and carry this company's marker.
QString verifyRecordedCutover(const CloudCutoverInputs& inputs) {
    SharedPreferences& preferences = *inputs.preferences;
    // A recorded path with no file behind it is an error here, not a reason to build a new
    // database over the shop's missing one.
    const std::optional<QString> path =
        CloudCoreCutover::resolveInstalledPath(preferences, QFileInfo(inputs.legacyDbPath).absolutePath());
    if (!path || !QFileInfo(*path).isFile()) throw StateError(QStringLiteral("cloud_cutover_database_missing"));
    {
        // Read-only and in its own block, so this connection is closed before retypeTextSettings
        // opens the same file for writing.
        SqliteConnection core(*path, SqliteConnection::OpenMode::ReadOnly);
        std::optional<QString> marker;
        if (core.tableExists(QStringLiteral("app_settings"))) {
            const auto row =
                core.queryOne(QStringLiteral("SELECT value FROM app_settings WHERE key = 'cloud_core_cutover_v1'"));
            if (row) marker = row->text(QStringLiteral("value"));
        }
        // A marker that differs from companyId still passes when TenantIdentityResolver matches
        // the two. A missing table, row or value gives the same error as a foreign marker.
        if (!marker || (*marker != inputs.companyId && !TenantIdentityResolver::matches(marker, inputs.companyId))) {
            throw StateError(QStringLiteral("cloud_cutover_marker_missing"));
        }
    }
    // Written on every successful check, so a kill switch set since the last start goes back to
    // false.
    Json values = Json::object();
    values[cutover_keys::migrationState.toStdString()] = "completed";
    values[cutover_keys::salesEngineEnabled.toStdString()] = true;
    values[cutover_keys::killSwitch.toStdString()] = false;
    values[cutover_keys::pilotEnabled.toStdString()] = true;
    if (!preferences.update(values)) throw StateError(preferences.lastError());
    CloudCoreCutover::retypeTextSettings(*path);
    return *path;
}

// Texts that stand for a number where the record holds one: "9100" and "1" as the old copy
// wrote them. Anything else is left for the reader to refuse.
Json retyped(const Json& stored) {
    // The defaults of Settings serve as the table of types. Where the default is an integer,
    // "9100" becomes 9100, while "12.5" fails toLongLong and stays a text. Keys that Settings does
    // not know are passed over.
    const Json shape = Settings().toMap();
    Json typed = stored;
    for (auto item = typed.begin(); item != typed.end(); ++item) {
        const auto expected = shape.find(item.key());
        if (expected == shape.end() || !item->is_string() || !expected->is_number()) continue;
        const QString text = QString::fromStdString(item->get<std::string>()).trimmed();
        bool isNumber = false;
        if (expected->is_number_integer()) {
            const qlonglong whole = text.toLongLong(&isNumber);
            if (isNumber) *item = whole;
        } else {
            const double real = text.toDouble(&isNumber);
            if (isNumber) *item = real;
        }
        // A blank text holds no number, so it becomes null rather than 0.
        if (!isNumber && text.isEmpty()) *item = nullptr;
    }
    return typed;
}

}  // namespace

bool CloudCoreCutover::retypeTextSettings(const QString& corePath) {
    try {
        SqliteConnection core(corePath);
        if (!core.tableExists(QStringLiteral("app_settings"))) return false;
        const std::optional<QString> text =
            core.queryText(QStringLiteral("SELECT value FROM app_settings WHERE key = 'business_settings'"));
        if (!text) return false;
        const Json stored = parseJson(*text);
        if (!stored.is_object()) return false;
        // The record is tried as it stands first: one that Settings accepts is left untouched, and
        // an ArgumentError leads on to the retyping.
        try {
            Settings::fromMap(stored);
            return false;
        } catch (const ArgumentError&) {
        }
        // When the retyped record is refused too, this throws before the UPDATE, so the row stays
        // as it was and the outer handler returns false.
        const Settings settings = Settings::fromMap(retyped(stored));
        core.execute(QStringLiteral("UPDATE app_settings SET value = ?, updated_at = ? WHERE key = 'business_settings'"),
                     {QString::fromStdString(settings.toMap().dump()), QDateTime::currentMSecsSinceEpoch()});
        qDebug().noquote() << "[CloudCutover] The shop's settings were stored as texts; written again typed";
        return true;
    } catch (const std::exception& error) {
        qDebug().noquote() << "[CloudCutover] The shop's settings stay unreadable:" << error.what();
        return false;
    }
}

QCoro::Task<QString> CloudCoreCutover::prepare(CloudCutoverInputs inputs) {
    if (inputs.companyId.trimmed().isEmpty()) throw StateError(QStringLiteral("cloud_cutover_tenant_not_authorized"));
    // The presence of the key decides, even with a blank value: that one fails in
    // verifyRecordedCutover instead of starting a second cut-over.
    if (inputs.preferences->contains(cutover_keys::cloudCutoverPath)) co_return verifyRecordedCutover(inputs);
    QCoro::Task<QString> building = cloud_cutover_detail::firstCutover(std::move(inputs));
    co_return co_await std::move(building);
}

bool CloudCoreCutover::hasLegacyBusinessData(SqliteConnection& legacy) {
    for (const char* table : {"customers", "products", "sales", "orders"}) {
        const QString name = QLatin1String(table);
        if (!legacy.queryOne(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name = ?"), {name})) continue;
        // The walk-in customer (empty id) is made with the file itself and is no business data.
        const QString where = name == QStringLiteral("customers") ? QStringLiteral(" WHERE TRIM(COALESCE(id, '')) != ''") : QString();
        if (legacy.queryInt64(QStringLiteral("SELECT COUNT(*) AS cnt FROM ") + name + where).value_or(0) > 0) return true;
    }
    return false;
}

std::optional<QString> CloudCoreCutover::resolveInstalledPath(SharedPreferences& preferences, const QString& databasesFolder) {
    const std::optional<QString> recorded = preferences.getString(cutover_keys::cloudCutoverPath);
    if (!recorded || recorded->trimmed().isEmpty()) return std::nullopt;
    const QDir cutover(QDir(databasesFolder).filePath(kCutoverFolder));
    // Takes just the file name from the recorded path: /old/core_cutover/core_5.db with the folder
    // /new is looked for as /new/core_cutover/core_5.db. A file found there wins over the recorded
    // place, even when both exist.
    const QString here = cutover.filePath(QFileInfo(*recorded).fileName());
    if (QFileInfo::exists(here)) {
        if (QDir::cleanPath(here) != QDir::cleanPath(*recorded)) {
            // The data folder moved: follow it, with the backup when it moved along.
            preferences.setString(cutover_keys::cloudCutoverPath, here);
            const QString backup = preferences.getString(cutover_keys::backupPath).value_or(QString()).trimmed();
            if (!backup.isEmpty()) {
                const QString movedBackup = cutover.filePath(QFileInfo(backup).fileName());
                if (QFileInfo::exists(movedBackup)) preferences.setString(cutover_keys::backupPath, movedBackup);
            }
        }
        return here;
    }
    // Second choice, for a core file that lies outside databasesFolder. With no file in either
    // place the answer is the same as for no record.
    if (QFileInfo::exists(*recorded)) return *recorded;
    return std::nullopt;
}

}  // namespace korvala
