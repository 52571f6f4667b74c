/*
 * Shows the user accounts as a list or a grid of tiles and opens the dialogs that work on them.
 * Data moves in one direction: reloadUsers fetches the users and sets the load state, and render
 * rebuilds the body from that state; a change made in a dialog comes back as a new reload, not as
 * an edit of the list. Tile i stands for user i, and clicks and key presses rely on that shared
 * index. Two counters discard late work: loadSerial_ for answers of replaced loads, buildSerial_
 * for tiles still waiting to join a replaced body.
 */
#include "presentation/pages/settings/widgets/user_management_page.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "config/theme/theme_providers.h"
#include "domain/services/user_access_rules.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/user_management_forms.h"
#include "presentation/pages/settings/widgets/full_screen_settings_page.h"
#include "presentation/pages/settings/widgets/permissions_sheet.h"
#include "presentation/pages/settings/widgets/user_dialogs.h"
#include "presentation/pages/settings/widgets/user_tile.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/pos_spinner.h"
#include "providers/auth_providers.h"

namespace korvala {
namespace {

QLabel* plainLabel(const QString& text, QWidget* parent, const QString& name = {}) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QToolButton* managementActionButton(const QString& symbol, const QString& tip, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(symbol);
    button->setToolTip(tip);
    // The visible text is only a symbol, so the tip also serves as the name for screen readers.
    button->setAccessibleName(tip);
    button->setMinimumSize(40, 40);
    button->setAutoRaise(true);
    return button;
}

// The list's frame and its dividers; the tiles draw themselves.
QString tileStyleSheet(const PosColorPalette& colors, bool isGrid) {
    if (isGrid) return {};
    // The selectors match object names given in buildTiles and addTiles; renaming one there
    // without the other loses its styling.
    return QStringLiteral("QFrame#usersList { background: %1; border: 1px solid %2; border-radius: 12px; }"
                          "QFrame#userTileDivider { background: %3; margin-left: 68px; border: none; }")
        .arg(colors.card.name(), colors.border.name(), colors.divider.name());
}

}  // namespace

// The container and the router are kept by reference, so both must outlive the page.
UserManagementPage::UserManagementPage(ProviderContainer& container, Router& router, QWidget* parent)
    : QWidget(parent), container_(container), router_(router) {
    setObjectName(QStringLiteral("userManagementPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    frame_ = new FullScreenSettingsPage(QStringLiteral("Kullanıcı Yönetimi"), true, this);
    frame_->setShownAsDialog(true);
    frame_->onBack = [this] {
        if (router_.canPop()) router_.pop();
    };
    refresh_ = managementActionButton(QStringLiteral("⟳"), QStringLiteral("Yenile"), QStringLiteral("usersRefresh"), frame_);
    connect(refresh_, &QToolButton::clicked, this, [this] { reloadUsers(); });
    frame_->addAction(refresh_);
    add_ = managementActionButton(QStringLiteral("+"), QStringLiteral("Yeni Kullanıcı Ekle"), QStringLiteral("usersAdd"), frame_);
    connect(add_, &QToolButton::clicked, this, [this] { showAddUserDialog(); });
    frame_->addAction(add_);
    column->addWidget(frame_);
    subscriptions_.push_back(container_.listen(currentUserProvider, [this](const auto&) {
        // The signed-in user decides the + button and is passed to the tiles, so a change rebuilds
        // them. The rebuild waits for the next turn of the event loop, outside the container's
        // notification, and the timer drops the call if the page is destroyed first.
        QTimer::singleShot(0, this, [this] { render(); });
    }));
    // Comes last because it renders at once, and render uses the frame and both action buttons.
    reloadUsers();
}

// Ends the listening while the page's other members still exist, whatever order they are destroyed
// in.
UserManagementPage::~UserManagementPage() { subscriptions_.clear(); }

// Reads the signed-in user afresh and returns a copy, so a check made on a click or key press uses
// the current account. signedIn_, in contrast, is fixed for one build of the tiles.
std::optional<AuthUser> UserManagementPage::actor() const {
    const std::shared_ptr<const AuthUser> user = container_.read(currentUserProvider);
    return user ? std::optional<AuthUser>(*user) : std::nullopt;
}

void UserManagementPage::reloadUsers() {
    // Raised before render, whose spinner timer remembers it. If load 1 is still waiting when a
    // second press starts load 2, the answer of load 1 finds 2 in loadSerial_ and is dropped,
    // whichever arrives first.
    const int serial = ++loadSerial_;
    load_ = Load::loading;
    render();
    // What the coroutine needs comes in as parameters, which are kept in its frame; captures would
    // be lost with the lambda object when reloadUsers returns.
    auto run = [](QPointer<UserManagementPage> page, std::shared_ptr<UserManagementController> controller,
                  int loadSerial) -> QCoro::Task<> {
        // Tells a failed load from an empty one: no value means the request failed, an empty
        // vector means there are no users yet.
        std::optional<std::vector<AuthUser>> loaded;
        try {
            loaded = co_await controller->getUsers();
        } catch (const StateError& error) {
            // A cancelled load is passed on to the runner and not shown as a failure; the lines
            // after the catch do not run, so the page keeps its state.
            if (error.errorCode() == AppErrorCode::cancelled) throw;
            qDebug().noquote() << "[Users] load failed:" << error.what();
        } catch (const std::exception& error) {
            qDebug().noquote() << "[Users] load failed:" << error.what();
        }
        // A later load replaced this one.
        if (!page || page->loadSerial_ != loadSerial) co_return;
        page->load_ = loaded ? Load::loaded : Load::failed;
        // A failed load also empties the list, so users from an earlier load are not kept behind
        // the error message.
        page->users_ = loaded.value_or(std::vector<AuthUser>());
        // Rebuilt together with users_, one flag for each user at the same index; buildTile looks
        // it up by that index.
        page->deviceOnly_.clear();
        const QStringList marked = controller->deviceOnlyUserIds();
        for (const AuthUser& user : page->users_) page->deviceOnly_.push_back(marked.contains(user.id));
        page->render();
    };
    GuardedTaskRunner::start(this, run(QPointer<UserManagementPage>(this), container_.read(userManagementControllerProvider), serial),
                             QStringLiteral("[Users] load"));
}

// Worked out from the frame and not measured on a body, because buildTiles needs the width before
// the new body has been laid out. The max keeps a very narrow frame from giving a negative width.
int UserManagementPage::bodyWidth() const {
    const QMargins margins = frame_->bodyMargins();
    return std::max(0, std::min(frame_->width(), FullScreenSettingsPage::maxBodyWidth) - margins.left() - margins.right());
}

int UserManagementPage::cellHeight() const {
    // Small font scales do not shrink a tile below its base height, and large ones stop at 1.35: a
    // factor of 0.9 counts as 1.0, and 1.5 counts as 1.35.
    const double factor = std::clamp(container_.read(fontScaleProvider.notifier)->factor(), 1.0, 1.35);
    return static_cast<int>(std::lround(cellBaseHeight * factor));
}

void UserManagementPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The loading, failed and empty bodies do not depend on the column count, so a resize leaves
    // them alone.
    if (load_ != Load::loaded || users_.empty()) return;
    const int width = bodyWidth();
    const bool grid = width >= gridWidth;
    // Must stay the same formula as in buildTiles, whose results are in isGrid_ and columns_. If
    // the two differed, a resize could rebuild the tiles without need or miss a change of columns.
    const int columns = grid ? std::max(1, static_cast<int>(std::ceil(double(width + cellGap) / (cellMaximumWidth + cellGap)))) : 1;
    if (grid != isGrid_ || columns != columns_) render();
}

void UserManagementPage::render() {
    // These point into the body that is about to be replaced, so they are dropped before anything
    // else.
    tiles_.clear();
    grid_ = nullptr;
    // Makes a batch of tiles still waiting in addTiles give up; it would otherwise use grid_,
    // which is null from here until buildTiles sets it.
    ++buildSerial_;
    refresh_->setVisible(load_ != Load::loading);
    // Offered once the list has loaded, and only to someone who has at least one role to give.
    // With nobody signed in, assignableRoles is asked with no role.
    add_->setVisible(load_ == Load::loaded && !assignableRoles(actor() ? std::optional(actor()->role) : std::nullopt).empty());
    switch (load_) {
        case Load::loading: {
            // A reload clears the old list at once; the first load has none to clear.
            if (frame_->body()) frame_->setBody(loadingBody(false));
            // A quick answer never flashes a spinner before the tiles.
            const int serial = loadSerial_;
            // Both tests are needed: the load may have ended, or a newer one may have begun. In
            // the second case the old timer does nothing, and the newer load waits out its own
            // full delay before a spinner appears.
            QTimer::singleShot(spinnerGraceMs, this, [this, serial] {
                if (load_ == Load::loading && loadSerial_ == serial) frame_->setBody(loadingBody(true));
            });
            return;
        }
        case Load::failed:
            frame_->setBody(buildMessage(QStringLiteral("⚠"), QStringLiteral("Kullanıcı listesi yüklenemedi."), QString(), true));
            return;
        case Load::loaded:
            if (users_.empty()) {
                frame_->setBody(buildMessage(QStringLiteral("☺☺"), QStringLiteral("Henüz kullanıcı eklenmemiş."),
                                             QStringLiteral("Sağ üstteki + butonuyla yeni kullanıcı ekleyin."), false));
            } else {
                frame_->setBody(buildTiles());
            }
            return;
    }
}

QWidget* UserManagementPage::loadingBody(bool withSpinner) {
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("usersLoading"));
    if (!withSpinner) return holder;
    auto* layout = new QVBoxLayout(holder);
    layout->addStretch(1);
    layout->addWidget(new PosSpinner(posColors(this).accent, 28, holder), 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return holder;
}

QWidget* UserManagementPage::buildMessage(const QString& symbol, const QString& text, const QString& hint, bool withRetry) {
    auto* body = new QWidget;
    body->setObjectName(withRetry ? QStringLiteral("usersFailed") : QStringLiteral("usersEmpty"));
    auto* column = new QVBoxLayout(body);
    column->addStretch(1);
    auto* icon = plainLabel(symbol, body);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("font-size: 36px;"));
    column->addWidget(icon);
    auto* heading = plainLabel(text, body, QStringLiteral("usersMessage"));
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    if (!hint.isEmpty()) {
        auto* under = plainLabel(hint, body, QStringLiteral("usersHint"));
        under->setAlignment(Qt::AlignCenter);
        under->setProperty("posRole", QStringLiteral("secondaryText"));
        column->addWidget(under);
    }
    if (withRetry) {
        auto* retry = new QPushButton(QStringLiteral("Tekrar Dene"), body);
        retry->setObjectName(QStringLiteral("usersRetry"));
        retry->setMinimumHeight(40);
        connect(retry, &QPushButton::clicked, this, [this] { reloadUsers(); });
        column->addWidget(retry, 0, Qt::AlignHCenter);
    }
    // Twice the stretch of the top, so the message sits above the middle, with a third of the
    // spare height over it.
    column->addStretch(2);
    return body;
}

QWidget* UserManagementPage::buildTiles() {
    const int width = bodyWidth();
    // Stored as members because resizeEvent compares against them and the arrow keys move by
    // columns_.
    isGrid_ = width >= gridWidth;
    // Rounding up picks enough columns that no cell needs to exceed its maximum. If the maximum
    // were 300 and the gap 10, a width of 700 would give ceil(710 / 310) = 3 columns.
    columns_ = isGrid_ ? std::max(1, static_cast<int>(std::ceil(double(width + cellGap) / (cellMaximumWidth + cellGap)))) : 1;
    const PosColorPalette& colors = posColors(this);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("usersBody"));
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(0, 8, 0, 16);
    auto* holder = new QFrame(body);
    holder->setObjectName(isGrid_ ? QStringLiteral("usersGrid") : QStringLiteral("usersList"));
    grid_ = new QGridLayout(holder);
    // The list keeps one pixel free on each side for the frame's border, which the tiles would
    // otherwise cover.
    grid_->setContentsMargins(isGrid_ ? 0 : 1, isGrid_ ? 0 : 1, isGrid_ ? 0 : 1, isGrid_ ? 0 : 1);
    grid_->setHorizontalSpacing(isGrid_ ? cellGap : 0);
    grid_->setVerticalSpacing(isGrid_ ? cellGap : 0);
    holder->setStyleSheet(tileStyleSheet(colors, isGrid_));
    // Held for this whole build, so tiles added on later turns get the same account and height as
    // the first ones.
    signedIn_ = actor();
    tileHeight_ = cellHeight();
    // The rows in sight and a little more at once.
    const int rowsInSight = std::max(frame_->height(), height()) / (tileHeight_ + (isGrid_ ? cellGap : 1)) + 2;
    // For a page 800 high showing a list of tiles 99 high, the rows come to 800 / (99 + 1) + 2 =
    // 10. The minimum takes over while the height is still small, as before the first layout.
    addTiles(std::max(minimumFirstTiles, rowsInSight * columns_));
    for (int c = 0; c < columns_; ++c) grid_->setColumnStretch(c, 1);
    // The grid is held to the top left at its own width, while the list has no alignment and so
    // fills the column.
    outer->addWidget(holder, 0, isGrid_ ? Qt::AlignLeft | Qt::AlignTop : Qt::Alignment());
    if (isGrid_) {
        // With the same supposed sizes, (700 - 2 * 10) / 3 gives cells of 226 and a holder of 3 *
        // 226 + 20 = 698. Fixing that width keeps the cells from being stretched past their
        // maximum.
        const int cell = std::min(cellMaximumWidth, (width - (columns_ - 1) * cellGap) / columns_);
        holder->setFixedWidth(columns_ * cell + (columns_ - 1) * cellGap);
    }
    outer->addStretch(1);
    // Keep the focused position across a rebuild.
    if (!tiles_.empty()) tiles_.front()->setFocus();
    return body;
}

