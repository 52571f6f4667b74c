/*
 * Lets the user choose what product and order labels show and how large they are, with previews
 * that follow the choices. Controls do not write to one another: a tap goes to the notifier, and
 * the state it publishes comes back through render(), which sets toggles, chips, previews, save
 * button and leave guard together. Settings arrive over a second listener and supply the business
 * name and logo. The widgets are built before either listener is attached, because render() writes
 * to them unchecked. Each tab moves its two columns between a wide and a narrow holder as its
 * width changes.
 */
#include "presentation/pages/settings/label_template_editor_page.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/pages/settings/widgets/label_template_previews.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/pos_flow_layout.h"
#include "presentation/widgets/pos_form_guard.h"
#include "providers/hardware_devices_provider.h"
#include "providers/print_design_providers.h"
#include "providers/settings_providers.h"
#include "presentation/widgets/drawn_icons.h"

namespace korvala {

namespace {

// Stands in for the name in both previews while no settings have arrived or the business name is
// empty.
const QString kFallbackBusinessName = QStringLiteral("KORVALA OS MARKET");

// Scales the font the label starts with instead of setting a fixed size, so a 10 pt base gives an
// 11 pt bold heading.
QLabel* editorHeading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setWeight(QFont::Bold);
    font.setPointSizeF(font.pointSizeF() * 1.1);
    label->setFont(font);
    return label;
}

// The content follows the width of the viewport and has no sideways scroll bar, so anything put in
// here has to wrap or shrink to fit.
QScrollArea* scrolling(QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return area;
}

// Gives the notifier its way to storage and devices without tying it to the container type. Each
// lambda looks its provider up when it is called, not here, and keeps the container by reference,
// so the container has to outlive the notifier, which a running save may hold longer than the page
// does.
LabelTemplateEditorNotifier::Services editorServices(ProviderContainer& container) {
    LabelTemplateEditorNotifier::Services services;
    services.designProfiles = [&container](PrintDocumentKind kind) {
        const std::shared_ptr<PrintingController> controller = container.read(printingControllerProvider);
        // A missing controller becomes an exception, so the caller can't mistake a database that
        // isn't ready for an empty list of profiles.
        if (!controller) throw StateError(QStringLiteral("Yazdırma veritabanı hazır değil."));
        return controller->getDesignProfiles(kind);
    };
    services.saveDesignProfile = [&container](const PrintDesignProfile& profile) {
        const std::shared_ptr<PrintingController> controller = container.read(printingControllerProvider);
        if (!controller) throw StateError(QStringLiteral("Yazdırma veritabanı hazır değil."));
        controller->saveDesignProfile(profile);
    };
    services.updateLabelPrinterDimensions = [&container](int widthMm, int heightMm) {
        return container.read(hardwareDevicesProvider.notifier)->updateLabelPrinterDimensions(widthMm, heightMm);
    };
    services.updateSettings = [&container](Settings settings) {
        return container.read(settingsNotifierProvider.notifier)->updateSettings(std::move(settings));
    };
    // Both kinds are dropped together because one editor state holds the values of the product and
    // the order label.
    services.invalidateDesigns = [&container] {
        for (const PrintDocumentKind kind : {PrintDocumentKind::productLabel, PrintDocumentKind::orderLabel}) {
            printDesignProfilesProvider.invalidate(container, kind);
            activePrinterDeviceProvider.invalidate(container, kind);
        }
    };
    services.clock = &SystemClock::instance();
    return services;
}

}  // namespace

// Ties each control to the value it shows, so render() can walk two lists instead of naming every
// tile and chip. The pointers don't own anything: the widgets belong to their Qt parents.
struct LabelTemplateEditorPage::Bindings {
    struct Toggle {
        LabelToggleTile* tile;
        // A pointer to member: the same field is written by the tile's handler in addToggle() and
        // read back in render().
        bool LabelTemplateValues::*field;
        bool isOrderTab;
    };
    // Each preset has one chip in either tab, so isOrderTab is needed to tell the two apart.
    struct Chip {
        QPushButton* button;
        LabelSizePreset preset;
        bool isOrderTab;
    };
    std::vector<Toggle> toggles;
    std::vector<Chip> chips;
    LabelFontSizeSelector* productSize = nullptr;
    LabelFontSizeSelector* orderSize = nullptr;
};

// ---- responsive tab ----

