/*
 * Shows deleted records by kind and lets the user restore them, delete them for good or sync
 * everything from the cloud. build() picks the refusal line or the working page from the current
 * user's rights, and reload() fills rows_ through the controller, from which render() makes the
 * cards. A card or key names a row by its index into rows_; restoring and purging pass through
 * runGuarded(), which checks the right, runs the change and reads the list again. setBusy(true)
 * shows the waiting pane, and only a following render() replaces it, so the two belong together.
 */
#include "presentation/pages/admin/recovery_center_page.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include "config/router.h"
#include "platform/errors.h"
#include "platform/guarded_task_runner.h"
#include "presentation/controllers/recovery_controller.h"
#include "presentation/pages/admin/admin_centre_frame.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/rbac_guard.h"
#include "providers/auth_providers.h"

namespace korvala {

namespace {

const QString kRecoveryRootName = QStringLiteral("recoveryCenter");
const QColor kSuccess(0x11, 0x87, 0x5D);
const QColor kFailure(0xDC, 0x26, 0x26);
const QColor kPurged(0xEA, 0x58, 0x0C);

// Takes a row's id as text whether it is stored as a string or an integer, so 42 and "42" both
// give "42". A row that is not an object, has no id, or has an id of another type such as null or
// 4.5 gives an empty string.
QString idOf(const Json& row) {
    if (!row.is_object() || !row.contains("id")) return {};
    const Json& id = row.at("id");
    if (id.is_string()) return QString::fromStdString(id.get<std::string>());
    if (id.is_number_integer()) return QString::number(id.get<std::int64_t>());
    return {};
}

// An AppError carries a text meant for the user, so it is preferred; other exceptions fall back to
// what(), read as UTF-8.
QString errorText(const std::exception& error) {
    if (const auto* app = dynamic_cast<const AppError*>(&error)) return app->userMessage();
    return QString::fromUtf8(error.what());
}

void notify(const QString& text, const QColor& colour, std::chrono::milliseconds duration = std::chrono::milliseconds(4000)) {
    AppNotice notice;
    notice.text = text;
    notice.backgroundColor = colour;
    notice.duration = duration;
    AppNotificationHost::show(std::move(notice));
}

}  // namespace

// Only asks: the result comes back through accepted or rejected, and the deletion itself is done
// by whoever connected to accepted. Esc counts as rejected, as in other QDialogs.
PurgeQuestionDialog::PurgeQuestionDialog(const QString& name, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("purgeQuestion"));
    setWindowTitle(QStringLiteral("Kalıcı Sil"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Kalıcı Sil"), this);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    title->setFont(bold);
    layout->addWidget(title);
    auto* text = new QLabel(QStringLiteral("\"%1\" kalıcı olarak silinecek. Bu işlem geri alınamaz.").arg(name), this);
    text->setObjectName(QStringLiteral("purgeText"));
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Vazgeç"), this);
    cancel_->setObjectName(QStringLiteral("cancelPurge"));
    confirm_ = new QPushButton(QStringLiteral("Sil"), this);
    confirm_->setObjectName(QStringLiteral("confirmPurge"));
    confirm_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px; padding: 6px 18px; }")
            .arg(kFailure.name()));
    // Enter alone must not remove a record for good.
    cancel_->setDefault(true);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(cancel_);
    buttons->addWidget(confirm_);
    layout->addLayout(buttons);
}

// The page follows the current user for as long as it lives. The rebuild is put off to the event
// loop so that widgets are not torn down inside the provider's own notification; with this as the
// timer's context, a rebuild still waiting is dropped if the page is destroyed first.
RecoveryCenterPage::RecoveryCenterPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    root_ = adminCentreRoot(this, kRecoveryRootName);
    subscriptions_.push_back(container_.listen(currentUserProvider, [this](const auto&) {
        QTimer::singleShot(0, this, [this] { build(); });
    }));
    build();
}

RecoveryCenterPage::~RecoveryCenterPage() = default;

// Runs once from the constructor and again after each change of user.
void RecoveryCenterPage::build() {
    const std::shared_ptr<const AuthUser> user = container_.read(currentUserProvider);
    const bool refused = !mayEnterCentre(user.get(), Permission::settingsRecovery);
    // A change of user that leaves the access as it was keeps the widgets, the chosen tab and the
    // rows. The count is zero only before the first build, when refused_ does not yet hold a real
    // answer.
    if (root_->count() > 0 && refused == refused_) return;
    refused_ = refused;
    clearCentreRoot(root_);
    // These two pointers double as the sign that the working page exists: the key handler, the
    // shortcuts, late tab timers, reload() and render() test them before touching widgets that
    // have just been cleared.
    tabs_ = nullptr;
    list_ = nullptr;
    rows_.clear();
    if (refused) {
        // Without a controller, reload(), restoreRow(), askPurgeRow() and downloadEverything()
        // return at once, so a refused page does nothing even when called from outside.
        controller_.reset();
        root_->addWidget(adminRefusal(root_, QStringLiteral("Bu sayfaya erişim yetkiniz bulunmuyor.")));
        return;
    }
    controller_ = container_.read(recoveryControllerProvider);
    root_->addWidget(buildContent());
    reload();
}

