/*
 * Builds a password recovery form from two nested stacks and keeps it in line with one controller
 * state. The outer stack holds the identify, new password and done steps, and the inner one,
 * inside the identify step, holds the e-mail and recovery code methods. Button presses and Enter
 * reach the run functions, which do nothing while the state is busy and otherwise start a
 * controller task with the typed text. Each state change comes back through render, which picks
 * the pages, shows messages and field errors and locks the buttons, so the run functions change no
 * widget themselves.
 */
#include "presentation/pages/forgot_password_page.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "domain/utils/password_rule.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/forgot_password_controller.h"
#include "presentation/widgets/password_strength_indicator.h"
#include "providers/network_providers.h"

namespace korvala {

using sign_in_parts::BusyButton;
using sign_in_parts::LabeledField;
using sign_in_parts::MessageBox;

namespace {

// A page of a stack of steps. The stack asks every page for its height at a width, whatever
// its policy: a page set aside gives none, so the stack is as tall as the page shown.
class StackPage final : public QWidget {
public:
    using QWidget::QWidget;
    // The stack takes the largest answer among its pages. With a shown page of 300 and an Ignored
    // one of 480 it compares 300 with 0 and becomes 300 high. The Ignored policy is set in render,
    // so a page added to either stack must be a StackPage for this to work.
    int heightForWidth(int width) const override {
        return sizePolicy().verticalPolicy() == QSizePolicy::Ignored ? 0 : QWidget::heightForWidth(width);
    }
};

// The glyph goes into the heading text itself, two spaces before the title, so it takes the
// heading's font and colour and needs no label of its own.
QWidget* headerBox(const QString& glyph, const QString& title, const QString& text, const PosColorPalette& colours,
                   QWidget* parent) {
    auto* box = new MessageBox(colours.accentTint, colours.accent, colours.textPrimary, parent);
    box->setHeading(glyph + QStringLiteral("  ") + title);
    box->setText(text);
    return box;
}

// Starts hidden, since there is no message before the first render; showMessage then decides about
// its visibility. The caller gives the object name and places the box in a layout.
MessageBox* errorBox(const PosColorPalette& colours, QWidget* parent) {
    auto* box = new MessageBox(colours.danger.tint, colours.danger.border, colours.danger.text, parent);
    box->setProperty("recoveryBox", QStringLiteral("error"));
    box->hide();
    return box;
}

// Passing the widget to the layout's constructor installs the layout, so a widget may go through
// here only once. The margins are zero because the form's frame brings its own, and nested pages
// would otherwise add theirs on top.
QVBoxLayout* columnOf(QWidget* widget) {
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    return column;
}

// No value hides the box and also clears its text, so an old message cannot come back with a later
// show. A value that is an empty string still shows the box.
void showMessage(MessageBox* box, const std::optional<QString>& text) {
    box->setVisible(text.has_value());
    box->setText(text.value_or(QString()));
}

}  // namespace

// The order matters: the controller comes first, then the frame and all three steps, and only then
// the listener, because render touches widgets from every step and both stacks.
ForgotPasswordPage::ForgotPasswordPage(ProviderContainer& container, Router& router, QWidget* parent)
    : QWidget(parent), router_(router) {
    setObjectName(QStringLiteral("forgotPasswordPage"));
    setProperty("posRole", QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    // The page is the controller's parent, so the controller lives exactly as long as the page,
    // and its state goes with it.
    controller_ = new ForgotPasswordController(container.read(accountCloudProvider), this);

    // The sign-in form's frame, so that both forms stand alike on every screen.
    frame_ = sign_in_parts::formFrame(this, QStringLiteral("Şifremi Unuttum"));
    connect(frame_.back, &QPushButton::clicked, this, [this] { close(); });
    steps_ = new QStackedWidget(frame_.content);
    // render turns state.step into an index with a cast, so the pages must be added in the order
    // of the RecoveryStep values. The first page added becomes the current one, which gives render
    // a valid previous index on its first call.
    steps_->addWidget(buildStepIdentify());
    steps_->addWidget(buildStepNewPassword());
    steps_->addWidget(buildStepDone());
    frame_.column->addWidget(steps_);
    frame_.column->addStretch(1);

    subscription_ = controller_->addListener([this](const ForgotPasswordState& state) { render(state); }, false);
    // Drawn once by hand, so that the tabs, messages and page heights fit the starting state
    // before any change is reported.
    render(controller_->state());
    email_.edit->setFocus();
}

ForgotPasswordPage::~ForgotPasswordPage() = default;

// The tabs only tell the controller which method was picked; the page switch itself happens in
// render. Both tabs and both methods are built up front, so text typed under one method is still
// there after a visit to the other.
QWidget* ForgotPasswordPage::buildStepIdentify() {
    const PosColorPalette& colours = posColors(this);
    auto* step = new StackPage(this);
    QVBoxLayout* column = columnOf(step);
    auto* selector = new QHBoxLayout;
    selector->setSpacing(0);
    emailTab_ = new QPushButton(QStringLiteral("✉  E-posta Bağlantısı"), step);
    emailTab_->setObjectName(QStringLiteral("emailMethod"));
    codeTab_ = new QPushButton(QStringLiteral("✱  Kurtarma Kodu"), step);
    codeTab_->setObjectName(QStringLiteral("codeMethod"));
    for (QPushButton* tab : {emailTab_, codeTab_}) {
        tab->setCheckable(true);
        tab->setMinimumHeight(40);
        // accentTint is written with HexArgb to keep its alpha, which plain name() would drop and
        // so paint the checked tab in the solid colour.
        tab->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; background: %2; color: %3; padding: 0 10px; }"
                                          " QPushButton:checked { background: %4; color: %5; font-weight: 700; }")
                               .arg(colours.border.name(), colours.surface.name(), colours.textPrimary.name(),
                                    colours.accentTint.name(QColor::HexArgb), colours.accent.name()));
        // The same stretch of 1 for both tabs shares the row's width evenly between them, however
        // long their texts are.
        selector->addWidget(tab, 1);
    }
    connect(emailTab_, &QPushButton::clicked, this, [this] { controller_->setMethod(RecoveryMethod::emailLink); });
    connect(codeTab_, &QPushButton::clicked, this, [this] { controller_->setMethod(RecoveryMethod::recoveryCode); });
    column->addLayout(selector);
    methods_ = new QStackedWidget(step);
    // The same rule as for the steps: render casts state.method to an index, so e-mail must stay
    // first and the code second, as in RecoveryMethod.
    methods_->addWidget(buildEmailMethod());
    methods_->addWidget(buildCodeMethod());
    column->addWidget(methods_);
    column->addStretch(1);
    return step;
}

