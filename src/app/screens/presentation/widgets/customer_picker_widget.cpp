/*
 * Draws and drives the customer picker: a panel with banner, search field and list, and an add
 * form as the second page of the same stack. The list controller and the loading-more flag report
 * changes to render, which rebuilds the list area from the current state through
 * customer_picker::listViewOf. Typing is written to the search provider after a short pause.
 * Choices leave through the callbacks in inputs_, and the owner answers with setSelected, which
 * updates banner and tiles. A save runs as a coroutine that can outlive the widget, so it checks
 * for that before touching it again. The pages must be built before the first binding, because
 * render uses their widgets.
 */
#include "presentation/widgets/customer_picker_widget.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "platform/guarded_task_runner.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/country_code_picker.h"
#include "presentation/widgets/dialog_closed.h"
#include "presentation/widgets/drawn_icons.h"
#include "providers/customer_providers.h"
#include "presentation/widgets/sales/catalog_icons.h"

namespace korvala {

// The rows of the bound list; painted by CustomerTileDelegate from customer_picker::tileOf.
class CustomerRowsModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // A model reset makes the view drop its current index and selection. The chosen customer
    // survives because it is held in selected_ and matched by id, not by row.
    void setRows(CustomerList rows, bool showsLoadingRow) {
        beginResetModel();
        rows_ = std::move(rows);
        showsLoadingRow_ = showsLoadingRow;
        endResetModel();
    }
    // Repaints all rows, since the old and the new mark may both be in view and their positions
    // are not tracked. The guard avoids building an index for row -1 when the list is empty.
    void setSelected(std::optional<CustomerEntity> selected) {
        selected_ = std::move(selected);
        if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1));
    }
    // With 20 customers and a page loading there are 21 rows, and row 20 is the spinner row. A
    // valid parent has no children, as the list is flat.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size()) + (showsLoadingRow_ ? 1 : 0);
    }
    // The tiles are painted by the delegate, so the title here serves what reads the display role,
    // such as the view's jump to a row by typed letters.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!isCustomer(index)) return {};
        if (role == Qt::DisplayRole) return customer_picker::tileOf(customerAt(index), selected_).title;
        return {};
    }
    // False for the loading row as well as for an invalid index. Check this before customerAt,
    // which does no range check of its own.
    bool isCustomer(const QModelIndex& index) const {
        return index.isValid() && index.row() < static_cast<int>(rows_.size());
    }
    // The reference points into rows_ and ends with the next setRows.
    const CustomerEntity& customerAt(const QModelIndex& index) const {
        return rows_[static_cast<std::size_t>(index.row())];
    }
    const std::optional<CustomerEntity>& selected() const { return selected_; }

private:
    CustomerList rows_;
    std::optional<CustomerEntity> selected_;
    bool showsLoadingRow_ = false;
};

namespace {

// Reads the model through a typed pointer it does not own, because the tile needs the whole entity
// and the selection, which data() does not offer.
class CustomerTileDelegate : public QStyledItemDelegate {
public:
    CustomerTileDelegate(const CustomerRowsModel* rows, QObject* parent) : QStyledItemDelegate(parent), rows_(rows) {}

