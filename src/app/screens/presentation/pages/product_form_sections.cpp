/*
 * Builds the body of the product form as Qt widgets and mirrors a ProductFormState onto them. The
 * constructor makes the main card and the collapsible extras, and addField registers each text
 * field in fields_, where the other methods look it up. What the user does leaves as signals, and
 * the answer comes back through render, which writes texts, messages, pills, photo and visibility.
 * render sets texts in a way that does not raise textEdited, so showing a state is not reported as
 * typing. A render may replace pills, so focusChain has to be asked again after it.
 */
#include "presentation/pages/product_form_sections.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "presentation/widgets/deferred_rebuild.h"
#include "presentation/widgets/pos_flow_layout.h"
#include "presentation/widgets/product_image.h"
#include "presentation/widgets/drawn_icons.h"
#include "presentation/widgets/sales/catalog_icons.h"

namespace korvala {

namespace {

// Side of the picture in pixels. The tile around it is 4 larger, 56, because its layout keeps a 2
// px margin on each side.
constexpr int kPhotoSide = 52;

QLabel* formLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

// Only price and quantity read isWeighed; the other captions are the same for both kinds of
// product. The empty string at the end answers a value outside the listed enumerators.
QString fieldLabel(ProductFormField which, bool isWeighed) {
    switch (which) {
        case ProductFormField::name: return QStringLiteral("Ürün Adı *");
        case ProductFormField::price: return isWeighed ? QStringLiteral("Kg Satış Fiyatı *") : QStringLiteral("Satış Fiyatı *");
        case ProductFormField::quantity: return isWeighed ? QStringLiteral("Stok (Kg)") : QStringLiteral("Stok Miktarı");
        case ProductFormField::purchasePrice: return QStringLiteral("Alış / Maliyet Fiyatı");
        case ProductFormField::barcode: return QStringLiteral("Barkod (Opsiyonel)");
        case ProductFormField::minStock: return QStringLiteral("Kritik Stok Uyarısı (Min)");
        case ProductFormField::minimumWeight: return QStringLiteral("Minimum Tartım Eşiği (gr)");
        case ProductFormField::vat: return QStringLiteral("KDV Oranı");
    }
    return {};
}

// QLineEdit::setText puts the cursor at the end and drops the selection, which would disturb
// typing in the middle of a text on each render. An unchanged text therefore returns at once, and
// a changed one gets its cursor back.
void setTextKeepingCursor(QLineEdit* edit, const QString& text) {
    if (edit->text() == text) return;
    const int cursor = edit->cursorPosition();
    edit->setText(text);
    // The old position may lie past a shorter text: cursor 4 in "1250" becomes 2 when the new text
    // is "12".
    edit->setCursorPosition(std::min(cursor, int(text.size())));
}

// The posRole property and the object name are hooks for style rules. WA_StyledBackground makes
// the frame paint the background such a rule gives it.
QFrame* surfaceCard(QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("productFormSurface"));
    card->setFrameShape(QFrame::StyledPanel);
    card->setProperty("posRole", QStringLiteral("surface"));
    card->setAttribute(Qt::WA_StyledBackground);
    return card;
}

// One line, cut with an ellipsis at whatever width the layout gives it.
class ExtrasSubtitleLabel final : public QLabel {
public:
    // With the Ignored policy the text's own width has no say in the layout. Otherwise a long
    // subtitle would hold the form wide, and each shortened text would change the size it was
    // shortened for.
    explicit ExtrasSubtitleLabel(QWidget* parent) : QLabel(parent) { setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); }
    void setFullText(const QString& text) {
        full_ = text;
        setToolTip(text);
        elide();
    }

protected:
    // Cuts again from full_, not from the text on show, so that a label that grows wider gets its
    // lost words back.
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    // The width is held at zero or more, as margins can leave a contents rectangle with a negative
    // width before the first layout.
    void elide() { setText(fontMetrics().elidedText(full_, Qt::ElideRight, std::max(0, contentsRect().width()))); }
    QString full_;
};

// A message line keeps its height while hidden: the fields under it never move as it comes and goes.
void keepPlaceWhenHidden(QLabel* message) {
    // sizePolicy() returns a copy, so the changed policy has to be set back on the label.
    QSizePolicy kept = message->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    message->setSizePolicy(kept);
    // An empty label may ask for less than a line of text; the minimum makes the reserved place
    // one line high from the start. A message that wraps to two lines still grows beyond it.
    message->setMinimumHeight(message->fontMetrics().lineSpacing());
}

}  // namespace