// The button and Enter in the field both end in runEmail. The error and success boxes sit between
// the field and the button, hidden until the state carries a message for them.
QWidget* ForgotPasswordPage::buildEmailMethod() {
    const PosColorPalette& colours = posColors(this);
    auto* method = new StackPage(this);
    QVBoxLayout* column = columnOf(method);
    column->addWidget(headerBox(QStringLiteral("✉"), QStringLiteral("E-posta ile Şifre Sıfırlama"),
                                QStringLiteral("Kayıtlı e-posta adresinize tek kullanımlık şifre sıfırlama bağlantısı gönderilecektir."),
                                colours, method));
    email_ = sign_in_parts::labeledField(QStringLiteral("Kayıtlı E-posta Adresi *"), QStringLiteral("ornek@isletme.com"), method);
    email_.edit->setObjectName(QStringLiteral("emailField"));
    // A hint for input methods such as an on-screen keyboard, not a validator: text that is pasted
    // or typed on a real keyboard is not filtered by it.
    email_.edit->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    column->addWidget(email_.box);
    emailError_ = errorBox(colours, method);
    emailError_->setObjectName(QStringLiteral("emailError"));
    column->addWidget(emailError_);
    emailSuccess_ = new MessageBox(colours.success.tint, colours.success.border, colours.success.text, method);
    emailSuccess_->setObjectName(QStringLiteral("emailSuccess"));
    emailSuccess_->hide();
    column->addWidget(emailSuccess_);
    sendButton_ = new BusyButton(QStringLiteral("Sıfırlama Bağlantısı Gönder"), colours.accent, Qt::white, 48, method);
    sendButton_->setObjectName(QStringLiteral("sendButton"));
    column->addWidget(sendButton_);
    connect(sendButton_, &QPushButton::clicked, this, [this] { runEmail(); });
    connect(email_.edit, &QLineEdit::returnPressed, this, [this] { runEmail(); });
    column->addStretch(1);
    return method;
}

