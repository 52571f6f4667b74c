#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "presentation/controllers/contact_import_model.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;

namespace korvala {

class ContactListModel;
class FullScreenSettingsPage;
class ProviderContainer;
class ResetProgressDialog;

struct ContactImportPageOptions {
    // Default: the router's pop.
    std::function<void()> back;
    // Default: the application's notice banner.
    std::function<void(AppNotice)> notify;
    // Default: the desktop's open dialog for "xlsx", "xls", "csv" and "vcf" files.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* parent)> pickFile;
    // Default: the customer list of the running application (makeContactImportSink).
    std::function<ContactImportSink()> sink;
    ContactFileLimits limits{};
};

// "Rehberden İçe Aktar": one phone book file is picked, read and parsed on a worker, shown
// with a search and ticks, and the ticked contacts become customers. Keyboard: Space ticks
// the current contact, Ctrl+A ticks every visible one, Ctrl+F goes to the search.
class ContactImportPage final : public QWidget {
public:
    using Options = ContactImportPageOptions;

    explicit ContactImportPage(ProviderContainer& container, Options options = {}, QWidget* parent = nullptr);
    ~ContactImportPage() override;

    const ContactImportModel& model() const { return *model_; }
    FullScreenSettingsPage* frame() const { return frame_; }
    QLineEdit* searchField() const { return search_; }
    QPushButton* selectButton() const { return select_; }
    QLabel* counterLabel() const { return counter_; }
    QPushButton* importButton() const { return import_; }
    QPushButton* pickButton() const { return pick_; }
    QPushButton* retryButton() const { return retry_; }
    QLabel* stripLabel() const { return stripText_; }
    QPushButton* stripCloseButton() const { return stripClose_; }
    QLabel* errorLabel() const { return error_; }
    QLabel* emptyLabel() const { return empty_; }
    QListView* list() const { return list_; }
    QWidget* currentView() const;
    ResetProgressDialog* progressDialog() const { return progress_; }

    // The picker, then the worker's parse.
    QCoro::Task<> importFromFile();
    // A file already chosen.
    QCoro::Task<> loadFile(QString path);
    QCoro::Task<> importSelected();
    void toggleRow(int visibleRow);
    // Ctrl+A: every visible contact ticked (nothing when all are already).
    void selectAllVisible();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    void notify(AppNotice notice);
    void leave();

    ProviderContainer& container_;
    const Options options_;
    // Shared with a running import, which may outlive the page.
    const std::shared_ptr<ContactImportModel> model_ = std::make_shared<ContactImportModel>();
    FullScreenSettingsPage* frame_ = nullptr;
    QWidget* strip_ = nullptr;
    QLabel* stripText_ = nullptr;
    QPushButton* stripClose_ = nullptr;
    QStackedWidget* views_ = nullptr;
    QWidget* loadingView_ = nullptr;
    QWidget* errorView_ = nullptr;
    QWidget* pickerView_ = nullptr;
    QWidget* listView_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* retry_ = nullptr;
    QPushButton* pick_ = nullptr;
    QLineEdit* search_ = nullptr;
    QPushButton* select_ = nullptr;
    QLabel* counter_ = nullptr;
    QListView* list_ = nullptr;
    ContactListModel* rows_ = nullptr;
    QLabel* empty_ = nullptr;
    QPushButton* import_ = nullptr;
    QPointer<ResetProgressDialog> progress_;
    const std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace korvala