    // The fixed height lets paint place everything by constants; changing it moves the two text
    // lines.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), 68};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const PosColorPalette& colors = posColors(option.widget);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The inset of 3 above and below leaves 6 px between neighbouring cards.
        const QRectF card = QRectF(option.rect).adjusted(2, 3, -2, -3);
        // The extra row at the end has no customer behind it, so it must be finished here, before
        // customerAt. This early return needs its own restore to match the save above.
        if (!rows_->isCustomer(index)) {
            painter->setPen(colors.textMuted);
            painter->drawText(option.rect, Qt::AlignCenter, QStringLiteral("Yükleniyor…"));
            painter->restore();
            return;
        }
        const CustomerTileView tile = customer_picker::tileOf(rows_->customerAt(index), rows_->selected());
        const PosColorPalette::Tone& tone = tile.isDebtor ? colors.danger : colors.success;
        painter->setPen(QPen(tile.isSelected ? colors.success.text : colors.border, tile.isSelected ? 2.0 : 1.0));
        painter->setBrush(tile.isSelected ? colors.success.tint : colors.card);
        painter->drawRoundedRect(card, 10, 10);
        const QRectF avatar(card.left() + 12, card.center().y() - 18, 36, 36);
        // The avatar follows the selection first and the debt second, while the amount further
        // down keeps the debt's tone. A chosen debtor so has a green avatar beside a red amount.
        const PosColorPalette::Tone& avatarTone = tile.isSelected ? colors.success : tone;
        painter->setPen(Qt::NoPen);
        painter->setBrush(avatarTone.tint);
        painter->drawEllipse(avatar);
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        painter->setPen(avatarTone.text);
        painter->drawText(avatar, Qt::AlignCenter, tile.avatar);

        // Width kept free on the right for the amount, wider on a chosen tile to fit the check
        // mark. On a card 500 wide and not chosen, the text runs from 60 to 364 and the amount
        // from 376 to 488. When chosen, the text ends at 338, the amount runs from 350 to 460 and
        // the mark from 466 to 492.
        const qreal endSpace = tile.isSelected ? 150 : 124;
        const QRectF text(avatar.right() + 12, card.top() + 8, card.width() - avatar.width() - 36 - endSpace,
                          card.height() - 16);
        painter->setPen(colors.textPrimary);
        // The title takes the upper half of the text area and the phone the lower half. The title
        // is measured with the bold font it is drawn in, otherwise the ellipsis would come too
        // late.
        painter->drawText(text.adjusted(0, 0, 0, -text.height() / 2), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(bold).elidedText(tile.title, Qt::ElideRight, static_cast<int>(text.width())));
        painter->setFont(option.font);
        painter->setPen(colors.textSecondary);
        painter->drawText(text.adjusted(0, text.height() / 2, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, tile.subtitle);

        QFont amountFont = bold;
        // Digits of one width, so the amounts line up down the list.
        amountFont.setFamily(QStringLiteral("DejaVu Sans Mono"));
        painter->setFont(amountFont);
        painter->setPen(tone.text);
        const QRectF amount(card.right() - endSpace, card.top(), endSpace - (tile.isSelected ? 40 : 12), card.height());
        painter->drawText(amount, Qt::AlignRight | Qt::AlignVCenter, tile.amount);
        if (tile.isSelected) {
            painter->setPen(colors.success.text);
            painter->drawText(QRectF(card.right() - 34, card.top(), 26, card.height()), Qt::AlignCenter,
                              QStringLiteral("✔"));
        }
        painter->restore();
    }

private:
    const CustomerRowsModel* rows_;
};

// The two duplicate questions as message boxes over the panel, opened without a nested event
// loop. A box that goes with its panel answers close / cancel.
class MessageBoxDuplicateDialogs : public CustomerDuplicateDialogs {
public:
    // A running save holds its own shared pointer to this object and can outlast the panel, so the
    // parent is kept as a QPointer that turns null with it.
    explicit MessageBoxDuplicateDialogs(QWidget* parent) : parent_(parent) {}