// Holds two separate ways in. The upper four fields go to runVerify, while the request number and
// the one-time code below the divider go to runClaim. Both share codeError_ for the state's error
// message.
QWidget* ForgotPasswordPage::buildCodeMethod() {
    const PosColorPalette& colours = posColors(this);
    auto* method = new StackPage(this);
    QVBoxLayout* column = columnOf(method);
    column->addWidget(headerBox(QStringLiteral("✔"), QStringLiteral("Kurtarma Kodu ile Doğrulama"),
                                QStringLiteral("Kayıt bilgilerinizi ve tek kullanımlık kurtarma kodunuzu giriniz."), colours, method));
    identifier_ = sign_in_parts::labeledField(QStringLiteral("E-posta veya Kullanıcı Adı *"), QStringLiteral("ornek@isletme.com"), method);
    recoveryCode_ = sign_in_parts::labeledField(QStringLiteral("Kurtarma Kodu *"), QStringLiteral("KRVL-XXXX-XXXX-XXXX-XXXX"), method);
    businessName_ = sign_in_parts::labeledField(QStringLiteral("İşletme Adı *"), QStringLiteral("ABC Market"), method);
    taxNumber_ = sign_in_parts::labeledField(QStringLiteral("Vergi No / TC *"), QStringLiteral("1234567890"), method);
    taxNumber_.edit->setInputMethodHints(Qt::ImhDigitsOnly);
    identifier_.edit->setObjectName(QStringLiteral("identifierField"));
    recoveryCode_.edit->setObjectName(QStringLiteral("recoveryCodeField"));
    businessName_.edit->setObjectName(QStringLiteral("businessNameField"));
    taxNumber_.edit->setObjectName(QStringLiteral("taxNumberField"));
    // The order of this array is both the order on screen and the path of Enter. It points at the
    // members, so the four fields must be assigned before it is built.
    const LabeledField* chain[] = {&identifier_, &recoveryCode_, &businessName_, &taxNumber_};
    for (std::size_t i = 0; i < std::size(chain); ++i) {
        column->addWidget(chain[i]->box);
        // From index 0 Enter moves on to recoveryCode_, and from index 3 there is no next field,
        // so it submits. The lambda copies the edit's pointer, not the loop index or the local
        // array, both of which are gone when Enter is pressed.
        QLineEdit* next = i + 1 < std::size(chain) ? chain[i + 1]->edit : nullptr;
        connect(chain[i]->edit, &QLineEdit::returnPressed, this, [this, next] {
            if (next) {
                next->setFocus();
            } else {
                runVerify();
            }
        });
    }
    codeError_ = errorBox(colours, method);
    codeError_->setObjectName(QStringLiteral("codeError"));
    column->addWidget(codeError_);
    verifyButton_ = new BusyButton(QStringLiteral("Doğrula ve Devam Et"), colours.accent, Qt::white, 48, method);
    verifyButton_->setObjectName(QStringLiteral("verifyButton"));
    connect(verifyButton_, &QPushButton::clicked, this, [this] { runVerify(); });
    column->addWidget(verifyButton_);
    auto* divider = new QFrame(method);
    divider->setProperty("posRole", QStringLiteral("divider"));
    divider->setFixedHeight(1);
    column->addWidget(divider);
    auto* heading = new QLabel(QStringLiteral("Yönetici destekli kurtarma"), method);
    heading->setProperty("posRole", QStringLiteral("sectionTitle"));
    column->addWidget(heading);
    requestId_ = sign_in_parts::labeledField(QStringLiteral("Talep Numarası"), QStringLiteral("prr-..."), method);
    claimCode_ = sign_in_parts::labeledField(QStringLiteral("Tek Kullanımlık Kod"), QStringLiteral("XXXXXXXXXX"), method);
    requestId_.edit->setObjectName(QStringLiteral("requestIdField"));
    claimCode_.edit->setObjectName(QStringLiteral("claimCodeField"));
    column->addWidget(requestId_.box);
    column->addWidget(claimCode_.box);
    // These two fields have their own Enter path, apart from the chain above, so that finishing
    // the code here starts the claim and not the verification.
    connect(requestId_.edit, &QLineEdit::returnPressed, this, [this] { claimCode_.edit->setFocus(); });
    connect(claimCode_.edit, &QLineEdit::returnPressed, this, [this] { runClaim(); });
    claimButton_ = new QPushButton(QStringLiteral("Yönetici Kodunu Doğrula"), method);
    claimButton_->setObjectName(QStringLiteral("claimButton"));
    claimButton_->setMinimumHeight(44);
    // A single arg() fills both places of %1, so border and text share the accent colour. The
    // thicker border on focus shows keyboard users where they are.
    claimButton_->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; color: %1; border-radius: 12px;"
                                               " background: transparent; font-weight: 600; }"
                                               " QPushButton:focus { border-width: 2px; }")
                                    .arg(colours.accent.name()));
    connect(claimButton_, &QPushButton::clicked, this, [this] { runClaim(); });
    column->addWidget(claimButton_);
    column->addStretch(1);
    return method;
}

