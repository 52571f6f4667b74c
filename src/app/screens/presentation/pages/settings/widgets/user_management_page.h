#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

#include "domain/models/auth_user.h"
#include "platform/state/state_notifier.h"

class QGridLayout;
class QToolButton;

namespace korvala {

class FullScreenSettingsPage;
class ProviderContainer;
class Router;

// "Kullanıcı Yönetimi": the shop's accounts as tiles (a grid from 760 wide, a bordered list
// below), the add, edit and delete dialogs and the permissions sheet. Arrows move through
// the tiles, Enter opens the focused one and Delete asks to delete it. Loads once, then after
// each change or "Yenile". Main thread.
class UserManagementPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int gridWidth = 760;
    static constexpr int cellMaximumWidth = 480;
    static constexpr int cellGap = 12;
    static constexpr int cellBaseHeight = 92;
    // How long a load runs before its spinner shows.
    static constexpr int spinnerGraceMs = 250;
    // The tiles in sight are built at once (never fewer than this), the rest so many per turn
    // of the event loop.
    static constexpr int minimumFirstTiles = 12;
    static constexpr int tilesPerTurn = 24;
    enum class Load { loading, failed, loaded };

    UserManagementPage(ProviderContainer& container, Router& router, QWidget* parent = nullptr);
    ~UserManagementPage() override;

    FullScreenSettingsPage* frame() const { return frame_; }
    Load load() const { return load_; }
    bool isGrid() const { return isGrid_; }
    int columns() const { return columns_; }
    const std::vector<AuthUser>& users() const { return users_; }
    // The tiles in the list's order, as far as they are built.
    const std::vector<QWidget*>& tiles() const { return tiles_; }
    // Every listed account has its tile.
    bool isComplete() const { return load_ != Load::loaded || tiles_.size() == users_.size(); }
    QToolButton* addButton() const { return add_; }
    QToolButton* refreshButton() const { return refresh_; }
    // The dialog or sheet opened last while it is shown.
    QDialog* openDialog() const { return dialog_; }

    void reloadUsers();
    void showAddUserDialog();
    void showEditUserDialog(const AuthUser& user);
    void showConfirmDeleteUserDialog(const AuthUser& user, std::function<void(bool isDeleted)> answer = {});
    void showPermissionsSheet(const AuthUser& user);
    // A tap on the tile: the edit dialog, or the refusal notice for a read-only one.
    void openTile(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    QWidget* loadingBody(bool withSpinner);
    QWidget* buildTiles();
    void addTiles(int count);
    QWidget* buildTile(int index, const std::optional<AuthUser>& signedIn, int height, QWidget* holder);
    QWidget* buildMessage(const QString& symbol, const QString& text, const QString& hint, bool withRetry);
    std::optional<AuthUser> actor() const;
    int bodyWidth() const;
    int cellHeight() const;

    ProviderContainer& container_;
    Router& router_;
    FullScreenSettingsPage* frame_ = nullptr;
    QToolButton* refresh_ = nullptr;
    QToolButton* add_ = nullptr;
    Load load_ = Load::loading;
    std::vector<AuthUser> users_;
    std::vector<bool> deviceOnly_;
    std::vector<QWidget*> tiles_;
    QGridLayout* grid_ = nullptr;
    std::optional<AuthUser> signedIn_;
    int tileHeight_ = cellBaseHeight;
    int buildSerial_ = 0;
    int loadSerial_ = 0;
    bool isGrid_ = false;
    int columns_ = 1;
    QPointer<QDialog> dialog_;
    std::vector<ListenerSubscription> subscriptions_;
};

void registerUserManagementPage(Router& router, ProviderContainer& container);

}  // namespace korvala