    // The entity is left unnamed because the text already describes the customer.
    QCoro::Task<ExactMatchChoice> askExactMatch(CustomerEntity, QString text) override {
        const QPointer<QMessageBox> box =
            new QMessageBox(QMessageBox::Critical, QStringLiteral("Müşteri Zaten Kayıtlı"), text, QMessageBox::NoButton, parent_);
        box->addButton(QStringLiteral("Kapat"), QMessageBox::RejectRole);
        QPushButton* choose = box->addButton(QStringLiteral("✔ Mevcut Müşteriyi Seç"), QMessageBox::AcceptRole);
        const QAbstractButton* clicked = co_await answerOf(box);
        // The buttons are compared by address and not dereferenced. The null test covers a box
        // that was destroyed before it gave an answer.
        co_return clicked && clicked == choose ? ExactMatchChoice::selectExisting : ExactMatchChoice::close;
    }
    QCoro::Task<PhoneConflictChoice> askPhoneConflict(CustomerEntity existing, QString text) override {
        const QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Telefon Numarası Kayıtlı"),
                                                          text, QMessageBox::NoButton, parent_);
        QPushButton* choose = box->addButton(QStringLiteral("Mevcut Müşteriyi Seç (") + existing.name + QStringLiteral(")"),
                                             QMessageBox::AcceptRole);
        box->addButton(QStringLiteral("Vazgeç"), QMessageBox::RejectRole);
        QPushButton* create = box->addButton(QStringLiteral("Yine de Yeni Kayıt Aç"), QMessageBox::DestructiveRole);
        const QAbstractButton* clicked = co_await answerOf(box);
        if (clicked && clicked == choose) co_return PhoneConflictChoice::selectExisting;
        // Anything other than the two named buttons, such as Escape or a vanished box, counts as
        // cancel, so no second record is created without an explicit press.
        co_return clicked && clicked == create ? PhoneConflictChoice::createAnyway : PhoneConflictChoice::cancel;
    }

private:
    // Opens the box and gives the pressed button once it closed; none when it went first.
    static QCoro::Task<const QAbstractButton*> answerOf(QPointer<QMessageBox> box) {
        // The box may be destroyed with its parent during the wait, hence the QPointer test after
        // it. deleteLater rather than delete keeps the box and its buttons alive until control
        // returns to the event loop, so clickedButton can still be read.
        box->open();
        DialogClosed closed{box.data()};
        co_await closed;
        if (!box) co_return nullptr;
        box->deleteLater();
        co_return box->clickedButton();
    }

    QPointer<QWidget> parent_;
};

// Enter on a row chooses it as a click does. On the row already chosen Enter goes on to the
// owner, so that a second Enter moves a wizard on.
class RowEnterFilter : public QObject {
public:
    // Being a child of the list, the filter is deleted with it.
    RowEnterFilter(QListView* list, const CustomerRowsModel* rows, std::function<void(const CustomerEntity&)> choose)
        : QObject(list), list_(list), rows_(rows), choose_(std::move(choose)) {}

    // Returning false passes the key on to the list, and returning true consumes it. Enter on the
    // loading row or with no current row is therefore passed on as well.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != list_ || event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        const QModelIndex current = list_->currentIndex();
        if (!rows_->isCustomer(current)) return false;
        const CustomerEntity& customer = rows_->customerAt(current);
        if (rows_->selected() && rows_->selected()->id == customer.id) return false;
        choose_(customer);
        return true;
    }

private:
    QListView* list_;
    const CustomerRowsModel* rows_;
    std::function<void(const CustomerEntity&)> choose_;
};

QLabel* errorLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(PosFixedColors::dangerRed.name()));
    label->hide();
    return label;
}

}  // namespace

// The page order is fixed: the panel is index 0 and the form index 1, which isAddFormShown,
// showAddForm and hideAddForm rely on.
CustomerPickerWidget::CustomerPickerWidget(ProviderContainer& container, Inputs inputs, QWidget* parent)
    : QWidget(parent), container_(container), inputs_(std::move(inputs)) {
    Q_ASSERT(inputs_.config);
    // A caller such as a test can bring its own dialogs; otherwise message boxes over this widget
    // are used.
    if (!inputs_.dialogs) inputs_.dialogs = std::make_shared<MessageBoxDuplicateDialogs>(this);
    // bindList tests this anchor before it reads from the container.
    containerAnchor_ = container_.read(containerAnchorProvider).get();
    searchTimer_ = new QTimer(this);
    searchTimer_->setSingleShot(true);
    // Each keystroke restarts the timer, so "ali" typed at 100 ms per letter writes the search
    // text once, 300 ms after the last letter.
    searchTimer_->setInterval(300);
    connect(searchTimer_, &QTimer::timeout, this, [this] { inputs_.config->updateSearchQuery(container_, searchText_); });

    auto* outer = new QVBoxLayout(this);
    const int margin = inputs_.hasOuterMargin ? 20 : 0;
    outer->setContentsMargins(margin, margin, margin, margin);
    pages_ = new QStackedWidget(this);
    pages_->addWidget(buildPanel());
    pages_->addWidget(buildForm());
    outer->addWidget(pages_);

    // While no controller is bound, render returns at once, so this listener may fire before
    // bindList has run.
    loadingMoreSubscription_ = container_.read(customerLoadingMoreProvider.notifier)->addListener([this](const bool& value) {
        isLoadingMore_ = value;
        render();
    });
    bindList();
    renderBanner();
}