ResponsiveEditorTab::ResponsiveEditorTab(QWidget* settingsColumn, QWidget* previewColumn, QWidget* parent)
    : QWidget(parent), settings_(settingsColumn), preview_(previewColumn), wide_(new QWidget(this)), narrow_(new QWidget(this)) {
    // Both holders stay in the stack for the life of the tab; arrange() moves the columns between
    // them and picks the holder to show.
    auto* outer = new QStackedLayout(this);
    outer->addWidget(wide_);
    outer->addWidget(narrow_);
    auto* wideRow = new QHBoxLayout(wide_);
    wideRow->setContentsMargins(0, 0, 0, 0);
    wideRow->setSpacing(0);
    auto* left = scrolling(wide_);
    auto* line = new QFrame(wide_);
    line->setFrameShape(QFrame::VLine);
    auto* right = scrolling(wide_);
    wideRow->addWidget(left, 6);
    wideRow->addWidget(line);
    wideRow->addWidget(right, 5);
    auto* narrowScroll = scrolling(narrow_);
    auto* narrowLayout = new QVBoxLayout(narrow_);
    narrowLayout->setContentsMargins(0, 0, 0, 0);
    narrowLayout->addWidget(narrowScroll);
    // The narrow holder's inner widget starts with nothing but a stretch. arrange() inserts the
    // columns at positions 0 and 1, ahead of it, so spare height gathers at the bottom.
    narrowScroll->setWidget(new QWidget);
    (new QVBoxLayout(narrowScroll->widget()))->addStretch(1);
    // Places the columns once before the first resize, so they have a parent from the start.
    arrange(false);
}

// The width is that of the tab, not the window: at 880 px the columns stand side by side, at 879
// px they are stacked.
void ResponsiveEditorTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(event->size().width() >= LabelTemplateEditorPage::wideLayoutWidth);
}

void ResponsiveEditorTab::arrange(bool isWide) {
    // Skips the move when the layout already fits, which is the case for most resize steps.
    // isArranged_ lets the first call through: isWide_ starts as false, so arrange(false) from the
    // constructor would otherwise return with nothing placed.
    if (isArranged_ && isWide == isWide_) return;
    isArranged_ = true;
    isWide_ = isWide;
    // Looks at direct children only, so that a scroll area nested inside one of the columns is not
    // taken for a holder. The wide holder's areas come in the order they were created: settings at
    // 0, preview at 1.
    auto scrollsOf = [](QWidget* holder) { return holder->findChildren<QScrollArea*>(Qt::FindDirectChildrenOnly); };
    const QList<QScrollArea*> wideScrolls = scrollsOf(wide_);
    QScrollArea* narrowScroll = scrollsOf(narrow_).front();
    auto* stack = qobject_cast<QVBoxLayout*>(narrowScroll->widget()->layout());
    // Take both columns out of where they stand, then put them in the new places.
    for (QScrollArea* area : wideScrolls) {
        // takeWidget() hands the column back undeleted. Left inside, it would still count as the
        // area's widget, and a QScrollArea deletes its old widget when given another.
        if (area->widget() == settings_ || area->widget() == preview_) area->takeWidget();
    }
    // Does nothing for a column that isn't in the stack, so the first call and a move from wide to
    // narrow need no check of their own.
    stack->removeWidget(settings_);
    stack->removeWidget(preview_);
    if (isWide) {
        wideScrolls[0]->setWidget(settings_);
        wideScrolls[1]->setWidget(preview_);
    } else {
        stack->insertWidget(0, preview_);
        stack->insertWidget(1, settings_);
    }
    // Changing a widget's parent hides it, so both are shown again. This has to come after they
    // are placed, since showing a widget without a parent would open it as a window.
    settings_->show();
    preview_->show();
    // The cast relies on the constructor having installed a QStackedLayout as this widget's
    // layout.
    static_cast<QStackedLayout*>(layout())->setCurrentWidget(isWide ? wide_ : narrow_);
}

// ---- page ----