void UserManagementPage::addTiles(int count) {
    const int total = static_cast<int>(users_.size());
    // Continues where the last batch stopped, since tiles_.size() is the index of the next user to
    // add.
    const int end = std::min(total, static_cast<int>(tiles_.size()) + count);
    for (int i = static_cast<int>(tiles_.size()); i < end; ++i) {
        QWidget* holder = grid_->parentWidget();
        // In the list, tiles take the even rows and dividers the odd ones: tile 0 is in row 0, the
        // divider in row 1, tile 1 in row 2. The first tile has no divider above it.
        if (!isGrid_ && i > 0) {
            auto* divider = new QFrame(holder);
            divider->setFixedHeight(1);
            divider->setObjectName(QStringLiteral("userTileDivider"));
            grid_->addWidget(divider, 2 * i - 1, 0);
        }
        // Read before buildTile, which appends the new tile to tiles_; afterwards back() would be
        // the new tile itself.
        QWidget* previous = tiles_.empty() ? nullptr : tiles_.back();
        QWidget* tile = buildTile(i, signedIn_, tileHeight_, holder);
        // In a grid of 3 columns, tile 7 goes to row 7 / 3 = 2 and column 7 % 3 = 1.
        grid_->addWidget(tile, isGrid_ ? i / columns_ : 2 * i, isGrid_ ? i % columns_ : 0);
        if (previous) QWidget::setTabOrder(previous, tile);
    }
    if (end >= total) return;
    // Each tile is styled on its first show: the ones below the first screens come over the
    // next turns of the event loop, after the page has painted.
    const int serial = buildSerial_;
    QTimer::singleShot(0, this, [this, serial] {
        // render may have run since the timer was set. Without this test a late batch would add
        // tiles to a different build, or use a null grid_.
        if (serial == buildSerial_) addTiles(tilesPerTurn);
    });
}