// Builds the widgets without reading data; build() calls reload() once the content is in place.
QWidget* RecoveryCenterPage::buildContent() {
    auto* content = new QWidget(root_);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->setSpacing(6);
    QHBoxLayout* bar = adminTopBar(content, container_, QStringLiteral("Veri Kurtarma Merkezi"));
    download_ = adminBarButton(content, QStringLiteral("☁⇣"), QStringLiteral("Tüm Verileri Buluttan Senkronize Et"),
                               QStringLiteral("downloadButton"));
    connect(download_, &QPushButton::clicked, this, [this] { downloadEverything(); });
    bar->addWidget(download_);
    refresh_ = adminBarButton(content, QStringLiteral("⟳"), QStringLiteral("Yenile"), QStringLiteral("refreshButton"));
    connect(refresh_, &QPushButton::clicked, this, [this] { reload(); });
    bar->addWidget(refresh_);
    layout->addLayout(bar);

    tabs_ = new QTabBar(content);
    tabs_->setObjectName(QStringLiteral("kindTabs"));
    tabs_->setExpanding(true);
    tabs_->setDrawBase(false);
    // Added before currentChanged is connected, because the first tab added to an empty bar
    // becomes current and would emit the signal while body_ and list_ are not yet made.
    for (const RecoveryKind& kind : recoveryKinds()) tabs_->addTab(kind.label);
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        // Loaded once the switch has settled, not for every index passed on the way.
        QTimer::singleShot(0, this, [this, index] {
            // Going from tab 0 through 1 to 2 queues two timers: the one for 1 finds 2 current and
            // stops, the one for 2 loads. Returning to the loaded tab before the timers run loads
            // nothing, as the index equals loadedTab_.
            if (tabs_ && tabs_->currentIndex() == index && index != loadedTab_) reload();
        });
    });
    layout->addWidget(tabs_);
    auto* nextTab = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), content);
    nextTab->setContext(Qt::WidgetWithChildrenShortcut);
    connect(nextTab, &QShortcut::activated, this, [this] {
        // Wraps round at the end: with four tabs, index 3 gives (3 + 1) % 4 = 0.
        if (tabs_) tabs_->setCurrentIndex((tabs_->currentIndex() + 1) % tabs_->count());
    });
    auto* previousTab = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), content);
    previousTab->setContext(Qt::WidgetWithChildrenShortcut);
    connect(previousTab, &QShortcut::activated, this, [this] {
        // The count is added before the modulo so the value never goes negative: with four tabs,
        // index 0 gives (0 + 4 - 1) % 4 = 3.
        if (tabs_) tabs_->setCurrentIndex((tabs_->currentIndex() + tabs_->count() - 1) % tabs_->count());
    });

    body_ = new QStackedWidget(content);
    empty_ = new QLabel(body_);
    empty_->setObjectName(QStringLiteral("emptyText"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    list_ = new QListWidget(body_);
    list_->setObjectName(QStringLiteral("deletedList"));
    // The order of these three pages is fixed by the indexes used elsewhere: 0 is the waiting pane
    // in setBusy(), 1 the empty text and 2 the list in render().
    body_->addWidget(adminBusyPane(body_));
    body_->addWidget(empty_);
    body_->addWidget(adminListPane(list_, body_));
    layout->addWidget(body_, 1);
    return content;
}

QString RecoveryCenterPage::currentKind() const {
    const int index = tabs_ ? tabs_->currentIndex() : 0;
    return recoveryKinds().at(static_cast<std::size_t>(std::clamp(index, 0, 3))).id;
}

void RecoveryCenterPage::selectTab(int index) {
    if (tabs_) tabs_->setCurrentIndex(index);
}

// Switches to the waiting pane but never away from it. isBusy_ also makes restoreRow(),
// askPurgeRow() and downloadEverything() ignore requests while work is running.
void RecoveryCenterPage::setBusy(bool busy) {
    isBusy_ = busy;
    if (download_) download_->setEnabled(!busy);
    if (refresh_) refresh_->setEnabled(!busy);
    if (body_ && busy) body_->setCurrentIndex(0);
}

void RecoveryCenterPage::reload() {
    if (!controller_ || !tabs_) return;
    setBusy(true);
    // Noted before the read, so a tab timer that fires later for this same index does not load it
    // a second time.
    loadedTab_ = tabs_->currentIndex();
    try {
        rows_ = controller_->getDeletedItems(currentKind());
    } catch (const std::exception& error) {
        qDebug().noquote() << "[RecoveryCenter] rows not read:" << errorText(error);
    }
    setBusy(false);
    render();
}

// Builds the card for one entry of rows_; row must be a valid index, as it is not checked here.
QWidget* RecoveryCenterPage::card(int row) {
    const QString kind = currentKind();
    const RecoveryRowText text = recoveryRowText(kind, rows_[static_cast<std::size_t>(row)]);
    auto* frame = new QFrame(list_);
    frame->setObjectName(QStringLiteral("deletedCard"));
    frame->setStyleSheet(QStringLiteral("#deletedCard { background: %1; border: 1px solid %2; border-radius: 10px; }")
                             .arg(admin_dark::card.name(), admin_dark::line.name()));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(14, 10, 14, 10);
    auto* top = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    auto* name = new QLabel(text.name, frame);
    name->setObjectName(QStringLiteral("rowName"));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    auto* subtitle = new QLabel(text.subtitle, frame);
    subtitle->setObjectName(QStringLiteral("rowSubtitle"));
    subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(admin_dark::muted.name()));
    texts->addWidget(name);
    texts->addWidget(subtitle);
    top->addLayout(texts, 1);
    if (!text.deletedAt.isEmpty()) {
        auto* when = new QLabel(text.deletedAt, frame);
        when->setObjectName(QStringLiteral("rowDeletedAt"));
        when->setStyleSheet(QStringLiteral("color: %1;").arg(admin_dark::muted.name()));
        top->addWidget(when, 0, Qt::AlignTop);
    }
    layout->addLayout(top);
    auto* line = new QFrame(frame);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(admin_dark::line.name()));
    layout->addWidget(line);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* purge = new QPushButton(QStringLiteral("⊗  Kalıcı Sil"), frame);
    purge->setObjectName(QStringLiteral("purgeButton"));
    purge->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: #F87171; border: 1px solid #F87171;"
                                        " border-radius: 8px; padding: 6px 14px; }"));
    auto* restore = new QPushButton(QStringLiteral("↺  Kurtar"), frame);
    restore->setObjectName(QStringLiteral("restoreButton"));
    restore->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                          " padding: 6px 14px; }")
                               .arg(admin_dark::green.name()));
    // The buttons keep the index, not the record. This holds because render() makes new cards from
    // the current rows_ whenever the list has been read again.
    connect(purge, &QPushButton::clicked, this, [this, row] { askPurgeRow(row); });
    connect(restore, &QPushButton::clicked, this, [this, row] { restoreRow(row); });
    buttons->addWidget(purge);
    buttons->addWidget(restore);
    layout->addLayout(buttons);
    return frame;
}