LabelTemplateEditorPage::LabelTemplateEditorPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      container_(container),
      notifier_(std::make_shared<LabelTemplateEditorNotifier>(editorServices(container))),
      bindings_(std::make_unique<Bindings>()) {
    // The order matters from here on: bindings_ exists before buildScreen() fills it, and the
    // widgets exist before a listener can call render().
    setObjectName(QStringLiteral("labelTemplateEditorPage"));
    buildScreen();
    // A failure to read the settings leaves the page usable: settings_ stays empty, the fallback
    // name is shown and the profiles are still tried below.
    try {
        const std::shared_ptr<SettingsNotifier> settings = container_.read(settingsNotifierProvider.notifier);
        // Name and logo are not part of the editor state, so a settings change has to call
        // render() itself with the current state. It also gives a load that failed earlier another
        // try.
        settingsSubscription_ = settings->addListener([this](const AsyncValue<Settings>& value) {
            settings_ = value.latest();
            tryLoad();
            render(notifier_->state());
        });
    } catch (const std::exception& error) {
        qWarning().noquote() << "[LabelTemplateEditorPage] settings unavailable:" << error.what();
    }
    // Covers the case where the settings could not be read, or their listener has not been called
    // yet. Once a load has succeeded this returns at once.
    tryLoad();
    stateSubscription_ = notifier_->addListener([this](const LabelTemplateEditorState& state) { render(state); });
}

// Defined here because unique_ptr needs the full Bindings type to delete it, and the header only
// declares that type.
LabelTemplateEditorPage::~LabelTemplateEditorPage() = default;

// Loads the stored profiles into the notifier at most once with success. After that, later
// settings changes return at the first line, so they can't overwrite what the user has edited
// since. Both profile lists and the device are read before the notifier is touched, so a read that
// throws leaves its state as it was.
void LabelTemplateEditorPage::tryLoad() {
    if (notifier_->state().loadedFromProfiles) return;
    try {
        const auto product = container_.read(printDesignProfilesProvider.of(PrintDocumentKind::productLabel));
        const auto order = container_.read(printDesignProfilesProvider.of(PrintDocumentKind::orderLabel));
        const auto device = container_.read(activePrinterDeviceProvider.of(PrintDocumentKind::productLabel));
        notifier_->loadFromProfiles(*product, *order, *device, settings_);
    } catch (const std::exception& error) {
        // The fields keep their first values; a save is refused until a load succeeds.
        qWarning().noquote() << "[LabelTemplateEditorPage] load skipped:" << error.what();
    }
}

// Builds the whole tree and fills the member pointers and bindings_ that render() uses. The texts
// set here are starting values; headings and banner line stay blank until the first render.
void LabelTemplateEditorPage::buildScreen() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 10, 16, 6);
    auto* title = editorHeading(QStringLiteral("Etiket Tasarımı"), content);
    saveButton_ = new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Kaydet"), content);
    saveButton_->setObjectName(QStringLiteral("saveButton"));
    saveButton_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 8px; "
                                              "padding: 6px 16px; font-weight: 600; } QPushButton:disabled { opacity: 0.6; }")
                                   .arg(PosFixedColors::brandGreen.name()));
    bar->addWidget(title);
    bar->addStretch(1);
    bar->addWidget(saveButton_);
    column->addLayout(bar);

    tabs_ = new QTabWidget(content);
    tabs_->setObjectName(QStringLiteral("labelTabs"));
    // The previews are made first because they are passed by value into buildPreviewColumn()
    // below.
    productPreview_ = new LabelProductPreview;
    orderPreview_ = new LabelOrderPreview;
    // C++ leaves open which argument is built first. That does no harm here, as neither builder
    // reads what the other one sets.
    productTab_ = new ResponsiveEditorTab(buildProductSettings(), buildPreviewColumn(productPreview_, productHeading_));
    orderTab_ = new ResponsiveEditorTab(buildOrderSettings(), buildPreviewColumn(orderPreview_, orderHeading_));
    tabs_->addTab(productTab_, QIcon(noteIcon(posColors(this).iconMuted, 32)), QStringLiteral("Ürün Etiketi"));
    tabs_->addTab(orderTab_, style()->standardIcon(QStyle::SP_FileIcon), QStringLiteral("Sipariş Etiketi"));
    column->addWidget(tabs_, 1);

    // The guard wraps the finished content, so the page's own layout holds just the guard. It
    // emits leaveConfirmed when the page may close, and the router is popped then.
    guard_ = new PosFormGuard(content, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(guard_);
    connect(saveButton_, &QPushButton::clicked, this, &LabelTemplateEditorPage::startSave);
    connect(guard_, &PosFormGuard::leaveConfirmed, this, [this] {
        if (const std::shared_ptr<Router> router = container_.read(routerProvider)) router->pop();
    });
}

// Creates the heading with no text and hands it back through headingLabel, so render() can write
// the label size into it.
QWidget* LabelTemplateEditorPage::buildPreviewColumn(QWidget* preview, QLabel*& headingLabel) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(20, 16, 20, 16);
    headingLabel = editorHeading(QString(), column);
    layout->addWidget(headingLabel);
    layout->addSpacing(12);
    layout->addWidget(preview, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return column;
}