QWidget* UserManagementPage::buildTile(int index, const std::optional<AuthUser>& signedIn, int height, QWidget* holder) {
    const AuthUser& user = users_.at(index);
    const bool isDeviceOnly = deviceOnly_.size() > std::size_t(index) && deviceOnly_[index];
    auto* tile = new UserTile(UserTileView::of(user, signedIn, isDeviceOnly), isGrid_, height, holder);
    tile->setProperty("userId", user.id);
    if (isGrid_) tile->setMaximumWidth(cellMaximumWidth);
    // Sends the tile's key presses through eventFilter, which handles opening, deleting and moving
    // the focus for the whole page.
    tile->installEventFilter(this);
    // The handlers keep the index and not the user, and check it against users_ when they run.
    connect(tile, &UserTile::pressed, this, [this, index] { openTile(index); });
    connect(tile, &UserTile::permissionsPressed, this, [this, index] {
        if (index < static_cast<int>(users_.size())) showPermissionsSheet(users_.at(index));
    });
    tiles_.push_back(tile);
    return tile;
}

bool UserManagementPage::eventFilter(QObject* watched, QEvent* event) {
    const auto found = std::find(tiles_.begin(), tiles_.end(), watched);
    // A tile that render has already dropped from tiles_ has no index any more, so its events get
    // the default handling.
    if (found == tiles_.end()) return QWidget::eventFilter(watched, event);
    const int index = static_cast<int>(found - tiles_.begin());
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    int target = index;
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space: openTile(index); return true;
        case Qt::Key_Delete:
            // No answer callback is passed, so the page itself reloads after the delete. The key
            // is consumed even when the account may not be deleted.
            if (canDeleteTargetUser(actor(), users_.at(index))) showConfirmDeleteUserDialog(users_.at(index));
            return true;
        case Qt::Key_Left: target = index - 1; break;
        case Qt::Key_Right: target = index + 1; break;
        // With 3 columns, Up from tile 4 goes to 1 and Down to 7; Left and Right go to 3 and 5 and
        // run on across row ends. In the list columns_ is 1, so Up and Left do the same.
        case Qt::Key_Up: target = index - columns_; break;
        case Qt::Key_Down: target = index + columns_; break;
        default: return QWidget::eventFilter(watched, event);
    }
    // A target past either end leaves the focus where it is. The limit is the tiles built so far,
    // not the number of users.
    if (target >= 0 && target < static_cast<int>(tiles_.size())) tiles_[target]->setFocus(Qt::TabFocusReason);
    return true;
}

