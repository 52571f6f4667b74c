/*
 * Builds the admin landing page from small painted widgets and registers its route along with
 * those of the two centres. AdminPage::build() reads the signed-in user, replaces the old content
 * and lays out either a refusal or the full page; a change of user runs it again from the event
 * loop. The full page ends in followSync(), which feeds the sync state into the pulse dot, the
 * alert card and the sync tile. Both methods share those widget pointers, so build() must fill
 * them before the listener is added. The tiles run callbacks, which open a route through push() or
 * show the device dialog.
 */
#include "presentation/pages/admin/admin_page.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "config/router.h"
#include "domain/services/device_manager.h"
#include "infrastructure/sync_v4/sync_notifier.h"
#include "platform/guarded_task_runner.h"
#include "presentation/pages/admin/admin_centre_frame.h"
#include "presentation/pages/admin/audit_center_page.h"
#include "presentation/pages/admin/recovery_center_page.h"
#include "presentation/pages/settings/widgets/settings_list_elements.h"
#include "presentation/widgets/rbac_guard.h"
#include "providers/auth_providers.h"
#include "providers/hardware_providers.h"
#include "providers/sync_providers.h"

namespace korvala {

namespace {

// Serves both as the page's object name and as the name its style sheet is made for, so the two
// can't drift apart.
const QString kRootName = QStringLiteral("adminCenter");

// Both arguments are taken by value, because a coroutine can outlive the statement that started it
// and a reference to the caller's string would then dangle. The QPointer doesn't keep the router
// alive: it turns null when the router is destroyed, and the push is then skipped.
QCoro::Task<> pushRoute(QPointer<Router> router, QString route) {
    if (router) co_await router->push(std::move(route));
}

// The rules are tied to the object name, so the border and fill stay on the card itself and don't
// spread to the widgets inside it. Names should therefore differ between cards that are to look
// different. A later setStyleSheet() on the card replaces this sheet whole, as build() does for
// the sync alert.
QWidget* darkCard(QWidget* parent, const QString& name) {
    auto* card = new QWidget(parent);
    card->setObjectName(name);
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }"
                                       " #%1 QLabel { background: transparent; border: none; }")
                            .arg(name, admin_dark::card.name(), admin_dark::line.name()));
    return card;
}

}  // namespace

// Shortens for display alone; the dialog gets the full id from deviceId_. An id of 18 characters
// comes back unchanged, while one of 19 loses its last character and gains the three dots.
QString deviceIdSubtitle(const QString& deviceId) {
    if (deviceId.isEmpty()) return QStringLiteral("Cihaz kimliği alınamadı");
    if (deviceId.size() <= 18) return deviceId;
    return deviceId.left(18) + QStringLiteral("...");
}

// Trimming comes first, so a name made up of spaces counts as empty, and " mehmet" gives "M"
// rather than a blank.
QString adminInitial(const QString& name) {
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("A") : trimmed.left(1).toUpper();
}

// The animation is a child of the dot and is destroyed with it. It isn't started here: showEvent()
// does that, so a dot that is never shown costs no timer ticks.
SystemPulseDot::SystemPulseDot(QWidget* parent) : QWidget(parent), animation_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("systemPulseDot"));
    setFixedSize(sizeHint());
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(2000);
    // Forwards, then back, for as long as it runs.
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        // Flipping the direction before the restart makes the value run 0 to 1 and then 1 to 0, so
        // the glow has no jump at the turn. A full cycle takes two runs of 2000 ms, 4 seconds in
        // all. An endless loop count would not do, as finished would then never arrive.
        animation_->setDirection(animation_->direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                                        : QAbstractAnimation::Forward);
        animation_->start();
    });
    // The value isn't stored here; paintEvent() asks the animation for it, so a repaint is all
    // that is needed.
    connect(animation_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

// An unchanged state returns early, so repeated sync updates cause no extra repaint. The
// accessible name carries the state for those who can't see the colour.
void SystemPulseDot::setHealthy(bool healthy) {
    if (healthy == isHealthy_) return;
    isHealthy_ = healthy;
    setAccessibleName(healthy ? QStringLiteral("Sistem sağlıklı") : QStringLiteral("Senkronizasyon hatası"));
    update();
}

void SystemPulseDot::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events can also come from the window system, for instance when a minimised window is
    // restored, so a pulse already under way is left alone.
    if (animation_->state() != QAbstractAnimation::Running) animation_->start();
}