// The eye buttons do not change the fields directly: they flip a flag in the controller, and
// render applies it. The strength indicator is the exception, fed straight from the text as it
// changes, without a pass through the state.
QWidget* ForgotPasswordPage::buildStepNewPassword() {
    const PosColorPalette& colours = posColors(this);
    auto* step = new StackPage(this);
    QVBoxLayout* column = columnOf(step);
    column->addWidget(headerBox(QStringLiteral("✎"), QStringLiteral("Yeni Şifre Belirleyin"),
                                QStringLiteral("Doğrulama başarılı! Lütfen yeni şifrenizi giriniz."), colours, step));
    newPassword_ = sign_in_parts::labeledField(QStringLiteral("Yeni Şifre *"), passwordRuleHint, step);
    newPassword_.edit->setObjectName(QStringLiteral("newPasswordField"));
    newEye_ = sign_in_parts::addEyeButton(newPassword_.edit, colours.textSecondary);
    column->addWidget(newPassword_.box);
    strength_ = new PasswordStrengthIndicator(step);
    column->addWidget(strength_);
    repeat_ = sign_in_parts::labeledField(QStringLiteral("Yeni Şifre Tekrar *"), QStringLiteral("••••••••"), step);
    repeat_.edit->setObjectName(QStringLiteral("repeatPasswordField"));
    repeatEye_ = sign_in_parts::addEyeButton(repeat_.edit, colours.textSecondary);
    column->addWidget(repeat_.box);
    connect(newPassword_.edit, &QLineEdit::textChanged, strength_, &PasswordStrengthIndicator::setPassword);
    connect(newPassword_.edit, &QLineEdit::returnPressed, this, [this] { repeat_.edit->setFocus(); });
    // Enter in the first field only moves to the repeat field; the reset starts from here or from
    // the button.
    connect(repeat_.edit, &QLineEdit::returnPressed, this, [this] { runReset(); });
    connect(newEye_, &QPushButton::clicked, this, [this] { controller_->toggleNewPasswordHidden(); });
    connect(repeatEye_, &QPushButton::clicked, this, [this] { controller_->toggleRepeatHidden(); });
    resetError_ = errorBox(colours, step);
    resetError_->setObjectName(QStringLiteral("resetError"));
    column->addWidget(resetError_);
    resetButton_ = new BusyButton(QStringLiteral("Şifreyi Güncelle"), colours.accent, Qt::white, 48, step);
    resetButton_->setObjectName(QStringLiteral("resetButton"));
    connect(resetButton_, &QPushButton::clicked, this, [this] { runReset(); });
    column->addWidget(resetButton_);
    column->addStretch(1);
    return step;
}

