/*
 * Lets the user edit the business's names, contact, tax data, city, district, address, receipt
 * note and logo, and stores them in the settings. Typed texts live in the widgets until fields()
 * gathers them, while city, district and logo live in BusinessInfoForm, from which the render
 * methods redraw the widgets. Each edit ends in refreshDirty, which tells the leave guard whether
 * something is unsaved. A save runs as a coroutine: the form checks the input, the page is locked
 * if the check passes, and finishSave unlocks it and then shows errors or leaves. The constructor
 * needs its order: form, widgets, guard, then the first refreshDirty.
 */
#include "presentation/pages/settings/business_info_page.h"
#include "presentation/pages/settings/settings_page_back.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "infrastructure/printing/print_asset_encoder.h"
#include "platform/guarded_task_runner.h"
#include "platform/known_folders.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/settings_hub_actions.h"
#include "presentation/pages/onboarding/steps/step1_business_info.h"
#include "presentation/pages/settings/widgets/full_screen_settings_page.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/korvala_surface.h"
#include "presentation/widgets/pos_form_guard.h"
#include "presentation/widgets/pos_spinner.h"
#include "providers/cloud_token.h"
#include "providers/settings_providers.h"

namespace korvala {

namespace {

// A field under its caption, with what follows it (an error line, a note).
QWidget* captionedCell(const QString& label, QWidget* input, QWidget* extra) {
    // The cell starts without a parent and takes over the input and the extra widget through its
    // layout. It belongs to the page only once placeFields adds it to the grid.
    auto* cell = new QWidget;
    auto* layout = new QVBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* caption = new QLabel(label, cell);
    caption->setProperty("posRole", QStringLiteral("secondaryText"));
    caption->setBuddy(input);
    layout->addWidget(caption);
    layout->addWidget(input);
    if (extra) layout->addWidget(extra);
    return cell;
}

// Side in pixels of the logo's pixmap, button and icon alike; the three must agree or the round
// picture is scaled or cut.
constexpr int kLogoSize = 86;
// Only the item's text: its data is an empty string, so choosing it hands the form an empty name.
const QString kClearChoice = QStringLiteral("Seçimi Temizle");

void notify(const QString& text, bool isError) {
    AppNotice notice;
    notice.text = text;
    notice.backgroundColor = isError ? PosFixedColors::dangerRed : PosFixedColors::brandGreen;
    notice.duration = std::chrono::milliseconds(4000);
    AppNotificationHost::show(std::move(notice));
}

// Fills a disc with the given colour and draws the image over it, clipped to the disc. A
// transparent logo thus shows the fill behind it, and a null image leaves the plain disc, which
// placeholder uses.
QPixmap circular(const QImage& image, const QColor& fill) {
    QPixmap canvas(kLogoSize, kLogoSize);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(0, 0, kLogoSize, kLogoSize);
    painter.fillPath(circle, fill);
    painter.setClipPath(circle);
    if (!image.isNull()) {
        // Scaled to cover the square and centred, so the longer side is cropped evenly. A 200 x
        // 100 image becomes 172 x 86 and is drawn from x = (86 - 172) / 2 = -43.
        const QImage filled = image.scaled(kLogoSize, kLogoSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        painter.drawImage((kLogoSize - filled.width()) / 2, (kLogoSize - filled.height()) / 2, filled);
    }
    return canvas;
}

QPixmap placeholder(const PosColorPalette& colors) {
    QPixmap canvas = circular({}, colors.mutedSurface);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPixelSize(34);
    painter.setFont(font);
    painter.setPen(colors.iconMuted);
    painter.drawText(QRect(0, 0, kLogoSize, kLogoSize), Qt::AlignCenter, QStringLiteral("⌂"));
    return canvas;
}

// As Tab would: the next field in the keyboard order.
void moveFocusOn(QWidget* from) {
    // The event is sent, not posted, so it may live on the stack. When a drop-down is the target
    // it passes through the page's eventFilter again, which lets it by because Tab is not Enter.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(from, &tab);
}

// Takes its arguments by value: they must outlive the suspension at co_await, when the caller's
// own copies are gone.
QCoro::Task<> loadAddressPreview(QPointer<QToolButton> button, QString address, QColor fill) {
    const std::optional<QByteArray> bytes = co_await PrintAssetEncoder::loadLogo(address);
    // The button may have been destroyed during the wait, so it is checked before use. A failed
    // load or an undecodable image leaves the icon that renderLogo set.
    if (!button || !bytes) co_return;
    const QImage image = QImage::fromData(*bytes);
    if (!image.isNull()) button->setIcon(circular(image, fill));
}

// The combo's items: "Seçimi Temizle" first while a value is shown, a kept stored name that
// the list does not hold, then the list.
void fillChoices(QComboBox* box, const QStringList& names, const QString& current, bool isUnlisted) {
    // Emptying and refilling the box changes its current index; blocked signals keep that from
    // looking like a choice.
    const QSignalBlocker blocker(box);
    box->clear();
    if (!current.isEmpty()) box->addItem(kClearChoice, QString());
    if (isUnlisted) box->addItem(current, current);
    for (const QString& name : names) box->addItem(name, name);
    // The index is looked up by data because the extra items shift the list. With names A and B
    // and B current, the items are clear, A, B and the index is 2; an unlisted C gives clear, C,
    // A, B and index 1. An empty value selects nothing, so the placeholder text shows.
    box->setCurrentIndex(current.isEmpty() ? -1 : box->findData(current));
}

}  // namespace

BusinessInfoPage::BusinessInfoPage(ProviderContainer& container, Options options, QWidget* parent)
    : QWidget(parent), container_(container), options_(std::move(options)),
      actions_(std::make_unique<SettingsHubActions>(container)) {
    setObjectName(QStringLiteral("businessInfoPage"));
    const std::shared_ptr<const AsyncValue<Settings>> stored = container_.read(settingsNotifierProvider.state);
    // A record given in the options wins over the stored settings; if the provider holds no value
    // yet either, the form starts from default settings.
    Settings record = options_.record ? *options_.record : stored && stored->latest() ? *stored->latest() : Settings{};
    BusinessInfoForm::Options formOptions;
    formOptions.store = [this](Settings settings) { return actions_->updateSettingField(this, std::move(settings)); };
    // This and the next callback read the container whenever the form calls them, so the form gets
    // the state of that moment and not the one at construction.
    formOptions.hasCloudToken = [this] { return hasCloudBearerToken(container_); };
    formOptions.lastPushSucceeded = [this] {
        return container_.read(settingsNotifierProvider.notifier)->lastCompanyPushSucceeded();
    };
    form_ = std::make_unique<BusinessInfoForm>(std::move(record), std::move(formOptions));

    frame_ = new FullScreenSettingsPage(QStringLiteral("İşletme Bilgileri"), true);
    frame_->setShownAsDialog(true);
    frame_->onBack = [this] { leave(); };
    // buildForm reads the form's initial fields, so form_ must exist by now.
    frame_->setBody(buildForm());
    guard_ = new PosFormGuard(frame_, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(guard_);
    connect(guard_, &PosFormGuard::leaveConfirmed, this, [this] { leave(); });

    renderCities();
    renderLogo();
    // The first placing moves the parentless cells into the form; it has to come before the tab
    // order below.
    placeFields();
    // Keyboard order: the texts, the drop-downs, the long texts, then "Kaydet". Set once every
    // field sits in the page: between windows Qt drops it.
    QWidget* previous = lines_.at(QStringLiteral("taxNumber"));
    for (QWidget* next : std::initializer_list<QWidget*>{city_, district_, address_, note_, save_}) {
        setTabOrder(previous, next);
        previous = next;
    }
    refreshDirty();
    const QString path = options_.citiesPath.isEmpty() ? Step1BusinessInfo::defaultCitiesPath() : options_.citiesPath;
    // Read after the first frame, so the form shows at once.
    QTimer::singleShot(0, this, [this, path] {
        // The page is the timer's context, so nothing runs if it is gone by then. The lists are
        // drawn a second time because the first pass had no provinces to offer.
        form_->applyProvinces(ProvinceTable::load(path));
        renderCities();
        refreshDirty();
    });
}

// Defined here, where the classes behind actions_ and form_ are complete types, as their smart
// pointers need in order to delete them.
BusinessInfoPage::~BusinessInfoPage() = default;

// Creates the widgets and fills lines_, errors_ and cells_. The order of the calls is the order in
// which placeFields lays the cells out, so moving a call moves the field on screen.
QWidget* BusinessInfoPage::buildForm() {
    formArea_ = new QWidget;
    auto* column = new QVBoxLayout(formArea_);
    column->setContentsMargins(0, 8, 0, 16);
    column->setSpacing(14);

    auto* logoColumn = new QWidget(formArea_);
    auto* logoLayout = new QVBoxLayout(logoColumn);
    logoLayout->setContentsMargins(0, 0, 0, 0);
    logoLayout->setSpacing(6);
    auto* logoHolder = new QWidget(logoColumn);
    // Four pixels larger than the logo, to make room for the delete button: that one starts at 86
    // - 20 = 66 and is 24 wide, so it ends at 90, the holder's edge. A smaller holder would clip
    // it.
    logoHolder->setFixedSize(kLogoSize + 4, kLogoSize + 4);
    logo_ = new QToolButton(logoHolder);
    logo_->setObjectName(QStringLiteral("businessLogoButton"));
    logo_->setFixedSize(kLogoSize, kLogoSize);
    logo_->setIconSize(QSize(kLogoSize, kLogoSize));
    logo_->setAutoRaise(true);
    logo_->setCursor(Qt::PointingHandCursor);
    logo_->setToolTip(QStringLiteral("İşletme logosu"));
    logo_->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: %1px; padding: 0; }").arg(kLogoSize / 2));
    connect(logo_, &QToolButton::clicked, this, [this] { pickLogo(); });
    logoDelete_ = new QToolButton(logoHolder);
    logoDelete_->setObjectName(QStringLiteral("businessLogoDelete"));
    logoDelete_->setText(QStringLiteral("✕"));
    logoDelete_->setToolTip(QStringLiteral("Logoyu kaldır"));
    logoDelete_->setFixedSize(24, 24);
    logoDelete_->move(kLogoSize - 20, kLogoSize - 20);
    logoDelete_->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: white; border-radius: 12px; border: 2px solid white; "
                                              "font-weight: 700; }")
                                   .arg(PosFixedColors::dangerRed.name()));
    connect(logoDelete_, &QToolButton::clicked, this, [this] {
        // A running save already has its record, so the logo must not change under it; pickLogo
        // and takePickedLogo hold to the same rule.
        if (form_->isSaving()) return;
        form_->removeLogo();
        renderLogo();
        refreshDirty();
    });
    logoLayout->addWidget(logoHolder, 0, Qt::AlignHCenter);
    logoCaption_ = new QLabel(logoColumn);
    logoCaption_->setObjectName(QStringLiteral("businessLogoCaption"));
    logoCaption_->setProperty("posRole", QStringLiteral("secondaryText"));
    logoCaption_->setAlignment(Qt::AlignCenter);
    logoLayout->addWidget(logoCaption_);
    column->addWidget(logoColumn);

