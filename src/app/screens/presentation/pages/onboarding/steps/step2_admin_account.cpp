/*
 * Collects the administrator's name, username, PIN and password and passes them to onComplete_
 * when they are valid. The PINs are filtered by form_ on every edit and live in its state, whereas
 * the other three texts stay in their inputs until submit() reads them. PIN length and password
 * visibility also go through form_ and return by render(). The cards must be built before the
 * Enter chain is connected and the listener added, since both use their widgets.
 */
#include "presentation/pages/onboarding/steps/step2_admin_account.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "domain/utils/password_rule.h"
#include "presentation/controllers/admin_step_form.h"
#include "presentation/pages/sign_in_parts.h"
#include "presentation/widgets/onboarding/onboarding_form_elements.h"
#include "presentation/widgets/onboarding/onboarding_header.h"

namespace korvala {

namespace {

// Checkable, so that render() can mark the chosen length and the :checked rule can colour it. The
// palette is read once, when the chip is made, and its colours are written into the stylesheet as
// fixed values.
QPushButton* pinChip(const QString& label, QWidget* parent) {
    const PosColorPalette& colours = posColors(parent);
    auto* chip = new QPushButton(label, parent);
    chip->setCheckable(true);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setMinimumHeight(34);
    // %4 serves as both fill and border of a checked chip, and %2 as text colour and focus ring,
    // so four colours fill six places. The focus rule comes last and wins for the border when a
    // chip is both checked and focused.
    chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 17px;"
                                       " padding: 4px 16px; font-weight: 600; }"
                                       " QPushButton:checked { background: %4; color: white; border: 1px solid %4; }"
                                       " QPushButton:focus { border: 2px solid %2; }")
                            .arg(colours.surface.name(), colours.textPrimary.name(), colours.border.name(),
                                 PosFixedColors::brandGreen.name()));
    return chip;
}

// Shared by both PIN inputs so they look alike. The digit hint only guides the input method; the
// actual filtering is done by the textEdited handlers in buildPinCard().
void stylePinInput(QLineEdit* edit) {
    edit->setEchoMode(QLineEdit::Password);
    edit->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    QFont large = edit->font();
    // Scaled from the current font rather than set outright, so it follows the base size: 10 pt
    // becomes 14 pt.
    large.setPointSizeF(large.pointSizeF() * 1.4);
    large.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    edit->setFont(large);
    edit->setAlignment(Qt::AlignCenter);
}

}  // namespace

