/*
 * Shows the sign-in form and passes what the user does to a LoginFormController, which holds the
 * state. Input goes one way: clicks, Enter and edits call the controller, its state change reaches
 * render(), and render() writes the state into the widgets. The constructor therefore builds every
 * widget first, then subscribes and renders once, and only on the next event loop turn loads the
 * remembered credentials. Success comes back as the signedIn signal, which leads to "/". The
 * logout details dialog is built apart from this cycle, from a view taken when it is opened.
 */
#include "presentation/pages/login_form_page.h"

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/login_form_controller.h"
#include "presentation/pages/sign_in_parts.h"
#include "presentation/widgets/back_button.h"
#include "providers/auth_providers.h"
#include "providers/network_providers.h"

namespace korvala {

using sign_in_parts::BusyButton;
using sign_in_parts::MessageBox;

namespace {

// A button made to look like text. With its border gone, the underline on focus is what shows a
// keyboard user where they are. The text is a button label, so a literal ampersand has to be
// written as "&&".
QPushButton* linkButton(const QString& text, const QColor& colour, QWidget* parent) {
    auto* link = new QPushButton(text, parent);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; font-weight: 600; padding: 2px; }"
                                       " QPushButton:focus { text-decoration: underline; }")
                            .arg(colour.name()));
    return link;
}

// A label whose text can be marked and copied, by mouse or from the keyboard; long values wrap
// instead of widening the dialog.
QLabel* selectable(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

// Starts the push as a guarded task, since push is awaited and a click handler cannot wait. The
// lambda captures nothing on purpose: a coroutine's parameters are copied into its frame, whereas
// captures would die with the temporary lambda at the end of this statement, while the push may
// still be suspended. The router is passed as a pointer, so it must outlive the push.
void pushOnTop(QObject* context, Router* router, const QString& location) {
    GuardedTaskRunner::start(context, [](Router* target, QString where) -> QCoro::Task<> {
        co_await target->push(where);
    }(router, location), QStringLiteral("login form"));
}

}  // namespace