// ---- text field ----

ProductFormTextField::ProductFormTextField(const QString& label, QWidget* parent)
    : QWidget(parent), label_(formLabel(label, this)), edit_(new QLineEdit(this)), message_(new QLabel(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addWidget(label_);
    column->addWidget(edit_);
    column->addWidget(message_);
    edit_->setMinimumHeight(34);
    message_->setStyleSheet(QStringLiteral("color: #DC2626;"));
    message_->setWordWrap(true);
    keepPlaceWhenHidden(message_);
    message_->hide();
}

// Presence decides, not content: nullopt hides the line and removes the border, while an empty
// string that is present still marks the field in red. Text, visibility, property and style are
// set together on each call, so no trace of an earlier error stays.
void ProductFormTextField::setMessage(const std::optional<QString>& text) {
    message_->setText(text.value_or(QString()));
    message_->setVisible(text.has_value());
    edit_->setProperty("invalid", text.has_value());
    edit_->setStyleSheet(text ? QStringLiteral("QLineEdit { border: 1px solid #DC2626; }") : QString());
}

// ---- pills ----

ProductFormPillRow::ProductFormPillRow(QWidget* parent) : QWidget(parent) { new PosFlowLayout(this, 6); }

// Equal labels in equal order leave the row untouched, which keeps focus across renders. New pills
// start unchecked, so setSelected has to follow a call that changed the labels.
void ProductFormPillRow::setPills(const std::vector<QString>& labels) {
    if (labels == labels_) return;
    // Focus has to be read before the old pills are dropped from pills_, since that list is the
    // way to find them.
    const bool hadFocus = std::any_of(pills_.begin(), pills_.end(), [](QPushButton* b) { return b->hasFocus(); });
    // This can run inside a pill's own clicked signal, when the receiver of pillPressed renders at
    // once. Deleting the sender there would pull it away under its running handler, so its removal
    // is put off.
    for (QPushButton* pill : pills_) discardLater(pill);
    pills_.clear();
    labels_ = labels;
    for (const QString& label : labels_) {
        auto* pill = new QPushButton(label, this);
        pill->setCheckable(true);
        pill->setProperty("posRole", QStringLiteral("chip"));
        pill->setFocusPolicy(Qt::StrongFocus);
        // The row watches its pills' key presses itself, which is how eventFilter gets the arrow
        // keys.
        pill->installEventFilter(this);
        // The state decides what is selected; a press only reports.
        connect(pill, &QPushButton::clicked, this, [this, pill, label] {
            // The click has already flipped the checkable button, so this flips it back before
            // anyone is told. Pressing a checked "%20" unchecks it, this line checks it again, and
            // setSelected changes it later if the state does. setChecked raises toggled but not
            // clicked, so the handler does not call itself. The emit comes last because a receiver
            // may replace the pills.
            pill->setChecked(!pill->isChecked());
            emit pillPressed(label);
        });
        layout()->addWidget(pill);
        pills_.push_back(pill);
    }
    // Focus goes to the first new pill, whichever pill had it before; without this, keyboard users
    // would lose their place in the row.
    if (hadFocus && !pills_.empty()) pills_.front()->setFocus();
}

// Relies on labels_ and pills_ having the same order and length, which setPills keeps. A nullopt,
// or a label that no pill has, leaves the whole row unchecked.
void ProductFormPillRow::setSelected(const std::optional<QString>& label) {
    for (std::size_t i = 0; i < pills_.size(); ++i) {
        const bool isSelected = label && labels_[i] == *label;
        pills_[i]->setChecked(isSelected);
        QFont font = pills_[i]->font();
        font.setWeight(isSelected ? QFont::Bold : QFont::Medium);
        pills_[i]->setFont(font);
    }
}

// Gives nullptr for an unknown label and the first match if a label occurs twice. The pointer is
// good until setPills next changes the labels.
QPushButton* ProductFormPillRow::pill(const QString& label) const {
    for (std::size_t i = 0; i < pills_.size(); ++i) {
        if (labels_[i] == label) return pills_[i];
    }
    return nullptr;
}

// Turns arrow keys into focus moves within the row, without choosing a pill. Other keys go on to
// the button, so Space still clicks it.
bool ProductFormPillRow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    int step = 0;
    if (key == Qt::Key_Right || key == Qt::Key_Down) step = 1;
    if (key == Qt::Key_Left || key == Qt::Key_Up) step = -1;
    if (step == 0) return QWidget::eventFilter(watched, event);
    const auto at = std::find(pills_.begin(), pills_.end(), watched);
    // A pill already taken out of pills_ can still deliver a key until it is deleted; its event is
    // let through.
    if (at == pills_.end()) return false;
    // The size is added before the remainder because C++ gives a negative remainder for a negative
    // number. With four pills, left from index 0 is (0 - 1 + 4) % 4 = 3, and right from index 3 is
    // (3 + 1 + 4) % 4 = 0.
    const auto index = (at - pills_.begin() + step + std::ptrdiff_t(pills_.size())) % std::ptrdiff_t(pills_.size());
    pills_[std::size_t(index)]->setFocus(Qt::OtherFocusReason);
    return true;
}

