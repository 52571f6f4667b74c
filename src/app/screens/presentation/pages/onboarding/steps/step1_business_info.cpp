/*
 * Builds the first onboarding form and hands its result to onComplete_ once the checks pass.
 * Choices made in combos, switch, tiles and mode cards go straight to form_, whose state comes
 * back through render(); the five text inputs are read together only in submit(). That method
 * shows field errors first, then the notice for a missing business type, and only after both calls
 * the completion action. The build methods fill the widget pointers that render() and submit()
 * dereference, so they run before the listener is added.
 */
#include "presentation/pages/onboarding/steps/step1_business_info.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "presentation/controllers/business_step_form.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/onboarding/onboarding_form_elements.h"
#include "presentation/widgets/onboarding/onboarding_header.h"

namespace korvala {

namespace {

// Matched by index to BusinessStepForm::businessTypes() in buildTypeCard(), which does no bounds
// check: the list may hold at most four types, and a fifth needs a glyph here first. Reordering
// the types moves the glyphs to other labels.
const QString kTypeGlyphs[] = {QStringLiteral("❦"), QStringLiteral("⌂"), QStringLiteral("☕"), QStringLiteral("✿")};

// The label's own stylesheet wins over rules inherited from an enclosing widget, so a bordered
// card does not draw a frame around its text.
QLabel* note(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setProperty("posRole", QStringLiteral("secondaryText"));
    label->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    return label;
}

// Label and value are the same string, so the name picked in the combo is exactly what the change
// action receives and what render() looks up again.
QList<OnboardingDropdownField::Item> itemsOf(const QStringList& names) {
    QList<OnboardingDropdownField::Item> items;
    for (const QString& name : names) items.append({name, name});
    return items;
}

}  // namespace

// Resolved from the folder of the executable, not the working directory, so the start location of
// the program does not matter. The application object must exist before this is called.
QString Step1BusinessInfo::defaultCitiesPath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/assets/data/cities.json"));
}

