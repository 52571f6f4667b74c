#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "presentation/controllers/data_reset_plan.h"

class QLabel;
class QLineEdit;

namespace korvala {

class FullScreenSettingsPage;
class ProviderContainer;
class Router;
class SettingsCategoryRow;
struct AppNotice;

enum class DataManagementMode { transfer, backup, dangerous };

// "transfer", "backup", "dangerous"; anything else is the transfer mode.
DataManagementMode dataManagementModeOf(const QString& text);

// Shown while a clearing or a reset runs: a spinner and its line, and no way out; only the
// page closes it.
class ResetProgressDialog final : public QDialog {
public:
    explicit ResetProgressDialog(const QString& text, QWidget* parent = nullptr);
    void finish();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool isFinished_ = false;
};

struct DataTransferPageOptions {
    // Default: the router's pop.
    std::function<void()> back;
    // Default: the application's notice banner.
    std::function<void(AppNotice)> notify;
    // Default: the running application's (makeDataResetServices).
    std::optional<DataResetServices> services;
    // Default: the router of the container.
    std::function<void(const QString& route)> push;
    std::function<void(const QString& route)> go;
};

// One page in three modes: the ways in and out of the shop's data, the backups, or the
// clearing of the catalogue and the resets. Rows are focusable: Tab walks them, Enter opens
// one. Users without "settings:database" see only the refusal.
class DataTransferPage final : public QWidget {
public:
    using Options = DataTransferPageOptions;

    DataTransferPage(ProviderContainer& container, DataManagementMode mode, Options options = {},
                     QWidget* parent = nullptr);
    ~DataTransferPage() override;

    DataManagementMode mode() const { return mode_; }
    FullScreenSettingsPage* frame() const { return frame_; }
    const std::vector<SettingsCategoryRow*>& rows() const { return rows_; }
    bool isRefused() const { return isRefused_; }
    // Whether the transfer mode's two cards stand side by side.
    bool isSideBySide() const { return isSideBySide_; }
    // The dialog a running operation shows now, if any (a question or the progress).
    QDialog* openDialog() const { return dialog_; }
    ResetProgressDialog* progressDialog() const { return progress_; }

    void clearAllProducts();
    void resetAllUserData();
    void openContactImport();
    void openCatalogueExport();
    void openBackups();

    static QString titleOf(DataManagementMode mode);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    QWidget* buildBanner();
    QWidget* buildBody();
    void placeCards();
    DataResetPrompts prompts();
    DataResetServices services();
    void notify(AppNotice notice);
    void push(const QString& route);

    ProviderContainer& container_;
    const DataManagementMode mode_;
    const Options options_;
    FullScreenSettingsPage* frame_ = nullptr;
    std::vector<SettingsCategoryRow*> rows_;
    QWidget* cards_ = nullptr;
    QWidget* importCard_ = nullptr;
    QWidget* exportCard_ = nullptr;
    QPointer<QDialog> dialog_;
    QPointer<ResetProgressDialog> progress_;
    bool isRefused_ = false;
    bool isSideBySide_ = false;
    const std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// "/settings/data" with "?mode=transfer|backup|dangerous" and "/settings/data/contacts".
void registerDataTransferPages(Router& router, ProviderContainer& container);

}  // namespace korvala
