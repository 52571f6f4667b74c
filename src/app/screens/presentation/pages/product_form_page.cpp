/*
 * Builds the product form's page and ties its widgets to a ProductFormNotifier that holds the
 * form's state. Edits go from the sections to the notifier, whose listener calls render(), and
 * render() writes the state back into the widgets. Saves and category picks run as coroutines that
 * share ownership of the notifier, so they can finish after the page has gone. Ways out end in
 * leave(), which acts once and sets hasLeft_, the flag that late results, scans and photo picks
 * check before touching the page. The constructor's order matters: the notifier comes first, then
 * the card that reads it, then the listeners that render into the card.
 */
#include "presentation/pages/product_form_page.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <any>

#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "domain/repositories/i_product_repository.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/errors.h"
#include "platform/guarded_task_runner.h"
#include "platform/known_folders.h"
#include "platform/state/provider_container.h"
#include "platform/uuid.h"
#include "presentation/pages/product_form_category_sheet.h"
#include "presentation/pages/product_form_sections.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/pos_form_guard.h"
#include "presentation/widgets/pos_spinner.h"
#include "presentation/widgets/product_image.h"
#include "providers/product_form_services.h"
#include "providers/product_image_providers.h"
#include "providers/product_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/settings_providers.h"

namespace korvala {

namespace {

const QString kImageFailure = QStringLiteral("Ürün görseli kaydedilemedi.");

// A free coroutine with its arguments by value: the frame then owns a share of the notifier for
// the whole save, while the page is only watched. If the page is deleted before the save ends, the
// outcome is dropped and done is not called.
QCoro::Task<> runSave(std::shared_ptr<ProductFormNotifier> notifier, QPointer<ProductFormPage> page,
                      std::function<void(const ProductFormNotifier::SaveOutcome&)> done) {
    const ProductFormNotifier::SaveOutcome outcome = co_await notifier->save();
    if (page) done(outcome);
}

// The name and both lists are moved into the coroutine's frame, so they stay valid across
// suspension even when the sheet and the page are already deleted.
QCoro::Task<> runPickedCategory(std::shared_ptr<ProductFormNotifier> notifier, QString answer,
                                std::vector<QString> pool, std::vector<Json> vatList) {
    co_await notifier->choosePickedCategory(std::move(answer), std::move(pool), std::move(vatList));
}

}  // namespace

// The dialog blocks until it is answered; a cancelled one returns an empty path, which becomes
// "none" here.
std::optional<QString> FileDialogImagePicker::pickImage(QWidget* parent) {
    const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("Ürün Görseli Seç"), KnownFolders::fileDialogStart(true),
                                                      QStringLiteral("Görseller (*.png *.jpg *.jpeg *.webp *.bmp *.gif)"));
    if (path.isEmpty()) return std::nullopt;
    return path;
}

// ---- page ----

