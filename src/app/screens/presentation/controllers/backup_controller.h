#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "platform/state/state_notifier.h"
#include "platform/state/state_notifier_provider.h"

namespace korvala {

class ProviderContainer;

// What a row of the backup list shows of one file.
struct BackupFileRow {
    QString name;
    // Kind " • " modified "dd.MM.yyyy HH:mm" " • " size in KB with one decimal " KB".
    QString subtitle;
    bool isCore = false;
};
// Reads the file's size and modification time; a missing file shows 0.0 KB.
BackupFileRow backupFileRow(const QString& path);

struct BackupState {
    // Full paths, newest first.
    QStringList backupFiles;
    std::optional<QString> errorMessage;

    // The files stay unless new ones are given; the error is always the one given, so a copy
    // without one clears it.
    [[nodiscard]] BackupState copyWith(std::optional<QStringList> files = std::nullopt,
                                       std::optional<QString> error = std::nullopt) const {
        return BackupState{files ? std::move(*files) : backupFiles, std::move(error)};
    }
    bool operator==(const BackupState&) const = default;
};

// What a restore tells the user before and after. On a shop whose records the cloud also
// holds, a restore puts this computer's file back as it was and leaves the cloud alone; the
// cloud's records newer than the backup come back with the pass that starts right after.
struct RestoreTexts {
    static QString question(bool isCloudSynced);
    static QString done(bool isCloudSynced);
};

// Carries the backup operations a user starts to the backup service, read at each call. Each
// operation but sharing first clears the error; a failure is published as the error's text and
// passed on. A restore holds the sync passes, reconnects the shop to the restored files (the
// core database reopened, the screens' providers invalidated, the sign-in read again) and only
// then lets syncing go on. Main thread; keep the controller alive while a task runs.
class BackupController final : public StateNotifier<BackupState>, public std::enable_shared_from_this<BackupController> {
public:
    struct Hooks {
        // Reloads one provider, or every member of a family, by name; unset asks the container.
        std::function<void(const QString& name)> invalidate;
        std::function<void(const QString& name)> invalidateFamily;
    };

    explicit BackupController(ProviderContainer& container, Hooks hooks = {});

    QStringList getBackupFiles();
    // The new backup's full path. A press while one runs joins it instead of starting another.
    QCoro::Task<QString> backupDatabase();
    // `progress` hears fractions of the file work on this thread.
    QCoro::Task<> restoreDatabase(QString path, std::function<void(double)> progress = {});
    void deleteBackup(const QString& path);
    void shareBackup(const QString& path);
    void clearAllBackups();

    bool isRunning() const { return isBackingUp_ || isRestoring_; }
    // Signed in to a company whose records the sync pass carries.
    bool isCloudSynced() const;

private:
    void reconnect();
    void reopenCoreDatabase();
    void fail(const std::exception& error);
    [[noreturn]] void failAndRethrow(std::exception_ptr failure);

    ProviderContainer& container_;
    const Hooks hooks_;
    bool isBackingUp_ = false;
    bool isRestoring_ = false;
    std::optional<QString> lastBackupPath_;
};

namespace backup_controller_detail {
std::shared_ptr<BackupController> create(Ref& ref);
}  // namespace backup_controller_detail

inline const StateNotifierProvider<BackupController> backupControllerProvider{QStringLiteral("backupControllerProvider"),
                                                                              backup_controller_detail::create};

}  // namespace korvala