// Called once for each tab. Both cards set the same width and height in the state, so a size
// picked under one tab also applies to the other.
QWidget* LabelTemplateEditorPage::buildPresetsCard(bool isOrderTab) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("presetsCard"));
    // The id selector keeps the border on the card itself; a plain rule would be inherited by the
    // labels and chips inside it.
    card->setStyleSheet(QStringLiteral("#presetsCard { border: 1px solid %1; border-radius: 12px; }")
                            .arg(posColors(this).border.name()));
    auto* layout = new QVBoxLayout(card);
    layout->addWidget(editorHeading(QStringLiteral("Etiket Boyutu Önayarları (mm)"), card));
    auto* hint = new QLabel(QStringLiteral("Önizleme için hazır etiket ölçülerinden birini seçebilirsiniz."), card);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(posColors(this).textSecondary.name()));
    layout->addWidget(hint);
    auto* chips = new QWidget(card);
    auto* flow = new PosFlowLayout(chips);
    for (const LabelSizePreset& preset : labelSizePresets()) {
        auto* chip = new QPushButton(QStringLiteral("%1×%2 mm").arg(preset.widthMm).arg(preset.heightMm), chips);
        // A tap flips the check mark by itself; render() then sets it from the size in the state,
        // so the mark follows the notifier and not the tap.
        chip->setCheckable(true);
        chip->setObjectName(QStringLiteral("preset_%1x%2").arg(preset.widthMm).arg(preset.heightMm));
        flow->addWidget(chip);
        bindings_->chips.push_back({chip, preset, isOrderTab});
        // Tapping the chosen chip again still marks the screen changed.
        connect(chip, &QPushButton::clicked, this, [this, preset] { notifier_->choosePreset(preset); });
    }
    layout->addWidget(chips);
    return card;
}

// Built for the product tab alone. The logo and the line under the title are left empty here and
// chosen by render().
QWidget* LabelTemplateEditorPage::buildBusinessInfoBanner() {
    auto* banner = new QFrame;
    banner->setObjectName(QStringLiteral("businessBanner"));
    banner->setStyleSheet(QStringLiteral("#businessBanner { border: 1px solid %1; border-radius: 12px; }")
                              .arg(posColors(this).border.name()));
    auto* row = new QHBoxLayout(banner);
    bannerLogo_ = new LabelLogoImage(banner);
    bannerLogo_->setFixedSize(44, 44);
    row->addWidget(bannerLogo_);
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("İşletme Adı & Logosu"), banner);
    QFont bold = title->font();
    bold.setWeight(QFont::Bold);
    title->setFont(bold);
    bannerLine_ = new QLabel(banner);
    bannerLine_->setWordWrap(true);
    bannerLine_->setStyleSheet(QStringLiteral("color: %1;").arg(posColors(this).textSecondary.name()));
    texts->addWidget(title);
    texts->addWidget(bannerLine_);
    row->addLayout(texts, 1);
    return banner;
}

// Adds a tile and connects it both ways: the entry in toggles lets render() set it, and the
// handler sends a tap to the notifier. The column must already have its layout, since the tile is
// added through it.
void LabelTemplateEditorPage::addToggle(QWidget* column, bool isOrderTab, const QString& title, const QString& subtitle,
                                        bool LabelTemplateValues::*field) {
    auto* tile = new LabelToggleTile(title, subtitle, column);
    column->layout()->addWidget(tile);
    bindings_->toggles.push_back({tile, field, isOrderTab});
    // The inner lambda refers to isOn on the stack, so it relies on edit() calling it before
    // returning rather than keeping it.
    connect(tile, &LabelToggleTile::toggled, this,
            [this, field](bool isOn) { notifier_->edit([&](LabelTemplateValues& values) { values.*field = isOn; }); });
}

