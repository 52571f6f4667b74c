/*
 * Runs the user's backup work by passing it to the backup service and publishing the outcome as
 * state: the file list and the last error text. Listing, deleting and clearing run straight
 * through, while backing up and restoring are coroutines guarded by two flags that isRunning
 * joins. A restore holds the sync passes, swaps the files, reopens the core database, reloads the
 * providers and then asks for a new pass. That order matters, since a provider reloaded before the
 * reopening could read through the old handle.
 */
#include "presentation/controllers/backup_controller.h"

#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <chrono>

#include "config/number_formatting.h"
#include "core_next/infrastructure/database/core_app_database.h"
#include "infrastructure/bootstrap/app_bootstrap.h"
#include "infrastructure/services/backup_service.h"
#include "infrastructure/sync_v4/sync_notifier.h"
#include "platform/errors.h"
#include "platform/state/provider_container.h"
#include "providers/audit_backup_repository_providers.h"
#include "providers/auth_providers.h"
#include "providers/core_next_providers.h"
#include "providers/sync_providers.h"

namespace korvala {

namespace {

// One provider to reload, found by its registered name. The flag picks the call: a family has its
// members dropped together, a plain provider is invalidated alone.
struct Reloaded {
    const char* name;
    bool isFamily = false;
};

// The screens that show the databases' rows, in the order they are reloaded. After the
// settings, the catalogue, customers, orders, sales and home figures come the end-of-day,
// report and cached list values, which would otherwise keep showing the replaced data.
const std::vector<Reloaded>& reloadedAfterRestore() {
    static const std::vector<Reloaded> names{
        {"databaseProvider"},
        {"settingsProvider"},
        {"settingsNotifierProvider"},
        {"productsControllerProvider"},
        {"salesProductsControllerProvider"},
        {"ordersProductsControllerProvider"},
        {"productCategoriesProvider"},
        {"productInventorySummaryProvider"},
        {"customersControllerProvider"},
        {"ordersControllerProvider"},
        {"salesControllerProvider"},
        {"dashboardProvider"},
        {"endOfDayReportProvider", true},
        {"reportControllerProvider"},
        {"dailyRevenueProvider", true},
        {"categoryRevenueProvider", true},
        {"topProductsProvider", true},
        {"debtAgingProvider"},
        {"agingSummaryProvider"},
        {"reportSummaryProvider", true},
        {"allCustomersProvider"},
        {"allProductsProvider"},
        {"debtorsProvider"},
        {"salesHistoryControllerProvider"},
        {"saleDetailProvider", true},
    };
    return names;
}

// An AppError carries text meant for the user; other exceptions give their what() text, read as
// UTF-8.
QString textOf(const std::exception& error) {
    if (const auto* app = dynamic_cast<const AppError*>(&error)) return app->userMessage();
    return QString::fromUtf8(error.what());
}

}  // namespace

// The kind comes from the file name's prefix alone; the file is not opened. A file of 1536 bytes
// gives 1536 / 1024 = 1.5 for the size column.
BackupFileRow backupFileRow(const QString& path) {
    const QFileInfo info(path);
    BackupFileRow row;
    row.name = info.fileName();
    row.isCore = row.name.startsWith(QStringLiteral("korvala_core_v2_"));
    row.subtitle = (row.isCore ? QStringLiteral("Çekirdek Veri") : QStringLiteral("Klasik Yedek")) + QStringLiteral(" • ") +
                   info.lastModified().toString(QStringLiteral("dd.MM.yyyy HH:mm")) + QStringLiteral(" • ") +
                   NumberFormatting::toTurkishFixed(static_cast<double>(info.size()) / 1024.0, 1) + QStringLiteral(" KB");
    return row;
}

BackupController::BackupController(ProviderContainer& container, Hooks hooks)
    : StateNotifier(BackupState{}), container_(container), hooks_(std::move(hooks)) {}

// Passing no list keeps the files already shown, so a failure changes just the error text.
void BackupController::fail(const std::exception& error) { setState(state().copyWith(std::nullopt, textOf(error))); }

// Throws the stored exception once to read its text and again to hand the same exception to the
// caller. It must be given a non-null pointer.
void BackupController::failAndRethrow(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        fail(error);
    } catch (...) {
        // Not ours to describe; the caller still hears it.
    }
    std::rethrow_exception(failure);
}

