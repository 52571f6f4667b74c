/*
 * Shows the sign-up form, or a busy view while an account is being created, and connects both to a
 * RegisterController. Edits, check boxes and the eye button report to the controller, and its
 * state comes back through render, which sets the widgets. The typed texts are not part of that
 * loop: they stay in the line edits until submit reads them through form. The constructor has to
 * build the views before it attaches to the controller and renders, since render uses widgets from
 * both the card and the consent box. The destructor cuts the connection again.
 */
#include "presentation/pages/register_page.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "domain/utils/password_rule.h"
#include "platform/guarded_task_runner.h"
#include "presentation/widgets/back_button.h"
#include "presentation/widgets/password_strength_indicator.h"
#include "presentation/widgets/pos_spinner.h"

namespace korvala {

using sign_in_parts::LabeledField;
using sign_in_parts::MessageBox;

namespace {

// The text is a label of its own because a check box does not wrap its text. A label has no click
// signal, so eventFilter handles the clicks.
QLabel* consentLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

// One line of the table from which buildCard makes the inputs; `name` becomes the line edit's
// object name.
struct InputRow {
    RegisterField field;
    const char* name;
    QString label;
    QString hint;
    Qt::InputMethodHints hints;
};

}  // namespace

RegisterPage::RegisterPage(ProviderContainer& container, Router& router, QWidget* parent)
    : RegisterPage(std::make_shared<RegisterController>(RegisterController::optionsFrom(container)), router, parent) {}

RegisterPage::RegisterPage(std::shared_ptr<RegisterController> controller, Router& router, QWidget* parent)
    : QWidget(parent), router_(router), controller_(std::move(controller)) {
    setObjectName(QStringLiteral("registerPage"));
    setProperty("posRole", QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    views_ = new QStackedWidget(this);
    // render selects these views by index, so the form must stay at 0 and the busy view at 1.
    views_->addWidget(buildForm());
    views_->addWidget(buildBusyView());
    outer->addWidget(views_);

    QPointer<RegisterPage> self(this);
    RegisterController::Screen screen;
    // Captures the page without a guard, which is why the destructor has to detach the screen.
    screen.focusField = [this](RegisterField field) { focusField(field); };
    screen.notify = [](AppNotice notice) { AppNotificationHost::show(std::move(notice)); };
    // Queued: leaving destroys this page, which must not happen inside the controller's call.
    screen.navigate = [self](QString location) {
        // The page is also the timer's context object: if it is destroyed before the event loop
        // runs again, the pending call is dropped.
        QTimer::singleShot(0, self, [self, location] {
            if (self) self->router_.go(location);
        });
    };
    controller_->attach(std::move(screen));
    subscription_ = controller_->addListener([this](const RegisterState& state) { render(state); }, false);
    // The controller can be passed in from outside and may already hold errors or ticked boxes, so
    // its present state is drawn at once instead of waiting for a change.
    render(controller_->state());
    fields_.value(RegisterField::businessName).edit->setFocus();
}

RegisterPage::~RegisterPage() {
    // The controller is shared and can outlive the page while a submission runs. Both ways back
    // into the page, the listener and the screen callbacks, end here while the widgets still
    // exist.
    subscription_.cancel();
    controller_->detach();
}

QWidget* RegisterPage::buildForm() {
    auto* view = new QWidget(this);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The bar and the divider sit outside the scroll area, so the back button stays in reach
    // however far the form is scrolled.
    auto* bar = new QWidget(view);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 6, 8, 6);
    QPushButton* backButton = makeBackButton(bar);
    connect(backButton, &QPushButton::clicked, this, [this] { back(); });
    auto* title = new QLabel(QStringLiteral("Hızlı Hesap Oluştur"), bar);
    title->setProperty("posRole", QStringLiteral("pageTitle"));
    barRow->addWidget(backButton);
    barRow->addStretch(1);
    barRow->addWidget(title);
    barRow->addStretch(1);
    // Makes up for the back button on the other side, so the title between the two stretches stays
    // near the middle.
    barRow->addSpacing(40);
    column->addWidget(bar);
    auto* line = new QFrame(view);
    line->setProperty("posRole", QStringLiteral("divider"));
    line->setFixedHeight(1);
    column->addWidget(line);

    scroll_ = new QScrollArea(view);
    // Lets the body follow the width of the viewport; without it the body would keep its own size
    // and the texts would not wrap to the window.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    body_ = new QWidget(scroll_);
    auto* content = new QVBoxLayout(body_);
    // The side margins are only a start value; resizeEvent sets them again for the page's width.
    content->setContentsMargins(20, 20, 20, 24);
    content->setSpacing(16);
    // Fills fields_, which form, render and focusField look up later.
    content->addWidget(buildCard(body_));
    content->addWidget(buildConsents(body_));
    const PosColorPalette& colours = posColors(this);
    errorBox_ = new MessageBox(colours.danger.tint, colours.danger.border, colours.danger.text, body_);
    errorBox_->setObjectName(QStringLiteral("registerError"));
    errorBox_->hide();
    content->addWidget(errorBox_);
    submit_ = new QPushButton(QStringLiteral("Hesap Oluştur"), body_);
    submit_->setObjectName(QStringLiteral("createAccountButton"));
    submit_->setIcon(sign_in_parts::rocketIcon(Qt::white, 24));
    submit_->setIconSize(QSize(20, 20));
    submit_->setMinimumHeight(54);
    submit_->setCursor(Qt::PointingHandCursor);
    submit_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 12px;"
                                          " font-weight: 700; padding: 0 16px; }"
                                          " QPushButton:focus { border: 2px solid %2; }")
                               .arg(PosFixedColors::brandGreen.name(), PosFixedColors::brandGreen.darker(150).name()));
    connect(submit_, &QPushButton::clicked, this, [this] { submit(); });
    content->addWidget(submit_);
    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    footer->addWidget(new QLabel(QStringLiteral("Hesabınız var mı? "), body_));
    auto* signIn = new QPushButton(QStringLiteral("Giriş Yap"), body_);
    signIn->setObjectName(QStringLiteral("signInLink"));
    signIn->setProperty("posRole", QStringLiteral("textAction"));
    signIn->setCursor(Qt::PointingHandCursor);
    connect(signIn, &QPushButton::clicked, this, [this] { router_.go(QStringLiteral("/login/form")); });
    footer->addWidget(signIn);
    footer->addStretch(1);
    content->addLayout(footer);
    // Takes up the spare height in a tall window, so the parts above keep together at the top.
    content->addStretch(1);
    // The layout must be on the body before this call. From here on the scroll area owns the body.
    scroll_->setWidget(body_);
    column->addWidget(scroll_, 1);
    return view;
}

