/*
 * Builds the cart page of the order wizard as a stack of two pages: an empty view, and a content
 * page with the cart lines beside or above a summary. Clicks and typing don't change the labels
 * directly. They change wizard_.state() inside update(), and the listener registered in the
 * constructor calls render(), which copies the state back into the widgets. Line cards are kept by
 * product id and reused between renders, so only new or removed products cost a widget. Both the
 * card and the page choose between a wide and a narrow layout from their own width. The hosts and
 * columns must exist before the first arrange(), and arrange() must come before the first
 * render().
 */
#include "presentation/pages/orders/order_creation_cart_step.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateTime>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "config/number_formatting.h"
#include "config/theme/pos_color_palette.h"
#include "domain/models/money_cents.h"
#include "domain/repositories/product_entity.h"
#include "presentation/pages/orders/components/inline_quantity_field.h"
#include "presentation/pages/orders/order_creation_dialog.h"
#include "presentation/widgets/sales/catalog_icons.h"
#include "presentation/widgets/sales/discount_dialog.h"

namespace korvala {

namespace {

// The delivery calendar's window is counted in days from today. With today at 31 March, the
// earliest day offered is 1 March.
constexpr int kPastDays = 30;
constexpr int kFutureDays = 365;

// Plain text is forced because QLabel otherwise guesses the format, and a product or customer name
// that contains markup would be drawn as rich text. The role property is set only when one is
// given.
QLabel* textLabel(const QString& text, QWidget* parent, const QString& role = {}) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    if (!role.isEmpty()) label->setProperty("posRole", role);
    return label;
}

// The rule is bound to the frame's object name. QLabel is itself a QFrame, so an unscoped "QFrame"
// rule would draw the border and background around each label inside the card too. The name must
// therefore be usable as a style sheet id.
QFrame* card(QWidget* parent, const QString& name) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                             .arg(name, posColors(parent).card.name(), posColors(parent).border.name()));
    return frame;
}

// The button's text is just a symbol, so the tip is also its accessible name. Strong focus lets it
// be reached by click as well as by Tab, which keeps the keyboard on the line after a mouse press.
QToolButton* cartStepButton(const QString& text, const QString& name, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setFixedSize(32, 32);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

// Every line's look in one sheet on the column that holds them: a sheet per line widget is
// parsed and polished again for each of hundreds of lines.
QString cartLineSheet(const PosColorPalette& colors) {
    // The ids here must match the object names set in OrderCartLineCard. Every line reuses the
    // same names, so one rule styles them all. %5 is used twice, and a single argument fills both
    // places: the line total and the plus button share the green, while %6 colours the minus
    // button.
    return QStringLiteral(
               "QFrame#orderCartLine { background: %1; border: 1px solid %2; border-radius: 12px; }"
               "QLabel#cartLineName { font-weight: bold; }"
               "QLabel#cartLineCategory { background: %3; color: %4; border-radius: 6px; padding: 1px 6px; font-size: 10px; "
               "font-weight: bold; }"
               "QLabel#cartLineTotal { font-weight: bold; color: %5; }"
               "QToolButton#cartLineMinus, QToolButton#cartLinePlus { color: white; border: none; border-radius: 8px; "
               "font-weight: bold; font-size: 16px; }"
               "QToolButton#cartLineMinus { background: %6; }"
               "QToolButton#cartLinePlus { background: %5; }")
        .arg(colors.card.name(), colors.border.name(), colors.chipFill.name(), colors.textSecondary.name(),
             PosFixedColors::brandGreen.name(), PosFixedColors::dangerRed.name());
}

// The result is in the machine's local time zone, so its date() and time() are what the user sees
// on the wall. The date picker relies on this when it builds a new moment with
// Timestamp::fromLocal.
QDateTime localOf(const Timestamp& when) { return QDateTime::fromMSecsSinceEpoch(when.epochMilliseconds()); }

// A tap anywhere on the delivery card opens the picker.
class TapFilter final : public QObject {
public:
    // The parent owns the filter, so it lives as long as the widget it is installed on.
    TapFilter(QObject* parent, std::function<void()> onTap) : QObject(parent), onTap_(std::move(onTap)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The type is tested first because the cast to QMouseEvent is valid only for mouse events.
        // Plain labels ignore mouse events, so a release over one travels up to the card and is
        // caught here. A push button on the card handles its own click, so that click doesn't also
        // arrive as a tap.
        if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            onTap_();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const std::function<void()> onTap_;
};

}  // namespace

// Creates the parts once, without any product data. setLine() fills them and arrange() places
// them, so a card can be updated or re-laid without rebuilding its widgets.
OrderCartLineCard::OrderCartLineCard(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("orderCartLine"));
    name_ = textLabel(QString(), this);
    name_->setObjectName(QStringLiteral("cartLineName"));
    name_->setWordWrap(true);
    // With the Ignored policy the layout disregards the label's preferred width. A long name wraps
    // within the room that is left instead of pushing the card wider than its column.
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    category_ = textLabel(QString(), this);
    category_->setObjectName(QStringLiteral("cartLineCategory"));
    price_ = textLabel(QString(), this, QStringLiteral("secondaryText"));
    price_->setObjectName(QStringLiteral("cartLinePrice"));
    stepper_ = new QWidget(this);
    auto* stepRow = new QHBoxLayout(stepper_);
    stepRow->setContentsMargins(0, 0, 0, 0);
    stepRow->setSpacing(6);
    minus_ = cartStepButton(QStringLiteral("−"), QStringLiteral("cartLineMinus"), QStringLiteral("Azalt"), stepper_);
    field_ = new InlineQuantityField(0.0, stepper_);
    plus_ = cartStepButton(QStringLiteral("+"), QStringLiteral("cartLinePlus"), QStringLiteral("Artır"), stepper_);
    stepRow->addWidget(minus_);
    stepRow->addWidget(field_);
    stepRow->addWidget(plus_);
    total_ = textLabel(QString(), this);
    total_->setObjectName(QStringLiteral("cartLineTotal"));
    total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    remove_ = new QToolButton(this);
    remove_->setText(QStringLiteral("✕"));
    remove_->setToolTip(QStringLiteral("Ürünü Çıkar"));
    remove_->setAccessibleName(QStringLiteral("Ürünü Çıkar"));
    remove_->setAutoRaise(true);
    remove_->setFocusPolicy(Qt::StrongFocus);
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(12, 10, 12, 10);
    grid_->setHorizontalSpacing(10);
    grid_->setVerticalSpacing(6);
    // The card starts in the narrow form, so it has a valid layout before its first resize event;
    // resizeEvent() then picks the form that fits.
    arrange(false);
}