LoginFormPage::LoginFormPage(ProviderContainer& container, Router& router, QWidget* parent)
    : QWidget(parent), router_(router) {
    setObjectName(QStringLiteral("loginFormPage"));
    setProperty("posRole", QStringLiteral("page"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    const PosColorPalette& colours = posColors(this);
    controller_ = new LoginFormController(container.read(authNotifierProvider.notifier), container.read(authServiceProvider),
                                          container.read(accountCloudProvider), this);

    frame_ = sign_in_parts::formFrame(this, QStringLiteral("Giriş Yap"));
    connect(frame_.back, &QPushButton::clicked, this, [this] { router_.go(QStringLiteral("/login")); });
    // The two box builders below use content_ as the parent, so it has to be set before they are
    // called.
    content_ = frame_.content;
    QVBoxLayout* column = frame_.column;
    column->addWidget(buildReasonBox());
    column->addWidget(buildErrorBox());

    const sign_in_parts::LabeledField identifier = sign_in_parts::labeledField(
        QStringLiteral("E-posta, Telefon veya Kullanıcı Adı"), QStringLiteral("ornek@isletme.com veya 05XX..."), content_);
    identifier_ = identifier.edit;
    identifier_->setObjectName(QStringLiteral("identifierField"));
    column->addWidget(identifier.box);
    const sign_in_parts::LabeledField password =
        sign_in_parts::labeledField(QStringLiteral("Şifre"), QStringLiteral("••••••••"), content_);
    password_ = password.edit;
    password_->setObjectName(QStringLiteral("passwordField"));
    eye_ = sign_in_parts::addEyeButton(password_, colours.textSecondary);
    column->addWidget(password.box);
    // Enter walks through the form: from the identifier to the password, and from there it submits
    // just as the button does.
    connect(identifier_, &QLineEdit::returnPressed, this, [this] { password_->setFocus(); });
    connect(password_, &QLineEdit::returnPressed, this, [this] { controller_->handleLogin(identifier_->text(), password_->text()); });
    // The click changes only the controller's state; the echo mode and the icon follow in
    // render().
    connect(eye_, &QPushButton::clicked, this, [this] { controller_->togglePasswordHidden(); });

    auto* options = new QHBoxLayout;
    rememberMe_ = new QCheckBox(QStringLiteral("Beni Hatırla"), content_);
    rememberMe_->setObjectName(QStringLiteral("rememberMe"));
    // Checked before toggled is connected, so this initial value is not reported to the controller
    // as the user's choice.
    rememberMe_->setChecked(true);
    connect(rememberMe_, &QCheckBox::toggled, this, [this](bool isOn) { controller_->setRememberMe(isOn); });
    auto* forgot = linkButton(QStringLiteral("Şifremi unuttum?"), colours.accent, content_);
    forgot->setObjectName(QStringLiteral("forgotPassword"));
    // Pushed over this page rather than replacing it, unlike the register link and the back
    // button, which use go.
    connect(forgot, &QPushButton::clicked, this, [this] { pushOnTop(this, &router_, QStringLiteral("/forgot-password")); });
    options->addWidget(rememberMe_);
    options->addStretch(1);
    options->addWidget(forgot);
    column->addLayout(options);

    signIn_ = new BusyButton(QStringLiteral("Giriş Yap"), colours.accent, Qt::white, 54, content_);
    signIn_->setObjectName(QStringLiteral("signInButton"));
    connect(signIn_, &QPushButton::clicked, this, [this] { controller_->handleLogin(identifier_->text(), password_->text()); });
    column->addWidget(signIn_);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    footer->addWidget(new QLabel(QStringLiteral("Hesabınız yok mu? "), content_));
    auto* create = linkButton(QStringLiteral("Hesap Oluştur"), colours.accent, content_);
    create->setObjectName(QStringLiteral("createAccount"));
    connect(create, &QPushButton::clicked, this, [this] { router_.go(QStringLiteral("/register")); });
    footer->addWidget(create);
    footer->addStretch(1);
    column->addLayout(footer);
    column->addStretch(1);

    // Leaving inside the notifier's own callback would delete this page under it.
    connect(controller_, &LoginFormController::signedIn, this, [this] { router_.go(QStringLiteral("/")); },
            Qt::QueuedConnection);
    // render() touches the widgets of both boxes and of the form, so the subscription and the
    // first render come after all of them exist.
    subscription_ = controller_->addListener([this](const LoginFormState& state) { render(state); }, false);
    render(controller_->state());
    identifier_->setFocus();
    // Runs once the event loop turns, after the constructor has returned. With this page as the
    // context object, the call is dropped if the page is gone by then.
    QTimer::singleShot(0, this, [this] {
        // Typing may begin before this turn: the typed texts are the user's.
        const RememberedCredentials shown =
            LoginFormController::shownAfterLoad(controller_->load(), identifier_->text(), password_->text());
        // Set only when different, because setText moves the cursor and drops the undo history
        // even for equal text. setText does not emit textEdited, so filling the fields does not
        // trigger the handler below that clears the password.
        if (shown.identifier != identifier_->text()) identifier_->setText(shown.identifier);
        if (shown.password != password_->text()) {
            password_->setText(shown.password);
            // Remembers whose password was filled in. It stays empty when the load changed nothing
            // in the password field, and then editing the identifier leaves the password alone.
            passwordFilledFor_ = shown.identifier;
        }
    });
    // A remembered password belongs to its identifier only: another name typed over it takes it away.
    connect(identifier_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The typed text is cleaned before comparing, so an edit that cleaning undoes keeps the
        // password. For example, filled for "ayse": typing "ayse1" clears the password, and going
        // back to "ayse" does not bring it back.
        if (passwordFilledFor_.isEmpty() || LoginFormController::cleanIdentifier(text) == passwordFilledFor_) return;
        // Forgotten at the first mismatch, so that further edits of the identifier do not wipe a
        // password the user has since typed.
        passwordFilledFor_.clear();
        password_->clear();
    });
}

LoginFormPage::~LoginFormPage() = default;

// Creates the box and its time label, and stores both for render(), which fills and shows them.
// The close button only tells the controller; the box disappears when the changed state is
// rendered.
QWidget* LoginFormPage::buildReasonBox() {
    const PosColorPalette& colours = posColors(this);
    reasonBox_ = new MessageBox(colours.warning.tint, colours.warning.border, colours.warning.text, content_);
    reasonBox_->setObjectName(QStringLiteral("reasonBox"));
    reasonBox_->setHeading(QStringLiteral("ℹ  Önceki Oturum Kapanma Nedeni"));
    reasonTime_ = new QLabel(reasonBox_);
    reasonTime_->setObjectName(QStringLiteral("reasonTime"));
    reasonBox_->body()->addWidget(reasonTime_);
    auto* close = new QPushButton(QStringLiteral("✕"), reasonBox_);
    close->setObjectName(QStringLiteral("closeReason"));
    close->setToolTip(QStringLiteral("Kapat"));
    close->setFlat(true);
    close->setFixedSize(28, 28);
    close->move(0, 0);
    connect(close, &QPushButton::clicked, this, [this] { controller_->closeReasonBox(); });
    // The doubled ampersand shows as a single one; alone it would mark a keyboard shortcut.
    auto* details = linkButton(QStringLiteral("▤ Ayrıntılar && Geçmiş"), colours.warning.text, reasonBox_);
    details->setObjectName(QStringLiteral("detailsLink"));
    connect(details, &QPushButton::clicked, this, [this] { openDetails(); });
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(details);
    reasonBox_->body()->addLayout(row);
    // The close button sits at the top right, over the heading's row.
    auto* top = new QHBoxLayout;
    top->addStretch(1);
    top->addWidget(close);
    reasonBox_->body()->insertLayout(0, top);
    return reasonBox_;
}

// The resend button and its message live inside the error box, so they vanish with it whenever
// there is no error, whatever their own visibility.
QWidget* LoginFormPage::buildErrorBox() {
    const PosColorPalette& colours = posColors(this);
    errorBox_ = new MessageBox(colours.danger.tint, colours.danger.border, colours.danger.text, content_);
    errorBox_->setObjectName(QStringLiteral("errorBox"));
    resendButton_ = new QPushButton(QStringLiteral("✉  Doğrulama Bağlantısını Yeniden Gönder"), errorBox_);
    resendButton_->setObjectName(QStringLiteral("resendButton"));
    errorBox_->body()->addWidget(resendButton_);
    resendMessage_ = new QLabel(errorBox_);
    resendMessage_->setObjectName(QStringLiteral("resendMessage"));
    resendMessage_->setWordWrap(true);
    errorBox_->body()->addWidget(resendMessage_);
    connect(resendButton_, &QPushButton::clicked, this, [this] {
        // The identifier is read at the click, so the resend uses what the field holds now. The
        // task is tied to the controller, whose state carries its progress and message.
        GuardedTaskRunner::start(controller_, controller_->resendVerification(identifier_->text()), QStringLiteral("resend"));
    });
    return errorBox_;
}

// Writes the whole state into the widgets on each call and keeps nothing between calls, so it may
// run any number of times and in any state.
void LoginFormPage::render(const LoginFormState& state) {
    // Both are needed: a closed box stays hidden though its reason is still in the state, and an
    // open one without a reason has nothing to show.
    const bool hasReason = state.isReasonBoxShown && state.lastLogoutReason;
    reasonBox_->setVisible(hasReason);
    if (hasReason) {
        reasonBox_->setText(*state.lastLogoutReason);
        // The time is optional on its own: a reason without one shows the box with this line
        // hidden.
        reasonTime_->setVisible(state.lastLogoutTime.has_value());
        if (state.lastLogoutTime) {
            reasonTime_->setText(QStringLiteral("Zaman: ") + LoginFormController::formatLogoutTime(*state.lastLogoutTime));
        }
    }
    errorBox_->setVisible(state.errorMessage.has_value());
    errorBox_->setText(state.errorMessage.value_or(QString()));
    // Asked of the controller and not of the state passed in, so the controller must already hold
    // the new state when it notifies.
    const bool offersResend = controller_->isVerificationError();
    resendButton_->setVisible(offersResend);
    // Disabled during a resend, so a second click cannot start another one.
    resendButton_->setEnabled(!state.isResending);
    resendButton_->setText(state.isResending ? QStringLiteral("Gönderiliyor...")
                                             : QStringLiteral("✉  Doğrulama Bağlantısını Yeniden Gönder"));
    resendMessage_->setVisible(offersResend && state.resendMessage.has_value());
    resendMessage_->setText(state.resendMessage.value_or(QString()));
    // Both fields are locked during an attempt, so the texts shown stay the ones that were
    // submitted.
    identifier_->setEnabled(!state.isBusy);
    password_->setEnabled(!state.isBusy);
    signIn_->setBusy(state.isBusy);
    sign_in_parts::showHidden(eye_, password_, state.isPasswordHidden, posColors(this).textSecondary);
    if (rememberMe_->isChecked() != state.isRememberMe) {
        // setChecked emits toggled for changes made in code too; unblocked, it would call
        // setRememberMe back from inside the controller's own notification.
        const QSignalBlocker quiet(rememberMe_);
        rememberMe_->setChecked(state.isRememberMe);
    }
}

// Builds the dialog from the view alone and returns it unopened. It deletes itself when closed, so
// the caller must not delete it afterwards or keep a plain pointer to it.
QDialog* LoginFormPage::buildDetailsDialog(const LogoutDetailsView& view, QWidget* parent) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("logoutDetailsDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Oturum Kapanma Detayları"));
    dialog->resize(460, 520);
    auto* outer = new QVBoxLayout(dialog);
    auto* heading = new QLabel(QStringLiteral("⟲  Oturum Kapanma Detayları"), dialog);
    heading->setProperty("posRole", QStringLiteral("sectionTitle"));
    outer->addWidget(heading);
    auto* scroll = new QScrollArea(dialog);
    // Lets the body take the width of the viewport, which the wrapped labels need to break their
    // lines.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    for (const LogoutDetailRow& row : view.rows) {
        auto* label = new QLabel(row.label, body);
        label->setProperty("posRole", QStringLiteral("secondaryText"));
        column->addWidget(label);
        QLabel* value = selectable(row.value, body);
        value->setObjectName(QStringLiteral("detailValue"));
        column->addWidget(value);
    }
    auto* divider = new QFrame(body);
    divider->setProperty("posRole", QStringLiteral("divider"));
    divider->setFixedHeight(1);
    column->addWidget(divider);
    auto* historyTitle = new QLabel(QStringLiteral("Geçmiş Çıkış Kayıtları (Son Oturumlar):"), body);
    QFont bold = historyTitle->font();
    // This copy of the title's font is used again for the code of each history entry.
    bold.setBold(true);
    historyTitle->setFont(bold);
    column->addWidget(historyTitle);
    // With an empty history the title above still appears, with nothing under it.
    for (const LogoutHistoryLine& line : view.history) {
        auto* entry = new QFrame(body);
        entry->setObjectName(QStringLiteral("historyEntry"));
        entry->setProperty("posRole", QStringLiteral("surface"));
        auto* entryColumn = new QVBoxLayout(entry);
        auto* top = new QHBoxLayout;
        auto* code = new QLabel(line.code, entry);
        code->setObjectName(QStringLiteral("historyCode"));
        code->setFont(bold);
        auto* time = new QLabel(line.time, entry);
        time->setObjectName(QStringLiteral("historyTime"));
        top->addWidget(code);
        top->addStretch(1);
        top->addWidget(time);
        entryColumn->addLayout(top);
        auto* reason = new QLabel(line.reason, entry);
        reason->setObjectName(QStringLiteral("historyReason"));
        reason->setWordWrap(true);
        entryColumn->addWidget(reason);
        column->addWidget(entry);
    }
    // Takes up the spare height, so a few rows stay together at the top instead of spreading out.
    column->addStretch(1);
    scroll->setWidget(body);
    // Only the scroll area stretches, so the close button stays visible below it however long the
    // history is.
    outer->addWidget(scroll, 1);
    auto* close = new QPushButton(QStringLiteral("Kapat"), dialog);
    close->setObjectName(QStringLiteral("closeDialog"));
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    outer->addWidget(close, 0, Qt::AlignRight);
    return dialog;
}