CustomerPickerWidget::~CustomerPickerWidget() = default;

// Builds page 0 with its connections. What the banner and the list area show is filled in later by
// renderBanner and render.
QWidget* CustomerPickerWidget::buildPanel() {
    auto* panel = new QWidget(this);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);

    banner_ = new QWidget(panel);
    banner_->setObjectName(QStringLiteral("selectedCustomerBanner"));
    auto* bannerLayout = new QHBoxLayout(banner_);
    auto* bannerText = new QVBoxLayout;
    auto* badge = new QLabel(QStringLiteral("✔  SEÇİLİ MÜŞTERİ"), banner_);
    badge->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 11px;"));
    bannerName_ = new QLabel(banner_);
    bannerName_->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px;"));
    bannerPhone_ = new QLabel(banner_);
    bannerBalance_ = new QLabel(banner_);
    for (QLabel* label : {badge, bannerName_, bannerPhone_, bannerBalance_}) bannerText->addWidget(label);
    bannerLayout->addLayout(bannerText, 1);
    auto* remove = new QPushButton(QStringLiteral("✕ Kaldır"), banner_);
    // This just reports the press. The banner stays until the owner calls setSelected with no
    // customer.
    connect(remove, &QPushButton::clicked, this, [this] {
        if (inputs_.onRemoved) inputs_.onRemoved();
    });
    bannerLayout->addWidget(remove);
    layout->addWidget(banner_);

    searchRow_ = new QWidget(panel);
    auto* searchLayout = new QHBoxLayout(searchRow_);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    search_ = new QLineEdit(searchRow_);
    search_->setPlaceholderText(QStringLiteral("Müşteri ara (isim veya telefon)..."));
    search_->addAction(QIcon(catalogIcon(CatalogIcon::search, posColors(this).iconMuted, 32)), QLineEdit::LeadingPosition);
    clear_ = new QToolButton(searchRow_);
    clear_->setText(QStringLiteral("✕"));
    clear_->setToolTip(QStringLiteral("Aramayı temizle"));
    clear_->hide();
    newCustomer_ = new QPushButton(QStringLiteral("+ Yeni Müşteri"), searchRow_);
    searchLayout->addWidget(search_, 1);
    searchLayout->addWidget(clear_);
    searchLayout->addWidget(newCustomer_);
    layout->addWidget(searchRow_);
    // textEdited fires for the user's typing and not for clear() or setText, so clearSearch does
    // not start the timer again through onTyped.
    connect(search_, &QLineEdit::textEdited, this, &CustomerPickerWidget::onTyped);
    connect(clear_, &QToolButton::clicked, this, &CustomerPickerWidget::clearSearch);
    connect(newCustomer_, &QPushButton::clicked, this, &CustomerPickerWidget::showAddForm);

    reloadBar_ = new QProgressBar(panel);
    // A range from 0 to 0 makes the bar a busy indicator without a value.
    reloadBar_->setRange(0, 0);
    reloadBar_->setFixedHeight(3);
    reloadBar_->setTextVisible(false);
    reloadBar_->hide();
    layout->addWidget(reloadBar_);

    listArea_ = new QStackedWidget(panel);
    list_ = new QListView(listArea_);
    // setModel does not take ownership, so the model is made a child of the list to be freed with
    // it.
    rows_ = new CustomerRowsModel(list_);
    list_->setModel(rows_);
    list_->setItemDelegate(new CustomerTileDelegate(rows_, list_));
    // Scrolling by pixels also makes the scroll bar count in pixels, which the 400 in
    // maybeLoadMore depends on.
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setFrameShape(QFrame::NoFrame);
    // The loading row can be clicked too and has no customer, so it is filtered out here.
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (rows_->isCustomer(index) && inputs_.onSelected) inputs_.onSelected(rows_->customerAt(index));
    });
    list_->installEventFilter(new RowEnterFilter(list_, rows_, [this](const CustomerEntity& customer) {
        if (inputs_.onSelected) inputs_.onSelected(customer);
    }));
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, &CustomerPickerWidget::maybeLoadMore);
    message_ = new QLabel(listArea_);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    emptyView_ = new QWidget(listArea_);
    auto* emptyLayout = new QVBoxLayout(emptyView_);
    auto* people = new QLabel(emptyView_);
    people->setObjectName(QStringLiteral("emptyPeopleIcon"));
    people->setPixmap(peopleIcon(posColors(this).textMuted, 44));
    people->setAlignment(Qt::AlignCenter);
    auto* nobody = new QLabel(QStringLiteral("Aradığınız müşteri bulunamadı."), emptyView_);
    nobody->setAlignment(Qt::AlignCenter);
    emptyAdd_ = new QPushButton(emptyView_);
    connect(emptyAdd_, &QPushButton::clicked, this, &CustomerPickerWidget::showAddForm);
    emptyLayout->addStretch();
    emptyLayout->addWidget(people);
    emptyLayout->addWidget(nobody);
    emptyLayout->addWidget(emptyAdd_, 0, Qt::AlignHCenter);
    emptyLayout->addStretch();
    listArea_->addWidget(list_);
    listArea_->addWidget(message_);
    listArea_->addWidget(emptyView_);
    layout->addWidget(listArea_, 1);
    return panel;
}