// Runs for each cart line on each line render, so a label is touched only when its text really
// differs. An unchanged setText() avoided here is a relayout avoided for hundreds of cards.
void OrderCartLineCard::setLine(const ProductEntity& product, double quantity) {
    if (name_->text() != product.name) name_->setText(product.name);
    // A category that is empty or only spaces shows as "GENEL". The trimming serves the test
    // alone; a real category is shown with its own spacing.
    const QString category = product.category.trimmed().isEmpty() ? QStringLiteral("GENEL") : product.category.toUpper();
    if (category_->text() != category) category_->setText(category);
    const QString price = NumberFormatting::toTurkishCurrency(product.price) + QStringLiteral(" / ") +
                          (product.isWeighed() ? QStringLiteral("kg") : QStringLiteral("adet"));
    if (price_->text() != price) price_->setText(price);
    field_->setQuantity(quantity);
    // The line total is worked out here from price and quantity, before any order discount: 1.5 kg
    // at 200 per kg gives 300.
    const QString total = NumberFormatting::toTurkishCurrency(product.price * quantity);
    if (total_->text() != total) total_->setText(total);
}

void OrderCartLineCard::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    arrange(width() >= oneRowWidth);
}

// Moves the same widgets between two grid forms. The early return matters because this runs on
// each resize event, and re-laying the grid for every pixel would be wasted work. isArranged_ lets
// the very first call through whatever isOneRow_ holds at that time.
void OrderCartLineCard::arrange(bool isOneRow) {
    if (isArranged_ && isOneRow == isOneRow_) return;
    isArranged_ = true;
    isOneRow_ = isOneRow;
    // The parts leave their old cells first, so that none keeps a position or span from the other
    // form. They stay children of the card. field_, minus_ and plus_ are missing from the list
    // because they move along inside stepper_.
    for (QWidget* part : {static_cast<QWidget*>(name_), static_cast<QWidget*>(category_), static_cast<QWidget*>(price_),
                          stepper_, static_cast<QWidget*>(total_), static_cast<QWidget*>(remove_)}) {
        grid_->removeWidget(part);
    }
    // Column stretch stays in the grid after its widgets are gone. Without this reset, column 0
    // would keep its stretch from the wide form and fight column 1 in the narrow one. Four columns
    // is the most either form uses.
    for (int column = 0; column < 4; ++column) grid_->setColumnStretch(column, 0);
    if (isOneRow) {
        // Wide form: name, category and price are stacked in column 0, while the stepper, total
        // and remove button each span those three rows and sit centred beside them. Column 0 alone
        // stretches, so the text gets all spare width.
        grid_->addWidget(name_, 0, 0);
        grid_->addWidget(category_, 1, 0, Qt::AlignLeft);
        grid_->addWidget(price_, 2, 0);
        grid_->addWidget(stepper_, 0, 1, 3, 1, Qt::AlignCenter);
        grid_->addWidget(total_, 0, 2, 3, 1, Qt::AlignRight | Qt::AlignVCenter);
        grid_->addWidget(remove_, 0, 3, 3, 1, Qt::AlignVCenter);
        grid_->setColumnStretch(0, 1);
    } else {
        // Narrow form: three columns and four rows. The name shares the top row with the remove
        // button, and the stepper and total share the bottom row. Column 1 stretches, which pushes
        // the total to the right edge and keeps the stepper at the left.
        grid_->addWidget(name_, 0, 0, 1, 2);
        grid_->addWidget(remove_, 0, 2, Qt::AlignTop | Qt::AlignRight);
        grid_->addWidget(category_, 1, 0, 1, 3, Qt::AlignLeft);
        grid_->addWidget(price_, 2, 0, 1, 3);
        grid_->addWidget(stepper_, 3, 0, Qt::AlignLeft);
        grid_->addWidget(total_, 3, 1, 1, 2, Qt::AlignRight | Qt::AlignVCenter);
        grid_->setColumnStretch(1, 1);
    }
    // Tab follows the eye: the stepper, then the remove button.
    QWidget::setTabOrder(minus_, field_);
    QWidget::setTabOrder(field_, plus_);
    QWidget::setTabOrder(plus_, remove_);
}