// The callbacks are moved into the members, so the body has to use onBack_ and not the emptied
// parameter onBack. form_ is also ready before the body starts, which the lambdas made by the
// build methods rely on.
Step1BusinessInfo::Step1BusinessInfo(const BusinessInfo& business, const InitialDataSetup& setup, Complete onComplete,
                                     std::function<void()> onBack, QWidget* parent, QString citiesPath)
    : QWidget(parent),
      form_(std::make_unique<BusinessStepForm>(business, setup)),
      onComplete_(std::move(onComplete)),
      onBack_(std::move(onBack)) {
    setObjectName(QStringLiteral("step1BusinessInfo"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new OnboardingHeader(QStringLiteral("İşletme Bilgileri"), QStringLiteral("Adım 1 / 3"), 0, onBack_, this));
    scroll_ = new QScrollArea(this);
    // The content follows the width of the viewport. With the horizontal bar switched off there is
    // no bar to reach content that is wider, so the cards have to fit or wrap.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setProperty("posRole", QStringLiteral("plain"));
    // The stretch gives spare height to the scroll area alone; the header above and the bar below
    // keep their own height and stay in place while the cards scroll.
    outer->addWidget(scroll_, 1);
    content_ = new QWidget(scroll_);
    scroll_->setWidget(content_);
    auto* column = new QVBoxLayout(content_);
    column->setSpacing(16);
    column->addWidget(buildIdentityCard(business));
    column->addWidget(buildLocationCard());
    column->addWidget(buildMoneyCard());
    column->addWidget(buildTypeCard());
    column->addWidget(buildModeCard());
    // Takes up the height left over in a tall window, so the cards stay together at the top.
    column->addStretch(1);
    outer->addWidget(onboardingBottomBar(QStringLiteral("Sonraki"), [this] { submit(); }, &next_, this));

    // Added after the cards, because render() uses their widgets and those pointers are null until
    // then.
    subscription_ = form_->addListener([this](const BusinessFormState& state) { render(state); });
    // Read after the first frame, so the form shows at once.
    const QString path = citiesPath.isEmpty() ? defaultCitiesPath() : citiesPath;
    // The zero timer fires once control is back in the event loop, and the file is then read on
    // this same thread. Having this as context drops the call if the page is destroyed first; the
    // path is captured by value because the local is gone by then.
    QTimer::singleShot(0, this, [this, path] { form_->applyProvinces(ProvinceTable::load(path)); });
}

// The listener captures this, so it is cancelled while form_ and the widget pointers still exist.
Step1BusinessInfo::~Step1BusinessInfo() { subscription_.cancel(); }

QWidget* Step1BusinessInfo::buildIdentityCard(const BusinessInfo& business) {
    auto* card = new OnboardingCard(content_);
    card->column()->addWidget(onboardingSectionTitle(QStringLiteral("▦"), QStringLiteral("İşletme Bilgileri"), card));
    businessName_ = new OnboardingField(QStringLiteral("İşletme Adı"), QStringLiteral("örn. Korva Market"), QStringLiteral("⌂"), true, card);
    ownerName_ = new OnboardingField(QStringLiteral("Yetkili Adı Soyadı"), QStringLiteral("Ad Soyad"), QStringLiteral("☺"), true, card);
    phone_ = new OnboardingField(QStringLiteral("Telefon"), QStringLiteral("0(5XX) XXX XX XX"), QStringLiteral("☎"), true, card);
    // Input hints only steer an on-screen keyboard or input method. A hardware keyboard can still
    // enter other characters, so the text must not be taken as digits before submit() has had it
    // checked.
    phone_->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    taxNumber_ = new OnboardingField(QStringLiteral("Vergi No"), QStringLiteral("1234567890"), QStringLiteral("№"), true, card);
    taxNumber_->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    email_ = new OnboardingField(QStringLiteral("E-posta (isteğe bağlı)"), QStringLiteral("ornek@isletmeniz.com"), QStringLiteral("@"),
                                 false, card);
    email_->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    // The order here sets the order on screen and the path of the Enter key. It must also match
    // names below, which is paired by position: phone_ is third in both, so it gets "phoneField".
    const std::pair<OnboardingField*, QString> fields[] = {
        {businessName_, business.businessName}, {ownerName_, business.ownerName}, {phone_, business.phone},
        {taxNumber_, business.taxNumber},       {email_, business.email},
    };
    const char* names[] = {"businessNameField", "ownerNameField", "phoneField", "taxNumberField", "emailField"};
    OnboardingField* previous = nullptr;
    int index = 0;
    for (const auto& [field, text] : fields) {
        field->edit()->setObjectName(QString::fromLatin1(names[index++]));
        field->edit()->setText(text);
        card->column()->addWidget(field);
        // The first pass has no previous input and connects nothing. The second links the business
        // name to the owner name, and so on: five inputs give four links, and the e-mail is left
        // for the connection to submit() below.
        if (previous) {
            // A plain pointer for the lambda to hold: field is a structured binding, which cannot
            // be captured before C++20 and is renewed on each pass.
            QLineEdit* const next = field->edit();
            connect(previous->edit(), &QLineEdit::returnPressed, this, [next] { next->setFocus(); });
        }
        previous = field;
    }
    connect(email_->edit(), &QLineEdit::returnPressed, this, [this] { submit(); });
    return card;
}

QWidget* Step1BusinessInfo::buildLocationCard() {
    auto* card = new OnboardingCard(content_);
    card->column()->addWidget(onboardingSectionTitle(QStringLiteral("◎"), QStringLiteral("Konum"), card));
    city_ = new OnboardingDropdownField(QStringLiteral("İl"), QStringLiteral("◎"), card);
    city_->combo()->setObjectName(QStringLiteral("cityField"));
    // Only the form is told. The matching districts arrive with the next state, when render()
    // refills district_ from districtNames.
    city_->setChangeAction([this](const QString& value) { form_->onCityChanged(value); });
    district_ = new OnboardingDropdownField(QStringLiteral("İlçe"), QStringLiteral("▣"), card);
    district_->combo()->setObjectName(QStringLiteral("districtField"));
    district_->setChangeAction([this](const QString& value) { form_->setDistrict(value); });
    card->column()->addWidget(city_);
    card->column()->addWidget(district_);
    return card;
}

QWidget* Step1BusinessInfo::buildMoneyCard() {
    auto* card = new OnboardingCard(content_);
    card->column()->addWidget(onboardingSectionTitle(QStringLiteral("₺"), QStringLiteral("Para & Fiyatlandırma"), card));
    currency_ = new OnboardingDropdownField(QStringLiteral("Para Birimi"), QStringLiteral("¤"), card);
    currency_->combo()->setObjectName(QStringLiteral("currencyField"));
    currency_->setChangeAction([this](const QString& value) { form_->setCurrency(value); });
    taxIncluded_ = new OnboardingSwitchTile(QStringLiteral("≡"), QStringLiteral("Vergi Dahil Fiyat"),
                                            QStringLiteral("Ürün fiyatları KDV dahil gösterilsin"), card);
    taxIncluded_->toggle()->setObjectName(QStringLiteral("taxIncludedSwitch"));
    // toggled also fires when code changes the switch, not just on a click, which is why render()
    // blocks the signal while it sets the value.
    connect(taxIncluded_->toggle(), &QCheckBox::toggled, this, [this](bool isOn) { form_->setTaxIncluded(isOn); });
    card->column()->addWidget(currency_);
    card->column()->addWidget(taxIncluded_);
    return card;
}

QWidget* Step1BusinessInfo::buildTypeCard() {
    auto* card = new OnboardingCard(content_);
    card->column()->addWidget(onboardingSectionTitle(QStringLiteral("◈"), QStringLiteral("İşletme Türü"), card));
    card->column()->addWidget(note(QStringLiteral("İşletmenizi en iyi tanımlayan türü seçin"), card));
    auto* grid = new QGridLayout;
    grid->setSpacing(6);
    const QStringList& types = BusinessStepForm::businessTypes();
    for (int i = 0; i < types.size(); ++i) {
        auto* tile = new BusinessTypeCard(kTypeGlyphs[i], types[i], card);
        tile->setObjectName(QStringLiteral("typeTile%1").arg(i));
        // The label doubles as the key: it is sent to the form on a click and compared with the
        // tile's text in render(). Translating or rewording it therefore changes the stored value
        // too.
        const QString label = types[i];
        connect(tile, &QAbstractButton::clicked, this, [this, label] { form_->setBusinessType(label); });
        // Three tiles to a row: index 2 lands in row 0, column 2, and index 3 starts row 1 at
        // column 0.
        grid->addWidget(tile, i / 3, i % 3);
        typeTiles_.push_back(tile);
    }
    // Equal stretch keeps the three columns the same share of the width, even when the last row is
    // not full.
    for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);
    grid->setAlignment(Qt::AlignLeft);
    card->column()->addLayout(grid);
    return card;
}

