/*
 * Shows the signed-in user's own account and runs the actions on it: renaming, switching user,
 * changing the password, viewing the logout history and signing out. The page listens to
 * currentUserProvider, copies the user it finds into user_ and builds a fresh body from that copy,
 * side by side or stacked depending on the width. Tiles and buttons open dialogs whose callbacks
 * hold the page weakly, since an answer can arrive after the page is gone. Saving and signing out
 * run as coroutines under GuardedTaskRunner, and both ways out, confirmed logout and server
 * password change, meet in performLogoutAndRedirect().
 */
#include "presentation/pages/settings/account_page.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/app_auth_notifier.h"
#include "presentation/pages/settings/widgets/change_password_dialog.h"
#include "presentation/pages/settings/widgets/full_screen_settings_page.h"
#include "presentation/pages/settings/widgets/logout_history_dialog.h"
#include "presentation/pages/settings/widgets/settings_dialogs.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/elided_label.h"
#include "presentation/widgets/korvala_surface.h"
#include "presentation/widgets/pos_dialog_footer.h"
#include "providers/auth_providers.h"

namespace korvala {

namespace {

// Hands the notice to the application-wide host instead of a widget of this page, so it can still
// be raised once the page is gone, as performLogoutAndRedirect() may need. It stays for 4 seconds.
void greenBanner(const QString& text) {
    AppNotice notice;
    notice.text = text;
    notice.backgroundColor = PosFixedColors::brandGreen;
    notice.duration = std::chrono::milliseconds(4000);
    AppNotificationHost::show(std::move(notice));
}

// Plain text is forced because QLabel otherwise guesses the format, and a user name or e-mail that
// happens to look like rich text would be rendered instead of shown as typed.
QLabel* label(const QString& text, QWidget* parent, const QString& name = {}) {
    auto* shown = new QLabel(text, parent);
    shown->setObjectName(name);
    shown->setTextFormat(Qt::PlainText);
    return shown;
}

// Changes a copy of the widget's present font, so family and size stay as they were and just the
// weight differs.
void setBold(QWidget* widget, QFont::Weight weight = QFont::Bold) {
    QFont font = widget->font();
    font.setWeight(weight);
    widget->setFont(font);
}

// One action tile: the symbol in an accent-tinted square, the title over its subtitle and a
// chevron; the whole tile is one button, so Tab, Enter and Space reach it.
class AccountActionTile final : public QPushButton {
public:
    // The name does double duty: it is the object name and also the selector inside the style
    // sheet, so it has to be a valid style identifier and should differ between tiles.
    AccountActionTile(const QString& name, const QString& symbol, const QString& title, const QString& subtitle,
                      std::function<void()> tap, QWidget* parent)
        : QPushButton(parent) {
        setObjectName(name);
        setAccessibleName(title);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(68);
        const PosColorPalette& colors = posColors(parent);
        // One arg() call with four strings fills the placeholders in a single pass; %1 stands in
        // three selectors and is replaced in all of them.
        setStyleSheet(QStringLiteral("QPushButton#%1 { text-align: left; background: %2; border: 1px solid %3; border-radius: 12px; }"
                                     "QPushButton#%1:hover, QPushButton#%1:focus { background: %4; }")
                          .arg(name, colors.card.name(), colors.border.name(), colors.hover.name()));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 10, 14, 10);
        row->setSpacing(12);
        auto* icon = label(symbol, this);
        icon->setFixedSize(40, 40);
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px; font-size: 18px;")
                                .arg(colors.accentTint.name(), colors.accent.name()));
        row->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* heading = label(title, this, QStringLiteral("tileTitle"));
        setBold(heading);
        texts->addWidget(heading);
        // The subtitle can contain a user name of any length, so it sits in an eliding label and
        // the tooltip carries the full text.
        auto* under = new ElidedLabel(this);
        under->setObjectName(QStringLiteral("tileSubtitle"));
        under->setFullText(subtitle);
        under->setToolTip(subtitle);
        under->setProperty("posRole", QStringLiteral("secondaryText"));
        texts->addWidget(under);
        // The stretch gives the texts all spare width, which keeps the icon at its 40 px and
        // pushes the chevron to the right edge.
        row->addLayout(texts, 1);
        auto* chevron = label(QStringLiteral("›"), this);
        chevron->setProperty("posRole", QStringLiteral("secondaryText"));
        row->addWidget(chevron);
        connect(this, &QPushButton::clicked, this, [tap = std::move(tap)] { tap(); });
    }
    // Finds the label by the object name set in the constructor, so the two strings have to change
    // together. It returns the full text, not the elided one.
    QString subtitle() const { return findChild<ElidedLabel*>(QStringLiteral("tileSubtitle"))->fullText(); }
};

}  // namespace