    auto* cellsArea = new QWidget(formArea_);
    grid_ = new QGridLayout(cellsArea);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(16);
    grid_->setVerticalSpacing(10);
    column->addWidget(cellsArea);

    const BusinessInfoFields& initial = form_->initialFields();
    addLine(QStringLiteral("businessName"), QStringLiteral("İşletme Adı *"), initial.businessName);
    addLine(QStringLiteral("ownerName"), QStringLiteral("Yetkili Adı Soyadı *"), initial.ownerName);
    // The hints steer an on-screen keyboard; they do not reject other characters from a hardware
    // one, so the form's check is still needed.
    addLine(QStringLiteral("phone"), QStringLiteral("Telefon Numarası *"), initial.phone)->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    addLine(QStringLiteral("email"), QStringLiteral("E-posta (İsteğe bağlı)"), initial.email)->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    addLine(QStringLiteral("taxOffice"), QStringLiteral("Vergi Dairesi (İsteğe bağlı)"), initial.taxOffice);
    addLine(QStringLiteral("taxNumber"), QStringLiteral("Vergi No (İsteğe bağlı)"), initial.taxNumber);

    const auto makeCell = [this](const QString& label, QWidget* input, QWidget* extra = nullptr) {
        QWidget* cell = captionedCell(label, input, extra);
        cells_.push_back(cell);
        return cell;
    };
    city_ = new QComboBox;
    city_->setObjectName(QStringLiteral("businessCity"));
    city_->setPlaceholderText(QStringLiteral("Seçiniz"));
    city_->setMinimumHeight(40);
    city_->installEventFilter(this);
    cityLoading_ = new QLabel(QStringLiteral("Şehir listesi yükleniyor..."));
    cityLoading_->setObjectName(QStringLiteral("businessCityLoading"));
    cityLoading_->setProperty("posRole", QStringLiteral("secondaryText"));
    makeCell(QStringLiteral("Şehir (İsteğe bağlı)"), city_, cityLoading_);
    connect(city_, &QComboBox::activated, this, [this](int index) {
        // The item's data is passed, not its text, so the clearing entry arrives as an empty city.
        form_->chooseCity(city_->itemData(index).toString());
        // Redraws both boxes, since the districts on offer depend on the city and the clearing
        // entry appears only while a value is set.
        renderCities();
        refreshDirty();
    });
    district_ = new QComboBox;
    district_->setObjectName(QStringLiteral("businessDistrict"));
    district_->setPlaceholderText(QStringLiteral("Seçiniz"));
    district_->setMinimumHeight(40);
    district_->installEventFilter(this);
    districtCell_ = makeCell(QStringLiteral("İlçe (İsteğe bağlı)"), district_);
    connect(district_, &QComboBox::activated, this, [this](int index) {
        form_->chooseDistrict(district_->itemData(index).toString());
        renderCities();
        refreshDirty();
    });
    address_ = addLines(QStringLiteral("Detaylı İşletme Adresi (Alt satıra geçilebilir)"), initial.address);
    address_->setObjectName(QStringLiteral("businessAddress"));
    note_ = addLines(QStringLiteral("Fiş Sonu Notu"), initial.receiptNote);
    note_->setObjectName(QStringLiteral("receiptNote"));