// Only the name and the username are filled in from admin; PIN and password start empty and have
// to be entered again whenever the page is built.
Step2AdminAccount::Step2AdminAccount(const AdminInfo& admin, Complete onComplete, std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), form_(std::make_unique<AdminStepForm>()), onComplete_(std::move(onComplete)), onBack_(std::move(onBack)) {
    setObjectName(QStringLiteral("step2AdminAccount"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The header receives a copy of the member, because the parameter has already been moved from.
    outer->addWidget(new OnboardingHeader(QStringLiteral("Admin Hesabı"), QStringLiteral("Adım 2 / 3"), 1, onBack_, this));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setProperty("posRole", QStringLiteral("plain"));
    outer->addWidget(scroll, 1);
    content_ = new QWidget(scroll);
    scroll->setWidget(content_);
    auto* column = new QVBoxLayout(content_);
    column->setSpacing(16);
    column->addWidget(buildIdentityCard(admin));
    column->addWidget(buildPinCard());
    column->addWidget(buildSecurityCard());
    column->addStretch(1);
    outer->addWidget(onboardingBottomBar(QStringLiteral("Sonraki"), [this] { submit(); }, &next_, this));

    // Links the inputs in the order they appear across three cards, which is why it is done here
    // and not in a build method: username_ and pin_, for example, come from different ones.
    connect(fullName_->edit(), &QLineEdit::returnPressed, this, [this] { username_->edit()->setFocus(); });
    connect(username_->edit(), &QLineEdit::returnPressed, this, [this] { pin_->edit()->setFocus(); });
    connect(pin_->edit(), &QLineEdit::returnPressed, this, [this] { pinAgain_->edit()->setFocus(); });
    connect(pinAgain_->edit(), &QLineEdit::returnPressed, this, [this] { password_->edit()->setFocus(); });
    connect(password_->edit(), &QLineEdit::returnPressed, this, [this] { submit(); });
    // Last, because render() touches the chips, both PIN inputs, the eye button and the password
    // input.
    subscription_ = form_->addListener([this](const AdminFormState& state) { render(state); });
}

// Ends the notifications before the members are destroyed, as the listener refers to this page.
Step2AdminAccount::~Step2AdminAccount() { subscription_.cancel(); }

QWidget* Step2AdminAccount::buildIdentityCard(const AdminInfo& admin) {
    auto* card = new OnboardingCard(content_, 12, true);
    card->column()->addWidget(onboardingSectionTitle(QStringLiteral("☺"), QStringLiteral("Kimlik Bilgileri"), card));
    // The labels carry their own " *".
    fullName_ = new OnboardingField(QStringLiteral("Ad Soyad *"), QStringLiteral("Adınız Soyadınız"), QStringLiteral("☺"), false, card);
    fullName_->edit()->setObjectName(QStringLiteral("fullNameField"));
    // Set before the page listens to anything, so the text is not treated as an edit; submit()
    // picks it up even if the user never touches the input.
    fullName_->edit()->setText(admin.adminFullName);
    username_ = new OnboardingField(QStringLiteral("Kullanıcı Adı *"), QStringLiteral("kullaniciadi"), QStringLiteral("@"), false, card);
    username_->edit()->setObjectName(QStringLiteral("usernameField"));
    username_->edit()->setText(admin.username);
    card->column()->addWidget(fullName_);
    card->column()->addWidget(username_);
    return card;
}

QWidget* Step2AdminAccount::buildPinCard() {
    auto* card = new OnboardingCard(content_, 12, true);
    card->column()->addWidget(onboardingSectionTitle(QStringLiteral("#"), QStringLiteral("Giriş PIN'i"), card));
    auto* hint = new QLabel(QStringLiteral("Hızlı giriş için 4 veya 6 haneli PIN belirleyin"), card);
    hint->setWordWrap(true);
    hint->setProperty("posRole", QStringLiteral("secondaryText"));
    hint->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    card->column()->addWidget(hint);
    auto* row = new QHBoxLayout;
    auto* rowLabel = new QLabel(QStringLiteral("PIN uzunluğu:"), card);
    rowLabel->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    row->addWidget(rowLabel);
    chip4_ = pinChip(QStringLiteral("4 hane"), card);
    chip4_->setObjectName(QStringLiteral("pinChip4"));
    chip6_ = pinChip(QStringLiteral("6 hane"), card);
    chip6_->setObjectName(QStringLiteral("pinChip6"));
    // The length is kept in the form and not read from the chips, so validation and hints depend
    // on a single value.
    connect(chip4_, &QPushButton::clicked, this, [this] { form_->setPinLength(4); });
    connect(chip6_, &QPushButton::clicked, this, [this] { form_->setPinLength(6); });
    row->addWidget(chip4_);
    row->addWidget(chip6_);
    row->addStretch(1);
    card->column()->addLayout(row);
    pin_ = new OnboardingField(QStringLiteral("PIN *"), QString(), QString(), false, card);
    pin_->edit()->setObjectName(QStringLiteral("pinField"));
    pinAgain_ = new OnboardingField(QStringLiteral("PIN Tekrar *"), QString(), QString(), false, card);
    pinAgain_->edit()->setObjectName(QStringLiteral("pinAgainField"));
    stylePinInput(pin_->edit());
    stylePinInput(pinAgain_->edit());
    // Whatever is typed or pasted, the input keeps the form's digits.
    // An unchanged state notifies nobody, so the input is set here too.
    connect(pin_->edit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited fires for the user's edits but not for setText(), so putting the kept text
        // back does not call this handler again. With 12 in the form, typing a letter gives 12a;
        // if setPin() keeps 12, the state has not changed, no render follows, and the next line
        // removes the letter.
        const QString kept = form_->setPin(text);
        // Skipped when the texts agree, because setText() moves the cursor to the end and would
        // disturb an edit in the middle.
        if (kept != text) pin_->edit()->setText(kept);
    });
    connect(pinAgain_->edit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        // The repeat is filtered in the same way but stored separately, so the form can compare
        // the two PINs in validate().
        const QString kept = form_->setPinAgain(text);
        if (kept != text) pinAgain_->edit()->setText(kept);
    });
    card->column()->addWidget(pin_);
    card->column()->addWidget(pinAgain_);
    return card;
}