QWidget* ForgotPasswordPage::buildStepDone() {
    const PosColorPalette& colours = posColors(this);
    auto* step = new StackPage(this);
    QVBoxLayout* column = columnOf(step);
    column->addSpacing(24);
    auto* mark = new QLabel(QStringLiteral("✔"), step);
    QFont big = mark->font();
    // Scales with the label's own font, so a 9 pt base gives a 45 pt mark.
    big.setPointSizeF(big.pointSizeF() * 5);
    mark->setFont(big);
    mark->setStyleSheet(QStringLiteral("color: %1;").arg(PosFixedColors::brandGreen.name()));
    column->addWidget(mark, 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("Şifreniz Değiştirildi!"), step);
    title->setProperty("posRole", QStringLiteral("pageTitle"));
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto* text = new QLabel(QStringLiteral("Yeni şifrenizle giriş yapabilirsiniz."), step);
    text->setProperty("posRole", QStringLiteral("secondaryText"));
    column->addWidget(text, 0, Qt::AlignHCenter);
    auto* toSignIn = new BusyButton(QStringLiteral("Giriş Yap Ekranına Dön"), colours.accent, Qt::white, 48, step);
    // render finds the button by this name to give it the focus, so the two strings must stay the
    // same.
    toSignIn->setObjectName(QStringLiteral("toSignInButton"));
    // Goes straight to the sign-in form and not through close(), which would return to whichever
    // page opened this one.
    connect(toSignIn, &QPushButton::clicked, this, [this] { router_.go(QStringLiteral("/login/form")); });
    column->addWidget(toSignIn);
    column->addStretch(1);
    return step;
}

// Runs for every state change, whatever part of it changed, so each step here must be fit to
// repeat. The previous index is read before the switch, since the focus moves at the end depend on
// it.
void ForgotPasswordPage::render(const ForgotPasswordState& state) {
    const int previousStep = steps_->currentIndex();
    steps_->setCurrentIndex(static_cast<int>(state.step));
    methods_->setCurrentIndex(static_cast<int>(state.method));
    // Only the shown step and method count for the height, so a short step does not scroll.
    for (QStackedWidget* stack : {steps_, methods_}) {
        for (int i = 0; i < stack->count(); ++i) {
            // With step 1 shown, pages 0 and 2 become Ignored in both directions and page 1
            // Preferred. Ignored makes the stack leave a page out of its size hint, and StackPage
            // does the same for the height at a width.
            const QSizePolicy::Policy policy = i == stack->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored;
            stack->widget(i)->setSizePolicy(policy, policy);
        }
        // A hidden page's new policy reaches no layout by itself.
        stack->layout()->invalidate();
        // Tells the layout around the stack that its size hint has changed.
        stack->updateGeometry();
        stack->adjustSize();
    }
    emailTab_->setChecked(state.method == RecoveryMethod::emailLink);
    codeTab_->setChecked(state.method == RecoveryMethod::recoveryCode);
    // The state has one error message for all steps, so it goes to all three error boxes; the user
    // sees the one on the current page.
    showMessage(emailError_, state.errorMessage);
    showMessage(emailSuccess_, state.successMessage);
    showMessage(codeError_, state.errorMessage);
    showMessage(resetError_, state.errorMessage);
    // value() gives a default result for a field without an entry, so every field below is set on
    // each render and an error that has left the state is also cleared from its field.
    const auto errorOf = [&](const QString& field) { return state.fieldErrors.value(field); };
    sign_in_parts::setFieldError(identifier_, errorOf(RecoveryField::identifier));
    sign_in_parts::setFieldError(recoveryCode_, errorOf(RecoveryField::recoveryCode));
    sign_in_parts::setFieldError(businessName_, errorOf(RecoveryField::businessName));
    sign_in_parts::setFieldError(taxNumber_, errorOf(RecoveryField::taxNumber));
    sign_in_parts::setFieldError(newPassword_, errorOf(RecoveryField::newPassword));
    sign_in_parts::setFieldError(repeat_, errorOf(RecoveryField::repeatPassword));
    for (BusyButton* button : {sendButton_, verifyButton_, resetButton_}) button->setBusy(state.isBusy);
    // Not a BusyButton, so it is disabled instead. The tabs are locked as well, which keeps the
    // method from changing under a running request.
    claimButton_->setEnabled(!state.isBusy);
    emailTab_->setEnabled(!state.isBusy);
    codeTab_->setEnabled(!state.isBusy);
    const QColor eyeColour = posColors(this).textSecondary;
    sign_in_parts::showHidden(newEye_, newPassword_.edit, state.isNewPasswordHidden, eyeColour);
    sign_in_parts::showHidden(repeatEye_, repeat_.edit, state.isRepeatHidden, eyeColour);
    // Focus moves only when the step has really changed. Without the comparison, a press on an eye
    // button or a new error would pull the cursor back to the first password field.
    if (previousStep != steps_->currentIndex() && state.step == RecoveryStep::newPassword) newPassword_.edit->setFocus();
    if (previousStep != steps_->currentIndex() && state.step == RecoveryStep::done) {
        steps_->currentWidget()->findChild<QPushButton*>(QStringLiteral("toSignInButton"))->setFocus();
    }
}