ProductFormPage::ProductFormPage(ProviderContainer& container, bool isEdit, std::optional<ProductEntity> product,
                                 Options options, QWidget* parent)
    : QWidget(parent),
      BarcodeScannerMixin(this, options.clock ? *options.clock : SystemClock::instance()),
      container_(container),
      options_(std::move(options)) {
    setObjectName(QStringLiteral("productFormPage"));
    if (!options_.picker) options_.picker = std::make_shared<FileDialogImagePicker>();
    // The default source has to be in place before the notifier is made, because the services
    // below receive only its raw pointer while options_ keeps the ownership.
    if (!options_.uuids) options_.uuids = std::make_shared<RandomUuidSource>();
    notifier_ = std::make_shared<ProductFormNotifier>(productFormServices(container_, options_.uuids.get(), options_.clock),
                                                      isEdit, std::move(product));

    // A missing support folder does not stop the form from opening. supportFolder_ stays empty,
    // and storing a picked photo is then refused in pickPhoto().
    try {
        supportFolder_ = *container_.read(appDocumentsDirectoryProvider);
    } catch (const std::exception& error) {
        qWarning().noquote() << "[ProductFormPage] support folder unavailable:" << error.what();
    }
    // The stored products' categories, for the pills, also when no product list was opened yet.
    try {
        const std::shared_ptr<StateController<std::vector<QString>>> holder =
            container_.read(productCategoriesStateProvider.notifier);
        // The repository is asked only when the shared list is empty, so categories that are
        // already there are not overwritten.
        if (holder->state().empty()) holder->setState(container_.read(productRepositoryProvider)->getCategories());
    } catch (const std::exception& error) {
        qWarning().noquote() << "[ProductFormPage] categories unavailable:" << error.what();
    }

    auto* frameLayout = new QVBoxLayout(this);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frame_ = new ProductFormFrame(buildCard());
    guard_ = new PosFormGuard(frame_, this);
    frameLayout->addWidget(guard_);
    // The confirmed way out calls leave() directly. Through requestClose() the form would still
    // count as dirty and the guard would be asked again.
    connect(guard_, &PosFormGuard::leaveConfirmed, this, [this] { leave(); });
    connect(frame_, &ProductFormFrame::backdropPressed, this, [this] { requestClose(); });
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    // The shortcut works while the focus is in this page or one of its children, so Ctrl+S pressed
    // elsewhere in the application does not save this form.
    save->setContext(Qt::WidgetWithChildrenShortcut);
    connect(save, &QShortcut::activated, this, [this] { startSave(); });
    bindSections();

    // The subscriptions are kept in members, so they last as long as the page. If a provider
    // throws, the failure is logged and the form opens with what could be read up to then.
    try {
        const std::shared_ptr<SettingsNotifier> settings = container_.read(settingsNotifierProvider.notifier);
        settingsSubscription_ = settings->addListener([this](const AsyncValue<Settings>&) {
            readVatList();
            render();
        });
        poolSubscription_ = container_.listen(categoryPoolProvider, [this](const std::shared_ptr<std::vector<QString>>& pool) {
            pool_ = *pool;
            render();
        });
        // The listener above is there for later changes of the pool; this read supplies its
        // present value.
        pool_ = *container_.read(categoryPoolProvider);
    } catch (const std::exception& error) {
        qWarning().noquote() << "[ProductFormPage] settings unavailable:" << error.what();
    }
    readVatList();
    stateSubscription_ = notifier_->addListener([this](const ProductFormState&) { render(); });
    initBarcodeScanner();
    sections_->field(ProductFormField::name)->edit()->setFocus();
}

// leave() may already have released the scanner, so disposeBarcodeScanner() has to bear a second
// call. It is repeated here for a page destroyed without having left.
ProductFormPage::~ProductFormPage() {
    hasLeft_ = true;
    disposeBarcodeScanner();
}

// Null when no sheet was opened, and again after the closed sheet has been deleted, because sheet_
// is a QPointer.
ProductFormCategorySheet* ProductFormPage::categorySheet() const { return sheet_.data(); }