    save_ = new QPushButton(QStringLiteral("Kaydet"), formArea_);
    save_->setObjectName(QStringLiteral("businessSaveButton"));
    save_->setMinimumHeight(48);
    save_->setDefault(false);
    // In a QDialog an auto-default button would be pressed by Enter typed in another field; here
    // Enter in a line must only move on.
    save_->setAutoDefault(false);
    save_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 10px; font-weight: 700; }"
                                        "QPushButton:disabled { background: %2; }")
                             .arg(PosFixedColors::brandGreen.name(), PosFixedColors::brandGreen.lighter(140).name()));
    save_->installEventFilter(this);
    connect(save_, &QPushButton::clicked, this, [this] { startSave(); });
    // The spinner sits in a layout on the button itself, so it can take the place of the button's
    // text while a save runs.
    auto* saveLayout = new QHBoxLayout(save_);
    saveLayout->setContentsMargins(0, 0, 0, 0);
    spinner_ = new PosSpinner(Qt::white, 22, save_);
    spinner_->hide();
    saveLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    column->addWidget(save_);
    column->addStretch(1);

    // Installed last, when grid_ and cells_ are complete, because a resize of this area leads
    // straight to placeFields.
    formArea_->installEventFilter(this);
    auto* card = new KorvalaSurface(formArea_, 20);
    card->setObjectName(QStringLiteral("businessInfoCard"));
    return card;
}