// ---- price and stock ----

ProductPriceStockRow::ProductPriceStockRow(QWidget* price, QWidget* stock, QWidget* parent)
    : QWidget(parent), layout_(new QBoxLayout(QBoxLayout::TopToBottom, this)) {
    // Starts stacked until the first resize tells the real width. Adding price and stock to this
    // layout also makes them children of the row, which matters because buildCard creates them
    // without a parent. Equal stretch gives both the same share.
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(12);
    layout_->addWidget(price, 1);
    layout_->addWidget(stock, 1);
}

void ProductPriceStockRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The limit itself counts as wide: 359 px stacks the two fields and 360 px puts them side by
    // side. The direction is set only when it differs, so an ordinary resize does not invalidate
    // the layout once more.
    const auto direction = event->size().width() >= sideBySideWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (layout_->direction() != direction) layout_->setDirection(direction);
}

// ---- sections ----

ProductFormSections::ProductFormSections(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(12);
    // Both builders have to run before render or focusChain: together they fill fields_, and those
    // methods use at(), which throws for a field that was never added.
    column->addWidget(buildCard());
    column->addWidget(buildExtras());
    column->addStretch(1);
}

// Registers the field under its enumerator and names it after the enumerator's number, so
// reordering the enum renames the widgets. The connection uses textEdited, which fires for user
// input but not for setText, and this is what keeps render from echoing back as an edit.
ProductFormTextField* ProductFormSections::addField(ProductFormField which, const QString& label, QWidget* parent) {
    auto* field = new ProductFormTextField(label, parent);
    field->setObjectName(QStringLiteral("productField%1").arg(int(which)));
    fields_[which] = field;
    connect(field->edit(), &QLineEdit::textEdited, this, [this, which](const QString& text) { emit textEdited(which, text); });
    return field;
}

