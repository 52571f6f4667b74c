#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QDialog>
#include <functional>

#include "infrastructure/services/file_saver_helper.h"
#include "presentation/controllers/catalogue_export_progress.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace korvala {

class PosSpinner;
class ProviderContainer;
struct AppNotice;

struct ExportProgressDialogOptions {
    // Default: the application's notice banner.
    std::function<void(AppNotice)> notify;
    // Default: reveal the file in the file manager.
    FileSaverHelper::Share share;
    // Default: the local time now; it names the archive.
    std::function<QDateTime()> now;
};

// The whole catalogue as one ZIP archive: started 150 ms after the dialog first shows, once,
// and not cancelled. On success the file goes to the private export folder, is shown to the user,
// the dialog closes and a green notice follows; a failure stays with "Kapat". Modal, opened
// with open(); Esc and the window's close do nothing while it runs. Main thread.
class ExportProgressDialog final : public QDialog {
    Q_OBJECT
public:
    using Options = ExportProgressDialogOptions;

    ExportProgressDialog(ProviderContainer& container, Options options = {}, QWidget* parent = nullptr);

    const catalogue_export_progress::State& state() const { return state_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* statusLabel() const { return status_; }
    QPushButton* closeButton() const { return close_; }
    // The archive's path once written.
    const QString& savedPath() const { return saved_; }

    static QString archiveName(const QDateTime& localTime);

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void startExport();
    QCoro::Task<> run();
    void apply(catalogue_export_progress::State next);

    ProviderContainer& container_;
    Options options_;
    catalogue_export_progress::State state_;
    bool isStarted_ = false;
    bool isScheduled_ = false;
    QString saved_;
    QLabel* title_ = nullptr;
    PosSpinner* spinner_ = nullptr;
    QLabel* sign_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* close_ = nullptr;
};

// Opens the dialog over `parent`, deleted once closed.
ExportProgressDialog* openCatalogueExportDialog(ProviderContainer& container, QWidget* parent,
                                                ExportProgressDialogOptions options = {});

}  // namespace korvala
