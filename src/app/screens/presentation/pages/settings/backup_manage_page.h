#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <map>
#include <functional>
#include <vector>

#include "platform/state/state_notifier.h"
#include "presentation/controllers/backup_controller.h"

class QLabel;
class QProgressBar;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace korvala {

class FullScreenSettingsPage;
class ProviderContainer;
class Router;
struct AppNotice;

// Shown while a restore runs: a bar of its progress, and no way out until it ends.
class RestoreProgressDialog final : public QDialog {
public:
    explicit RestoreProgressDialog(QWidget* parent = nullptr);
    void setFraction(double fraction);
    QProgressBar* bar() const { return bar_; }
    // Lets the dialog close; until then Esc and the window's close do nothing.
    void finish();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    QProgressBar* bar_;
    bool isFinished_ = false;
};

// One backup file: its kind's icon, the name over kind, date and size, and the share, restore
// and delete buttons. The texts are painted, not labels: a list of a hundred stays quick to
// build. Focusable; the page moves focus between rows with the arrows.
class BackupFileRowWidget final : public QWidget {
public:
    BackupFileRowWidget(const QString& path, QWidget* parent = nullptr);
    const QString& path() const { return path_; }
    bool isCore() const { return text_.isCore; }
    const QString& subtitle() const { return text_.subtitle; }
    QToolButton* shareButton() const { return share_; }
    QToolButton* restoreButton() const { return restore_; }
    QToolButton* deleteButton() const { return delete_; }
    void setButtonsEnabled(bool enabled);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    const QString path_;
    const BackupFileRow text_;
    QToolButton* share_;
    QToolButton* restore_;
    QToolButton* delete_;
};

struct BackupManagePageOptions {
    // Default: the router's pop.
    std::function<void()> back;
    // Default: the application's notice banner.
    std::function<void(AppNotice)> notify;
};

// "Yedekleme ve Geri Yükleme": the local backups, newest first, with a new backup, share,
// delete and restore. Every action reads the controller afresh and checks the page is still
// there after each wait. A restore asks, then asks the "settings:database" right, then shows
// its progress in a dialog that cannot be closed, and ends with "Geri Yükleme Tamamlandı".
// Users who may not enter see only the refusal. Keyboard: arrows through the rows, Enter
// shares, Delete asks to delete, Ctrl+N makes a backup.
class BackupManagePage final : public QWidget {
public:
    using Options = BackupManagePageOptions;

    explicit BackupManagePage(ProviderContainer& container, Options options = {}, QWidget* parent = nullptr);
    ~BackupManagePage() override;

    FullScreenSettingsPage* frame() const { return frame_; }
    bool isRefused() const { return isRefused_; }
    bool isBusy() const { return isBusy_; }
    const QStringList& shownFiles() const { return files_; }
    // The rows in the list's order, as far as they are built: the first screen's at once, the
    // rest over the next turns of the event loop.
    const std::vector<BackupFileRowWidget*>& rows() const { return rows_; }
    bool isComplete() const { return static_cast<qsizetype>(rows_.size()) == files_.size(); }
    static constexpr int firstRows = 16;
    static constexpr int rowsPerTurn = 16;
    QToolButton* refreshButton() const { return refresh_; }
    QToolButton* addButton() const { return add_; }
    // The empty card's "Şimdi Yedek Al"; none while rows are shown.
    QWidget* emptyCard() const { return empty_; }
    QDialog* openQuestion() const { return question_; }
    RestoreProgressDialog* progressDialog() const { return progress_; }
    QDialog* completionDialog() const { return completion_; }

    void refreshBackups();
    void createBackup();
    void deleteBackup(const QString& path);
    void restoreBackup(const QString& path);
    void shareBackup(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // True when the key was the page's (arrows, Enter, Delete).
    bool handleKey(QKeyEvent* event);
    void build();
    QWidget* buildContent();
    QWidget* buildEmptyCard(QWidget* parent);
    void renderList();
    void placeRows();
    void addRows(int fresh);
    void setBusy(bool busy);
    void notify(const QString& text, bool isSuccess);
    void runRestore(const QString& path);
    void showCompletion(bool isCloudSynced);
    void leave();
    void focusRow(int index);
    int focusedRow() const;

    ProviderContainer& container_;
    const Options options_;
    std::vector<ListenerSubscription> subscriptions_;
    QVBoxLayout* column_ = nullptr;
    FullScreenSettingsPage* frame_ = nullptr;
    QToolButton* refresh_ = nullptr;
    QToolButton* add_ = nullptr;
    QStackedWidget* listArea_ = nullptr;
    QWidget* listHolder_ = nullptr;
    QWidget* empty_ = nullptr;
    QStringList files_;
    std::vector<BackupFileRowWidget*> rows_;
    QStringList placedFiles_;
    std::map<QString, BackupFileRowWidget*> unplaced_;
    int placeSerial_ = 0;
    QPointer<QDialog> question_;
    QPointer<RestoreProgressDialog> progress_;
    QPointer<QDialog> completion_;
    bool isBusy_ = false;
    bool isRefused_ = false;
    bool isBuilt_ = false;
};

void registerBackupManagePage(Router& router, ProviderContainer& container);

}  // namespace korvala