// Builds page 1. The entries are reset in showAddForm at each opening, not here.
QWidget* CustomerPickerWidget::buildForm() {
    auto* form = new QWidget(this);
    auto* layout = new QVBoxLayout(form);
    auto* titleRow = new QHBoxLayout;
    auto* back = new QToolButton(form);
    back->setText(QStringLiteral("←"));
    back->setToolTip(QStringLiteral("Geri"));
    connect(back, &QToolButton::clicked, this, &CustomerPickerWidget::hideAddForm);
    auto* title = new QLabel(QStringLiteral("Yeni Müşteri Ekle"), form);
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px;"));
    titleRow->addWidget(back);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    // Puts the label, the input and, where given, its error line one below the other. The error
    // lines start hidden and are filled by the save.
    const auto field = [&](const QString& label, QWidget* input, QLabel* error = nullptr) {
        layout->addWidget(new QLabel(label, form));
        layout->addWidget(input);
        if (error) layout->addWidget(error);
    };
    name_ = new QLineEdit(form);
    name_->setPlaceholderText(QStringLiteral("Ad Soyad veya Firma Ünvanı"));
    name_->setInputMethodHints(Qt::ImhUppercaseOnly);
    nameError_ = errorLabel(form);
    field(QStringLiteral("Müşteri / Firma Adı *"), name_, nameError_);

    auto* phoneRow = new QWidget(form);
    auto* phoneLayout = new QHBoxLayout(phoneRow);
    phoneLayout->setContentsMargins(0, 0, 0, 0);
    // The callback uses phone_, which is created just after this. That works because the callback
    // runs when a country is picked, after the form is complete.
    country_ = new CountryCodePrefixWidget(phoneCountry_, [this](const CountryCode& country) {
        phoneCountry_ = country;
        phone_->setPlaceholderText(customer_picker::phoneHint(country));
    }, phoneRow);
    phone_ = new QLineEdit(phoneRow);
    // The pattern and the length limit match acceptedPhoneText: digits, blanks and hyphens, at
    // most 16. It accepts the empty text, since the phone may be left out.
    phone_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 \\-]{0,16}")), phone_));
    phone_->setMaxLength(16);
    phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    phone_->setPlaceholderText(customer_picker::phoneHint(phoneCountry_));
    phoneLayout->addWidget(country_);
    phoneLayout->addWidget(phone_, 1);
    field(QStringLiteral("Telefon Numarası"), phoneRow);

    tax_ = new QLineEdit(form);
    tax_->setPlaceholderText(QStringLiteral("11 hane TCKN veya 10 hane VKN"));
    // Limits the characters and the length while typing; whether the number is valid is decided by
    // customer_picker::validate on saving.
    tax_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,11}")), tax_));
    tax_->setMaxLength(11);
    taxError_ = errorLabel(form);
    field(QStringLiteral("TC Kimlik No / VKN (Opsiyonel)"), tax_, taxError_);

    address_ = new QPlainTextEdit(form);
    address_->setPlaceholderText(QStringLiteral("Mahalle, cadde, sokak, no..."));
    // Room for two lines of text plus 16 px for frame and padding.
    address_->setFixedHeight(address_->fontMetrics().lineSpacing() * 2 + 16);
    field(QStringLiteral("Adres (Opsiyonel)"), address_);

    auto* buttons = new QHBoxLayout;
    cancel_ = new QPushButton(QStringLiteral("İptal"), form);
    save_ = new QPushButton(QStringLiteral("Kaydet ve Seç"), form);
    save_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; font-weight: bold; padding: 8px; }"
                                        "QPushButton:disabled { background: #7FBFA6; }")
                             .arg(PosFixedColors::brandGreen.name()));
    buttons->addWidget(cancel_, 1);
    buttons->addWidget(save_, 1);
    layout->addLayout(buttons);
    layout->addStretch();
    connect(cancel_, &QPushButton::clicked, this, &CustomerPickerWidget::hideAddForm);
    connect(save_, &QPushButton::clicked, this, &CustomerPickerWidget::startSave);
    return form;
}