// Clears the old error before asking the service, then publishes the new list. On failure the
// previous list stays visible beside the error.
QStringList BackupController::getBackupFiles() {
    setState(state().copyWith());
    try {
        QStringList files = container_.read(backupServiceProvider)->getBackupFiles();
        setState(state().copyWith(files));
        return files;
    } catch (const std::exception& error) {
        fail(error);
        throw;
    }
}

// The first caller does the work and later ones wait for its result. The flag and the path are
// shared between them, which holds without locks because they run on the main thread.
QCoro::Task<QString> BackupController::backupDatabase() {
    // Keeps the controller alive across the suspensions below. It needs an owning shared_ptr,
    // which create provides.
    const auto self = shared_from_this();
    setState(state().copyWith());
    if (isBackingUp_) {
        // A second press while the first runs gets the first one's backup.
        while (isBackingUp_) co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        // The path was reset when the first run began, so an empty one here means that run failed
        // before it had a file. Its published error is then reported again, with a general text as
        // the fallback.
        if (!lastBackupPath_) throw StateError(state().errorMessage.value_or(QStringLiteral("Veritabanı yedeği oluşturulamadı.")));
        co_return QString(*lastBackupPath_);
    }
    isBackingUp_ = true;
    lastBackupPath_.reset();
    std::exception_ptr failure;
    try {
        const std::shared_ptr<BackupService> service = container_.read(backupServiceProvider);
        QCoro::Task<DualBackupResult> copying = service->backupDualDatabasesInBackground();
        const DualBackupResult result = co_await std::move(copying);
        // The legacy file's path is preferred and the core file's is used when there is no legacy
        // one. The backup fails here if neither was written.
        const std::optional<QString> path = result.legacyPath ? result.legacyPath : result.corePath;
        if (!path) throw StateError(QStringLiteral("Veritabanı yedeği oluşturulamadı."));
        lastBackupPath_ = path;
        // Lists the files again so the new backup shows up; an error in listing is reported as an
        // error of this call.
        getBackupFiles();
    } catch (...) {
        failure = std::current_exception();
    }
    // Nothing suspends between clearing the flag and publishing the error, so a waiting call that
    // wakes afterwards finds both settled.
    isBackingUp_ = false;
    if (failure) failAndRethrow(failure);
    co_return QString(*lastBackupPath_);
}

QString RestoreTexts::question(bool isCloudSynced) {
    const QString base = QStringLiteral("Bu yedek dosyasını geri yüklemek istediğinize emin misiniz? Mevcut tüm verilerinizin "
                                        "üzerine yazılacaktır ve bu işlem geri alınamaz.");
    if (!isCloudSynced) return base;
    return base + QStringLiteral("\n\nBu işletme bulutla eşitleniyor: geri yükleme yalnızca bu bilgisayarın dosyasını yedekteki "
                                 "haline döndürür, buluttaki kayıtları değiştirmez. Yedekten sonra buluta gönderilmiş "
                                 "değişiklikler (bu bilgisayarınkiler de) geri yüklemenin hemen ardından başlayan eşitlemeyle "
                                 "geri gelir; buluta henüz gönderilmemiş değişiklikler kaybolur.");
}

QString RestoreTexts::done(bool isCloudSynced) {
    const QString base = QStringLiteral("Veritabanı yedekten başarıyla geri yüklendi ve aktif bağlantılar yenilendi.");
    if (!isCloudSynced) return base;
    return base + QStringLiteral(" Buluttaki, yedekten daha yeni değişiklikler şimdi başlayan eşitlemeyle bu bilgisayara geri "
                                 "geliyor.");
}

// True needs a signed-in user, a company id that is more than blanks, and a sync notifier that is
// not disabled.
bool BackupController::isCloudSynced() const {
    const std::shared_ptr<const AuthUser> user = container_.read(currentUserProvider);
    if (!user || !user->companyId || user->companyId->trimmed().isEmpty()) return false;
    const std::shared_ptr<SyncNotifier> sync = container_.read(syncProvider);
    return sync && !sync->isDisabled();
}