// The card is made without a parent and handed to ProductFormFrame by the constructor. Title,
// button text and icon are chosen once from isEdit(), so notifier_ must exist before this runs.
QWidget* ProductFormPage::buildCard() {
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("productFormCard"));
    card->setProperty("posRole", QStringLiteral("page"));
    card->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(18, 12, 10, 8);
    title_ = new QLabel(notifier_->isEdit() ? QStringLiteral("Ürün Düzenle") : QStringLiteral("Yeni Ürün"), card);
    title_->setProperty("posRole", QStringLiteral("pageTitle"));
    bar->addWidget(title_, 1);
    closeButton_ = new QToolButton(card);
    closeButton_->setObjectName(QStringLiteral("productFormClose"));
    closeButton_->setText(QStringLiteral("✕"));
    closeButton_->setToolTip(QStringLiteral("Kapat"));
    closeButton_->setAutoRaise(true);
    // Without a focus policy, clicking the close button leaves the focus in the field being
    // edited, and Tab does not stop on it.
    closeButton_->setFocusPolicy(Qt::NoFocus);
    closeButton_->setMinimumSize(36, 36);
    connect(closeButton_, &QToolButton::clicked, this, [this] { requestClose(); });
    bar->addWidget(closeButton_);
    column->addLayout(bar);

    scroll_ = new QScrollArea(card);
    scroll_->setProperty("posRole", QStringLiteral("plain"));
    // The sections take the viewport's width and scroll only vertically; the horizontal bar is
    // switched off below.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sections_ = new ProductFormSections;
    sections_->setPeerLookup(container_.read(productImagePeerLookupProvider));
    scroll_->setWidget(sections_);
    column->addWidget(scroll_, 1);

    auto* saveBar = new QHBoxLayout;
    saveBar->setContentsMargins(16, 8, 16, 14);
    saveButton_ = new QPushButton(card);
    saveButton_->setObjectName(QStringLiteral("productFormSave"));
    saveButton_->setProperty("posRole", QStringLiteral("dialogConfirm"));
    saveButton_->setFixedHeight(50);
    saveButton_->setText(notifier_->isEdit() ? QStringLiteral("Değişiklikleri Kaydet") : QStringLiteral("Ürünü Kaydet"));
    saveButton_->setIcon(style()->standardIcon(notifier_->isEdit() ? QStyle::SP_DialogSaveButton : QStyle::SP_DialogApplyButton));
    connect(saveButton_, &QPushButton::clicked, this, [this] { startSave(); });
    // render() takes the icon off the button during a save and needs this copy to put it back.
    saveIcon_ = saveButton_->icon();
    // The spinner is a child of the button and in no layout, so render() positions it by hand in
    // the button's own coordinates.
    saveSpinner_ = new PosSpinner(Qt::white, 18, saveButton_);
    saveSpinner_->setObjectName(QStringLiteral("productFormSaveSpinner"));
    saveSpinner_->hide();
    saveBar->addWidget(saveButton_);
    column->addLayout(saveBar);
    return card;
}

// The lambdas hold the notifier as a raw pointer. That relies on notifier_ being set once in the
// constructor and never replaced while the page lives.
void ProductFormPage::bindSections() {
    ProductFormNotifier* const form = notifier_.get();
    connect(sections_, &ProductFormSections::textEdited, this, [this, form](ProductFormField field, const QString& text) {
        if (field == ProductFormField::vat) {
            form->typeVat(text);
        } else {
            form->setText(field, text);
        }
        // A filtered keystroke leaves the state as it was; the field still shows the state.
        render();
    });
    connect(sections_, &ProductFormSections::unitChosen, this, [form](const QString& key) { form->selectUnit(key); });
    connect(sections_, &ProductFormSections::vatChosen, this, [form](int rate) { form->pickVatRate(rate); });
    // vatList_ is read at the moment of the click, through this, so a settings change since the
    // binding is taken into account.
    connect(sections_, &ProductFormSections::categoryChosen, this,
            [this, form](const QString& name) { form->selectCategory(name, vatList_); });
    connect(sections_, &ProductFormSections::categoryPickerRequested, this, [this] { openCategorySheet(); });
    connect(sections_, &ProductFormSections::extrasToggled, this,
            [form] { form->setShowExtras(!form->state().showExtras); });
    connect(sections_, &ProductFormSections::photoRequested, this, [this] { showPhotoMenu(); });
    connect(sections_, &ProductFormSections::internalBarcodeRequested, this, [form] { form->generateInternalBarcode(); });
}

// Settings that are not loaded yet and settings that cannot be read end the same way: the list is
// parsed from an empty text and replaces the former one.
void ProductFormPage::readVatList() {
    std::optional<Settings> settings;
    try {
        settings = container_.read(settingsNotifierProvider.notifier)->state().value();
    } catch (const std::exception& error) {
        qWarning().noquote() << "[ProductFormPage] settings unavailable:" << error.what();
    }
    vatList_ = product_form::parseVatCategories(settings ? settings->vatCategories : QString());
}