QWidget* Step1BusinessInfo::buildModeCard() {
    auto* card = new OnboardingCard(content_);
    card->column()->addWidget(onboardingSectionTitle(QStringLiteral("⚗"), QStringLiteral("Kurulum Modu"), card));
    card->column()->addWidget(note(QStringLiteral("Tam ürün kataloğunu daha sonra Ayarlar > Veri İçeri Aktar menüsünden buluttan "
                                                  "yükleyebilirsiniz."),
                                   card));
    demo_ = new SetupModeCard(QStringLiteral("▶"), QStringLiteral("Demo ile başla"),
                              QStringLiteral("5–10 örnek ürün, Örnek Müşteri, 1 sipariş ve 1 satışla sistemi hemen deneyin."), card);
    demo_->setObjectName(QStringLiteral("demoMode"));
    standard_ = new SetupModeCard(QStringLiteral("⌂"), QStringLiteral("Kendi işletmemle başla"),
                                  QStringLiteral("Örnek kayıt oluşturmadan boş işletmeyle başlayın."), card);
    standard_->setObjectName(QStringLiteral("standardMode"));
    // Both cards write the same mode field, so choosing one replaces the other; the highlight
    // follows in render().
    connect(demo_, &QAbstractButton::clicked, this, [this] { form_->setMode(SetupMode::demo); });
    connect(standard_, &QAbstractButton::clicked, this, [this] { form_->setMode(SetupMode::standard); });
    card->column()->addWidget(demo_);
    card->column()->addWidget(standard_);
    return card;
}