// The update function goes into the form, wrapped in a guard, while the saved callback is kept
// aside for submit() to call after a successful save. The form is built before the widgets, so the
// wrapper may use the dialog as guard context but must not touch field_ or footer_ at that point.
ProfileNameDialog::ProfileNameDialog(const QString& name, ProfileNameForm::Update update,
                                     std::function<void(QString)> saved, QWidget* parent)
    : QDialog(parent),
      form_([this, update = std::move(update)](QString name) {
          // Bound to the dialog, so nothing resumes into it once it is gone.
          return GuardedTaskRunner::guarded(this, update(std::move(name)));
      }),
      saved_(std::move(saved)) {
    setObjectName(QStringLiteral("profileNameDialog"));
    setWindowTitle(QStringLiteral("Kasiyer / Kullanıcı İsmi"));
    setModal(true);
    setProperty("posRole", QStringLiteral("sheet"));
    setMinimumWidth(380);
    setMaximumWidth(480);
    auto* body = new QVBoxLayout(this);
    body->setContentsMargins(22, 20, 22, 20);
    body->setSpacing(10);
    auto* title = label(QStringLiteral("Kasiyer / Kullanıcı İsmi"), this);
    title->setProperty("posRole", QStringLiteral("sectionTitle"));
    body->addWidget(title);
    auto* lead = label(QStringLiteral("Fişlerde ve siparişlerde görünen kasiyer adı bu bilgiden alınır."), this);
    lead->setWordWrap(true);
    lead->setProperty("posRole", QStringLiteral("secondaryText"));
    body->addWidget(lead);
    body->addWidget(label(QStringLiteral("Ad Soyad / Kasiyer İsmi"), this));
    field_ = new QLineEdit(name, this);
    field_->setObjectName(QStringLiteral("profileNameField"));
    field_->setPlaceholderText(QStringLiteral("örn: Kasa 1 veya Adınız"));
        field_->setMinimumHeight(40);
    body->addWidget(field_);
    error_ = label(QString(), this, QStringLiteral("profileNameError"));
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(PosFixedColors::dangerRed.name()));
    error_->hide();
    body->addWidget(error_);
    // textEdited fires on typing but not on setText(), so the message of the last attempt
    // disappears with the user's first change.
    connect(field_, &QLineEdit::textEdited, this, [this] { error_->hide(); });
    PosDialogFooterConfig buttons;
    // reject() ends in done(), which refuses to close while a save is running, so cancelling then
    // has no effect.
    buttons.onCancel = [this] { reject(); };
    buttons.onConfirm = [this] { submit(); };
    footer_ = new PosDialogFooter(buttons, this);
    body->addSpacing(6);
    body->addWidget(footer_);
    field_->setFocus();
}

// Starts one save and returns without waiting for it. An outcome with a banner closes the dialog
// and calls saved_; one with an error shows it under the field and puts the focus back; one with
// neither leaves the dialog open and editable again.
void ProfileNameDialog::submit() {
    // Pressing Enter or the confirm button again during a save is dropped here, so one dialog has
    // at most one save in flight.
    if (form_.isSaving()) return;
    // The lambda captures nothing because it is destroyed when submit() returns, while its
    // coroutine may still be suspended. Parameters are moved into the coroutine frame and stay
    // valid across the await; captures would not.
    auto run = [](QPointer<ProfileNameDialog> dialog, QString typed) -> QCoro::Task<> {
        // The task starts running on the call, not on the await, so the saving state can be read
        // right after it. If the form has settled the input without waiting, isSaving() is already
        // false and the field is not disabled for nothing.
        QCoro::Task<ProfileNameOutcome> saving = dialog->form_.submit(std::move(typed));
        if (dialog && dialog->form_.isSaving()) {
            dialog->field_->setEnabled(false);
            dialog->footer_->setBusy(true);
        }
        const ProfileNameOutcome outcome = co_await std::move(saving);
        // The dialog can be destroyed during the await, for example together with its parent page;
        // the weak pointer is then null and no member may be touched.
        if (!dialog) co_return;
        dialog->field_->setEnabled(true);
        dialog->footer_->setBusy(false);
        if (outcome.banner) {
            // Copied to a local first, because accept() closes a dialog that showEditNameDialog()
            // marks for deletion on close. The callback then no longer depends on the dialog, and
            // its banner appears with the dialog out of the way.
            const std::function<void(QString)> saved = dialog->saved_;
            dialog->accept();
            if (saved) saved(*outcome.banner);
        } else if (outcome.error) {
            dialog->error_->setText(*outcome.error);
            dialog->error_->show();
            dialog->field_->setFocus();
        }
    };
    GuardedTaskRunner::start(this, run(QPointer<ProfileNameDialog>(this), field_->text()), QStringLiteral("[Account] name"));
}