// The single path from state to widgets, run for state, settings and pool changes as well as after
// a save. It may be called at any time and does nothing until the sections exist.
void ProductFormPage::render() {
    if (!sections_) return;
    const ProductFormState& state = notifier_->state();
    // Nothing is validated while errors_ is empty, so a user filling in a new form sees no errors
    // before the first save attempt. After one, each render checks the remaining errors against
    // the current state.
    if (!errors_.isEmpty()) errors_ = errors_.stillStanding(ProductFormNotifier::validate(state));
    sections_->render(state, pool_, errors_, supportFolder_);
    saveButton_->setEnabled(!state.isSaving);
    saveButton_->setProperty("busy", state.isSaving);
    // The spinner stands where the icon was, before the text.
    saveButton_->setIcon(state.isSaving ? QIcon() : saveIcon_);
    if (state.isSaving) {
        // The spinner is 18 wide and starts 28 left of the centred text, which leaves a gap of 10.
        // A button 640 × 50 with a text 140 wide puts it at x 222, y 16; the lower bound of 8
        // keeps it inside a narrow button.
        const int textWidth = saveButton_->fontMetrics().horizontalAdvance(saveButton_->text());
        saveSpinner_->move(std::max(8, (saveButton_->width() - textWidth) / 2 - 28), (saveButton_->height() - 18) / 2);
    }
    saveSpinner_->setVisible(state.isSaving);
    // A style sheet rule that depends on a dynamic property such as "busy" is not applied again
    // when the property changes; unpolish and polish force it.
    saveButton_->style()->unpolish(saveButton_);
    saveButton_->style()->polish(saveButton_);
    // The form does not count as dirty during a save, so the guard does not hold up someone who
    // leaves while it runs.
    guard_->setDirty(state.isDirty && !state.isSaving);
    // The chain is asked for on each render and linked pair by pair with the save button last:
    // fields a and b give a→b, b→save.
    std::vector<QWidget*> chain = sections_->focusChain();
    chain.push_back(saveButton_);
    for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

// Runs a task under the guarded runner and counts it for isBusy(). The wrapper is a lambda without
// captures because a coroutine's frame keeps its parameters but not the captures of a temporary
// lambda. The count goes down on success and on failure, and only if the page still exists.
void ProductFormPage::track(QCoro::Task<> task) {
    ++pendingTasks_;
    const QPointer<ProductFormPage> page(this);
    GuardedTaskRunner::start(this, [](QCoro::Task<> inner, QPointer<ProductFormPage> self) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (...) {
            if (self) --self->pendingTasks_;
            // Thrown on so that the guarded runner, which was given the page's tag, still receives
            // the failure.
            throw;
        }
        if (self) --self->pendingTasks_;
    }(std::move(task), page), QStringLiteral("[ProductFormPage]"));
}

// The button, Ctrl+S and Enter all come here, so this one check turns away a second save while the
// state says one is running, and a save after the page has left.
void ProductFormPage::startSave() {
    if (notifier_->state().isSaving || hasLeft_) return;
    const QPointer<ProductFormPage> page(this);
    track(runSave(notifier_, page, [page](const ProductFormNotifier::SaveOutcome& outcome) {
        if (page) page->afterSave(outcome);
    }));
}

void ProductFormPage::afterSave(const ProductFormNotifier::SaveOutcome& outcome) {
    using Kind = ProductFormNotifier::SaveOutcome::Kind;
    // Closed while the save ran: the save went on, the page has nothing more to show.
    if (hasLeft_) return;
    // The whole set is replaced, so errors of an earlier attempt vanish when this outcome carries
    // none. An outcome that is neither saved nor failed shows its errors in the form without a
    // notice.
    errors_ = outcome.errors;
    render();
    if (outcome.kind == Kind::saved) {
        // Noticed before leaving: the router may delete this page as it pops it.
        notify(outcome.notice, false, 4000);
        leave();
    } else if (outcome.kind == Kind::failed) {
        notify(outcome.notice, true, 4000);
    }
}