// The name serves as object name and as key in lines_ and errors_, so field, errorOf, fields and
// showErrors must use the same spelling. The text is set before textChanged is connected;
// otherwise building would reach refreshDirty before the guard exists.
QLineEdit* BusinessInfoPage::addLine(const QString& name, const QString& label, const QString& text) {
    auto* input = new QLineEdit(text);
    input->setObjectName(name);
    input->setMinimumHeight(40);
    lines_[name] = input;
    auto* error = new QLabel;
    error->setObjectName(name + QStringLiteral("Error"));
    error->setStyleSheet(QStringLiteral("color: %1;").arg(PosFixedColors::dangerRed.name()));
    error->hide();
    errors_[name] = error;
    cells_.push_back(captionedCell(label, input, error));
    connect(input, &QLineEdit::textChanged, this, [this, name] {
        // Typing only hides the message; the value is not checked again until the next save.
        if (QLabel* shown = errors_.at(name); shown->isVisible()) shown->hide();
        refreshDirty();
    });
    // The input's action key moves on, as Tab does.
    connect(input, &QLineEdit::returnPressed, this, [input] { moveFocusOn(input); });
    return input;
}

QPlainTextEdit* BusinessInfoPage::addLines(const QString& label, const QString& text) {
    auto* input = new QPlainTextEdit(text);
    // Tab leaves the field instead of inserting a tab character, which keeps the keyboard order
    // working through the long texts.
    input->setTabChangesFocus(true);
    // Room for three lines plus 18 pixels for frame and margins: a line spacing of 16 gives 66.
    input->setFixedHeight(input->fontMetrics().lineSpacing() * 3 + 18);
    input->installEventFilter(this);
    auto* cell = new QWidget;
    auto* layout = new QVBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* caption = new QLabel(label, cell);
    caption->setProperty("posRole", QStringLiteral("secondaryText"));
    layout->addWidget(caption);
    layout->addWidget(input);
    cells_.push_back(cell);
    connect(input, &QPlainTextEdit::textChanged, this, [this] { refreshDirty(); });
    return input;
}