// The order of the steps matters. scrollOf() sets linesHost_ and summaryHost_, which arrange()
// uses, and render() writes to labels that the two build methods create.
OrderCreationCartStep::OrderCreationCartStep(OrderCreationView& wizard, QWidget* parent) : QWidget(parent), wizard_(wizard) {
    setObjectName(QStringLiteral("orderCartStep"));
    pages_ = new QStackedWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages_);
    // The empty view must be added first: render() selects the pages by index, 0 for the empty
    // view and 1 for the content.
    pages_->addWidget(buildEmptyView());

    content_ = new QWidget(pages_);
    auto* row = new QHBoxLayout(content_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Hands back two things: the scroll area as the return value and the layout of its inner
    // widget through the reference parameter. Later code adds columns to that layout, not to the
    // scroll area itself.
    const auto scrollOf = [this](QVBoxLayout*& host) {
        auto* scroll = new QScrollArea(content_);
        // The inner widget follows the width of the viewport. Since there is no horizontal bar, a
        // narrow window makes the line cards narrower, and that is what triggers their own change
        // of form.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* inner = new QWidget(scroll);
        host = new QVBoxLayout(inner);
        host->setContentsMargins(16, 12, 16, 12);
        host->setSpacing(12);
        scroll->setWidget(inner);
        return scroll;
    };
    linesScroll_ = scrollOf(linesHost_);
    summaryScroll_ = scrollOf(summaryHost_);
    // The stretch factors split the width 6 to 4: 1000 pixels become about 600 for the lines and
    // 400 for the summary, as far as the minimum sizes allow. When the summary area is hidden, the
    // lines get the whole width.
    row->addWidget(linesScroll_, 6);
    row->addWidget(summaryScroll_, 4);
    linesColumn_ = buildLinesColumn();
    summaryColumn_ = buildSummaryColumn();
    linesHost_->addWidget(linesColumn_);
    arrange(true);
    pages_->addWidget(content_);

    // The callback captures this, so the subscription is held as a member of the same object. The
    // render() after it fills the page from the current state without waiting for a change.
    stateSubscription_ = wizard_.state().addListener([this] { render(); });
    render();
}

QWidget* OrderCreationCartStep::buildEmptyView() {
    const PosColorPalette& colors = posColors(this);
    emptyView_ = new QWidget(this);
    emptyView_->setObjectName(QStringLiteral("orderCartEmpty"));
    auto* column = new QVBoxLayout(emptyView_);
    column->addStretch(1);
    auto* icon = new QLabel(emptyView_);
    icon->setPixmap(catalogIcon(CatalogIcon::inventoryBox, colors.textMuted, 64));
    icon->setAlignment(Qt::AlignCenter);
    auto* title = textLabel(QStringLiteral("Sepetiniz Boş"), emptyView_, QStringLiteral("sectionTitle"));
    title->setAlignment(Qt::AlignCenter);
    auto* line = textLabel(QStringLiteral("Siparişe eklemek istediğiniz ürünleri seçmek için ürünler sekmesine gidin."),
                           emptyView_, QStringLiteral("secondaryText"));
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    start_ = new QPushButton(QStringLiteral("Ürün Eklemeye Başla"), emptyView_);
    start_->setObjectName(QStringLiteral("orderCartStart"));
    // Inside a QDialog a push button is auto-default and would take Enter as a click of its own.
    // It is switched off on this page's push buttons so that Enter doesn't start one of them by
    // accident.
    start_->setAutoDefault(false);
    start_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; font-weight: bold; border: none; "
                                         "border-radius: 8px; padding: 10px 18px; }")
                              .arg(PosFixedColors::brandGreen.name()));
    // Steps are addressed by number: this goes to step 1, and the customer card's change button
    // goes to step 0. Reordering the wizard's steps means changing both.
    connect(start_, &QPushButton::clicked, this, [this] { wizard_.goToStep(1); });
    column->addWidget(icon);
    column->addWidget(title);
    column->addWidget(line);
    column->addSpacing(8);
    column->addWidget(start_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return emptyView_;
}