// Leaving during a save does not cancel it: the coroutine has its own share of the notifier, and
// afterSave() returns early on hasLeft_. With unsaved changes and no save running, the guard
// decides and answers through leaveConfirmed.
void ProductFormPage::requestClose() {
    const ProductFormState& state = notifier_->state();
    if (!state.isDirty || state.isSaving) {
        leave();
    } else {
        guard_->requestBack();
    }
}

void ProductFormPage::leave() {
    if (hasLeft_) return;
    // Set before the callback or the router runs, so that a second request arriving during the way
    // out returns at once. The scanner is released here too, while the page certainly still
    // exists.
    hasLeft_ = true;
    disposeBarcodeScanner();
    if (options_.leave) {
        options_.leave();
        return;
    }
    try {
        if (const std::shared_ptr<Router> router = container_.read(routerProvider)) router->pop();
    } catch (const std::exception& error) {
        qWarning().noquote() << "[ProductFormPage] leaving failed:" << error.what();
    }
}

void ProductFormPage::notify(const QString& text, bool isError, int milliseconds) {
    AppNotice notice;
    notice.text = text;
    notice.backgroundColor = isError ? PosFixedColors::dangerRed : PosFixedColors::brandGreen;
    notice.duration = std::chrono::milliseconds(milliseconds);
    if (options_.notify) {
        options_.notify(std::move(notice));
    } else {
        AppNotificationHost::show(std::move(notice));
    }
}

// One sheet at a time. The pool and VAT list are copied, so the answer is handled with the same
// lists the sheet was opened with, even if the providers deliver new ones meanwhile.
void ProductFormPage::openCategorySheet() {
    if (sheet_) return;
    const std::vector<QString> pool = pool_;
    const std::vector<Json> vatList = vatList_;
    sheet_ = new ProductFormCategorySheet(pool, notifier_->state().selectedCategory, this);
    // Closing deletes the sheet, which sets sheet_ back to null and lets the next request open a
    // new one.
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    const std::shared_ptr<ProductFormNotifier> form = notifier_;
    connect(sheet_, &QDialog::accepted, this, [this, form, pool, vatList] {
        if (!sheet_) return;
        track(runPickedCategory(form, sheet_->chosenName(), pool, vatList));
    });
    // open() returns at once, so the answer arrives through the accepted connection made above.
    sheet_->open();
}

// The menu object is reused, but its entries are rebuilt on each opening, because the remove entry
// depends on whether the form has an image now.
void ProductFormPage::showPhotoMenu() {
    if (!photoMenu_) {
        photoMenu_ = new QMenu(this);
        photoMenu_->setObjectName(QStringLiteral("productPhotoMenu"));
    }
    photoMenu_->clear();
    QAction* pick = photoMenu_->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QStringLiteral("Galeriden veya dosyadan seç"));
    connect(pick, &QAction::triggered, this, [this] { pickPhoto(); });
    if (notifier_->state().imageUrl) {
        QAction* remove = photoMenu_->addAction(style()->standardIcon(QStyle::SP_TrashIcon), QStringLiteral("Fotoğrafı Kaldır"));
        remove->setObjectName(QStringLiteral("removePhoto"));
        connect(remove, &QAction::triggered, this, [this] { removePhoto(); });
    }
    // The menu opens at the photo tile's lower left corner, mapped to the screen because popup()
    // takes global coordinates.
    photoMenu_->popup(sections_->photoTile()->mapToGlobal(QPoint(0, sections_->photoTile()->height())));
}