QLineEdit* BusinessInfoPage::field(const char* name) const {
    const auto found = lines_.find(QString::fromLatin1(name));
    return found == lines_.end() ? nullptr : found->second;
}

QString BusinessInfoPage::errorOf(const char* name) const {
    const auto found = errors_.find(QString::fromLatin1(name));
    // A hidden label keeps its old text, so hidden counts as no error. isHidden asks about the
    // label alone, so the answer also holds while the page itself is not on screen.
    return found == errors_.end() || found->second->isHidden() ? QString() : found->second->text();
}

BusinessInfoFields BusinessInfoPage::fields() const {
    // field returns null for an unknown name and the result is used unchecked, so only names
    // created in buildForm may stand here. The values below are positional and must follow the
    // member order of BusinessInfoFields.
    const auto text = [this](const char* name) { return field(name)->text(); };
    return {text("businessName"), text("ownerName"), text("phone"),          text("email"),
            text("taxOffice"),    text("taxNumber"), address_->toPlainText(), note_->toPlainText()};
}

// Lays the cells out in two columns from pairedWidth on, else in one. Paired, the eight short
// cells fill rows 0 to 3 two by two, then the address takes row 4 and the note row 5; unpaired,
// the ten cells take rows 0 to 9.
void BusinessInfoPage::placeFields() {
    const int width = formArea_ ? formArea_->width() : 0;
    const bool paired = width >= pairedWidth;
    // Resizes come often, so the grid is rebuilt only when the column count changes. The empty
    // grid of the first call is filled whatever isPaired_ starts as.
    if (paired == isPaired_ && grid_->count() > 0) return;
    isPaired_ = paired;
    for (QWidget* cell : cells_) grid_->removeWidget(cell);
    // The three-line texts always take the whole width.
    int row = 0;
    int columnIndex = 0;
    for (QWidget* cell : cells_) {
        const bool isLong = cell->findChild<QPlainTextEdit*>() != nullptr;
        if (!paired || isLong) {
            // Closes a half-filled row first, or a full-width cell would land on top of the short
            // cell already placed there.
            if (columnIndex != 0) ++row;
            grid_->addWidget(cell, row++, 0, 1, 2);
            columnIndex = 0;
            continue;
        }
        // An error under one field of a pair leaves its neighbour where it was.
        grid_->addWidget(cell, row, columnIndex, Qt::AlignTop);
        if (++columnIndex == 2) {
            columnIndex = 0;
            ++row;
        }
    }
    grid_->setColumnStretch(0, 1);
    grid_->setColumnStretch(1, paired ? 1 : 0);
}

// Redraws both drop-downs from the form. Before the province list is read, the city cell keeps its
// caption and shows the loading note, while the district cell disappears as a whole when it has
// nothing to offer.
void BusinessInfoPage::renderCities() {
    const bool isLoaded = form_->isCitiesLoaded();
    // Without the list a stored city is still offered, so it is shown and kept.
    city_->setVisible(isLoaded || !form_->city().isEmpty());
    cityLoading_->setVisible(!isLoaded);
    fillChoices(city_, form_->cityNames(), form_->city(), form_->isCityUnlisted());
    const QStringList districts = form_->districtOptions();
    const bool showsDistrict = !districts.isEmpty() || form_->isDistrictUnlisted();
    districtCell_->setVisible(showsDistrict);
    fillChoices(district_, districts, form_->district(), form_->isDistrictUnlisted());
}