QWidget* OrderCreationCartStep::buildLinesColumn() {
    auto* column = new QWidget(this);
    // The sheet sits on the column, so cards that makeCard() later creates as its children pick it
    // up without a sheet of their own.
    column->setStyleSheet(cartLineSheet(posColors(this)));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* header = new QHBoxLayout;
    auto* title = textLabel(QStringLiteral("Sepetteki Ürünler"), column, QStringLiteral("sectionTitle"));
    badge_ = textLabel(QString(), column);
    badge_->setObjectName(QStringLiteral("orderCartBadge"));
    badge_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; padding: 2px 8px; "
                                         "font-weight: bold; }")
                              .arg(posColors(this).accentTint.name(), posColors(this).accent.name()));
    emptyCart_ = new QPushButton(QStringLiteral("Sepeti Boşalt"), column);
    emptyCart_->setObjectName(QStringLiteral("orderCartEmptyButton"));
    emptyCart_->setAutoDefault(false);
    emptyCart_->setFlat(true);
    emptyCart_->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; border: none; padding: 4px 8px; }")
                                  .arg(PosFixedColors::dangerRed.name()));
    connect(emptyCart_, &QPushButton::clicked, this, &OrderCreationCartStep::askToEmptyCart);
    header->addWidget(title);
    header->addWidget(badge_);
    header->addStretch(1);
    header->addWidget(emptyCart_);
    layout->addLayout(header);
    // The cards get a layout of their own, without header or stretch in it, so that a card's index
    // there equals its index in the cart. renderLines() compares the two directly.
    cardsLayout_ = new QVBoxLayout;
    cardsLayout_->setSpacing(8);
    layout->addLayout(cardsLayout_);
    layout->addStretch(1);
    return column;
}