void UserManagementPage::openTile(int index) {
    if (index < 0 || index >= static_cast<int>(users_.size())) return;
    // A copy, because users_ is replaced by the next load and a reference into it would not
    // survive that.
    const AuthUser user = users_.at(index);
    if (!canManageTargetUser(actor(), user)) {
        AppNotice notice;
        notice.text = readOnlyUserText;
        notice.backgroundColor = PosFixedColors::dangerRed;
        notice.duration = std::chrono::milliseconds(4000);
        AppNotificationHost::show(std::move(notice));
        return;
    }
    showEditUserDialog(user);
}

void UserManagementPage::showAddUserDialog() {
    const QPointer<UserManagementPage> self(this);
    auto form = std::make_shared<AddUserForm>(actor(), userAccountActionsOf(container_));
    // The page is both parent and task owner, so a save goes on under the page after the dialog
    // has closed and deleted itself. The callback tests `self` because it may run when the page is
    // gone.
    auto* dialog = new AddUserDialog(form, [self] { if (self) self->reloadUsers(); }, this, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog_ = dialog;
    // open returns at once, so the result comes back through the callback and not as a return
    // value.
    dialog->open();
}

void UserManagementPage::showEditUserDialog(const AuthUser& user) {
    const QPointer<UserManagementPage> self(this);
    auto form = std::make_shared<EditUserForm>(user, actor(), userAccountActionsOf(container_));
    auto* dialog = new EditUserDialog(
        form, [self] { if (self) self->reloadUsers(); },
        [self](const AuthUser& account, std::function<void(bool)> answer) {
            // Passing the answer on tells the page's delete dialog that the edit dialog will see
            // to the reload.
            if (self) self->showConfirmDeleteUserDialog(account, std::move(answer));
        },
        this, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog_ = dialog;
    dialog->open();
}

void UserManagementPage::showConfirmDeleteUserDialog(const AuthUser& user, std::function<void(bool)> answer) {
    const QPointer<UserManagementPage> self(this);
    auto form = std::make_shared<DeleteUserForm>(user, userAccountActionsOf(container_));
    // Over the edit dialog when it asks, else over the page.
    QWidget* over = dialog_ && dialog_->isVisible() ? static_cast<QWidget*>(dialog_.data()) : this;
    auto* dialog = new DeleteUserDialog(
        form,
        [self, answer = std::move(answer)](bool isDeleted) {
            // One reload for each delete: without an answer callback the page does it here, and
            // with one the edit dialog does it through its own saved callback.
            if (isDeleted && self && !answer) self->reloadUsers();
            if (answer) answer(isDeleted);
        },
        this, over);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Replaced only after `over` has been worked out, since that needs the dialog that was open
    // before.
    dialog_ = dialog;
    dialog->open();
}

void UserManagementPage::showPermissionsSheet(const AuthUser& user) {
    const QPointer<UserManagementPage> self(this);
    auto model = std::make_shared<PermissionsSheetModel>(user, actor(), userAccountActionsOf(container_));
    auto* sheet = new PermissionsSheet(model, [self] { if (self) self->reloadUsers(); }, this, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    dialog_ = sheet;
    sheet->place();
    sheet->open();
}

void registerUserManagementPage(Router& router, ProviderContainer& container) {
    // The route handler keeps the router's address and a reference to the container for as long as
    // it is registered, so both must outlive the registration.
    Router* const routerPointer = &router;
    router.registerPage(QStringLiteral("/settings/users"), [&container, routerPointer](const RouteState&) -> QWidget* {
        return new UserManagementPage(container, *routerPointer);
    });
}

}  // namespace korvala