// Escape, the close button and Cancel all arrive here as a rejection, so this one check keeps the
// dialog open until the save has an outcome. Accepted passes regardless, since submit() itself
// closes with it after a save.
void ProfileNameDialog::done(int result) {
    if (result != QDialog::Accepted && form_.isSaving()) return;
    QDialog::done(result);
}

// The container and the router are kept as references and have to outlive the page. The frame must
// exist before render(), which measures it through bodyWidth() and then hands it the body.
AccountPage::AccountPage(ProviderContainer& container, Router& router, QWidget* parent)
    : QWidget(parent), container_(container), router_(router) {
    setObjectName(QStringLiteral("accountPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    frame_ = new FullScreenSettingsPage(QStringLiteral("Hesabım"), true, this);
    frame_->onBack = [this] {
        if (router_.canPop()) router_.pop();
    };
    column->addWidget(frame_);
    // The rebuild waits for the next turn of the event loop, so widgets are not replaced in the
    // middle of the provider's notification. With the page as the timer's context, a rebuild still
    // pending when the page is destroyed is dropped.
    subscriptions_.push_back(container_.listen(currentUserProvider, [this](const auto&) {
        QTimer::singleShot(0, this, [this] { render(); });
    }));
    render();
}

// The destructor body runs before any member is destroyed, so the listeners, which capture this
// page, are let go while it is still whole.
AccountPage::~AccountPage() { subscriptions_.clear(); }

// Width left for the content: the frame's width, capped at maxBodyWidth, less the side margins and
// never below 0. With a 900 px frame under that cap and margins of 20 on both sides it gives 860,
// just enough for the side by side layout.
int AccountPage::bodyWidth() const {
    const QMargins margins = frame_->bodyMargins();
    return std::max(0, std::min(frame_->width(), FullScreenSettingsPage::maxBodyWidth) - margins.left() - margins.right());
}

void AccountPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Rebuilds just when the width crosses the threshold: going from 859 to 860 does, going from
    // 870 to 900 leaves the body and its open permission list alone. The signed-out body has a
    // single layout, so without a user there is nothing to switch.
    if (user_ && (bodyWidth() >= sideBySideWidth) != isSideBySide_) render();
}

// Replaces the whole body from the current user. The constructor, a user change and a crossed
// width threshold all come through here, so anything the user had unfolded in the old body is
// folded again afterwards.
void AccountPage::render() {
    const std::shared_ptr<const AuthUser> user = container_.read(currentUserProvider);
    // A copy, so the dialogs opened later work with the same user that the visible card shows,
    // independent of what the provider holds by then.
    user_ = user ? std::optional<AuthUser>(*user) : std::nullopt;
    if (!user_) {
        frame_->setBody(buildSignedOut());
        return;
    }
    // Stored before building, as resizeEvent() compares the new width against the layout that was
    // built last.
    isSideBySide_ = bodyWidth() >= sideBySideWidth;
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("accountBody"));
    // The casts are needed because the two branches of the conditional have different pointer
    // types, neither of which converts to the other; the common base lets the code below treat
    // both alike.
    QBoxLayout* blocks = isSideBySide_ ? static_cast<QBoxLayout*>(new QHBoxLayout(content))
                                       : static_cast<QBoxLayout*>(new QVBoxLayout(content));
    blocks->setContentsMargins(0, 8, 0, 16);
    blocks->setSpacing(isSideBySide_ ? 20 : 16);
    QWidget* card = buildProfileCard(*user_);
    QWidget* actions = buildActions(*user_);
    if (isSideBySide_) {
        // The factors share the width 4 to 6: of 860 px, 20 go to the gap and 840 remain, about
        // 336 for the card and 504 for the actions, unless a minimum size asks for more. Top
        // alignment stops the shorter block from being stretched.
        blocks->addWidget(card, 4, Qt::AlignTop);
        blocks->addWidget(actions, 6, Qt::AlignTop);
    } else {
        blocks->addWidget(card);
        blocks->addWidget(actions);
        blocks->addStretch(1);
    }
    frame_->setBody(content);
}