// Brings the choice widgets in line with one state. It leaves the five text inputs alone, because
// their text is not sent to the form while the user types and would be overwritten here.
void Step1BusinessInfo::render(const BusinessFormState& state) {
    // setItems() has to come before the index check, which reads the selection it leaves: a
    // negative index means that no item of the new list is current.
    city_->setItems(itemsOf(state.provinceNames), state.business.city, form_->provinceHint());
    // The record may hold a province the list lacks; it is kept, and shown by its name.
    if (!state.business.city.isEmpty() && city_->combo()->currentIndex() < 0) city_->combo()->setPlaceholderText(state.business.city);
    // The same order and fallback as for the province: a stored district that is not among the
    // items is shown as placeholder text, so it does not look as if it were lost.
    district_->setItems(itemsOf(state.districtNames), state.business.district, form_->districtHint());
    if (!state.business.district.isEmpty() && district_->combo()->currentIndex() < 0) {
        district_->combo()->setPlaceholderText(state.business.district);
    }
    QList<OnboardingDropdownField::Item> currencies;
    // Here label and value differ, unlike in itemsOf(): the user reads the label, while the value
    // is what is compared with business.currency and sent back to the form.
    for (const CurrencyChoice& choice : BusinessStepForm::currencies()) currencies.append({choice.label, choice.value});
    currency_->setItems(currencies, state.business.currency, QString());
    if (taxIncluded_->toggle()->isChecked() != state.business.taxIncluded) {
        // Without the blocker, setChecked() would emit toggled and call setTaxIncluded() from
        // inside the form's own notification.
        const QSignalBlocker quiet(taxIncluded_->toggle());
        taxIncluded_->toggle()->setChecked(state.business.taxIncluded);
    }
    // Every tile is set on every state, which also clears the one chosen before. A type that
    // equals no label leaves them all unselected.
    for (BusinessTypeCard* tile : typeTiles_) tile->setSelected(tile->text() == state.business.businessType);
    demo_->setSelected(state.setup.mode == SetupMode::demo);
    standard_->setSelected(state.setup.mode == SetupMode::standard);
}

// Reached from the bottom button and from Enter in the e-mail input.
void Step1BusinessInfo::submit() {
    const BusinessFields fields{businessName_->edit()->text(), ownerName_->edit()->text(), phone_->edit()->text(),
                                taxNumber_->edit()->text(), email_->edit()->text()};
    const BusinessSubmit outcome = form_->submit(fields);
    // Set on each attempt, before any return, so a message from an earlier try is replaced by the
    // current result.
    businessName_->setError(outcome.errors.businessName);
    ownerName_->setError(outcome.errors.ownerName);
    phone_->setError(outcome.errors.phone);
    taxNumber_->setError(outcome.errors.taxNumber);
    if (outcome.errors.hasAny()) {
        // Listed from top to bottom, so focus goes to the first faulty input on screen. With
        // errors in phone and tax number, the loop stops at the phone.
        for (OnboardingField* field : {businessName_, ownerName_, phone_, taxNumber_}) {
            if (field->hasError()) {
                field->edit()->setFocus();
                scroll_->ensureWidgetVisible(field);
                break;
            }
        }
        return;
    }
    // Looked at only when the fields have no errors, so the user is sent to one problem at a time.
    if (outcome.isTypeMissing) {
        AppNotice notice;
        notice.text = BusinessStepForm::typeMissingNotice;
        notice.duration = std::chrono::seconds(4);
        AppNotificationHost::show(std::move(notice));
        // front() needs at least one tile, so businessTypes() must not be empty.
        typeTiles_.front()->setFocus();
        scroll_->ensureWidgetVisible(typeTiles_.front());
        return;
    }
    // business is an optional and may be dereferenced only when it holds a value; without one, or
    // without a callback, nothing happens.
    if (onComplete_ && outcome.business) onComplete_(*outcome.business, outcome.setup);
}

// Reads the margin now in force in the layout, which is the value last set by resizeEvent().
int Step1BusinessInfo::sideMargin() const { return content_->layout()->contentsMargins().left(); }

void Step1BusinessInfo::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Esc ends here even when no back action is set; it is not passed on to the parent. Other
        // keys go to the base class, which lets them travel further.
        if (onBack_) onBack_();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Step1BusinessInfo::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // exchange() returns the old flag and sets it in one step: the first show gets false and
    // places the focus, later ones get true. Coming back to the page thus leaves the cursor where
    // the user had it.
    if (!std::exchange(isFocusPlaced_, true)) businessName_->edit()->setFocus();
}

void Step1BusinessInfo::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int side = onboardingMargin(width(), 15, 20);
    // Left and right follow the page width, while top and bottom stay fixed. The layout exists by
    // now because the constructor installs it before any resize event is delivered.
    content_->layout()->setContentsMargins(side, 16, side, 24);
}

}  // namespace korvala