// The busy check is needed although the button shows its busy state, because Enter in the field
// calls this directly. The outcome arrives through the state and render, not here.
void ForgotPasswordPage::runEmail() {
    if (controller_->state().isBusy) return;
    GuardedTaskRunner::start(controller_, controller_->sendEmailReset(email_.edit->text()), QStringLiteral("recovery"));
}

void ForgotPasswordPage::runVerify() {
    if (controller_->state().isBusy) return;
    // The values go in by position and all are strings, so a swapped pair would still compile and
    // send the wrong field.
    RecoveryCodeForm form{identifier_.edit->text(), recoveryCode_.edit->text(), businessName_.edit->text(),
                          taxNumber_.edit->text()};
    GuardedTaskRunner::start(controller_, controller_->verifyIdentity(std::move(form)), QStringLiteral("recovery"));
}

// Reads only the two administrator fields; whatever stands in the four fields above plays no part.
void ForgotPasswordPage::runClaim() {
    if (controller_->state().isBusy) return;
    GuardedTaskRunner::start(controller_, controller_->claimAdminRecovery(requestId_.edit->text(), claimCode_.edit->text()),
                             QStringLiteral("recovery"));
}

// Passes both entries on without comparing them. A complaint about either comes back as a field
// error under newPassword or repeatPassword.
void ForgotPasswordPage::runReset() {
    if (controller_->state().isBusy) return;
    GuardedTaskRunner::start(controller_, controller_->resetPassword(newPassword_.edit->text(), repeat_.edit->text()),
                             QStringLiteral("recovery"));
}

// Returns to the page underneath if there is one. When this page is the first in the router there
// is nothing to pop, so it goes to the entry route instead.
void ForgotPasswordPage::close() {
    if (router_.canPop()) {
        router_.pop();
    } else {
        router_.go(QStringLiteral("/login"));
    }
}

// exchange() returns the old flag and sets it in one go: the first show finds false and focuses
// the e-mail field, later ones find true and leave the focus where the user had it.
void ForgotPasswordPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A page shown in a window that is already up gets no focus of its own.
    if (!std::exchange(isFocusPlaced_, true)) email_.edit->setFocus();
}

// The margins depend on the page's width, so they are worked out again on each resize, including
// the first one before the page appears.
void ForgotPasswordPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    sign_in_parts::fitFormMargins(frame_, width());
}

// Keys that a focused child does not use travel up to the page, which is how Esc arrives from
// inside a field. The early return keeps the event from being passed on to the parent; other keys
// go to the base class.
void ForgotPasswordPage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace korvala