// The column is built once and without a fixed place. arrange() later puts it into one of the two
// scroll areas, and renderSummary() fills its labels.
QWidget* OrderCreationCartStep::buildSummaryColumn() {
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    QFrame* customer = card(column, QStringLiteral("orderCartCustomerCard"));
    auto* customerRow = new QHBoxLayout(customer);
    auto* customerText = new QVBoxLayout;
    customerName_ = textLabel(QString(), customer);
    customerName_->setObjectName(QStringLiteral("orderCartCustomerName"));
    customerName_->setWordWrap(true);
    customerName_->setStyleSheet(QStringLiteral("font-weight: bold;"));
    customerPhone_ = textLabel(QString(), customer, QStringLiteral("secondaryText"));
    customerText->addWidget(customerName_);
    customerText->addWidget(customerPhone_);
    customerChange_ = new QPushButton(QStringLiteral("Değiştir"), customer);
    customerChange_->setObjectName(QStringLiteral("orderCartCustomerChange"));
    customerChange_->setAutoDefault(false);
    connect(customerChange_, &QPushButton::clicked, this, [this] { wizard_.goToStep(0); });
    customerRow->addLayout(customerText, 1);
    customerRow->addWidget(customerChange_, 0, Qt::AlignVCenter);
    layout->addWidget(customer);

    QFrame* delivery = card(column, QStringLiteral("orderCartDeliveryCard"));
    deliveryCard_ = delivery;
    auto* deliveryRow = new QHBoxLayout(delivery);
    auto* deliveryText = new QVBoxLayout;
    deliveryText->addWidget(textLabel(QStringLiteral("Teslimat Tarihi"), delivery, QStringLiteral("secondaryText")));
    deliveryDate_ = textLabel(QString(), delivery);
    deliveryDate_->setObjectName(QStringLiteral("orderCartDeliveryDate"));
    deliveryDate_->setStyleSheet(QStringLiteral("font-weight: bold;"));
    deliveryText->addWidget(deliveryDate_);
    deliveryChange_ = new QPushButton(QStringLiteral("Değiştir"), delivery);
    deliveryChange_->setObjectName(QStringLiteral("orderCartDeliveryChange"));
    deliveryChange_->setAutoDefault(false);
    connect(deliveryChange_, &QPushButton::clicked, this, &OrderCreationCartStep::openDeliveryDatePicker);
    // The tap and the button both end in openDeliveryDatePicker(), which ignores a second call
    // while its dialog is visible.
    delivery->installEventFilter(new TapFilter(delivery, [this] { openDeliveryDatePicker(); }));
    deliveryRow->addLayout(deliveryText, 1);
    deliveryRow->addWidget(deliveryChange_, 0, Qt::AlignVCenter);
    layout->addWidget(delivery);

    auto* noteLabel = textLabel(QStringLiteral("Sipariş Notu"), column, QStringLiteral("secondaryText"));
    note_ = new QPlainTextEdit(column);
    note_->setObjectName(QStringLiteral("orderCartNote"));
    note_->setPlaceholderText(QStringLiteral("Sipariş veya teslimat ile ilgili notlar..."));
    // Tab moves on to the next control instead of typing a tab character, so keyboard users don't
    // get stuck in the note.
    note_->setTabChangesFocus(true);
    // The height follows the font: three text lines plus 18 pixels. A line spacing of 16 gives 16
    // * 3 + 18 = 66 pixels. A longer note scrolls inside the field.
    note_->setFixedHeight(QFontMetrics(note_->font()).lineSpacing() * 3 + 18);
    noteLabel->setBuddy(note_);
    connect(note_, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = note_->toPlainText();
        // The comparison breaks a loop. renderSummary() may call setPlainText(), which fires
        // textChanged again; by then the text equals the state, and no further update starts. The
        // text is taken into a local first, so the update stores exactly what was compared.
        if (text != wizard_.state().noteText) wizard_.state().update([&] { wizard_.state().noteText = text; });
    });
    layout->addWidget(noteLabel);
    layout->addWidget(note_);

    QFrame* totals = card(column, QStringLiteral("orderCartTotalsCard"));
    auto* grid = new QGridLayout(totals);
    grid->setContentsMargins(14, 12, 14, 12);
    grid->setVerticalSpacing(8);
    int row = 0;
    // Adds a caption and a value label, stores the value label in the member passed by reference,
    // and advances row. The rows below go on from the same counter, so a new addRow() call shifts
    // them down by itself.
    const auto addRow = [&](const QString& label, QLabel*& value, const QString& name) {
        grid->addWidget(textLabel(label, totals, QStringLiteral("secondaryText")), row, 0);
        value = textLabel(QString(), totals);
        value->setObjectName(name);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(value, row, 1);
        ++row;
    };
    addRow(QStringLiteral("Çeşit Sayısı"), lineCount_, QStringLiteral("orderCartLineCount"));
    addRow(QStringLiteral("Toplam Miktar"), totalQuantity_, QStringLiteral("orderCartTotalQuantity"));
    addRow(QStringLiteral("Ara Toplam"), subtotal_, QStringLiteral("orderCartSubtotal"));
    // This row is built by hand because its caption needs a member too: renderSummary() hides
    // caption and amount together when there is no discount.
    discountRow_ = textLabel(QStringLiteral("İskonto / İndirim"), totals, QStringLiteral("secondaryText"));
    grid->addWidget(discountRow_, row, 0);
    discount_ = textLabel(QString(), totals);
    discount_->setObjectName(QStringLiteral("orderCartDiscount"));
    discount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    discount_->setStyleSheet(QStringLiteral("color: %1;").arg(PosFixedColors::dangerRed.name()));
    grid->addWidget(discount_, row++, 1);
    discountButton_ = new QPushButton(totals);
    discountButton_->setObjectName(QStringLiteral("orderCartDiscountButton"));
    discountButton_->setAutoDefault(false);
    connect(discountButton_, &QPushButton::clicked, this, &OrderCreationCartStep::openDiscount);
    grid->addWidget(discountButton_, row++, 0, 1, 2);
    auto* totalLabel = textLabel(QStringLiteral("TOPLAM TUTAR"), totals);
    totalLabel->setStyleSheet(QStringLiteral("font-weight: bold;"));
    grid->addWidget(totalLabel, row, 0);
    total_ = textLabel(QString(), totals);
    total_->setObjectName(QStringLiteral("orderCartTotal"));
    total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    total_->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 18px; color: %1;").arg(PosFixedColors::brandGreen.name()));
    grid->addWidget(total_, row, 1);
    layout->addWidget(totals);
    layout->addStretch(1);
    return column;
}

void OrderCreationCartStep::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(width() >= sideBySideWidth);
}

// There is only one summary column, and it moves between its own scroll area and the end of the
// lines' scroll area. Its labels, note text and connections survive the move because nothing is
// rebuilt. Repeated calls with the same form return at once.
void OrderCreationCartStep::arrange(bool isSideBySide) {
    if (isArranged_ && isSideBySide == isSideBySide_) return;
    isArranged_ = true;
    isSideBySide_ = isSideBySide;
    // The column is taken out of both hosts, because on the first call it is in neither and later
    // in just one. Removing a widget from a layout that doesn't hold it changes nothing.
    linesHost_->removeWidget(summaryColumn_);
    summaryHost_->removeWidget(summaryColumn_);
    if (isSideBySide) {
        summaryColumn_->setParent(summaryHost_->parentWidget());
        summaryHost_->addWidget(summaryColumn_);
        summaryScroll_->show();
    } else {
        summaryColumn_->setParent(linesHost_->parentWidget());
        linesHost_->addWidget(summaryColumn_);
        summaryScroll_->hide();
    }
    // setParent() hides a widget even if it was visible before, so the column has to be shown
    // again after each move.
    summaryColumn_->show();
}