QWidget* RegisterPage::buildCard(QWidget* parent) {
    const PosColorPalette& colours = posColors(this);
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("registerCard"));
    // The selector names the object because QLabel is itself a QFrame: a plain QFrame rule would
    // also draw this border around every label inside the card.
    card->setStyleSheet(QStringLiteral("QFrame#registerCard { background: %1; border: 1px solid %2; border-radius: 14px; }")
                            .arg(colours.surface.name(), colours.border.name()));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(18, 16, 18, 18);
    column->setSpacing(12);
    auto* heading = new QHBoxLayout;
    auto* icon = new QLabel(card);
    icon->setPixmap(sign_in_parts::storefrontIcon(PosFixedColors::brandGreen, 24).pixmap(24, 24));
    auto* title = new QLabel(QStringLiteral("İşletme & Giriş Bilgileri"), card);
    title->setProperty("posRole", QStringLiteral("sectionTitle"));
    heading->addWidget(icon);
    heading->addWidget(title, 1);
    column->addLayout(heading);
    auto* subtitle = new QLabel(QStringLiteral("Vergi no, adres ve logo detaylarını sonra Ayarlar’dan ekleyebilirsiniz."), card);
    subtitle->setProperty("posRole", QStringLiteral("secondaryText"));
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);

    // The rows stand in the order on screen. The Return key's path below goes by the enumerator
    // values instead, so both orders have to match.
    const InputRow rows[] = {
        {RegisterField::businessName, "businessNameField", QStringLiteral("İşletme / Dükkan Adı *"),
         QStringLiteral("Örn: Karadeniz Ticaret"), Qt::ImhNone},
        {RegisterField::ownerName, "ownerNameField", QStringLiteral("Yetkili Adı Soyadı *"), QStringLiteral("Örn: Ayşe Yılmaz"),
         Qt::ImhNone},
        {RegisterField::phone, "phoneField", QStringLiteral("Cep Telefonu *"), QStringLiteral("05XX XXX XX XX"),
         Qt::ImhDialableCharactersOnly},
        {RegisterField::email, "emailField", QStringLiteral("E-posta *"), QStringLiteral("ornek@isletme.com"),
         Qt::ImhEmailCharactersOnly},
        {RegisterField::password, "passwordField", QStringLiteral("Şifre Belirleyin *"), passwordRuleHint,
         Qt::ImhHiddenText},
    };
    for (const InputRow& row : rows) {
        LabeledField field = sign_in_parts::labeledField(row.label, row.hint, card);
        field.edit->setObjectName(QString::fromLatin1(row.name));
        field.edit->setInputMethodHints(row.hints);
        column->addWidget(field.box);
        fields_.insert(row.field, field);
        // A copy for the lambda, since `row` refers to a local array that is gone by the time
        // anyone types.
        const RegisterField which = row.field;
        connect(field.edit, &QLineEdit::textChanged, this, [this, which] { controller_->editField(which); });
    }
    // A second pass, because each input needs the one after it: in the first loop, fields_ would
    // not hold that entry yet and would return a default one.
    for (const InputRow& row : rows) {
        QLineEdit* edit = fields_.value(row.field).edit;
        if (row.field == RegisterField::password) {
            connect(edit, &QLineEdit::returnPressed, this, [this] { submit(); });
            continue;
        }
        // The next input is the one whose enumerator is one higher. A new field therefore needs a
        // row of its own and a value in sequence; password, the last one, submits instead and
        // never reaches this line.
        QLineEdit* next = fields_.value(static_cast<RegisterField>(static_cast<int>(row.field) + 1)).edit;
        connect(edit, &QLineEdit::returnPressed, next, [next] { next->setFocus(); });
    }
    QLineEdit* password = fields_.value(RegisterField::password).edit;
    eye_ = sign_in_parts::addEyeButton(password, colours.textSecondary);
    // Only the controller's state changes here; render then applies it to the input and the eye
    // icon.
    connect(eye_, &QPushButton::clicked, this, [this] { controller_->togglePasswordHidden(); });
    strength_ = new PasswordStrengthIndicator(card);
    strength_->setObjectName(QStringLiteral("passwordStrength"));
    column->addWidget(strength_);
    // The indicator takes the text straight from the input, so the password itself does not pass
    // through the controller's state on each key.
    connect(password, &QLineEdit::textChanged, strength_, &PasswordStrengthIndicator::setPassword);
    return card;
}

