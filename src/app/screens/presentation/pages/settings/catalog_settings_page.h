#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "platform/json.h"
#include "platform/state/state_notifier.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace korvala {

class FullScreenSettingsPage;
class ProviderContainer;
class Router;
struct AppNotice;

// The add and edit dialog of a category; closed only by its buttons.
class CatalogCategoryDialog final : public QDialog {
    Q_OBJECT
public:
    // `original` none: adding.
    CatalogCategoryDialog(const std::optional<Json>& original, QWidget* parent);
    QLineEdit* nameField() const { return name_; }
    QLineEdit* rateField() const { return rate_; }
    QLabel* nameError() const { return nameError_; }
    QLabel* rateError() const { return rateError_; }
    QPushButton* saveButton() const { return save_; }
    const QString& resultName() const { return resultName_; }
    std::optional<int> resultRate() const { return resultRate_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void trySave();

    QLineEdit* name_ = nullptr;
    QLineEdit* rate_ = nullptr;
    QLabel* nameError_ = nullptr;
    QLabel* rateError_ = nullptr;
    QPushButton* save_ = nullptr;
    QString resultName_;
    std::optional<int> resultRate_;
};

struct CatalogSettingsPageOptions {
    // Default: the router's pop.
    std::function<void()> back;
    // Default: the application's notice banner.
    std::function<void(AppNotice)> notify;
};

// "Ürün Kataloğu": the shop's categories with their default VAT rates, stored and those only
// products name; add, edit (rename and merge) and delete. Keeps nothing between builds: each
// render reads the settings and the category names afresh. Main thread.
class CatalogSettingsPage final : public QWidget {
    Q_OBJECT
public:
    using Options = CatalogSettingsPageOptions;

    explicit CatalogSettingsPage(ProviderContainer& container, Options options = {}, QWidget* parent = nullptr);
    ~CatalogSettingsPage() override;

    FullScreenSettingsPage* frame() const { return frame_; }
    QToolButton* addButton() const { return add_; }
    // The tiles in list order.
    const std::vector<QPushButton*>& tiles() const { return tiles_; }
    const std::vector<QToolButton*>& deleteButtons() const { return deletes_; }
    QLabel* messageLabel() const { return message_; }
    bool isGrid() const { return isGrid_; }
    bool isRefused() const { return isRefused_; }
    QDialog* openDialog() const { return dialog_; }

    void editCategory(std::optional<std::size_t> index);
    void deleteCategory(std::size_t index);

    // The width the tiles were placed for.
    int layoutWidth() const { return placedWidth_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    void placeTiles();
    void notifyText(const QString& text, bool isError);
    int bodyWidth() const;

    ProviderContainer& container_;
    Options options_;
    FullScreenSettingsPage* frame_ = nullptr;
    QToolButton* add_ = nullptr;
    QWidget* content_ = nullptr;
    QLabel* message_ = nullptr;
    QWidget* progress_ = nullptr;
    QWidget* tileArea_ = nullptr;
    QGridLayout* grid_ = nullptr;
    std::vector<QPushButton*> tiles_;
    std::vector<QToolButton*> deletes_;
    std::vector<Json> entries_;
    QPointer<QDialog> dialog_;
    ListenerSubscription settingsSubscription_;
    ListenerSubscription categoriesSubscription_;
    bool isGrid_ = false;
    int placedWidth_ = -1;
    bool isRefused_ = false;
    bool isBusy_ = false;
};

void registerCatalogSettingsPage(Router& router, ProviderContainer& container);

}  // namespace korvala