void BusinessInfoPage::renderLogo() {
    const PosColorPalette& colors = posColors(this);
    const std::optional<QString> value = form_->logo();
    const bool isDisplayable = BusinessInfoForm::hasDisplayableLogo(value);
    const LogoPreviewSource source = BusinessInfoForm::previewSourceOf(value);
    // The placeholder stands until a picture has really been decoded, so a missing or unreadable
    // file still gives a drawn button. For an address it also stays during the load.
    QPixmap picture = placeholder(colors);
    if (source.kind == LogoPreviewSource::Kind::bytes) {
        const QImage image = QImage::fromData(source.bytes);
        if (!image.isNull()) picture = circular(image, colors.mutedSurface);
    } else if (source.kind == LogoPreviewSource::Kind::file) {
        const QImage image(source.text);
        if (!image.isNull()) picture = circular(image, colors.mutedSurface);
    } else if (source.kind == LogoPreviewSource::Kind::address) {
        GuardedTaskRunner::start(this, loadAddressPreview(QPointer<QToolButton>(logo_), source.text, colors.mutedSurface),
                                 QStringLiteral("[BusinessInfo] logo preview"));
    }
    logo_->setIcon(picture);
    // The delete button and the caption follow the stored value, not whether the picture above
    // could be decoded.
    logoDelete_->setVisible(isDisplayable);
    logoCaption_->setText(isDisplayable ? QStringLiteral("Logo Seçildi (Değiştirmek için tıklayın)")
                                        : QStringLiteral("İşletme Logosu Seçin"));
}

void BusinessInfoPage::refreshDirty() {
    // The texts are passed in because the form does not see typing; city, district and logo it
    // already knows. During a save the page counts as clean, and finishSave sets the state again.
    guard_->setDirty(form_->hasUnsavedChanges(fields()) && !form_->isSaving());
}