// Runs once from the constructor and again each time the controller is replaced, putting the new
// controller and its subscriptions in place of the old ones. It renders at the end, so the new
// state shows without waiting for a change.
void CustomerPickerWidget::bindList() {
    if (!containerAnchor_) return;
    controller_ = inputs_.config->readController(container_);
    stateSubscription_ = controller_->addListener([this](const CustomerListState&) { render(); }, false);
    // A rebuilt list is a new controller: read the provider again once the invalidation is over.
    replacedSubscription_ = controller_->onReplaced([this] {
        // Passing this as the context drops the call if the widget is destroyed before the timer
        // fires.
        QTimer::singleShot(0, this, [this] {
            bindList();
            render();
        });
    });
    render();
}

// Rebuilds the list area from the present state and not from what changed, so it can be called
// from any listener and any number of times.
void CustomerPickerWidget::render() {
    if (!controller_) return;
    const CustomerListView view = customer_picker::listViewOf(controller_->state(), isLoadingMore_, searchText_);
    reloadBar_->setVisible(view.isReloading);
    switch (view.kind) {
    case CustomerListView::Kind::loading:
        message_->setText(QStringLiteral("Yükleniyor…"));
        // Clears the red left by an earlier failure, because both cases share this label.
        message_->setStyleSheet(QString());
        listArea_->setCurrentWidget(message_);
        break;
    case CustomerListView::Kind::failed:
        message_->setText(view.errorText);
        message_->setStyleSheet(QStringLiteral("color: %1;").arg(PosFixedColors::dangerRed.name()));
        listArea_->setCurrentWidget(message_);
        break;
    case CustomerListView::Kind::customers:
        // latest() can be dereferenced here: listViewOf gives the customers kind just for a list
        // that is present and not empty.
        rows_->setRows(*controller_->state().latest(), view.showsLoadingMoreRow);
        listArea_->setCurrentWidget(list_);
        break;
    case CustomerListView::Kind::empty:
        emptyAdd_->setText(view.addButtonText);
        listArea_->setCurrentWidget(emptyView_);
        break;
    }
}