QCoro::Task<> BackupController::restoreDatabase(QString path, std::function<void(double)> progress) {
    const auto self = shared_from_this();
    setState(state().copyWith());
    // Refuses rather than waits, unlike a second backup: a restore must not replace files that a
    // running backup is copying or another restore is writing.
    if (isRunning()) {
        const StateError busy(QStringLiteral("Başka bir yedek işlemi sürüyor; bitince tekrar deneyin."));
        fail(busy);
        throw busy;
    }
    std::exception_ptr failure;
    isRestoring_ = true;
    // Asked before the files change, because reconnect reads the sign-in again and the answer
    // could differ by then.
    const bool isSynced = isCloudSynced();
    std::shared_ptr<SyncNotifier> sync;
    try {
        // A pass writing meanwhile would mix its rows into the restored files.
        sync = container_.read(syncProvider);
        // The hold lives inside this try block, so it is dropped on success and on failure alike,
        // and before the sync request at the end.
        std::shared_ptr<SyncPassHold> hold;
        if (sync) {
            QCoro::Task<std::shared_ptr<SyncPassHold>> holding = sync->holdPasses();
            hold = co_await std::move(holding);
        }
        const std::shared_ptr<BackupService> service = container_.read(backupServiceProvider);
        // The failure is kept aside so that the core database is reopened before the error travels
        // on.
        std::exception_ptr restoreFailure;
        try {
            QCoro::Task<bool> restoring = service->restoreDatabaseInBackground(path, std::move(progress));
            co_await std::move(restoring);
        } catch (...) {
            restoreFailure = std::current_exception();
        }
        if (restoreFailure) {
            // The live files are back, but the core handle may have been closed for the swap.
            reopenCoreDatabase();
            std::rethrow_exception(restoreFailure);
        }
        reconnect();
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared before the failure is passed on, so the user can try again after a failed restore.
    isRestoring_ = false;
    if (failure) failAndRethrow(failure);
    // The restored file's cursor is the backup's: this pass brings back what the cloud holds
    // newer, as the completion says.
    if (isSynced && sync) sync->requestSync();
}

// Does nothing when no core database is active, so a restore does not open one that was not in
// use. Otherwise the notifier is given the handle opened for the currently selected path.
void BackupController::reopenCoreDatabase() {
    const std::shared_ptr<CoreNextActiveDatabaseNotifier> active = container_.read(coreNextActiveDatabaseProvider.notifier);
    if (!active || !active->state()) return;
    // A handle still open (the restore stopped before the swap) is returned unchanged.
    active->set(CoreAppDatabase::open(AppBootstrap::selectedCoreDatabasePath().value_or(QString())));
}

// The core database comes first, since the reloaded providers may read it, and the sign-in check
// comes last, once they have been invalidated. Each name goes to the matching hook if one is set,
// otherwise to the container.
void BackupController::reconnect() {
    reopenCoreDatabase();
    for (const Reloaded& reloaded : reloadedAfterRestore()) {
        const QString name = QString::fromLatin1(reloaded.name);
        if (reloaded.isFamily) {
            if (hooks_.invalidateFamily) {
                hooks_.invalidateFamily(name);
            } else {
                container_.invalidateFamilyByName(name);
            }
        } else if (hooks_.invalidate) {
            hooks_.invalidate(name);
        } else {
            container_.invalidateByName(name);
        }
    }
    container_.read(authNotifierProvider.notifier)->checkAuth();
}

// Reads the list from the service again after deleting instead of removing the entry here, so the
// state shows what is really left.
void BackupController::deleteBackup(const QString& path) {
    setState(state().copyWith());
    try {
        container_.read(backupServiceProvider)->deleteBackup(path);
        getBackupFiles();
    } catch (const std::exception& error) {
        fail(error);
        throw;
    }
}

// Leaves the state alone: an earlier error stays shown, and a failure here goes straight to the
// caller without being published.
void BackupController::shareBackup(const QString& path) { container_.read(backupServiceProvider)->shareBackup(path); }

void BackupController::clearAllBackups() {
    setState(state().copyWith());
    try {
        container_.read(backupServiceProvider)->clearAllBackups();
        // An empty list is given explicitly, because leaving the argument out would keep the old
        // files.
        setState(state().copyWith(QStringList()));
    } catch (const std::exception& error) {
        fail(error);
        throw;
    }
}

namespace backup_controller_detail {

// The controller must be held by a shared_ptr, as its coroutines call shared_from_this. No hooks
// are given, so reloads go to the container.
std::shared_ptr<BackupController> create(Ref& ref) { return std::make_shared<BackupController>(ref.container()); }

}  // namespace backup_controller_detail

}  // namespace korvala