// Rebuilds the whole list from rows_ without reading anything, so it also serves to bring the old
// rows back after a failed change.
void RecoveryCenterPage::render() {
    if (!list_) return;
    list_->clear();
    const QString kind = currentKind();
    if (rows_.empty()) {
        // Tells two empty lists apart: nothing deleted at present, or a kind whose deleted records
        // this data engine does not keep at all.
        const bool kept = !controller_ || controller_->keepsDeleted(kind);
        empty_->setText(kept ? QStringLiteral("Silinmiş (kurtarılabilir) kayıt bulunamadı.")
                             : QStringLiteral("Bu veri motorunda silinen satış tutulmaz."));
        body_->setCurrentIndex(1);
        return;
    }
    for (int row = 0; row < static_cast<int>(rows_.size()); ++row) {
        auto* item = new QListWidgetItem(list_);
        QWidget* shown = card(row);
        // An item does not take its size from the widget set on it, so the card's height has to be
        // handed over.
        item->setSizeHint(shown->sizeHint());
        list_->setItemWidget(item, shown);
    }
    // Selects the first card so that Enter and Delete have a row to act on straight away.
    list_->setCurrentRow(0);
    body_->setCurrentIndex(2);
}

void RecoveryCenterPage::restoreRow(int row) {
    // Covers row -1 as well, which currentRow() gives when no card is selected.
    if (!controller_ || isBusy_ || row < 0 || row >= static_cast<int>(rows_.size())) return;
    // Kind, id and name are copied now because the change runs from a callback, by which time the
    // tab or rows_ may be different.
    const QString kind = currentKind();
    const QString id = idOf(rows_[static_cast<std::size_t>(row)]);
    const QString name = recoveryRowText(kind, rows_[static_cast<std::size_t>(row)]).name;
    runGuarded(QStringLiteral("Kaydı Kurtar: ") + name, [kind, id, name](RecoveryController& recovery) {
        recovery.restoreItem(id, name, kind);
        notify(name + QStringLiteral(" başarıyla kurtarıldı."), kSuccess);
    }, QStringLiteral("Kurtarma hatası: "));
}