// The model is told first, before the early return, so that removing the customer clears the
// tile's mark as well as the banner.
void CustomerPickerWidget::renderBanner() {
    rows_->setSelected(inputs_.selected);
    banner_->setVisible(inputs_.selected.has_value());
    if (!inputs_.selected) return;
    const PosColorPalette& colors = posColors(this);
    const CustomerBannerView view = customer_picker::bannerOf(*inputs_.selected);
    // The selector by object name keeps background and border on the banner itself; without it the
    // labels inside would inherit them.
    banner_->setStyleSheet(QStringLiteral("#selectedCustomerBanner { background: %1; border: 1px solid %2; "
                                          "border-radius: 10px; }")
                               .arg(colors.success.tint.name(), colors.success.border.name()));
    bannerName_->setText(view.name);
    bannerPhone_->setText(view.phone);
    bannerBalance_->setText(view.balance);
    bannerBalance_->setStyleSheet(
        QStringLiteral("color: %1;").arg((view.isDebt ? colors.danger.text : colors.success.text).name()));
}

// Calls none of the owner's callbacks, so the owner can call it from inside onSelected or
// onRemoved without a loop.
void CustomerPickerWidget::setSelected(std::optional<CustomerEntity> selected) {
    inputs_.selected = std::move(selected);
    renderBanner();
}

// The search provider waits for the timer, but render runs at once so that the add button of the
// empty view follows each letter.
void CustomerPickerWidget::onTyped(const QString& text) {
    searchText_ = text;
    clear_->setVisible(!text.isEmpty());
    searchTimer_->start();
    render();
}

// Bypasses the pause and writes the empty search at once; the timer is stopped so that it does not
// write a second time. Since clear() does not reach onTyped, searchText_ and the clear button are
// reset by hand.
void CustomerPickerWidget::clearSearch() {
    searchTimer_->stop();
    search_->clear();
    searchText_.clear();
    clear_->hide();
    inputs_.config->updateSearchQuery(container_, QString());
}

bool CustomerPickerWidget::isAddFormShown() const { return pages_->currentIndex() == 1; }

// The searched text becomes the name, so a search without a result need not be typed again.
// Everything else starts blank, and entries from an earlier opening are lost. The country goes
// back to the first one in the list, both in the field and in phoneCountry_, which startSave
// reads.
void CustomerPickerWidget::showAddForm() {
    name_->setText(searchText_);
    phone_->clear();
    tax_->clear();
    address_->clear();
    nameError_->hide();
    taxError_->hide();
    phoneCountry_ = phoneCountries().front();
    country_->setSelected(phoneCountry_);
    phone_->setPlaceholderText(customer_picker::phoneHint(phoneCountry_));
    pages_->setCurrentIndex(1);
    name_->setFocus();
}

void CustomerPickerWidget::hideAddForm() { pages_->setCurrentIndex(0); }

// Loads the next page when at most 400 px are left below, about six rows of 68. With a maximum of
// 2000, a value of 1590 leaves 410 and does nothing, while 1600 starts the load. isLoadingMore_
// holds back further scroll steps while a page is on its way.
void CustomerPickerWidget::maybeLoadMore() {
    const QScrollBar* bar = list_->verticalScrollBar();
    if (!controller_ || bar->maximum() - bar->value() > 400) return;
    if (!controller_->hasMoreData() || isLoadingMore_) return;
    GuardedTaskRunner::start(this, controller_->loadNextPage(), QStringLiteral("[CustomerPickerWidget] next page"));
}

// isSaving_ guards startSave, and the buttons show the same state. Both must change together, so
// set them through this method.
void CustomerPickerWidget::setSaving(bool isSaving) {
    isSaving_ = isSaving;
    save_->setEnabled(!isSaving);
    cancel_->setEnabled(!isSaving);
    save_->setText(isSaving ? QStringLiteral("Kaydediliyor…") : QStringLiteral("Kaydet ve Seç"));
}