// Tiles appear in the order of the addToggle() calls. A new option needs a field in
// LabelTemplateValues and one call here; render() picks it up through bindings_.
QWidget* LabelTemplateEditorPage::buildProductSettings() {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(8);
    layout->addWidget(buildPresetsCard(false));
    layout->addWidget(buildBusinessInfoBanner());
    layout->addWidget(editorHeading(QStringLiteral("Etiket İçerik Ayarları"), column));
    using V = LabelTemplateValues;
    addToggle(column, false, QStringLiteral("Firma Adı / Logosu Göster"),
              QStringLiteral("Etiketin en üstünde firma logosunu veya adını basar"), &V::productShowBusinessName);
    addToggle(column, false, QStringLiteral("Marka Göster"), QStringLiteral("Ürünün markasını adının üstünde basar"),
              &V::productShowBrand);
    addToggle(column, false, QStringLiteral("Barkod Göster"), QStringLiteral("Çizgi barkod ve barkod numarasını basar"),
              &V::productShowBarcode);
    addToggle(column, false, QStringLiteral("Fiyat Göster"), QStringLiteral("Büyük punto ile ürün satış fiyatını basar"),
              &V::productShowPrice);
    addToggle(column, false, QStringLiteral("KDV Bilgisi Göster"),
              QStringLiteral("Fiyatın yanında \"KDV Dahil\" metnini ekler"), &V::productShowVat);
    bindings_->productSize = new LabelFontSizeSelector(column);
    layout->addWidget(bindings_->productSize);
    connect(bindings_->productSize, &LabelFontSizeSelector::sizeChosen, this, [this](const QString& size) {
        notifier_->edit([&](LabelTemplateValues& values) { values.productFontSize = size; });
    });
    layout->addStretch(1);
    return column;
}

// Follows the product tab but has no banner, so bannerLogo_ and bannerLine_ are set just once. Its
// font size goes to orderFontSize, apart from the product's, while the label size is shared.
QWidget* LabelTemplateEditorPage::buildOrderSettings() {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(8);
    layout->addWidget(buildPresetsCard(true));
    layout->addWidget(editorHeading(QStringLiteral("Sipariş Etiketi Ayarları"), column));
    using V = LabelTemplateValues;
    addToggle(column, true, QStringLiteral("Firma Adı / Logosu Göster"),
              QStringLiteral("Etiketin en üstünde firma adını basar"), &V::orderShowBusinessName);
    addToggle(column, true, QStringLiteral("Müşteri Adı Göster"), QStringLiteral("Sipariş sahibinin ad soyadını basar"),
              &V::orderShowCustomerName);
    addToggle(column, true, QStringLiteral("Sipariş No / Kodu Göster"), QStringLiteral("Örn: #ORD-2026-0042"),
              &V::orderShowOrderNo);
    addToggle(column, true, QStringLiteral("Tarih & Saat Göster"), QStringLiteral("Sipariş alma tarih saatini basar"),
              &V::orderShowDate);
    addToggle(column, true, QStringLiteral("Toplam Tutar Göster"), QStringLiteral("Sipariş toplam tutarını belirgin basar"),
              &V::orderShowTotalAmount);
    addToggle(column, true, QStringLiteral("Ürün Adedi Göster"), QStringLiteral("Paketteki toplam parça sayısını basar"),
              &V::orderShowItemsCount);
    bindings_->orderSize = new LabelFontSizeSelector(column);
    layout->addWidget(bindings_->orderSize);
    connect(bindings_->orderSize, &LabelFontSizeSelector::sizeChosen, this, [this](const QString& size) {
        notifier_->edit([&](LabelTemplateValues& values) { values.orderFontSize = size; });
    });
    layout->addStretch(1);
    return column;
}

// An empty stored name counts as no name, so the previews don't show a blank header.
QString LabelTemplateEditorPage::businessName() const {
    return settings_ && !settings_->businessName.isEmpty() ? settings_->businessName : kFallbackBusinessName;
}