QWidget* Step2AdminAccount::buildSecurityCard() {
    const PosColorPalette& colours = posColors(this);
    auto* card = new OnboardingCard(content_, 12, true);
    card->column()->addWidget(onboardingSectionTitle(QStringLiteral("✦"), QStringLiteral("Hesap Güvenliği"), card));
    auto* strong = new OnboardingSwitchTile(QStringLiteral("✦"), QStringLiteral("Güçlü Şifre"),
                                            QStringLiteral("Sunucu hesabınız için güçlü şifre belirleyin"), card);
    QCheckBox* toggle = strong->toggle();
    toggle->setObjectName(QStringLiteral("strongPasswordSwitch"));
    // Switched on before the handler below is connected, so this first change does not run it.
    toggle->setChecked(true);
    // Always on: a strong password is not optional.
    connect(toggle, &QCheckBox::toggled, this, [toggle](bool isOn) {
        // Switching back on emits toggled a second time, now with true, which skips this line and
        // ends the recursion after one round.
        if (!isOn) toggle->setChecked(true);
    });
    card->column()->addWidget(strong);
    password_ = new OnboardingField(QStringLiteral("Şifre"), strongPasswordHint, QString(), false, card);
    password_->edit()->setObjectName(QStringLiteral("passwordField"));
    password_->edit()->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    // The button only reports the click to the form. What it and the input look like is decided by
    // showHidden() in render(), so that the icon and the text always follow the same flag.
    eye_ = sign_in_parts::addEyeButton(password_->edit(), colours.textSecondary);
    eye_->setObjectName(QStringLiteral("eyeButton"));
    connect(eye_, &QPushButton::clicked, this, [this] { form_->togglePasswordHidden(); });
    card->column()->addWidget(password_);
    return card;
}

// Runs for every state the form announces, including those caused by typing in a PIN input, so it
// must not disturb the input being edited.
void Step2AdminAccount::render(const AdminFormState& state) {
    // Both chips are derived from one number, so after a render no more than one is checked,
    // whatever a click did to them before.
    chip4_->setChecked(state.pinLength == 4);
    chip6_->setChecked(state.pinLength == 6);
    for (const auto& [field, text] : {std::pair{pin_, state.pin}, std::pair{pinAgain_, state.pinAgain}}) {
        // The comparison protects the cursor: while the user types, the input usually holds the
        // kept text already and is left alone. It is written only if the form's text differs.
        if (field->edit()->text() != text) field->edit()->setText(text);
        // Asked for again with each state, so a hint that depends on the PIN length stays current
        // after a chip is clicked.
        field->edit()->setPlaceholderText(form_->pinHint());
    }
    sign_in_parts::showHidden(eye_, password_->edit(), state.isPasswordHidden, posColors(this).textSecondary);
}

void Step2AdminAccount::submit() {
    // The PINs are absent because the form already has them from textEdited. Text placed in those
    // inputs by code alone would not emit that signal and would not reach the form.
    const AdminFields fields{fullName_->edit()->text(), username_->edit()->text(), password_->edit()->text()};
    const AdminFieldErrors errors = form_->validate(fields);
    // All five are set before the return, so every problem shows at once and messages that no
    // longer apply are replaced.
    fullName_->setError(errors.fullName);
    username_->setError(errors.username);
    pin_->setError(errors.pin);
    pinAgain_->setError(errors.pinAgain);
    password_->setError(errors.password);
    if (errors.hasAny()) {
        // Same order as on screen; the first input with an error takes the focus and the loop
        // stops there.
        for (OnboardingField* field : {fullName_, username_, pin_, pinAgain_, password_}) {
            if (field->hasError()) {
                field->edit()->setFocus();
                break;
            }
        }
        return;
    }
    // result() is given the very texts that validate() has just passed, so nothing can change
    // between check and use.
    if (onComplete_) onComplete_(form_->result(fields));
}

void Step2AdminAccount::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Nothing of the page is used after the back action; the key counts as handled even if no
        // action is set.
        if (onBack_) onBack_();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Step2AdminAccount::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Focus is placed on the first show only, so hiding and showing the page again does not pull
    // the cursor back to the name.
    if (!std::exchange(isFocusPlaced_, true)) fullName_->edit()->setFocus();
}

void Step2AdminAccount::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int side = onboardingMargin(width(), 15, 20);
    // Only the sides vary with the width; they are applied to the content inside the scroll area,
    // so the scroll bar stays at the page edge.
    content_->layout()->setContentsMargins(side, 16, side, 24);
}

}  // namespace korvala