// Copies the entries into a draft before anything suspends, so later edits do not reach the
// running save.
void CustomerPickerWidget::startSave() {
    if (isSaving_ || !controller_) return;
    NewCustomerDraft draft{name_->text(), phone_->text(), tax_->text(), address_->toPlainText(), phoneCountry_};
    setSaving(true);
    // The lambda captures nothing and gets everything as parameters. Captures live in the lambda
    // object, which is gone once this method returns, while parameters are moved into the
    // coroutine's own frame.
    auto task = [](CustomerPickerWidget* self, std::shared_ptr<CustomersController> controller,
                   std::shared_ptr<CustomerDuplicateDialogs> dialogs, NewCustomerDraft entry) -> QCoro::Task<> {
        // The widget can be destroyed while a question or the store is pending. From the co_await
        // on, self may be used just after this pointer has been tested.
        const QPointer<CustomerPickerWidget> alive(self);
        CustomerSaveOutcome outcome = co_await saveNewCustomer(
            std::move(controller), std::move(dialogs), std::move(entry),
            QUuid::createUuid().toString(QUuid::WithoutBraces), SystemClock::instance().now());
        if (!alive) co_return;
        self->setSaving(false);
        // Runs for each outcome, so an error from an earlier press disappears once its field is
        // accepted. The [] adds an empty text for a missing key, which clears the label.
        self->nameError_->setVisible(outcome.fieldErrors.count(QStringLiteral("name")) != 0);
        self->nameError_->setText(outcome.fieldErrors[QStringLiteral("name")]);
        self->taxError_->setVisible(outcome.fieldErrors.count(QStringLiteral("taxNumber")) != 0);
        self->taxError_->setText(outcome.fieldErrors[QStringLiteral("taxNumber")]);
        // The back arrow stays enabled during a save, so the user may have left the form by now. A
        // stored or chosen customer is handed over all the same, while a failure is reported just
        // while the form is still shown.
        if (outcome.kind == CustomerSaveOutcome::Kind::chosen && outcome.customer) {
            self->handOver(*outcome.customer);
            AppNotice notice;
            notice.text = outcome.notice;
            notice.backgroundColor = PosFixedColors::brandGreen;
            AppNotificationHost::show(notice);
        } else if (outcome.kind == CustomerSaveOutcome::Kind::failed && self->isAddFormShown()) {
            AppNotice notice;
            notice.text = outcome.notice;
            notice.backgroundColor = PosFixedColors::dangerRed;
            AppNotificationHost::show(notice);
        }
    };
    GuardedTaskRunner::start(this, task(this, controller_, inputs_.dialogs, std::move(draft)),
                             QStringLiteral("[CustomerPickerWidget] save"));
}

// Clears the search first, so the panel comes back with the full list instead of the one filtered
// by the typed name. One callback is called, not both: onAdded where the owner gave it, otherwise
// onSelected. An existing customer picked in a duplicate question also comes this way.
void CustomerPickerWidget::handOver(const CustomerEntity& customer) {
    clearSearch();
    if (inputs_.onAdded) {
        inputs_.onAdded(customer);
    } else if (inputs_.onSelected) {
        inputs_.onSelected(customer);
    }
    hideAddForm();
}

// The cast relies on buildPanel giving searchRow_ a QHBoxLayout, which is a QBoxLayout; another
// kind of layout there would break it.
void CustomerPickerWidget::resizeEvent(QResizeEvent* event) {
    // Under 480 px the add button goes under the search field, full width.
    auto* layout = static_cast<QBoxLayout*>(searchRow_->layout());
    // The width is that of the whole widget, with the outer margin of 20 on each side included
    // where it is set: 480 keeps one row, 479 stacks.
    const QBoxLayout::Direction direction =
        event->size().width() >= 480 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Sets the direction just when it changes, so ordinary resizing does not invalidate the layout
    // each time.
    if (layout->direction() != direction) layout->setDirection(direction);
    QWidget::resizeEvent(event);
}

}  // namespace korvala