void ProductFormPage::pickPhoto() {
    // A failure must stay here: an exception leaving a slot ends the program.
    try {
        const std::optional<QString> picked = options_.picker->pickImage(this);
        // A cancelled dialog ends quietly, with no log and no notice. hasLeft_ is checked after
        // the pick because events are still handled while a file dialog is open, and the page can
        // leave in that time.
        if (!picked || hasLeft_) return;
        // Thrown into the handler below, so a missing folder is logged and shown like any other
        // failure to store the image.
        if (!supportFolder_) throw StateError(kImageFailure);
        const QString target = notifier_->storePickedImage(*picked, *supportFolder_);
        // The cache is emptied before the new path is set, since setting it leads to a render. If
        // the stored file has the same path as the former one, the old picture could otherwise be
        // drawn again.
        ProductImage::clearCache();
        notifier_->setImageUrl(target);
    } catch (const std::exception& error) {
        TelemetryService::instance().logError(error, QString(), QStringLiteral("product_form_photo"), TelemetryLevel::error);
        notify(kImageFailure, true, 4000);
    } catch (...) {
        // A thrown object that is no std::exception has nothing to pass to the log, so a
        // StateError with the notice's text is logged for it.
        TelemetryService::instance().logError(StateError(kImageFailure), QString(), QStringLiteral("product_form_photo"),
                                              TelemetryLevel::error);
        notify(kImageFailure, true, 4000);
    }
}

// Only the form's state loses the image here; no file is touched.
void ProductFormPage::removePhoto() {
    if (!hasLeft_) notifier_->setImageUrl(std::nullopt);
}

// The typed copy is removed before applyScan() runs. For example, "Süt" followed by the scan
// 8690000000012 in the focused name field goes back to "Süt".
void ProductFormPage::onBarcodeScanned(const QString& code) {
    if (hasLeft_ || !isVisible()) return;
    // The wedge typed the code into the focused field as well; that copy is taken back out.
    for (const ProductFormField field : {ProductFormField::name, ProductFormField::price, ProductFormField::purchasePrice,
                                         ProductFormField::quantity, ProductFormField::minStock, ProductFormField::vat,
                                         ProductFormField::minimumWeight}) {
        if (!sections_->field(field)->edit()->hasFocus()) continue;
        const QString text = notifier_->state().text(field);
        // A field may keep only part of what was typed, so the reduced forms are tried after the
        // full code. The loop stops at the first that ends the text, which keeps one scan from
        // being cut off twice.
        for (const QString& typed : {code, product_form::digitsOnly(code), product_form::decimalDigits(code)}) {
            if (!typed.isEmpty() && text.endsWith(typed)) {
                notifier_->setText(field, text.chopped(typed.size()));
                break;
            }
        }
    }
    const QString normalized = notifier_->applyScan(code);
    // The notice shows the code as applyScan() returned it, which need not equal the scanned text.
    notify(QStringLiteral("Barkod okundu: ") + normalized, false, 2000);
}

// Receives keys the focused child did not handle. Enter with a modifier goes on to the base class;
// a plain one is accepted even as a repeat, so no parent widget acts on it.
void ProductFormPage::keyPressEvent(QKeyEvent* event) {
    const bool isEnter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isEnter && event->modifiers() == Qt::NoModifier) {
        // A held key repeats; one save is what was meant.
        if (!event->isAutoRepeat()) startSave();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Both factories keep a reference to the container, so it must outlive the router's use of them.
// Each call makes a new page without a parent.
void registerProductFormPages(Router& router, ProviderContainer& container) {
    router.registerPage(QStringLiteral("/products/add"), [&container](const RouteState&) {
        return new ProductFormPage(container, false, std::nullopt);
    });
    router.registerPage(QStringLiteral("/products/edit/:id"), [&container](const RouteState& state) {
        std::optional<ProductEntity> product;
        // The pointer form of any_cast gives null instead of throwing when the extra value is
        // absent or of another type. The page then opens in edit mode without a product; the id in
        // the path is not read here.
        if (const auto* handed = std::any_cast<ProductEntity>(&state.extra)) product = *handed;
        return new ProductFormPage(container, true, std::move(product));
    });
}

}  // namespace korvala

// Compiled here, not with the other screens' meta-objects: they need not compile again when the
// product record changes.
#include "moc_product_form_page.cpp"