// Whole sums and fractions are formatted differently: 7 goes to toTurkishQuantity(), 2.5 to
// toTurkishFixed() with two decimals. The finite test is needed because infinity equals its own
// floor and would otherwise count as whole.
QString OrderCreationCartStep::totalQuantityText(double quantity) {
    if (std::isfinite(quantity) && quantity == std::floor(quantity)) return NumberFormatting::toTurkishQuantity(quantity);
    return NumberFormatting::toTurkishFixed(quantity, 2);
}

// Returns null when the product has no card, which renderLines() reads as "make one" and
// keepFocus() as "the line is gone".
OrderCartLineCard* OrderCreationCartStep::cardOf(const QString& productId) const {
    const auto found = cards_.find(productId);
    return found == cards_.end() ? nullptr : found->second;
}

// The handlers keep the product id by value and not the product, since a card outlives many
// changes of its line. Each click looks up the current entry. The new card isn't in cards_ or in
// the layout yet; renderLines() does both.
OrderCartLineCard* OrderCreationCartStep::makeCard(const QString& productId) {
    auto* line = new OrderCartLineCard(linesColumn_);
    connect(line->plusButton(), &QToolButton::clicked, this, [this, productId] { step(productId, true); });
    connect(line->minusButton(), &QToolButton::clicked, this, [this, productId] { step(productId, false); });
    connect(line->removeButton(), &QToolButton::clicked, this,
            [this, productId] { wizard_.state().update([&] { wizard_.state().removeLine(productId); }); });
    connect(line->field(), &InlineQuantityField::quantityChanged, this,
            [this, productId](double quantity) { typed(productId, quantity); });
    connect(line->field(), &InlineQuantityField::removeRequested, this, [this, productId] {
        // This update can render at once and drop the card whose field is still emitting the
        // signal. renderLines() therefore deletes cards with deleteLater() and not directly.
        wizard_.state().update([&] { wizard_.state().removeLine(productId); });
        keepFocus(productId);
    });
    return line;
}

// Plus and minus both end here. A product that is no longer in the cart is ignored, so a late
// click on a departing card does nothing.
void OrderCreationCartStep::step(const QString& productId, bool isUp) {
    OrderWizardState& state = wizard_.state();
    const ProductEntity* inCart = state.cartProduct(productId);
    if (!inCart) return;
    // The entry is copied because inCart points into the state, and the update below changes the
    // cart it comes from.
    const ProductEntity entry = *inCart;
    std::optional<OrderWizardNotice> refusal;
    state.update([&] {
        // Only the step up can bring back a refusal. It is carried out of the lambda and shown
        // after the update, when the page already reflects the result.
        if (isUp) {
            refusal = state.stepUp(entry, OrderWizardState::cartStepOf(entry));
        } else {
            state.stepDown(entry, OrderWizardState::cartStepOf(entry));
        }
    });
    if (refusal) wizard_.showNotification(refusal->text, refusal->isError);
}

// Takes the number entered in the line's field. The state decides what quantity to accept and may
// answer with a notice. Afterwards the field is set from the state, so it shows the accepted
// quantity and not the typed one.
void OrderCreationCartStep::typed(const QString& productId, double quantity) {
    OrderWizardState& state = wizard_.state();
    const ProductEntity* inCart = state.cartProduct(productId);
    if (!inCart) return;
    const ProductEntity entry = *inCart;
    std::optional<OrderWizardNotice> refusal;
    state.update([&] { refusal = state.commitTypedQuantity(entry, quantity); });
    if (refusal) wizard_.showNotification(refusal->text, refusal->isError);
    // An answer equal to the shown quantity changes no state: the field shows it again.
    if (OrderCartLineCard* line = cardOf(productId)) line->field()->setQuantity(state.quantityOf(productId));
    keepFocus(productId);
}

// Finds the nearest useful place for the keyboard: the line's plus button, then the button that
// empties the cart if this line is gone, then the start button if the cart is empty. It must run
// after the update, because it judges by the cards and cart left by then. Focus that is already
// somewhere is left alone.
void OrderCreationCartStep::keepFocus(const QString& productId) {
    // A field left by Enter gives the focus to nobody; the keyboard goes on from the line.
    if (QApplication::focusWidget()) return;
    if (OrderCartLineCard* line = cardOf(productId)) {
        line->plusButton()->setFocus(Qt::TabFocusReason);
    } else if (!wizard_.state().isCartEmpty()) {
        emptyCart_->setFocus(Qt::TabFocusReason);
    } else {
        start_->setFocus(Qt::TabFocusReason);
    }
}

// The page choice and the summary are refreshed on every change. The line cards are the costly
// part, so while they aren't shown the work is only marked as due.
void OrderCreationCartStep::render() {
    const bool isEmpty = wizard_.state().isCartEmpty();
    pages_->setCurrentIndex(isEmpty ? 0 : 1);
    if (areLinesShown_) {
        renderLines();
    } else {
        areLinesStale_ = true;
    }
    renderSummary();
}

void OrderCreationCartStep::setLinesShown(bool isShown) {
    areLinesShown_ = isShown;
    // The flag is read and cleared in one step, and only when the lines are being shown; hiding
    // them leaves it set. Three changes made while hidden thus lead to a single renderLines().
    if (isShown && std::exchange(areLinesStale_, false)) renderLines();
}