QWidget* AccountPage::buildSignedOut() {
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("accountSignedOut"));
    auto* column = new QVBoxLayout(body);
    // One part of the free height goes above and two parts below, so the message sits a little
    // over the middle.
    column->addStretch(1);
    auto* icon = label(QStringLiteral("☺"), body);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("font-size: 40px;"));
    column->addWidget(icon);
    auto* heading = label(QStringLiteral("Aktif kullanıcı oturumu bulunamadı."), body, QStringLiteral("accountSignedOutText"));
    heading->setAlignment(Qt::AlignCenter);
    setBold(heading, QFont::DemiBold);
    column->addWidget(heading);
    auto* hint = label(QStringLiteral("Lütfen tekrar giriş yapın."), body);
    hint->setAlignment(Qt::AlignCenter);
    hint->setProperty("posRole", QStringLiteral("secondaryText"));
    column->addWidget(hint);
    auto* signIn = new QPushButton(QStringLiteral("Giriş Yap"), body);
    signIn->setObjectName(QStringLiteral("accountSignInButton"));
    signIn->setMinimumHeight(44);
    signIn->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 10px; padding: 0 24px; font-weight: 700; }")
                              .arg(PosFixedColors::brandGreen.name()));
    connect(signIn, &QPushButton::clicked, this, [this] {
        if (router_.canPop()) router_.pop();
        router_.go(QStringLiteral("/login"));
    });
    column->addWidget(signIn, 0, Qt::AlignHCenter);
    column->addStretch(2);
    return body;
}

// Builds avatar, name with edit button, optional e-mail, role and the foldable permission list.
// The result has no parent yet; render() puts it into a layout, which takes it over.
QWidget* AccountPage::buildProfileCard(const AuthUser& user) {
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* avatar = label(accountAvatarLetter(user.name), inner, QStringLiteral("accountAvatar"));
    avatar->setFixedSize(64, 64);
    avatar->setAlignment(Qt::AlignCenter);
    // A radius of 32 on a fixed 64 px square makes the circle; the two sizes have to change
    // together.
    avatar->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 32px; font-size: 26px; font-weight: 700;")
                              .arg(PosFixedColors::brandGreen.name()));
    column->addWidget(avatar, 0, Qt::AlignHCenter);
    auto* nameRow = new QHBoxLayout;
    auto* name = new ElidedLabel(inner);
    name->setObjectName(QStringLiteral("accountName"));
    name->setFullText(user.name);
    name->setAlignment(Qt::AlignCenter);
    setBold(name);
    nameRow->addWidget(name, 1);
    auto* edit = new QToolButton(inner);
    edit->setObjectName(QStringLiteral("accountEditName"));
    edit->setText(QStringLiteral("✎"));
    edit->setToolTip(QStringLiteral("Kasiyer / Kullanıcı İsmini Değiştir"));
    edit->setAutoRaise(true);
    connect(edit, &QToolButton::clicked, this, [this] { showEditNameDialog(); });
    nameRow->addWidget(edit);
    column->addLayout(nameRow);
    // An e-mail that is empty or just spaces gets no row at all, instead of leaving a gap between
    // name and role.
    if (const QString email = user.email.trimmed(); !email.isEmpty()) {
        auto* mail = label(email, inner, QStringLiteral("accountEmail"));
        mail->setAlignment(Qt::AlignCenter);
        mail->setProperty("posRole", QStringLiteral("secondaryText"));
        column->addWidget(mail);
    }
    auto* role = label(userRoleLabel(user.role), inner, QStringLiteral("accountRole"));
    role->setProperty("posRole", QStringLiteral("chip"));
    column->addWidget(role, 0, Qt::AlignHCenter);
    auto* line = new QFrame(inner);
    line->setFrameShape(QFrame::HLine);
    line->setProperty("posRole", QStringLiteral("divider"));
    column->addWidget(line);

    const AccountPermissionsView permissions = accountPermissionsOf(user);
    auto* toggle = new QToolButton(inner);
    toggle->setObjectName(QStringLiteral("accountPermissionsToggle"));
    toggle->setCheckable(true);
    toggle->setChecked(false);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setArrowType(Qt::RightArrow);
    toggle->setText(QStringLiteral("Yetkilerim — ") + permissions.subtitle);
    toggle->setAutoRaise(true);
    toggle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(toggle);
    auto* list = new QWidget(inner);
    list->setObjectName(QStringLiteral("accountPermissions"));
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(8, 0, 0, 0);
    rows->setSpacing(2);
    // An account without permissions still gets one line, so unfolding the list never shows an
    // empty area.
    if (permissions.rows.isEmpty()) rows->addWidget(label(QStringLiteral("Bu hesap için tanımlı yetki bulunmuyor."), list));
    for (const QString& row : permissions.rows) {
        auto* entry = label(QStringLiteral("✓  ") + row, list, QStringLiteral("accountPermission"));
        entry->setStyleSheet(QStringLiteral("QLabel { padding: 2px 0; }"));
        rows->addWidget(entry);
    }
    // Hidden to match the unchecked toggle and its right arrow; from here on the toggled signal
    // keeps the three in step.
    list->hide();
    column->addWidget(list);
    // The raw pointers are sound because toggle and list are both children of inner and go down
    // with it, and the list as context ends the connection.
    connect(toggle, &QToolButton::toggled, list, [toggle, list](bool isOpen) {
        list->setVisible(isOpen);
        toggle->setArrowType(isOpen ? Qt::DownArrow : Qt::RightArrow);
    });
    auto* card = new KorvalaSurface(inner, 20);
    card->setObjectName(QStringLiteral("accountProfileCard"));
    return card;
}