QWidget* ProductFormSections::buildCard() {
    QFrame* card = surfaceCard(this);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);

    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(10);
    ProductFormTextField* name = addField(ProductFormField::name, fieldLabel(ProductFormField::name, false), card);
    nameRow->addWidget(name, 1);
    photoTile_ = new QToolButton(card);
    photoTile_->setObjectName(QStringLiteral("productPhotoTile"));
    photoTile_->setFixedSize(kPhotoSide + 4, kPhotoSide + 4);
    photoTile_->setIconSize(QSize(26, 26));
    photoTile_->setFocusPolicy(Qt::StrongFocus);
    connect(photoTile_, &QToolButton::clicked, this, &ProductFormSections::photoRequested);
    // A button with a layout of its own: renderPhoto puts the picture in it, on top of the icon's
    // place.
    auto* photoLayout = new QVBoxLayout(photoTile_);
    photoLayout->setContentsMargins(2, 2, 2, 2);
    nameRow->addWidget(photoTile_, 0, Qt::AlignBottom);
    column->addLayout(nameRow);

    auto* categoryHeader = new QHBoxLayout;
    categoryLabel_ = formLabel(QStringLiteral("Kategori *"), card);
    categoryHeader->addWidget(categoryLabel_);
    categoryHeader->addStretch(1);
    // The text stays empty here, since it depends on the category pool that render receives.
    categoryPicker_ = new QPushButton(QIcon(catalogIcon(CatalogIcon::search, posColors(this).iconMuted, 32)), QString(), card);
    categoryPicker_->setProperty("posRole", QStringLiteral("textAction"));
    categoryPicker_->setObjectName(QStringLiteral("categoryPickerButton"));
    connect(categoryPicker_, &QPushButton::clicked, this, &ProductFormSections::categoryPickerRequested);
    categoryHeader->addWidget(categoryPicker_);
    column->addLayout(categoryHeader);
    categoryPills_ = new ProductFormPillRow(card);
    connect(categoryPills_, &ProductFormPillRow::pillPressed, this, &ProductFormSections::categoryChosen);
    column->addWidget(categoryPills_);
    categoryMessage_ = new QLabel(card);
    categoryMessage_->setStyleSheet(QStringLiteral("color: #DC2626;"));
    keepPlaceWhenHidden(categoryMessage_);
    categoryMessage_->hide();
    column->addWidget(categoryMessage_);

    column->addWidget(formLabel(QStringLiteral("Satış Birimi *"), card));
    unitPills_ = new ProductFormPillRow(card);
    std::vector<QString> unitLabels;
    // The unit labels are set once here; render later just moves the selection among them.
    for (const ProductUnitOption& option : productUnitOptions()) unitLabels.push_back(option.label);
    unitPills_->setPills(unitLabels);
    connect(unitPills_, &ProductFormPillRow::pillPressed, this, [this](const QString& label) {
        // Pills know labels but the state holds keys, so the pressed label is translated back
        // through the same option list that supplied it.
        for (const ProductUnitOption& option : productUnitOptions()) {
            if (option.label == label) emit unitChosen(option.key);
        }
    });
    column->addWidget(unitPills_);

    // Price and stock have no parent for the moment; priceStockRow_ adopts them a few lines below.
    ProductFormTextField* price = addField(ProductFormField::price, fieldLabel(ProductFormField::price, false), nullptr);
    price->edit()->setPlaceholderText(QStringLiteral("₺"));
    ProductFormTextField* stock = addField(ProductFormField::quantity, fieldLabel(ProductFormField::quantity, false), nullptr);
    stock->edit()->setPlaceholderText(QStringLiteral("Boş = Stoksuz"));
    priceStockRow_ = new ProductPriceStockRow(price, stock, card);
    column->addWidget(priceStockRow_);
    return card;
}