// Brings the cards in line with the cart: reuse or create, drop the leftovers, fix the order, then
// the Tab chain and the badge. Cards are keyed by product id, so the cart must hold each id at
// most once.
void OrderCreationCartStep::renderLines() {
    const OrderWizardState& state = wizard_.state();
    const auto& cart = state.cart();
    std::map<QString, OrderCartLineCard*> kept;
    for (const auto& [product, quantity] : cart) {
        OrderCartLineCard* line = cardOf(product.id);
        if (!line) line = makeCard(product.id);
        kept[product.id] = line;
        line->setLine(product, quantity);
    }
    for (const auto& [id, line] : cards_) {
        // A card whose product left the cart is hidden now, because its deletion waits for the
        // event loop and it would stay visible until then.
        if (!kept.count(id)) {
            cardsLayout_->removeWidget(line);
            line->hide();
            line->deleteLater();
        }
    }
    // The new map replaces the old one only here, since the loop above still needs the old cards
    // to find those that are gone.
    cards_ = std::move(kept);
    // Cart order; a layout already in that order is left alone.
    for (std::size_t index = 0; index < cart.size(); ++index) {
        // at() finds a card for each cart entry because the first loop stored one under every id.
        OrderCartLineCard* line = cards_.at(cart[index].first.id);
        // Positions before this index are already right, so putting one card in place never
        // disturbs them. With cart A, B, C and layout A, C, B, only B moves, and C then matches. A
        // new card has index -1 and is inserted the same way.
        if (cardsLayout_->indexOf(line) != int(index)) {
            cardsLayout_->removeWidget(line);
            cardsLayout_->insertWidget(int(index), line);
        }
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        line->show();
    }
    // The Tab chain is rebuilt in cart order: from the empty-cart button through minus, field,
    // plus and remove of each line, then on to the next line. Each call places a widget right
    // after the one before it, so the calls must run from front to back.
    QWidget* previous = emptyCart_;
    for (const auto& [product, quantity] : cart) {
        OrderCartLineCard* line = cards_.at(product.id);
        QWidget::setTabOrder(previous, line->minusButton());
        QWidget::setTabOrder(line->minusButton(), line->field());
        QWidget::setTabOrder(line->field(), line->plusButton());
        QWidget::setTabOrder(line->plusButton(), line->removeButton());
        previous = line->removeButton();
    }
    // The first number counts products, the second adds up their quantities: 2 of one product and
    // 1.5 of another give 2 and a sum of 3.5. Pieces and kilograms go into the same sum.
    const QString badge = QStringLiteral("%1 çeşit • %2 birim")
                              .arg(cart.size())
                              .arg(OrderWizardState::formatQuantity(state.cartQuantitySum()));
    if (badge_->text() != badge) badge_->setText(badge);
}

void OrderCreationCartStep::renderSummary() {
    const OrderWizardState& state = wizard_.state();
    const auto& customer = state.selectedCustomer;
    // A customer is optional. Without one a fixed text stands in for the name and the phone line
    // is hidden, as it is for a phone of only spaces.
    customerName_->setText(customer ? customer->name : QStringLiteral("Müşteri Seçilmedi"));
    const bool hasPhone = customer && !customer->phone.trimmed().isEmpty();
    customerPhone_->setText(hasPhone ? QStringLiteral("Tel: ") + customer->phone : QString());
    customerPhone_->setVisible(hasPhone);
    deliveryDate_->setText(localOf(state.deliveryDate).toString(QStringLiteral("dd.MM.yyyy")));
    // While the user types, the state already equals the field, so nothing is written. An
    // unconditional setPlainText() would throw the cursor back to the start and clear the undo
    // history on every keystroke.
    if (note_->toPlainText() != state.noteText) note_->setPlainText(state.noteText);
    lineCount_->setText(QString::number(state.cart().size()));
    totalQuantity_->setText(totalQuantityText(state.cartQuantitySum()) + QStringLiteral(" birim"));
    const double subtotal = state.subtotalAmount();
    subtotal_->setText(NumberFormatting::toTurkishCurrency(subtotal));
    const bool hasDiscount = state.discountAmount > 0.0;
    discountRow_->setVisible(hasDiscount);
    discount_->setVisible(hasDiscount);
    discount_->setText(QStringLiteral("-") + NumberFormatting::toTurkishCurrency(state.discountAmount));
    discountButton_->setText(hasDiscount ? QStringLiteral("İndirimi Düzenle (-%1)")
                                               .arg(NumberFormatting::toTurkishCurrency(state.discountAmount))
                                         : QStringLiteral("İskonto / İndirim Ekle"));
    // Without a positive subtotal there is nothing to discount. openDiscount() holds to the same
    // limit with its own check.
    discountButton_->setEnabled(subtotal > 0.0);
    total_->setText(NumberFormatting::toTurkishCurrency(state.totalAmount()));
}