void SystemPulseDot::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // stop() doesn't emit finished, so the handler that restarts the animation isn't triggered and
    // the pulse stays off until the next show event.
    animation_->stop();
}

// One animation value t drives both the size and the strength of the glow. At t = 0 the blur is 4,
// so the glow has radius 9 and opacity 0.2; at t = 0.5 the blur is 7, giving radius 12 and opacity
// 0.4. The core keeps its radius of 5 and is painted last, so the glow never covers it.
void SystemPulseDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double t = animation_->currentValue().toDouble();
    const QColor core = isHealthy_ ? QColor(0x22, 0xC5, 0x5E) : QColor(0xEF, 0x44, 0x44);
    const QPointF centre = rect().center() + QPointF(0.5, 0.5);
    const double blur = 4.0 + 6.0 * t;
    QColor glow = core;
    glow.setAlphaF(0.2 + 0.4 * t);
    QRadialGradient gradient(centre, 5.0 + blur);
    gradient.setColorAt(0.0, glow);
    gradient.setColorAt(1.0, Qt::transparent);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(centre, 5.0 + blur, 5.0 + blur);
    painter.setBrush(core);
    painter.drawEllipse(centre, 5.0, 5.0);
}

AdminTile::AdminTile(QString icon, QColor colour, QString title, QString subtitle, std::function<void()> onTap,
                     QWidget* parent)
    : QWidget(parent),
      icon_(std::move(icon)),
      colour_(std::move(colour)),
      title_(std::move(title)),
      subtitle_(std::move(subtitle)),
      onTap_(std::move(onTap)) {
    // Strong focus lets both Tab and a click focus the tile. Without it keyPressEvent() would get
    // no keys and the focus ring would not be drawn.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(64);
    setAccessibleName(title_);
}

// Changes the look in place, so the tile keeps its focus and callback. The icon and title are
// const and can't be changed. An empty badge removes the red dot, because paintEvent() skips it.
void AdminTile::setLook(const QColor& colour, const QString& subtitle, const QString& badge) {
    colour_ = colour;
    subtitle_ = subtitle;
    badge_ = badge;
    update();
}

// The one way to run the callback, shared by keyboard, mouse and outside callers; a tile built
// with an empty function does nothing.
void AdminTile::activate() {
    if (onTap_) onTap_();
}

void AdminTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hasFocus()) {
        painter.setPen(QPen(QColor(0x60, 0xA5, 0xFA), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 8, 8);
    }
    // Everything else is placed from this square. In a tile of 360 by 64 it spans x 16 to 56 and y
    // 12 to 52, the text starts at 70 and gets 360 - 70 - 36 = 254 pixels, and the chevron has the
    // strip from 328 to 348.
    const QRectF square(16, (height() - 40) / 2.0, 40, 40);
    QColor tint = colour_;
    tint.setAlphaF(0.28);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(square, 10, 10);
    painter.setPen(colour_.lighter(150));
    QFont iconFont = font();
    iconFont.setPointSizeF(iconFont.pointSizeF() * 1.3);
    painter.setFont(iconFont);
    painter.drawText(square, Qt::AlignCenter, icon_);
    if (!badge_.isEmpty()) {
        // The badge overlaps the square's top right corner: with the square at x 16 to 56 and y
        // 12, it covers x 47 to 63 and y 7 to 23. It is drawn after the icon so that it lies on
        // top.
        const QRectF dot(square.right() - 9, square.top() - 5, 16, 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(admin_dark::red);
        painter.drawEllipse(dot);
        painter.setPen(Qt::white);
        QFont small = font();
        small.setBold(true);
        small.setPointSizeF(small.pointSizeF() * 0.8);
        painter.setFont(small);
        painter.drawText(dot, Qt::AlignCenter, badge_);
    }
    const double textLeft = square.right() + 14;
    const double textWidth = width() - textLeft - 36;
    QFont titleFont = font();
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.setPen(admin_dark::text);
    painter.drawText(QRectF(textLeft, height() / 2.0 - 20, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter, title_);
    painter.setFont(font());
    painter.setPen(admin_dark::muted);
    // Elided at paint time against the current width, so the cut moves when the tile is resized,
    // and subtitle() still returns the whole text.
    const QString elided = QFontMetrics(font()).elidedText(subtitle_, Qt::ElideRight, static_cast<int>(textWidth));
    painter.drawText(QRectF(textLeft, height() / 2.0, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter, elided);
    painter.drawText(QRectF(width() - 32, 0, 20, height()), Qt::AlignCenter, QStringLiteral("›"));
}

// Down and Up follow the window's tab order, so from the last tile the focus goes on to whatever
// widget comes next. Other keys go to the base class, which leaves them for the parent.
void AdminTile::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space: activate(); return;
        case Qt::Key_Down: focusNextChild(); return;
        case Qt::Key_Up: focusPreviousChild(); return;
        default: QWidget::keyPressEvent(event);
    }
}

void AdminTile::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release to the widget that got the press, even with the pointer elsewhere. The
    // rectangle check therefore lets the user cancel a click by dragging off the tile.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) activate();
}