QWidget* ProductFormSections::buildExtras() {
    QFrame* panel = surfaceCard(this);
    panel->setObjectName(QStringLiteral("productFormExtras"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 8, 12, 12);
    column->setSpacing(10);
    extrasHeader_ = new QPushButton(panel);
    extrasHeader_->setObjectName(QStringLiteral("extrasHeader"));
    extrasHeader_->setFlat(true);
    // A push button computes its size hint from its text and icon, not from a layout inside it, so
    // room for the two title lines is given by hand.
    extrasHeader_->setMinimumHeight(48);
    auto* headerRow = new QHBoxLayout(extrasHeader_);
    headerRow->setContentsMargins(4, 4, 4, 4);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto* title = formLabel(QStringLiteral("Ek Seçenekler"), extrasHeader_);
    extrasSubtitle_ = new ExtrasSubtitleLabel(extrasHeader_);
    extrasSubtitle_->setProperty("posRole", QStringLiteral("mutedText"));
    titles->addWidget(title);
    titles->addWidget(extrasSubtitle_);
    headerRow->addLayout(titles, 1);
    auto* arrow = new QLabel(extrasHeader_);
    arrow->setObjectName(QStringLiteral("extrasArrow"));
    headerRow->addWidget(arrow);
    // Labels lying on the button would otherwise be the target of the mouse; made transparent,
    // they let hover and clicks reach extrasHeader_.
    for (QWidget* child : {static_cast<QWidget*>(title), static_cast<QWidget*>(extrasSubtitle_), static_cast<QWidget*>(arrow)}) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    connect(extrasHeader_, &QPushButton::clicked, this, &ProductFormSections::extrasToggled);
    column->addWidget(extrasHeader_);

    extrasBody_ = new QWidget(panel);
    auto* body = new QVBoxLayout(extrasBody_);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(10);
    auto* divider = new QFrame(extrasBody_);
    divider->setProperty("posRole", QStringLiteral("divider"));
    body->addWidget(divider);
    body->addWidget(formLabel(fieldLabel(ProductFormField::vat, false), extrasBody_));
    auto* vatRow = new QHBoxLayout;
    vatPills_ = new ProductFormPillRow(extrasBody_);
    std::vector<QString> vatLabels;
    for (const int rate : productVatChoices()) vatLabels.push_back(QStringLiteral("%") + QString::number(rate));
    vatPills_->setPills(vatLabels);
    // Undoes the label format used just above: mid(1) drops the percent sign, so "%20" becomes
    // "20" and is emitted as 20.
    connect(vatPills_, &ProductFormPillRow::pillPressed, this,
            [this](const QString& label) { emit vatChosen(label.mid(1).toInt()); });
    vatRow->addWidget(vatPills_, 1);
    // Free entry beside the pills. Its caption stands above the whole row, so the field's own
    // label is empty and hidden, and render leaves that label alone.
    ProductFormTextField* vat = addField(ProductFormField::vat, QString(), extrasBody_);
    vat->label()->hide();
    vat->setFixedWidth(82);
    vat->edit()->setPlaceholderText(QStringLiteral("%"));
    vatRow->addWidget(vat, 0, Qt::AlignTop);
    body->addLayout(vatRow);
    ProductFormTextField* purchase =
        addField(ProductFormField::purchasePrice, fieldLabel(ProductFormField::purchasePrice, false), extrasBody_);
    purchase->edit()->setPlaceholderText(QStringLiteral("₺"));
    body->addWidget(purchase);
    auto* barcodeRow = new QHBoxLayout;
    ProductFormTextField* barcode = addField(ProductFormField::barcode, fieldLabel(ProductFormField::barcode, false), extrasBody_);
    barcodeRow->addWidget(barcode, 1);
    internalBarcode_ = new QToolButton(extrasBody_);
    internalBarcode_->setObjectName(QStringLiteral("internalBarcodeButton"));
    internalBarcode_->setText(QStringLiteral("İç EAN-13"));
    internalBarcode_->setToolTip(QStringLiteral("İç EAN-13 Barkod Üret"));
    internalBarcode_->setMinimumHeight(34);
    internalBarcode_->setFocusPolicy(Qt::StrongFocus);
    connect(internalBarcode_, &QToolButton::clicked, this, &ProductFormSections::internalBarcodeRequested);
    barcodeRow->addWidget(internalBarcode_, 0, Qt::AlignVCenter);
    body->addLayout(barcodeRow);
    body->addWidget(addField(ProductFormField::minStock, fieldLabel(ProductFormField::minStock, false), extrasBody_));
    body->addWidget(addField(ProductFormField::minimumWeight, fieldLabel(ProductFormField::minimumWeight, false), extrasBody_));
    column->addWidget(extrasBody_);
    extrasBody_->hide();
    return panel;
}

// Makes a new ProductImage only when the picture's address changes, so the many renders caused by
// typing keep the one on show. Icon, tooltip and border are set on each call.
void ProductFormSections::renderPhoto(const ProductFormState& state, const std::optional<QString>& supportFolder) {
    const QString barcode = state.text(ProductFormField::barcode).trimmed();
    if (state.imageUrl != shownImage_ || (photo_ && !state.imageUrl)) {
        discardLater(photo_);
        // A QPointer empties itself when the object is really deleted, which comes later here, so
        // it is cleared by hand to stop further use.
        photo_ = nullptr;
        shownImage_ = state.imageUrl;
        if (state.imageUrl) {
            photo_ = new ProductImage(state.imageUrl, barcode, kPhotoSide, supportFolder, photoTile_);
            // The lookup is handed over at creation alone, so setPeerLookup has to be called
            // before the render that first shows a picture.
            if (peers_) photo_->setPeerLookup(peers_);
            photo_->setAttribute(Qt::WA_TransparentForMouseEvents);
            photoTile_->layout()->addWidget(photo_);
        }
    }
    photoTile_->setIcon(state.imageUrl ? QIcon() : QIcon(addPhotoIcon(posColors(this).iconMuted, 48)));
    photoTile_->setToolTip(state.imageUrl ? QStringLiteral("Fotoğrafı Değiştir") : QStringLiteral("Fotoğraf Ekle"));
    photoTile_->setStyleSheet(state.imageUrl ? QStringLiteral("QToolButton { border: 2px solid #11875D; border-radius: 8px; }")
                                             : QStringLiteral("QToolButton { border-radius: 8px; }"));
}

// Follows the order on screen, with the VAT pills before the VAT field. Widgets hidden at the
// moment are included. The pill pointers last until a render changes that row's labels, so the
// result should not be stored.
std::vector<QWidget*> ProductFormSections::focusChain() const {
    std::vector<QWidget*> chain{fields_.at(ProductFormField::name)->edit(), photoTile_, categoryPicker_};
    const auto addPills = [&chain](const ProductFormPillRow* row) {
        for (QPushButton* pill : row->pills()) chain.push_back(pill);
    };
    addPills(categoryPills_);
    addPills(unitPills_);
    chain.push_back(fields_.at(ProductFormField::price)->edit());
    chain.push_back(fields_.at(ProductFormField::quantity)->edit());
    chain.push_back(extrasHeader_);
    addPills(vatPills_);
    for (const ProductFormField field : {ProductFormField::vat, ProductFormField::purchasePrice, ProductFormField::barcode}) {
        chain.push_back(fields_.at(field)->edit());
    }
    chain.push_back(internalBarcode_);
    chain.push_back(fields_.at(ProductFormField::minStock)->edit());
    chain.push_back(fields_.at(ProductFormField::minimumWeight)->edit());
    return chain;
}

// Overwrites every part of the form that depends on the state, so it can be called at any time and
// in any sequence of states. It emits none of the section's own signals.
void ProductFormSections::render(const ProductFormState& state, const std::vector<QString>& pool,
                                 const ProductFormErrors& errors, const std::optional<QString>& supportFolder) {
    const bool isWeighed = state.isWeighed();
    for (const auto& [which, field] : fields_) {
        setTextKeepingCursor(field->edit(), state.text(which));
        // Captions change when the unit switches between weighed and counted goods.
        if (which != ProductFormField::vat) field->label()->setText(fieldLabel(which, isWeighed));
    }
    fields_.at(ProductFormField::name)->setMessage(errors.name);
    fields_.at(ProductFormField::price)->setMessage(errors.price);
    fields_.at(ProductFormField::quantity)->setMessage(errors.stock);
    fields_.at(ProductFormField::vat)->setMessage(errors.vat);
    fields_.at(ProductFormField::minimumWeight)->setMessage(errors.minimumWeight);
    renderPhoto(state, supportFolder);

    // Labels come before the selection, because setSelected can mark only pills that exist. The
    // chosen category is passed to both calls.
    categoryPills_->setPills(product_form::categoryPills(pool, state.selectedCategory));
    categoryPills_->setSelected(state.selectedCategory);
    categoryPicker_->setText(product_form::categoryPickerButtonText(pool));
    categoryMessage_->setText(errors.category.value_or(QString()));
    categoryMessage_->setVisible(errors.category.has_value());
    categoryLabel_->setStyleSheet(errors.category ? QStringLiteral("color: #DC2626;") : QString());

    for (const ProductUnitOption& option : productUnitOptions()) {
        if (option.key == state.unitKey) unitPills_->setSelected(option.label);
    }

    const QString vatText = state.text(ProductFormField::vat).trimmed();
    const std::optional<int> rate = product_form::parseWholeNumber(vatText);
    // The field's text drives the pills: typing 20 gives "%20" and marks the pill of that name if
    // there is one. Text that does not parse as a whole number clears the selection.
    vatPills_->setSelected(rate ? std::optional<QString>(QStringLiteral("%") + QString::number(*rate)) : std::nullopt);
    const QString subtitle = QStringLiteral("KDV %") + (vatText.isEmpty() ? QStringLiteral("1") : vatText) +
                             QStringLiteral(" · Alış fiyatı, barkod, kritik stok");
    // The member is typed as QLabel, but buildExtras always creates an ExtrasSubtitleLabel for it,
    // which makes this cast valid.
    static_cast<ExtrasSubtitleLabel*>(extrasSubtitle_)->setFullText(subtitle);
    if (auto* arrow = extrasHeader_->findChild<QLabel*>(QStringLiteral("extrasArrow"))) {
        arrow->setText(state.showExtras ? QStringLiteral("▲") : QStringLiteral("▼"));
    }
    extrasBody_->setVisible(state.showExtras);
    // The low-stock field shows when the stock field holds something other than spaces. Hiding it
    // keeps its text, and while the extras are folded it stays out of sight whatever is set here.
    fields_.at(ProductFormField::minStock)->setVisible(!state.text(ProductFormField::quantity).trimmed().isEmpty());
    fields_.at(ProductFormField::minimumWeight)->setVisible(isWeighed);
}

}  // namespace korvala

// Compiled here, not with the other screens' meta-objects: they need not compile again when the
// product record changes.
#include "moc_product_form_sections.cpp"
