/*
 * Lists the local database backups and lets a permitted user create, share, delete and restore
 * them. build() decides between a refusal text and the real page, and refreshBackups() then reads
 * the files into files_, from which renderList() and placeRows() bring the row widgets up to date.
 * isBusy_ is the shared lock: the actions check it before they start, and setBusy() disables the
 * buttons to match. Restoring passes a question, a permission check, a progress dialog that cannot
 * be dismissed and a closing message that leaves the page. Rows are added in portions over several
 * event loop turns, and placeSerial_ cancels portions that are out of date.
 */
#include "presentation/pages/settings/backup_manage_page.h"
#include "presentation/pages/settings/settings_page_back.h"

#include <QCloseEvent>
#include <QDebug>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <map>

#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "infrastructure/bootstrap/error_boundary.h"
#include "platform/errors.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/backup_controller.h"
#include "presentation/pages/settings/widgets/full_screen_settings_page.h"
#include "presentation/pages/settings/widgets/settings_dialogs.h"
#include "presentation/pages/settings/widgets/settings_list_elements.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/korvala_surface.h"
#include "presentation/widgets/pos_spinner.h"
#include "presentation/widgets/rbac_guard.h"
#include "providers/auth_providers.h"

namespace korvala {

namespace {

const QString kTitle = QStringLiteral("Yedekleme ve Geri Yükleme");
// Also the colour of the header icon, the spinner and the button on the empty card; in the rows it
// marks the files whose isCore is set, and the blue marks the others.
const QColor kCoreGreen(0x11, 0x87, 0x5D);
const QColor kLegacyBlue(0x25, 0x63, 0xEB);

// An AppError carries a text meant for the user; other exceptions have just what(), which is read
// as UTF-8.
QString errorText(const std::exception& error) {
    if (const auto* app = dynamic_cast<const AppError*>(&error)) return app->userMessage();
    return QString::fromUtf8(error.what());
}

// Rethrowing is how the type behind an exception_ptr is recovered. The pointer must not be null,
// so the callers test it before asking for the text; things thrown that are not std::exception get
// a general message.
QString errorText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return errorText(error);
    } catch (...) {
        return QStringLiteral("Bilinmeyen hata");
    }
}

// A missing user is refused before any permission is looked at. Otherwise either the admin grant
// or the database settings permission is enough.
bool mayEnter(const AuthUser* user) {
    return user && (isAdminGranted(user) || isPermissionGranted(user, Permission::settingsDatabase));
}

// The button shows a bare symbol, so the tip doubles as the accessible name for screen readers.
QToolButton* iconButton(QWidget* parent, const QString& symbol, const QString& tip, const QString& name) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(symbol);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setMinimumSize(36, 36);
    // The row takes the keys; the buttons are for the pointer.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The scale multiplies the present point size: 1.15 turns 10 pt into 11.5 pt. At 1.0 the size is
// left untouched.
QLabel* boldLabel(const QString& text, QWidget* parent, double scale = 1.0) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    if (scale != 1.0) font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    return label;
}

}  // namespace

// Modal progress window that stays until runRestore() calls finish(). The window's close button is
// taken away, and reject() and closeEvent() turn down the remaining ways to close it, so the page
// cannot be used halfway through a restore.
RestoreProgressDialog::RestoreProgressDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("restoreProgressDialog"));
    setWindowTitle(QStringLiteral("Geri Yükleniyor"));
    setModal(true);
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
    setMinimumWidth(380);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 20, 22, 20);
    column->setSpacing(10);
    column->addWidget(boldLabel(QStringLiteral("Veritabanı geri yükleniyor"), this, 1.15));
    auto* text = new QLabel(QStringLiteral("Yedek doğrulanıyor ve veriler yerine konuyor. Bu işlem bitene kadar lütfen bekleyin."),
                            this);
    text->setWordWrap(true);
    column->addWidget(text);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("restoreProgressBar"));
    // A thousand steps let the bar move in tenths of a percent.
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(8);
    column->addWidget(bar_);
}