// Writes the whole state to the widgets on each call instead of working out what changed, so it
// may be called at any time after buildScreen(), also with the same state twice.
void LabelTemplateEditorPage::render(const LabelTemplateEditorState& state) {
    const LabelTemplateValues& values = state.values;
    for (const Bindings::Toggle& toggle : bindings_->toggles) toggle.tile->setValue(values.*(toggle.field));
    for (const Bindings::Chip& chip : bindings_->chips) {
        // Keeps setChecked() from emitting toggled, so a redraw doesn't look like a choice by the
        // user.
        const QSignalBlocker blocker(chip.button);
        // A state of 60 by 40 checks that chip in both tabs and clears the rest. A size that
        // matches no preset leaves all chips unchecked.
        chip.button->setChecked(chip.preset.widthMm == values.widthMm && chip.preset.heightMm == values.heightMm);
    }
    bindings_->productSize->setSize(values.productFontSize);
    bindings_->orderSize->setSize(values.orderFontSize);
    const QString headingText = QStringLiteral("Canlı Önizleme (%1x%2 mm)").arg(values.widthMm).arg(values.heightMm);
    productHeading_->setText(headingText);
    orderHeading_->setText(headingText);
    const std::optional<QString> logo = settings_ ? settings_->businessLogo : std::nullopt;
    productPreview_->setContent(values, businessName(), logo);
    orderPreview_->setContent(values, businessName());
    // The banner shows a logo just when hasBusinessLogo() agrees, while the product preview above
    // receives the stored value as it is. The order preview gets the name alone.
    const bool hasLogo = settings_ && settings_->hasBusinessLogo();
    bannerLogo_->setLogo(hasLogo ? logo : std::nullopt);
    bannerLine_->setText(hasLogo ? QStringLiteral("Etiket başlığında İşletme Bilgileri logosu kullanılır.")
                                 : QStringLiteral("Logoyu değiştirmek için İşletme Bilgileri ekranını kullanabilirsiniz."));
    saveButton_->setEnabled(!state.isSaving);
    saveButton_->setText(state.isSaving ? QStringLiteral("Kaydediliyor…") : QStringLiteral("Kaydet"));
    // During a save the guard counts the form as clean, so it asks nothing then. If the save ends
    // with changes still open, the next render marks the form dirty again.
    guard_->setDirty(state.hasChanges && !state.isSaving);
}

// A call during a running save returns at once. Otherwise the settings are copied as they stand
// now, so a settings change that arrives during the save doesn't alter what is being saved.
void LabelTemplateEditorPage::startSave() {
    if (notifier_->state().isSaving) return;
    // The lambda captures nothing on purpose: it is gone when this function returns, but the
    // coroutine goes on. Its parameters are copied into the coroutine frame, which also keeps the
    // notifier alive until the save ends.
    auto saving = [](QPointer<LabelTemplateEditorPage> page, std::shared_ptr<LabelTemplateEditorNotifier> notifier,
                     std::optional<Settings> settings) -> QCoro::Task<void> {
        QCoro::Task<LabelTemplateEditorNotifier::SaveOutcome> task = notifier->save(std::move(settings));
        // The task is bound to the page, so the notice below depends on the page still being there
        // when the save finishes.
        const LabelTemplateEditorNotifier::SaveOutcome outcome = co_await GuardedTaskRunner::guarded(page.data(), std::move(task));
        // A closed screen shows nothing.
        AppNotice notice;
        // Success and failure both produce a notice from the outcome's message; only the colour
        // tells them apart.
        notice.text = outcome.message;
        notice.backgroundColor = outcome.isSuccess ? PosFixedColors::brandGreen : PosFixedColors::dangerRed;
        AppNotificationHost::show(notice);
    };
    GuardedTaskRunner::start(this, saving(this, notifier_, settings_), QStringLiteral("[LabelTemplateEditorPage]"));
}

// The tab is part of the key because a title may occur in both, as "Firma Adı / Logosu Göster"
// does. The title must match exactly; an unknown one gives null.
LabelToggleTile* LabelTemplateEditorPage::tile(const QString& title, bool isOrderTab) const {
    for (const Bindings::Toggle& toggle : bindings_->toggles) {
        if (toggle.isOrderTab == isOrderTab && toggle.tile->title() == title) return toggle.tile;
    }
    return nullptr;
}

LabelFontSizeSelector* LabelTemplateEditorPage::fontSizeSelector(bool isOrderTab) const {
    return isOrderTab ? bindings_->orderSize : bindings_->productSize;
}

// Gives null for a size that is not among the presets. The object names are no help here, as the
// chips of both tabs share them.
QPushButton* LabelTemplateEditorPage::presetChip(int widthMm, int heightMm, bool isOrderTab) const {
    for (const Bindings::Chip& chip : bindings_->chips) {
        if (chip.isOrderTab == isOrderTab && chip.preset.widthMm == widthMm && chip.preset.heightMm == heightMm) {
            return chip.button;
        }
    }
    return nullptr;
}

// Reads the product heading for both tabs, since render() gives the two the same text.
QString LabelTemplateEditorPage::previewHeading() const { return productHeading_->text(); }
QString LabelTemplateEditorPage::bannerLine() const { return bannerLine_->text(); }

// Each visit builds a new page without a parent and hands it to the router. The container is kept
// by reference and must outlive the registration.
void registerLabelTemplateEditorPage(Router& router, ProviderContainer& container) {
    router.registerPage(QStringLiteral("/settings/label-templates"),
                        [&container](const RouteState&) -> QWidget* { return new LabelTemplateEditorPage(container); });
}

}  // namespace korvala