QWidget* RegisterPage::buildConsents(QWidget* parent) {
    const PosColorPalette& colours = posColors(this);
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("consentBox"));
    box->setStyleSheet(QStringLiteral("QFrame#consentBox { background: %1; border: 1px solid %2; border-radius: 12px; }")
                           .arg(colours.surface.name(), colours.border.name()));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);
    // Creates one check box with its text and stores both through the pointers, so that
    // eventFilter can later tell which text was clicked. The box has no text of its own, so the
    // label is also set as its accessible name for screen readers.
    const auto addRow = [&](QCheckBox** check, QWidget** text, const char* name, const QString& label) {
        auto* row = new QHBoxLayout;
        *check = new QCheckBox(box);
        (*check)->setObjectName(QString::fromLatin1(name));
        (*check)->setAccessibleName(label);
        *text = consentLabel(label, box);
        (*text)->installEventFilter(this);
        // Keeps the box beside the first line when the text wraps over several.
        row->addWidget(*check, 0, Qt::AlignTop);
        row->addWidget(*text, 1);
        column->addLayout(row);
    };
    addRow(&consent_, &consentText_, "consentCheck",
           QStringLiteral("Kullanım Koşulları, Gizlilik Politikası ve KVKK Aydınlatma Metnini okudum, kabul ediyorum. *"));
    addRow(&marketing_, &marketingText_, "marketingCheck", QStringLiteral("Kampanya ve ürün duyuruları almak istiyorum."));
    // toggled, unlike clicked, also fires when eventFilter switches the box from its text. It
    // would fire for render's setChecked too, which is why render blocks the signals.
    connect(consent_, &QCheckBox::toggled, this, [this](bool isOn) { controller_->setConsentAccepted(isOn); });
    connect(marketing_, &QCheckBox::toggled, this, [this](bool isOn) { controller_->setMarketingOptIn(isOn); });
    return box;
}

QWidget* RegisterPage::buildBusyView() {
    auto* view = new QWidget(this);
    view->setObjectName(QStringLiteral("registerBusyView"));
    auto* column = new QVBoxLayout(view);
    column->addStretch(1);
    column->addWidget(new PosSpinner(PosFixedColors::brandGreen, 36, view), 0, Qt::AlignHCenter);
    auto* text = new QLabel(QStringLiteral("Hesabınız hazırlanıyor…"), view);
    text->setObjectName(QStringLiteral("busyText"));
    text->setProperty("posRole", QStringLiteral("secondaryText"));
    column->addSpacing(12);
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return view;
}