// The callbacks capture this page directly, without a weak pointer, because the tiles end up in
// the page's own body and are destroyed with it.
QWidget* AccountPage::buildActions(const AuthUser& user) {
    auto* actions = new QWidget;
    actions->setObjectName(QStringLiteral("accountActions"));
    auto* column = new QVBoxLayout(actions);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new AccountActionTile(QStringLiteral("accountNameTile"), QStringLiteral("✎"),
                                            QStringLiteral("Kasiyer / Kullanıcı Adı"),
                                            user.name + QStringLiteral(" (Fişlerde ve siparişlerde görünen isim)"),
                                            [this] { showEditNameDialog(); }, actions));
    // Switching user is a logout with other wording and another code; it takes the same route as
    // the red button below.
    column->addWidget(new AccountActionTile(QStringLiteral("accountSwitchTile"), QStringLiteral("⇄"),
                                            QStringLiteral("Kullanıcı değiştir"),
                                            QStringLiteral("Mevcut oturumu kapatıp başka çalışan hesabıyla giriş yapın"),
                                            [this] { confirmAndLogout(LogoutConfirmation::userSwitch()); }, actions));
    column->addWidget(new AccountActionTile(QStringLiteral("accountPasswordTile"), QStringLiteral("✱"),
                                            QStringLiteral("Şifre Değiştir"),
                                            QStringLiteral("Hesabınızın giriş şifresini güncelleyin"),
                                            [this] { showChangePasswordDialog(); }, actions));
    column->addWidget(new AccountActionTile(QStringLiteral("accountHistoryTile"), QStringLiteral("⟲"),
                                            QStringLiteral("Oturum & Çıkış Geçmişi"),
                                            QStringLiteral("Son oturum sonlandırma ve otomatik çıkış nedenlerini inceleyin"),
                                            [this] { showLogoutHistoryDialog(); }, actions));
    column->addSpacing(2);
    auto* logout = new QPushButton(QStringLiteral("⎋  Oturumu kapat"), actions);
    logout->setObjectName(QStringLiteral("accountLogoutButton"));
    logout->setMinimumHeight(48);
    logout->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 10px; font-weight: 700; }")
                              .arg(PosFixedColors::dangerRed.name()));
    connect(logout, &QPushButton::clicked, this, [this] { confirmAndLogout(LogoutConfirmation::manualLogout()); });
    column->addWidget(logout);
    return actions;
}