// open() returns at once, so the cart isn't touched here but only when the confirming button is
// clicked. A second press while the question is visible is ignored.
void OrderCreationCartStep::askToEmptyCart() {
    if (question_ && question_->isVisible()) return;
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Sepeti Boşalt"),
                                QStringLiteral("Sepetteki tüm ürünleri kaldırmak istediğinizden emin misiniz?"),
                                QMessageBox::NoButton, window());
    box->setObjectName(QStringLiteral("orderCartEmptyQuestion"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* keep = box->addButton(QStringLiteral("Vazgeç"), QMessageBox::RejectRole);
    QPushButton* empty = box->addButton(QStringLiteral("Sepeti Boşalt"), QMessageBox::DestructiveRole);
    // Keeping the cart is the default button, so a quick Enter doesn't empty it.
    box->setDefaultButton(keep);
    // The box belongs to the window and not to this step, so it may outlive the step. The guarded
    // pointer turns null in that case.
    const QPointer<OrderCreationCartStep> self(this);
    connect(empty, &QPushButton::clicked, this, [self] {
        if (self) self->wizard_.state().update([&] { self->wizard_.state().clearCart(); });
    });
    question_ = box;
    box->open();
}

// Lets the user change the delivery day while the time of day stays. The state changes only when
// the dialog is accepted; cancelling leaves it untouched.
void OrderCreationCartStep::openDeliveryDatePicker() {
    if (datePicker_ && datePicker_->isVisible()) return;
    const OrderWizardState& state = wizard_.state();
    // The stored moment serves twice: its date sets the selection and can widen the calendar's
    // window, and its time is put back on the chosen day. With today at 10 June and a stored 1
    // March, the window starts at 1 March instead of 11 May.
    const QDateTime previous = localOf(state.deliveryDate);
    const QDate today = QDate::currentDate();
    auto* dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("orderDeliveryDatePicker"));
    dialog->setWindowTitle(QStringLiteral("Teslimat Tarihi Seçin"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(dialog);
    column->addWidget(textLabel(QStringLiteral("Teslimat Tarihi Seçin"), dialog, QStringLiteral("sectionTitle")));
    auto* calendar = new QCalendarWidget(dialog);
    calendar->setLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setGridVisible(false);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // A revision's stored day outside the window stays selectable, so opening never moves it.
    calendar->setDateRange(std::min(today.addDays(-kPastDays), previous.date()),
                           std::max(today.addDays(kFutureDays), previous.date()));
    calendar->setSelectedDate(previous.date());
    column->addWidget(calendar);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("İptal"), dialog);
    cancel->setAutoDefault(false);
    auto* choose = new QPushButton(QStringLiteral("Seç"), dialog);
    choose->setDefault(true);
    choose->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; font-weight: bold; border: none; "
                                         "border-radius: 8px; padding: 8px 16px; }")
                              .arg(PosFixedColors::brandGreen.name()));
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(choose);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(choose, &QPushButton::clicked, dialog, &QDialog::accept);
    // activated comes from a double click or Enter on a day, so both choose the day without a
    // press on the button.
    connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    const QPointer<OrderCreationCartStep> self(this);
    // The calendar pointer is usable here because accepted is emitted before the dialog is
    // deleted. It must not be kept for use after that.
    connect(dialog, &QDialog::accepted, this, [self, calendar, previous] {
        if (!self) return;
        const QDate day = calendar->selectedDate();
        const QTime at = previous.time();
        OrderWizardState& state = self->wizard_.state();
        // Hour and minute come from the previous moment: a delivery at 14:30 moved from the 5th to
        // the 9th stays at 14:30. Seconds are not carried over.
        state.update([&] { state.deliveryDate = Timestamp::fromLocal(day.year(), day.month(), day.day(), at.hour(), at.minute()); });
    });
    datePicker_ = dialog;
    calendar_ = calendar;
    dialog->open();
}

// Passes the current discount and the subtotal to the dialog and gets the new amount back through
// a callback. The state holds lira as double and the dialog works in MoneyCents, so each value is
// converted on its way in and out.
void OrderCreationCartStep::openDiscount() {
    const OrderWizardState& state = wizard_.state();
    const double subtotal = state.subtotalAmount();
    if (subtotal <= 0.0) return;
    const QPointer<OrderCreationCartStep> self(this);
    DiscountDialog::show(
        this,
        [self](MoneyCents amount) {
            if (!self) return;
            OrderWizardState& wizardState = self->wizard_.state();
            // Both changes share one update, and the discount is written first. The split sync
            // therefore finds the new discount in the state, and it is done before the update
            // ends.
            wizardState.update([&] {
                wizardState.discountAmount = amount.toLira();
                wizardState.syncEditKarmaSplitsWithTotal();
            });
        },
        MoneyCents::fromLira(state.discountAmount), MoneyCents::fromLira(subtotal));
}

}  // namespace korvala