// Values outside 0 to 1 are pulled to the nearer end, and the remainder is cut off, not rounded:
// 0.4567 becomes step 456, 1.2 becomes 1000.
void RestoreProgressDialog::setFraction(double fraction) { bar_->setValue(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 1000)); }

// The flag is raised first, so that from now on closing is no longer refused, and the base class
// is called directly, past the override below.
void RestoreProgressDialog::finish() {
    isFinished_ = true;
    QDialog::reject();
}

// Escape ends up here; until the restore has finished it is swallowed.
void RestoreProgressDialog::reject() {
    if (isFinished_) QDialog::reject();
}

// Catches close requests that come from the window system and not from a key. Ignoring the event
// keeps the window open.
void RestoreProgressDialog::closeEvent(QCloseEvent* event) {
    if (!isFinished_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

namespace {
constexpr int kTextLeft = 56;
// Room kept free of text on the right. Three buttons of at least 36 px, two gaps of 4 and the
// right margin of 8 need 124 px, which fits into these 132.
constexpr int kButtonsWidth = 3 * 40 + 12;
}  // namespace

// A row paints its own icon and two lines of text, and its layout holds nothing but the three
// buttons. That makes for fewer child widgets per file, but the name has to be passed on
// separately as accessible name and tooltip.
BackupFileRowWidget::BackupFileRowWidget(const QString& path, QWidget* parent)
    : QWidget(parent), path_(path), text_(backupFileRow(path)) {
    setObjectName(QStringLiteral("backupRow"));
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(text_.name);
    setToolTip(text_.name);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(kTextLeft, 8, 8, 8);
    line->setSpacing(4);
    line->addStretch(1);
    share_ = iconButton(this, QStringLiteral("⇪"), QStringLiteral("Paylaş"), QStringLiteral("shareBackupButton"));
    restore_ = iconButton(this, QStringLiteral("⟲"), QStringLiteral("Geri Yükle"), QStringLiteral("restoreBackupButton"));
    delete_ = iconButton(this, QStringLiteral("✕"), QStringLiteral("Yedeği Sil"), QStringLiteral("deleteBackupButton"));
    delete_->setStyleSheet(QStringLiteral("QToolButton { color: #DC2626; }"));
    for (QToolButton* button : {share_, restore_, delete_}) line->addWidget(button);
}

// Since the texts are painted, the layout knows nothing of their size and it is worked out here.
// The width is 56 + 132 + 200 = 388; the height grows with the font: lines of 20 px give 62, lines
// of 12 px would give 46 and are raised to 52.
QSize BackupFileRowWidget::sizeHint() const {
    const QFontMetrics metrics(font());
    return {kTextLeft + kButtonsWidth + 200, std::max(52, 2 * metrics.height() + 22)};
}

void BackupFileRowWidget::setButtonsEnabled(bool enabled) {
    for (QToolButton* button : {share_, restore_, delete_}) button->setEnabled(enabled);
}

// The focus is shown by the background that paintEvent() fills, so gaining and losing it both have
// to ask for a repaint.
void BackupFileRowWidget::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void BackupFileRowWidget::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void BackupFileRowWidget::paintEvent(QPaintEvent*) {
    const PosColorPalette& colors = posColors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (hasFocus()) painter.fillRect(rect(), colors.hover);
    QFont iconFont = font();
    iconFont.setPointSizeF(iconFont.pointSizeF() * 1.5);
    iconFont.setBold(true);
    painter.setFont(iconFont);
    painter.setPen(text_.isCore ? kCoreGreen : kLegacyBlue);
    // The icon stays between x = 14 and 44, clear of the text that begins at 56.
    painter.drawText(QRect(14, 0, 30, height()), Qt::AlignCenter, QStringLiteral("⟲"));
    // What remains between icon and buttons: a 400 px row leaves 212. A very narrow row gives 0
    // instead of a negative width.
    const int textWidth = std::max(0, width() - kTextLeft - kButtonsWidth);
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics boldMetrics(bold);
    const QFontMetrics metrics(font());
    // Centres both lines and the 2 px between them as one block. With a height of 52 and lines of
    // 16 the block starts at 9, the second line at 27, and 9 px are left below.
    const int top = (height() - boldMetrics.height() - metrics.height() - 2) / 2;
    painter.setFont(bold);
    painter.setPen(colors.textPrimary);
    // Cut with the metrics of the bold font it is drawn in; the plain metrics would misjudge the
    // width and let the name run towards the buttons.
    painter.drawText(QRect(kTextLeft, top, textWidth, boldMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     boldMetrics.elidedText(text_.name, Qt::ElideRight, textWidth));
    painter.setFont(font());
    painter.setPen(colors.textSecondary);
    painter.drawText(QRect(kTextLeft, top + boldMetrics.height() + 2, textWidth, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(text_.subtitle, Qt::ElideRight, textWidth));
}

// Sets up what survives a rebuild, namely the outer column, the user subscription and the
// shortcut, and leaves the rest to build().
BackupManagePage::BackupManagePage(ProviderContainer& container, Options options, QWidget* parent)
    : QWidget(parent), container_(container), options_(std::move(options)) {
    setObjectName(QStringLiteral("backupManagePage"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    // A changed user can swap the whole page, so this waits for the next event loop turn instead
    // of deleting widgets during the notification. The timer is dropped if the page goes first.
    subscriptions_.push_back(container_.listen(currentUserProvider, [this](const auto&) {
        QTimer::singleShot(0, this, [this] { build(); });
    }));
    auto* newBackup = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
    // Ctrl+N works while the focus is anywhere inside the page and not elsewhere in the window.
    // The refused and busy cases are handled by createBackup() itself.
    newBackup->setContext(Qt::WidgetWithChildrenShortcut);
    connect(newBackup, &QShortcut::activated, this, [this] { createBackup(); });
    build();
}

BackupManagePage::~BackupManagePage() = default;

// Builds the page for the current user's rights, once at the start and again after user changes.
// Refused users get just the text; the list pointers then stay null, which setBusy() and
// renderList() check for.
void BackupManagePage::build() {
    std::shared_ptr<const AuthUser> user;
    // If the user cannot be read, the pointer stays null and mayEnter() refuses, so a failure here
    // closes the page instead of opening it.
    try {
        user = container_.read(currentUserProvider);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[BackupManage] user not read:" << errorText(error);
    }
    const bool refused = !mayEnter(user.get());
    // A user change that leaves the verdict as it was, such as a new name, keeps the frame, the
    // rows and the scroll position.
    if (isBuilt_ && refused == isRefused_) return;
    isBuilt_ = true;
    isRefused_ = refused;
    // Everything below points into the old frame, so the pointers and row lists are emptied
    // together with it. Leaving one out would let later code reach a deleted widget.
    if (frame_) frame_->deleteLater();
    refresh_ = nullptr;
    add_ = nullptr;
    listArea_ = nullptr;
    listHolder_ = nullptr;
    empty_ = nullptr;
    rows_.clear();
    unplaced_.clear();
    placedFiles_.clear();
    // Makes a portion of rows still waiting in addRows() recognise itself as outdated.
    ++placeSerial_;
    frame_ = new FullScreenSettingsPage(kTitle, !refused, this);
    frame_->onBack = [this] { leave(); };
    column_->addWidget(frame_);
    if (refused) {
        auto* text = new QLabel(QStringLiteral("Bu sayfaya erişim yetkiniz bulunmuyor."));
        text->setObjectName(QStringLiteral("backupRefusal"));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        frame_->setBody(text);
        // The frame tops its body; the refusal stands in the middle of the page instead.
        text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // This looks into the layout the frame made around its body. With two items in it, the
        // text gets the stretch and the second item loses it; with another count nothing is
        // touched.
        if (auto* column = qobject_cast<QBoxLayout*>(text->parentWidget()->layout()); column && column->count() == 2) {
            column->setStretch(0, 1);
            column->setStretch(1, 0);
        }
        return;
    }
    refresh_ = iconButton(frame_, QStringLiteral("⟳"), QStringLiteral("Listeyi Yenile"), QStringLiteral("refreshBackupsButton"));
    connect(refresh_, &QToolButton::clicked, this, [this] { refreshBackups(); });
    frame_->addAction(refresh_);
    add_ = iconButton(frame_, QStringLiteral("+"), QStringLiteral("Yeni Yedek Al"), QStringLiteral("addBackupButton"));
    connect(add_, &QToolButton::clicked, this, [this] { createBackup(); });
    frame_->addAction(add_);
    frame_->setBody(buildContent());
    // Comes last because it switches refresh_ and add_ and fills listArea_, all of which have to
    // be there.
    refreshBackups();
}

// Header card above, list area below. The parts are created without a parent where a layout or the
// stack adopts them afterwards.
QWidget* BackupManagePage::buildContent() {
    auto* content = new QWidget;
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(0, 8, 0, 16);
    body->setSpacing(16);
    auto* header = new QWidget;
    auto* headerLine = new QHBoxLayout(header);
    headerLine->setContentsMargins(0, 0, 0, 0);
    headerLine->setSpacing(14);
    auto* cloud = new QLabel(QStringLiteral("☁"), header);
    cloud->setObjectName(QStringLiteral("backupHeaderIcon"));
    cloud->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 30px; }").arg(kCoreGreen.name()));
    headerLine->addWidget(cloud, 0, Qt::AlignTop);
    auto* headerTexts = new QVBoxLayout;
    headerTexts->addWidget(boldLabel(QStringLiteral("Verilerinizi Güvende Tutun"), header, 1.15));
    auto* lead = new QLabel(
        QStringLiteral("Yerel yedek alabilir, bunları paylaşabilir, eski yedeği silebilir veya geri yükleyebilirsiniz."), header);
    lead->setWordWrap(true);
    lead->setStyleSheet(QStringLiteral("color: %1;").arg(posColors(this).textSecondary.name()));
    headerTexts->addWidget(lead);
    headerLine->addLayout(headerTexts, 1);
    auto* surface = new KorvalaSurface(header, 16, content);
    surface->setObjectName(QStringLiteral("backupHeaderCard"));
    body->addWidget(surface);

    // renderList() addresses the pages by number, so the order in which they are added counts: 0
    // is the spinner, 1 the empty card, 2 the rows.
    listArea_ = new QStackedWidget;
    listArea_->setObjectName(QStringLiteral("backupListArea"));
    auto* waiting = new QWidget(listArea_);
    auto* waitingLine = new QHBoxLayout(waiting);
    waitingLine->addWidget(new PosSpinner(kCoreGreen, 26, waiting), 0, Qt::AlignCenter);
    listArea_->addWidget(waiting);
    listArea_->addWidget(buildEmptyCard(listArea_));
    listHolder_ = new QWidget(listArea_);
    listHolder_->setObjectName(QStringLiteral("backupRows"));
    auto* rowsColumn = new QVBoxLayout(listHolder_);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(0);
    listArea_->addWidget(listHolder_);
    body->addWidget(settingsSectionBlock(QStringLiteral("YEREL YEDEKLER"), {listArea_}, content));
    body->addStretch(1);
    return content;
}

QWidget* BackupManagePage::buildEmptyCard(QWidget* parent) {
    auto* card = new QWidget(parent);
    card->setObjectName(QStringLiteral("backupEmptyCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 24, 16, 24);
    column->setSpacing(10);
    auto* icon = new QLabel(QStringLiteral("▤"), card);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 28px; }").arg(posColors(parent).iconMuted.name()));
    column->addWidget(icon);
    auto* text = new QLabel(QStringLiteral("Kayıtlı yedek bulunamadı."), card);
    text->setObjectName(QStringLiteral("backupEmptyText"));
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    auto* now = new QPushButton(QStringLiteral("Şimdi Yedek Al"), card);
    now->setObjectName(QStringLiteral("backupNowButton"));
    now->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px; padding: 8px 18px; }"
                                      "QPushButton:disabled { background: #9CA3AF; }")
                           .arg(kCoreGreen.name()));
    connect(now, &QPushButton::clicked, this, [this] { createBackup(); });
    column->addWidget(now, 0, Qt::AlignCenter);
    // Kept so that renderList() can find the button on this card and disable it during work.
    empty_ = card;
    return card;
}

// Brings the list area in line with files_ and isBusy_. Without files it shows the spinner while
// busy and the empty card otherwise; with files the rows stay visible during work and just their
// buttons are disabled.
void BackupManagePage::renderList() {
    if (!listArea_) return;
    if (files_.isEmpty()) {
        listArea_->setCurrentIndex(isBusy_ ? 0 : 1);
        if (auto* now = empty_ ? empty_->findChild<QPushButton*>(QStringLiteral("backupNowButton")) : nullptr) now->setEnabled(!isBusy_);
    }
    // Compares with the list placed last, so a mere change of the busy state does not touch the
    // layout.
    if (placedFiles_ != files_) placeRows();
    for (BackupFileRowWidget* row : rows_) row->setButtonsEnabled(!isBusy_);
    // Switched after placing, so the rows are in position when their page comes to the front.
    if (!files_.isEmpty()) listArea_->setCurrentIndex(2);
}

// Rows of files still listed are kept, so a new backup builds one row, not the whole list.
void BackupManagePage::placeRows() {
    auto* rowsColumn = static_cast<QVBoxLayout*>(listHolder_->layout());
    // Remembered as a position and read before the rows are taken apart, as it cannot be worked
    // out once rows_ is empty.
    const int focused = focusedRow();
    std::map<QString, BackupFileRowWidget*> kept;
    const auto keepOrDrop = [&](QWidget* widget) {
        if (auto* row = dynamic_cast<BackupFileRowWidget*>(widget); row && files_.contains(row->path())) {
            kept.emplace(row->path(), row);
        } else if (widget) {
            // Deletion waits for the event loop; hiding makes the widget vanish at once. Dividers
            // take this branch too and are made anew in addRows().
            widget->hide();
            widget->deleteLater();
        }
    };
    // takeAt() hands over the layout item but not its widget, so the item is deleted here and the
    // widget is either kept or dropped.
    while (QLayoutItem* item = rowsColumn->takeAt(0)) {
        keepOrDrop(item->widget());
        delete item;
    }
    // Rows kept by an earlier pass that had not been placed again yet.
    for (const auto& [path, row] : unplaced_) keepOrDrop(row);
    unplaced_ = std::move(kept);
    rows_.clear();
    // Recorded before adding rows, since it says which list is being placed, not how far the
    // placing has come. The new serial then stops portions that belong to the former list.
    placedFiles_ = files_;
    ++placeSerial_;
    addRows(firstRows);
    // Out of the layout until a later pass places them again.
    for (const auto& [path, row] : unplaced_) row->hide();
    // Puts the focus back at the same position, not on the same file. If the last of four rows,
    // index 3, was deleted, three remain and index 2 gets it.
    if (focused >= 0 && !rows_.empty()) focusRow(std::min(focused, static_cast<int>(rows_.size()) - 1));
}

// Continues where rows_ ends and creates at most fresh new widgets; reused rows do not count. With
// files A to E, C kept and fresh at 2, it builds A and B, reuses C and stops at D, so the next
// call begins at index 3.
void BackupManagePage::addRows(int fresh) {
    auto* rowsColumn = static_cast<QVBoxLayout*>(listHolder_->layout());
    int index = static_cast<int>(rows_.size());
    for (; index < files_.size(); ++index) {
        const QString path = files_[index];
        BackupFileRowWidget* row = nullptr;
        if (const auto found = unplaced_.find(path); found != unplaced_.end()) {
            row = found->second;
            // Taken out of the map, so what remains there is exactly the kept rows that have no
            // place yet.
            unplaced_.erase(found);
        } else {
            if (fresh-- <= 0) break;
            row = new BackupFileRowWidget(path, listHolder_);
            // Connected at creation only, so a reused row does not fire twice. The path is
            // captured by value and stays right when the row moves to another index.
            connect(row->shareButton(), &QToolButton::clicked, this, [this, path] { shareBackup(path); });
            connect(row->restoreButton(), &QToolButton::clicked, this, [this, path] { restoreBackup(path); });
            connect(row->deleteButton(), &QToolButton::clicked, this, [this, path] { deleteBackup(path); });
            // Before the scroll area, which would take the arrows for itself.
            row->installEventFilter(this);
        }
        if (index > 0) rowsColumn->addWidget(new IOSDivider(listHolder_));
        rowsColumn->addWidget(row);
        // A portion can arrive while a backup or restore is running, so the row takes on the
        // present busy state.
        row->setButtonsEnabled(!isBusy_);
        // Kept rows that had to wait were hidden by placeRows().
        if (row->isHidden()) row->show();
        rows_.push_back(row);
    }
    if (index >= files_.size()) return;
    // Each new row is styled on its first show: the ones below the first screen come over the
    // next turns of the event loop, after the page has painted.
    const int serial = placeSerial_;
    // The serial taken now is compared on arrival: if placeRows() or build() ran in between, the
    // numbers differ and this portion is dropped, as the newer pass has scheduled its own.
    QTimer::singleShot(0, this, [this, serial] {
        if (serial == placeSerial_ && listHolder_) addRows(rowsPerTurn);
    });
}

// The flag changes before renderList(), which reads it. The two header buttons do not exist on a
// refused page.
void BackupManagePage::setBusy(bool busy) {
    isBusy_ = busy;
    if (refresh_) refresh_->setEnabled(!busy);
    if (add_) add_->setEnabled(!busy);
    renderList();
}

void BackupManagePage::notify(const QString& text, bool isSuccess) {
    AppNotice notice;
    notice.text = text;
    notice.backgroundColor = isSuccess ? PosFixedColors::brandGreen : PosFixedColors::dangerRed;
    // A callback from the options takes the place of the application-wide host.
    if (options_.notify) {
        options_.notify(std::move(notice));
    } else {
        AppNotificationHost::show(std::move(notice));
    }
}

// Reads the files synchronously. If that throws, files_ is not assigned, so the former list stays
// on screen beside the error notice, and the busy state is lifted either way.
void BackupManagePage::refreshBackups() {
    if (isRefused_) return;
    setBusy(true);
    try {
        files_ = container_.read(backupControllerProvider.notifier)->getBackupFiles();
    } catch (const std::exception& error) {
        notify(QStringLiteral("Yedekler listelenirken hata oluştu: ") + errorText(error), false);
    }
    setBusy(false);
}

// Holds the busy state from before the task starts until after the list has been read again, so a
// second click or Ctrl+N in between is ignored.
void BackupManagePage::createBackup() {
    if (isRefused_ || isBusy_) return;
    setBusy(true);
    const std::shared_ptr<BackupController> controller = container_.read(backupControllerProvider.notifier);
    GuardedTaskRunner::start(
        this,
        [](QPointer<BackupManagePage> self, std::shared_ptr<BackupController> backups) -> QCoro::Task<> {
            // The failure is stored instead of handled in the catch block, so one check after the
            // await covers a vanished page for success and failure alike.
            std::exception_ptr failure;
            QString path;
            try {
                QCoro::Task<QString> making = backups->backupDatabase();
                path = co_await std::move(making);
            } catch (...) {
                failure = std::current_exception();
            }
            if (!self) co_return;
            if (failure) {
                self->notify(QStringLiteral("Yedek alınırken hata oluştu: ") + errorText(failure), false);
            } else {
                self->notify(QStringLiteral("Yeni yedek başarıyla oluşturuldu: ") + QFileInfo(path).fileName(), true);
                self->refreshBackups();
            }
            self->setBusy(false);
        }(QPointer<BackupManagePage>(this), controller),
        QStringLiteral("[BackupManage] backup"));
}

// Asks first and deletes when the answer comes. The callback owns a copy of the path and a weak
// pointer to the page, because both may be gone from the caller's side by then.
void BackupManagePage::deleteBackup(const QString& path) {
    if (isRefused_ || isBusy_) return;
    const QString text = QLatin1Char('"') + QFileInfo(path).fileName() +
                         QStringLiteral("\" yedek dosyası cihazdan kalıcı olarak silinecektir. Emin misiniz?");
    const QPointer<BackupManagePage> self(this);
    question_ = openConfirmQuestion(this, QStringLiteral("backupDeleteQuestion"), QStringLiteral("Yedeği Sil"), text,
                                    QStringLiteral("Sil"), true, [self, path](bool isConfirmed) {
                                        if (!isConfirmed || !self) return;
                                        self->setBusy(true);
                                        try {
                                            self->container_.read(backupControllerProvider.notifier)->deleteBackup(path);
                                            self->notify(QStringLiteral("Yedek dosyası silindi."), true);
                                            // Skipped when the deletion throws, so the row stays;
                                            // the busy state is then lifted by the last statement.
                                            self->refreshBackups();
                                        } catch (const std::exception& error) {
                                            self->notify(QStringLiteral("Yedek silinemedi: ") + errorText(error), false);
                                        }
                                        self->setBusy(false);
                                    });
}

// Two gates precede the restore: the question, worded according to whether the data is cloud
// synced, and then the permission check, whose callback starts runRestore(). The page is checked
// again after both, since either can take any length of time.
void BackupManagePage::restoreBackup(const QString& path) {
    if (isRefused_ || isBusy_) return;
    const QPointer<BackupManagePage> self(this);
    const bool isSynced = container_.read(backupControllerProvider.notifier)->isCloudSynced();
    question_ = openConfirmQuestion(
        this, QStringLiteral("backupRestoreQuestion"), QStringLiteral("Veritabanını Geri Yükle"), RestoreTexts::question(isSynced),
        QStringLiteral("Geri Yükle"), true,
        [self, path](bool isConfirmed) {
            if (!isConfirmed || !self) return;
            requirePermissionAccess(
                self, self->container_,
                [self, path](const QString&, const QString&) {
                    if (self) self->runRestore(path);
                },
                Permission::settingsDatabase, QStringLiteral("Yedek Geri Yükleme Yetkisi"));
        },
        QStringLiteral("İptal"));
}

void BackupManagePage::runRestore(const QString& path) {
    // Checked once more, as other work may have started while the question and the permission
    // check were open.
    if (isBusy_) return;
    setBusy(true);
    progress_ = new RestoreProgressDialog(this);
    progress_->setAttribute(Qt::WA_DeleteOnClose);
    progress_->open();
    const std::shared_ptr<BackupController> controller = container_.read(backupControllerProvider.notifier);
    GuardedTaskRunner::start(
        this,
        [](QPointer<BackupManagePage> self, std::shared_ptr<BackupController> backups, QString file,
           bool isSynced) -> QCoro::Task<> {
            std::exception_ptr failure;
            try {
                // Progress reports reach the dialog through the weak page pointer and are ignored
                // once the page or the dialog is gone.
                QCoro::Task<> restoring = backups->restoreDatabase(file, [self](double fraction) {
                    if (self && self->progress_) self->progress_->setFraction(fraction);
                });
                co_await std::move(restoring);
            } catch (...) {
                failure = std::current_exception();
            }
            if (!self) co_return;
            // The modal window goes first, on success and failure alike; otherwise it would lie
            // over the notice or the closing message.
            if (self->progress_) self->progress_->finish();
            self->setBusy(false);
            if (failure) {
                self->notify(QStringLiteral("Geri yükleme başarısız: ") + errorText(failure), false);
                co_return;
            }
            // Uses the sync state read before the restore began, so the closing text matches the
            // question the user answered.
            self->showCompletion(isSynced);
        }(QPointer<BackupManagePage>(this), controller, path, controller->isCloudSynced()),
        QStringLiteral("[BackupManage] restore"));
}

// Confirms the restore. The finished signal comes for accept and reject alike, so leaving the page
// does not depend on how the dialog was closed.
void BackupManagePage::showCompletion(bool isCloudSynced) {
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("restoreDoneDialog"));
    dialog->setWindowTitle(QStringLiteral("Geri Yükleme Tamamlandı"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setMinimumWidth(380);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(22, 20, 22, 20);
    column->setSpacing(10);
    column->addWidget(boldLabel(QStringLiteral("Geri Yükleme Tamamlandı"), dialog, 1.15));
    auto* text = new QLabel(RestoreTexts::done(isCloudSynced), dialog);
    text->setObjectName(QStringLiteral("restoreDoneText"));
    text->setWordWrap(true);
    column->addWidget(text);
    auto* ok = new QPushButton(QStringLiteral("Tamam"), dialog);
    ok->setObjectName(QStringLiteral("restoreDoneButton"));
    ok->setDefault(true);
    column->addWidget(ok, 0, Qt::AlignRight);
    const QPointer<BackupManagePage> self(this);
    // Closed only by "Tamam" (Esc counts as it), which also leaves the page.
    connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    connect(dialog, &QDialog::finished, this, [self] {
        if (self) self->leave();
    });
    completion_ = dialog;
    dialog->open();
}

void BackupManagePage::leave() {
    goBackFromSettingsPage(container_, options_.back, QStringLiteral("BackupManage"));
}

// Failures are logged and not shown to the user. Catching everything keeps exceptions from
// escaping into Qt's event handling, from where clicks and the Enter key call this.
void BackupManagePage::shareBackup(const QString& path) {
    if (isRefused_ || isBusy_) return;
    try {
        container_.read(backupControllerProvider.notifier)->shareBackup(path);
    } catch (...) {
        ErrorBoundary::logEscaped(QStringLiteral("BackupManagePage.shareBackup"), std::current_exception());
    }
}

int BackupManagePage::focusedRow() const {
    for (int index = 0; index < static_cast<int>(rows_.size()); ++index) {
        if (rows_[static_cast<std::size_t>(index)]->hasFocus()) return index;
    }
    return -1;
}

// An index outside the list is ignored, so handleKey() can pass focused + 1 or focused - 1 without
// checking the ends.
void BackupManagePage::focusRow(int index) {
    if (index < 0 || index >= static_cast<int>(rows_.size())) return;
    rows_[static_cast<std::size_t>(index)]->setFocus(Qt::TabFocusReason);
    for (BackupFileRowWidget* row : rows_) row->update();
}

// Returns whether the key was used up. Up on the first row or Down on the last changes nothing but
// still counts as used, so the scroll area does not move instead; with no rows the arrows are
// passed on. Enter shares the focused file and Delete asks to delete it.
bool BackupManagePage::handleKey(QKeyEvent* event) {
    const int focused = focusedRow();
    switch (event->key()) {
        case Qt::Key_Down:
            focusRow(focused < 0 ? 0 : focused + 1);
            return !rows_.empty();
        case Qt::Key_Up:
            focusRow(focused < 0 ? 0 : focused - 1);
            return !rows_.empty();
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (focused < 0) return false;
            shareBackup(rows_[static_cast<std::size_t>(focused)]->path());
            return true;
        case Qt::Key_Delete:
            if (focused < 0) return false;
            deleteBackup(rows_[static_cast<std::size_t>(focused)]->path());
            return true;
        default:
            return false;
    }
}

// Sees key presses before the row itself does; unused ones continue on the normal way.
bool BackupManagePage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && dynamic_cast<BackupFileRowWidget*>(watched)) {
        if (handleKey(static_cast<QKeyEvent*>(event))) return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Covers keys that reach the page directly, for example when no row has the focus, so the first
// arrow key can enter the list.
void BackupManagePage::keyPressEvent(QKeyEvent* event) {
    if (!handleKey(event)) QWidget::keyPressEvent(event);
}

// The container is captured by reference and used whenever the route is opened, so it has to
// outlive the registration.
void registerBackupManagePage(Router& router, ProviderContainer& container) {
    router.registerPage(QStringLiteral("/settings/backups"),
                        [&container](const RouteState&) -> QWidget* { return new BackupManagePage(container); });
}

}  // namespace korvala