// Opened by both the pencil on the card and the name tile. Without a user there is no name to
// start from, so the call does nothing.
void AccountPage::showEditNameDialog() {
    if (!user_) return;
    // The shared pointer is captured by the update function, so the notifier stays alive for as
    // long as the dialog may still start a save.
    const std::shared_ptr<AppAuthNotifier> notifier = container_.read(authNotifierProvider.notifier);
    const QPointer<AccountPage> self(this);
    auto* dialog = new ProfileNameDialog(
        user_->name, [notifier](QString name) { return notifier->updateProfileName(std::move(name)); },
        [self](const QString& banner) {
            if (self) greenBanner(banner);
        },
        this);
    // The dialog frees itself on closing and dialog_, a weak pointer, turns null with it. open()
    // returns right away, so the result arrives through the callbacks alone.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog_ = dialog;
    dialog->open();
}

// The confirmation is copied into the callback, since callers pass a temporary that is gone once
// this method returns, while the answer may come later.
void AccountPage::confirmAndLogout(const LogoutConfirmation& confirmation) {
    const QPointer<AccountPage> self(this);
    dialog_ = openConfirmQuestion(this, QStringLiteral("accountLogoutQuestion"), confirmation.title, confirmation.message,
                                  confirmation.confirmLabel, confirmation.isDestructive, [self, confirmation](bool isConfirmed) {
                                      if (isConfirmed && self) self->performLogoutAndRedirect(confirmation.code, confirmation.reason);
                                  });
}

void AccountPage::showChangePasswordDialog() {
    if (!user_) return;
    const std::shared_ptr<AppAuthNotifier> notifier = container_.read(authNotifierProvider.notifier);
    const QPointer<AccountPage> self(this);
    auto* dialog = new ChangePasswordDialog(
        user_->id,
        [notifier](QString current, QString fresh, QString id) {
            return notifier->changePassword(std::move(current), std::move(fresh), std::move(id));
        },
        [self](bool isOnServer) {
            if (!self) return;
            // A change made on the server ends the session, with the feedback shown after the
            // logout; a local change keeps the user signed in and just shows its banner.
            if (isOnServer) {
                self->performLogoutAndRedirect(ChangePasswordForm::serverLogoutCode, ChangePasswordForm::serverLogoutReason,
                                               ChangePasswordForm::serverFeedback);
            } else {
                greenBanner(ChangePasswordForm::localFeedback);
            }
        },
        this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog_ = dialog;
    dialog->open();
}

// Takes the last logout's reason, code and time plus the history when the dialog opens. The view
// is built from those values once, so entries added later appear on the next opening.
void AccountPage::showLogoutHistoryDialog() {
    const std::shared_ptr<AppAuthNotifier> notifier = container_.read(authNotifierProvider.notifier);
    const LogoutHistoryView view = LogoutHistoryView::of(notifier->getLastLogoutReason(), notifier->getLastLogoutCode(),
                                                         notifier->getLastLogoutTime(), notifier->getLogoutHistory());
    auto* dialog = new LogoutHistoryDialog(view, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog_ = dialog;
    dialog->open();
}

// Signs out, shows the optional feedback and goes to the login route, in that order. The strings
// are taken into the coroutine by value, as the caller's references need not last beyond this
// call.
void AccountPage::performLogoutAndRedirect(const QString& code, const QString& reason, std::optional<QString> feedback) {
    const std::shared_ptr<AppAuthNotifier> notifier = container_.read(authNotifierProvider.notifier);
    // The router outlives this page, which may go once the user is signed out.
    auto run = [](QPointer<Router> router, std::shared_ptr<AppAuthNotifier> auth, QString reasonText, QString logoutCode,
                  std::optional<QString> message) -> QCoro::Task<> {
        // If the logout throws, the coroutine ends here: no banner and no change of route, and the
        // exception is left to the task runner.
        co_await auth->logout(std::move(reasonText), std::move(logoutCode));
        if (message) greenBanner(*message);
        if (!router) co_return;
        if (router->canPop()) router->pop();
        router->go(QStringLiteral("/login"));
    };
    // The task is tied to the router and not to this page, because signing out may remove the page
    // before the redirect has happened.
    GuardedTaskRunner::start(&router_, run(QPointer<Router>(&router_), notifier, reason, code, std::move(feedback)),
                             QStringLiteral("[Account] logout"));
}

// The factory keeps a reference to the container and a pointer to the router, and both are used
// each time the route is opened, so they have to live as long as the registration.
void registerAccountPage(Router& router, ProviderContainer& container) {
    Router* const routerPointer = &router;
    router.registerPage(QStringLiteral("/settings/account"), [&container, routerPointer](const RouteState&) -> QWidget* {
        return new AccountPage(container, *routerPointer);
    });
}

}  // namespace korvala