void LoginFormPage::openDetails() {
    // One dialog at a time: another click while it is open does nothing. Since the dialog deletes
    // itself, details_ has to read as null again after closing for the next click to work.
    if (details_) return;
    details_ = buildDetailsDialog(controller_->detailsView(), this);
    // open() makes the dialog modal to its window and returns at once, so the page's event loop
    // keeps running. The content is a snapshot and does not follow later state changes.
    details_->open();
}

void LoginFormPage::keyPressEvent(QKeyEvent* event) {
    // Escape does the same as the back button. It arrives here when the focused child has not used
    // the key itself; other keys go on to the base class.
    if (event->key() == Qt::Key_Escape) {
        router_.go(QStringLiteral("/login"));
        return;
    }
    QWidget::keyPressEvent(event);
}

void LoginFormPage::showEvent(QShowEvent* event) {
    // The flag below is set by the first show, which places the focus; later shows find it true
    // and leave the focus where the user had it.
    QWidget::showEvent(event);
    // A page shown in a window that is already up gets no focus of its own.
    if (!std::exchange(isFocusPlaced_, true)) identifier_->setFocus();
}

void LoginFormPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The margins depend on the page's width, so they are worked out again at each resize.
    sign_in_parts::fitFormMargins(frame_, width());
}

}  // namespace korvala