void BusinessInfoPage::pickLogo() {
    if (form_->isSaving()) return;
    auto* dialog = new QFileDialog(this, QStringLiteral("İşletme Logosu Seçin"));
    dialog->setObjectName(QStringLiteral("businessLogoPicker"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("Resimler (*.png *.jpg *.jpeg *.webp *.gif *.bmp)"));
    dialog->setDirectory(KnownFolders::fileDialogStart(true));
    const QPointer<BusinessInfoPage> self(this);
    connect(dialog, &QFileDialog::fileSelected, this, [self](const QString& path) {
        if (self) self->takePickedLogo(path);
    });
    // Returns at once; the choice arrives later through fileSelected. Cancelling does not send
    // that signal, so the present logo stays.
    dialog->open();
}

void BusinessInfoPage::takePickedLogo(const QString& path) {
    if (path.isEmpty() || form_->isSaving()) return;
    try {
        const QFileInfo info(path);
        if (!info.isFile()) throw AppError(AppErrorCode::notFound, QStringLiteral("Dosya bulunamadı."));
        // Name and size are checked before anything is copied, so a refused file leaves neither a
        // copy nor a change in the form.
        const LogoPickCheck check = BusinessInfoForm::checkPickedLogo(info.fileName(), info.size());
        if (check.refusal) {
            notify(*check.refusal, true);
            return;
        }
        const QString folder = options_.logoFolder.isEmpty() ? KnownFolders::applicationSupport() : options_.logoFolder;
        // The copy is made before setLogo is entered, so if copying throws, the form keeps its
        // previous logo and only the notice appears.
        form_->setLogo(BusinessInfoForm::copyPickedLogo(path, check.extension, folder,
                                                        QDateTime::currentMSecsSinceEpoch()));
        renderLogo();
        refreshDirty();
    } catch (const AppError& error) {
        notify(BusinessInfoForm::logoFailedPrefix + error.userMessage(), true);
    } catch (const std::exception& error) {
        notify(BusinessInfoForm::logoFailedPrefix + QString::fromUtf8(error.what()), true);
    }
}

void BusinessInfoPage::showErrors(const BusinessInfoFieldErrors& errors) {
    const std::pair<const char*, const std::optional<QString>*> shown[] = {
        {"businessName", &errors.businessName}, {"ownerName", &errors.ownerName}, {"phone", &errors.phone}, {"email", &errors.email},
        {"taxNumber", &errors.taxNumber}};
    // Goes through the whole list each time, so a field that now passes loses its old message.
    // Every name here must have been created by addLine, because at() throws on an unknown key.
    for (const auto& [name, error] : shown) {
        QLabel* label = errors_.at(QString::fromLatin1(name));
        label->setText(error->value_or(QString()));
        label->setVisible(error->has_value());
    }
}

void BusinessInfoPage::startSave() {
    if (form_->isSaving()) return;
    const BusinessInfoFields current = fields();
    const QPointer<BusinessInfoPage> self(this);
    // The lambda captures nothing on purpose: it is gone when startSave returns, while the
    // coroutine may still be waiting. Its parameters are copied into the coroutine and stay valid.
    auto run = [](QPointer<BusinessInfoPage> page, BusinessInfoFields typed) -> QCoro::Task<> {
        BusinessInfoForm& form = page->form();
        QCoro::Task<BusinessInfoSaveOutcome> saving = form.save(std::move(typed));
        // The check ran at once; a passing form is now saving.
        if (page && form.isSaving()) {
            page->save_->setEnabled(false);
            page->save_->setText(QString());
            page->spinner_->show();
            page->refreshDirty();
            page->formArea_->setEnabled(false);
            page->save_->setEnabled(false);
        }
        const BusinessInfoSaveOutcome outcome = co_await std::move(saving);
        // The page can be destroyed during the wait; the result is then dropped.
        if (page) page->finishSave(outcome);
    };
    GuardedTaskRunner::start(this, run(self, current), QStringLiteral("[BusinessInfo] save"));
}

// Ends every save, also one that failed the check and never locked the page, so unlocking must do
// no harm when nothing was locked.
void BusinessInfoPage::finishSave(const BusinessInfoSaveOutcome& outcome) {
    formArea_->setEnabled(true);
    save_->setEnabled(true);
    save_->setText(QStringLiteral("Kaydet"));
    spinner_->hide();
    showErrors(outcome.errors);
    if (outcome.notice) notify(*outcome.notice, !outcome.isSaved);
    if (outcome.isSaved) {
        // Marked clean before leaving, so that stored edits no longer count as unsaved.
        guard_->setDirty(false);
        leave();
        return;
    }
    // The user stays on the page, and the unsaved state that was switched off during the save is
    // worked out afresh.
    refreshDirty();
}

void BusinessInfoPage::leave() {
    // The frame and the page both hear the guard's leave: go once.
    if (isLeaving_) return;
    // Set before the call, so a second leave that arrives while going back is dropped as well.
    isLeaving_ = true;
    goBackFromSettingsPage(container_, options_.leave, QStringLiteral("BusinessInfo"));
}

void BusinessInfoPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeFields();
}

bool BusinessInfoPage::eventFilter(QObject* watched, QEvent* event) {
    // The form area can change width at another moment than the page, so its own resize is watched
    // too. The event is not consumed.
    if (event->type() == QEvent::Resize && watched == formArea_) placeFields();
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool isEnter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Other keys go on untouched, and so does a plain Enter in the long texts further down, where
    // it starts a new line.
    if (!isEnter) return QWidget::eventFilter(watched, event);
    // Ctrl+Enter saves from anywhere; Enter on "Kaydet" saves; a drop-down moves on.
    if (key->modifiers().testFlag(Qt::ControlModifier) || watched == save_) {
        startSave();
        // Consumed even when startSave does nothing because a save is running; otherwise the key
        // would travel on to the parent widgets and be handled again.
        return true;
    }
    if (watched == city_ || watched == district_) {
        moveFocusOn(static_cast<QWidget*>(watched));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void registerBusinessInfoPage(Router& router, ProviderContainer& container) {
    // The container is captured by reference and must outlive the registration. Each visit creates
    // a new page without a parent, which the caller takes over.
    router.registerPage(QStringLiteral("/settings/business"),
                        [&container](const RouteState&) -> QWidget* { return new BusinessInfoPage(container); });
}

}  // namespace korvala