RegisterForm RegisterPage::form() const {
    const auto text = [this](RegisterField field) { return fields_.value(field).edit->text(); };
    // The values go in by position and are all strings, so the compiler would not notice two that
    // were swapped. text() gives the real password even while the input shows dots.
    return RegisterForm{text(RegisterField::businessName), text(RegisterField::ownerName), text(RegisterField::phone),
                        text(RegisterField::email), text(RegisterField::password)};
}

void RegisterPage::submit() {
    // The button and the Return key in the password input both end up here; a second request
    // during a running submission is ignored.
    if (controller_->state().isBusy) return;
    // The controller's own object: the submission goes on after this page.
    GuardedTaskRunner::start(controller_.get(), controller_->submit(form()), QStringLiteral("[RegisterPage]"));
}

// Applies the whole state on each call without comparing it to the last one, so it can be called
// at any time after the views are built.
void RegisterPage::render(const RegisterState& state) {
    views_->setCurrentIndex(state.isBusy ? 1 : 0);
    // Goes over all inputs, not just those with an error: a field missing from fieldErrors gets a
    // default value, so an old message does not stay behind.
    for (auto it = fields_.cbegin(); it != fields_.cend(); ++it) {
        sign_in_parts::setFieldError(it.value(), state.fieldErrors.value(it.key()));
    }
    sign_in_parts::showHidden(eye_, fields_.value(RegisterField::password).edit, state.isPasswordHidden,
                              posColors(this).textSecondary);
    // Without the blockers, a setChecked that changes a box would emit toggled and call the
    // controller again from inside its own notification. They last until the end of the function.
    const QSignalBlocker consentBlock(consent_);
    const QSignalBlocker marketingBlock(marketing_);
    consent_->setChecked(state.isConsentAccepted);
    marketing_->setChecked(state.isMarketingOptIn);
    errorBox_->setVisible(state.errorMessage.has_value());
    errorBox_->setText(state.errorMessage.value_or(QString()));
}

void RegisterPage::focusField(RegisterField field) {
    QLineEdit* edit = fields_.value(field).edit;
    edit->setFocus();
    // Measured once the messages just shown have been laid out: brings the input to a fifth
    // of the visible height from the top.
    QTimer::singleShot(0, this, [this, edit] {
        QScrollBar* bar = scroll_->verticalScrollBar();
        // Measured against the body rather than the viewport, so the result does not depend on how
        // far the form is scrolled now.
        const int top = edit->mapTo(body_, QPoint(0, 0)).y();
        // With the input at 600 and 500 px visible, the target is 600 - 100 = 500. If the bar ends
        // at 420, it stops there; an input near the top would give a negative target, which
        // becomes the bar's minimum.
        const int target = std::clamp(top - scroll_->viewport()->height() / 5, bar->minimum(), bar->maximum());
        // No start value is set, so the movement begins wherever the bar stands when it starts.
        auto* animation = new QPropertyAnimation(bar, "value", this);
        animation->setDuration(250);
        animation->setEndValue(target);
        // Each call makes a new animation, which deletes itself at the end instead of piling up
        // under the page.
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

void RegisterPage::back() { router_.go(QStringLiteral("/login")); }

void RegisterPage::keyPressEvent(QKeyEvent* event) {
    // While a submission runs, Escape does not leave the page and goes to the base class like
    // other keys.
    if (event->key() == Qt::Key_Escape && !controller_->state().isBusy) {
        back();
        return;
    }
    QWidget::keyPressEvent(event);
}

void RegisterPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Above 600 px each side takes a fifth of the width: a page of 1000 px has margins of 200 and
    // leaves 600 for the form. At 600 px or less the margin is a fixed 20.
    const int side = width() > 600 ? width() / 5 : 20;
    body_->layout()->setContentsMargins(side, 20, side, 24);
}

// The flag lets only the first showing set the focus, so a page that is hidden and shown again
// does not pull it back to the first input.
void RegisterPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A page shown in a window that is already up gets no focus of its own.
    if (!std::exchange(isFocusPlaced_, true)) fields_.value(RegisterField::businessName).edit->setFocus();
}

bool RegisterPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && (watched == consentText_ || watched == marketingText_)) {
        QCheckBox* check = watched == consentText_ ? consent_ : marketing_;
        // toggle emits toggled, so a click on the text reaches the controller the same way as a
        // click on the box.
        check->toggle();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace korvala