void RecoveryCenterPage::askPurgeRow(int row) {
    if (!controller_ || isBusy_ || row < 0 || row >= static_cast<int>(rows_.size())) return;
    const QString kind = currentKind();
    const QString id = idOf(rows_[static_cast<std::size_t>(row)]);
    const QString name = recoveryRowText(kind, rows_[static_cast<std::size_t>(row)]).name;
    auto* question = new PurgeQuestionDialog(name, this);
    // The dialog deletes itself on closing, and purgeQuestion_, being a QPointer, then becomes
    // null by itself.
    question->setAttribute(Qt::WA_DeleteOnClose);
    purgeQuestion_ = question;
    connect(question, &QDialog::accepted, this, [this, kind, id, name] {
        runGuarded(QStringLiteral("Kaydı Kalıcı Olarak Sil: ") + name, [kind, id, name](RecoveryController& recovery) {
            recovery.purgeItem(id, name, kind);
            notify(name + QStringLiteral(" kalıcı olarak silindi (Purged)."), kPurged);
        }, QStringLiteral("Silme hatası: "));
    });
    // open() returns at once, so the answer arrives later through accepted; the values captured
    // there still name the record that was asked about.
    question->open();
}

// Hands the change to the permission check as a callback, with operation as the text describing
// it. The change runs synchronously between the two setBusy() calls and reports its own success;
// an exception from it becomes a notice that begins with failureLead.
void RecoveryCenterPage::runGuarded(const QString& operation, std::function<void(RecoveryController&)> change,
                                    const QString& failureLead) {
    const QPointer<RecoveryCenterPage> self(this);
    // The right is asked at every tap: a session may have changed since the page opened.
    requirePermissionAccess(
        this, container_,
        [self, change, failureLead](const QString&, const QString&) {
            // The page may have been destroyed, or rebuilt as refused and its controller dropped,
            // before the check calls back.
            if (!self || !self->controller_) return;
            self->setBusy(true);
            bool isDone = false;
            try {
                change(*self->controller_);
                isDone = true;
            } catch (const std::exception& error) {
                notify(failureLead + errorText(error), kFailure);
            }
            self->setBusy(false);
            if (isDone) {
                self->reload();
            } else {
                // Nothing was changed, so the rows already held are shown again in place of the
                // waiting pane.
                self->render();
            }
        },
        Permission::settingsRecovery, operation);
}

void RecoveryCenterPage::downloadEverything() {
    if (!controller_ || isBusy_) return;
    notify(QStringLiteral("Tüm veriler sunucudan çekiliyor..."), QColor(0x25, 0x63, 0xEB), std::chrono::milliseconds(3000));
    setBusy(true);
    // A shared copy keeps the controller alive through the sync even if the page is closed or
    // drops its own.
    const std::shared_ptr<RecoveryController> controller = controller_;
    GuardedTaskRunner::start(
        this,
        [](QPointer<RecoveryCenterPage> self, std::shared_ptr<RecoveryController> recovery) -> QCoro::Task<> {
            std::exception_ptr failure;
            try {
                co_await recovery->forceFullSync();
            } catch (...) {
                // The error is kept rather than handled here, so that the check for a living page
                // comes first on both outcomes. If the page has gone, neither the result nor the
                // error is shown.
                failure = std::current_exception();
            }
            if (!self) co_return;
            self->setBusy(false);
            if (!failure) {
                self->reload();
                co_return;
            }
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& error) {
                notify(QStringLiteral("Senkronizasyon hatası: ") + errorText(error), kFailure);
            }
            self->render();
        }(QPointer<RecoveryCenterPage>(this), controller),
        QStringLiteral("[RecoveryCenter] full download"));
}

// Enter restores without a question, while Delete opens one first. On a refused page list_ is null
// and the keys go on to QWidget.
void RecoveryCenterPage::keyPressEvent(QKeyEvent* event) {
    if (list_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        restoreRow(list_->currentRow());
        return;
    }
    if (list_ && event->key() == Qt::Key_Delete) {
        askPurgeRow(list_->currentRow());
        return;
    }
    QWidget::keyPressEvent(event);
}

// The factory keeps a reference to container, which must therefore outlive the route. Each call
// makes a new page without a parent, leaving its ownership to the caller.
void registerRecoveryCenterPage(Router& router, ProviderContainer& container) {
    router.registerPage(QStringLiteral("/admin/recovery"),
                        [&container](const RouteState&) -> QWidget* { return new RecoveryCenterPage(container); });
}

}  // namespace korvala