DeviceIdentityDialog::DeviceIdentityDialog(const QString& deviceId, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("deviceIdentityDialog"));
    setWindowTitle(QStringLiteral("Cihaz Kimliği"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("▣  Cihaz Kimliği"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    auto* id = new QLineEdit(deviceId, this);
    id->setObjectName(QStringLiteral("deviceIdText"));
    id->setReadOnly(true);
    id->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Sized to the text in the fixed font plus 24 pixels for frame and margins, so the id can be
    // read without scrolling. The font has to be set first, as the measurement uses it.
    id->setMinimumWidth(QFontMetrics(id->font()).horizontalAdvance(deviceId) + 24);
    // With the id selected from the start, the copy shortcut works as soon as the box has focus; a
    // read-only field still allows selecting and copying.
    id->selectAll();
    layout->addWidget(id);
    auto* close = new QPushButton(QStringLiteral("Kapat"), this);
    close->setObjectName(QStringLiteral("closeDeviceDialog"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
}

AdminPage::AdminPage(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
    setObjectName(kRootName);
    // A QWidget subclass with no paintEvent of its own needs this attribute for its style sheet
    // background to be painted.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(admin_dark::styleSheet(kRootName));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    subscriptions_.push_back(container_.listen(currentUserProvider, [this](const auto&) {
        // Rebuilding is put off to the next turn of the event loop, so widgets aren't replaced in
        // the middle of the provider's notification. Passing `this` as context drops the pending
        // call if the page is destroyed first. build() reads the user afresh, so it sees the state
        // at that later moment.
        QTimer::singleShot(0, this, [this] { build(); });
    }));
    build();
}

AdminPage::~AdminPage() = default;

// Does nothing when there is no router. The shared pointer lives until this method returns, while
// the task holds just a weak QPointer.
void AdminPage::push(const QString& route) {
    const std::shared_ptr<Router> router = container_.read(routerProvider);
    if (!router) return;
    GuardedTaskRunner::start(this, pushRoute(QPointer<Router>(router.get()), route), QStringLiteral("[Admin] open"));
}

void AdminPage::build() {
    const std::shared_ptr<const AuthUser> user = container_.read(currentUserProvider);
    const bool refused = !isAdminGranted(user.get());
    // Skips the work when a refused page stays refused. A granted page is rebuilt on every notice,
    // even if access is unchanged, because the name and avatar may belong to another user.
    if (isBuilt_ && refused == refused_ && refused) return;
    isBuilt_ = true;
    refused_ = refused;
    // The sync listener writes to the widgets replaced below, so its subscription is dropped
    // before them.
    syncSubscriptions_.clear();
    if (content_) {
        layout()->removeWidget(content_);
        // Deleted from the event loop rather than at once, since code of the old content may still
        // be on the stack.
        content_->deleteLater();
    }
    // The old widgets still exist for a moment, but nobody may reach them through the page. On a
    // refused page these pointers stay null, and so do the accessors that return them.
    dot_ = nullptr;
    alert_ = nullptr;
    alertText_ = nullptr;
    syncTile_ = auditTile_ = deviceTile_ = nullptr;
    content_ = new QWidget(this);
    // Has to come before the local variable `layout` is declared, which from then on hides
    // QWidget::layout().
    layout()->addWidget(content_);
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(0, 0, 0, 0);
    if (refused) {
        // The fallback is "/" because the default, "/admin", would lead back to this very page.
        layout->addLayout(adminTopBar(content_, container_, QStringLiteral("Admin Paneli"), nullptr, QStringLiteral("/")));
        auto* lock = new QLabel(QStringLiteral("⚿"), content_);
        lock->setAlignment(Qt::AlignCenter);
        QFont big = lock->font();
        big.setPointSizeF(big.pointSizeF() * 3);
        lock->setFont(big);
        layout->addStretch(1);
        layout->addWidget(lock);
        layout->addWidget(adminRefusal(content_, QStringLiteral("Bu alana erişim için yönetici yetkisi gereklidir.")));
        layout->addStretch(2);
        return;
    }
    QHBoxLayout* bar = adminTopBar(content_, container_, QStringLiteral("Admin Kontrol Merkezi"), nullptr, QStringLiteral("/"));
    dot_ = new SystemPulseDot(content_);
    bar->addWidget(dot_);
    layout->addLayout(bar);

    auto* scroll = new QScrollArea(content_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("adminBody"));
    body->setStyleSheet(QStringLiteral("#adminBody { background: %1; }").arg(admin_dark::background.name()));
    // Keeps the rows readable on wide windows; the wrapper made further down takes up the
    // remaining width.
    body->setMaximumWidth(760);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 4, 16, 16);
    column->setSpacing(12);

    QWidget* welcome = darkCard(body, QStringLiteral("welcomeCard"));
    auto* welcomeRow = new QHBoxLayout(welcome);
    welcomeRow->setContentsMargins(16, 12, 16, 12);
    auto* avatar = new QLabel(adminInitial(user->name), welcome);
    avatar->setObjectName(QStringLiteral("avatar"));
    avatar->setFixedSize(44, 44);
    avatar->setAlignment(Qt::AlignCenter);
    // A radius of 22 is half of the 44-pixel side, which turns the square label into a circle.
    avatar->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 22px; font-weight: bold;"
                                         " font-size: 18px; }")
                              .arg(admin_dark::purple.name()));
    welcomeRow->addWidget(avatar);
    auto* name = new QLabel(user->name, welcome);
    name->setObjectName(QStringLiteral("userName"));
    QFont bold = name->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    name->setFont(bold);
    welcomeRow->addWidget(name, 1);
    column->addWidget(welcome);

    alert_ = darkCard(body, QStringLiteral("syncAlert"));
    // Replaces the sheet set by darkCard(), so the rule that keeps labels free of a border has to
    // be repeated here.
    alert_->setStyleSheet(QStringLiteral("#syncAlert { background: %1; border: 1px solid %2; border-radius: 12px; }"
                                         " #syncAlert QLabel { background: transparent; border: none; }")
                              .arg(admin_dark::darkRed.name(), admin_dark::red.name()));
    auto* alertRow = new QHBoxLayout(alert_);
    alertRow->setContentsMargins(16, 12, 16, 12);
    auto* alertIcon = new QLabel(QStringLiteral("⚠"), alert_);
    alertRow->addWidget(alertIcon);
    auto* alertTexts = new QVBoxLayout;
    auto* heading = new QLabel(QStringLiteral("Aktif Senkronizasyon Çakışması"), alert_);
    heading->setFont(bold);
    alertTexts->addWidget(heading);
    alertText_ = new QLabel(alert_);
    alertText_->setObjectName(QStringLiteral("syncAlertError"));
    alertTexts->addWidget(alertText_);
    alertRow->addLayout(alertTexts, 1);
    auto* inspect = new QPushButton(QStringLiteral("İncele"), alert_);
    inspect->setObjectName(QStringLiteral("inspectButton"));
    connect(inspect, &QPushButton::clicked, this, [this] { push(QStringLiteral("/admin/recovery")); });
    alertRow->addWidget(inspect);
    column->addWidget(alert_);

    auto* section = new QLabel(QStringLiteral("⚡ SİSTEM & SENKRONİZASYON"), body);
    section->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: bold; font-size: 11px; }").arg(admin_dark::muted.name()));
    column->addWidget(section);
    QWidget* tiles = darkCard(body, QStringLiteral("systemCard"));
    auto* tileColumn = new QVBoxLayout(tiles);
    tileColumn->setContentsMargins(0, 4, 0, 4);
    tileColumn->setSpacing(0);
    syncTile_ = new AdminTile(QStringLiteral("☁"), admin_dark::blue, QStringLiteral("Senkronizasyon & Kurtarma"),
                              QStringLiteral("Tüm sync oturumları ve incident geçmişi"),
                              [this] { push(QStringLiteral("/admin/recovery")); }, tiles);
    syncTile_->setObjectName(QStringLiteral("syncTile"));
    auditTile_ = new AdminTile(QStringLiteral("✔"), admin_dark::purple, QStringLiteral("Denetim Merkezi"),
                               QStringLiteral("Fiyat değişimleri, silmeler ve sistem kayıtları"),
                               [this] { push(QStringLiteral("/admin/audit")); }, tiles);
    auditTile_->setObjectName(QStringLiteral("auditTile"));
    tileColumn->addWidget(syncTile_);
    tileColumn->addWidget(new AdminPanelDivider(tiles));
    tileColumn->addWidget(auditTile_);
    column->addWidget(tiles);

    // Failing to get the id must not keep the page from opening. The member is cleared because it
    // may hold the id from an earlier build; the tile then shows the notice for an empty id.
    try {
        deviceId_ = container_.read(deviceManagerProvider)->getDeviceId();
    } catch (const std::exception& error) {
        qDebug().noquote() << "[Admin] device id not read:" << QString::fromUtf8(error.what());
        deviceId_.clear();
    }
    QWidget* device = darkCard(body, QStringLiteral("deviceCard"));
    auto* deviceColumn = new QVBoxLayout(device);
    deviceColumn->setContentsMargins(0, 4, 0, 4);
    deviceTile_ = new AdminTile(QStringLiteral("▣"), admin_dark::blue, QStringLiteral("Cihaz Kimliği"),
                                deviceIdSubtitle(deviceId_), [this] { openDeviceDialog(); }, device);
    deviceTile_->setObjectName(QStringLiteral("deviceTile"));
    deviceColumn->addWidget(deviceTile_);
    column->addWidget(device);
    column->addStretch(1);

    // The scroll area stretches its widget to the viewport, so the body, limited to 760 pixels,
    // needs a wrapper that can fill the full width. In a viewport of 1000 pixels the layout leaves
    // 120 on either side of it.
    auto* centring = new QWidget(scroll);
    auto* centred = new QHBoxLayout(centring);
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addWidget(body);
    centring->setStyleSheet(QStringLiteral("background: %1;").arg(admin_dark::background.name()));
    scroll->setWidget(centring);
    layout->addWidget(scroll, 1);
    // Comes after the alert, dot and sync tile exist, because the state is written straight into
    // them.
    followSync();
    syncTile_->setFocus();
}

void AdminPage::followSync() {
    std::shared_ptr<SyncNotifier> sync;
    try {
        sync = container_.read(syncProvider);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[Admin] sync state not read:" << QString::fromUtf8(error.what());
    }
    // Captures the page and not the widgets, so each call uses the current pointers. The alert,
    // its text, the dot and the sync tile are set and nulled together in build(), which is why
    // testing one of them is enough.
    const auto show = [this](const SyncState& state) {
        if (!alert_) return;
        const bool failed = state.status == SyncStatus::error;
        dot_->setHealthy(!failed);
        alert_->setVisible(failed);
        // A missing and an empty error both give the generic text. It is set even without a
        // failure, when the card is hidden.
        alertText_->setText(state.lastError && !state.lastError->isEmpty() ? *state.lastError
                                                                            : QStringLiteral("Bilinmeyen hata"));
        if (failed) {
            syncTile_->setLook(admin_dark::red, QStringLiteral("⚠️ Aktif çakışma — dokunun"), QStringLiteral("!"));
        } else {
            // Undoes the red look. The colour and subtitle repeat those given to the tile in
            // build(), so a change there must be made here too.
            syncTile_->setLook(admin_dark::blue, QStringLiteral("Tüm sync oturumları ve incident geçmişi"), QString());
        }
    };
    if (!sync) {
        // Without a notifier the widgets are still filled once, from a default state, and no
        // updates follow.
        show(SyncState{});
        return;
    }
    syncSubscriptions_.push_back(sync->addListener(show, true));
}

// open() returns at once, so the dialog lives on the heap and deletes itself on closing, after
// which the QPointer reads null. Its parent is the page and not content_, so it survives a
// rebuild.
void AdminPage::openDeviceDialog() {
    auto* dialog = new DeviceIdentityDialog(deviceId_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    deviceDialog_ = dialog;
    dialog->open();
}

void registerAdminPages(Router& router, ProviderContainer& container) {
    // The factory keeps a reference to the container, which must outlive the registered route.
    // Each call creates a new page.
    router.registerPage(QStringLiteral("/admin"),
                        [&container](const RouteState&) -> QWidget* { return new AdminPage(container); });
    registerAuditCenterPage(router, container);
    registerRecoveryCenterPage(router, container);
}

}  // namespace korvala
