/*
 * Builds the widgets of the hardware device list: section headers, grouped rows, the summary at
 * the top, the empty and error states, and the card for one device. Texts, tones and the choice of
 * menu entries come from the hardware formatters, so the code here deals with layout, colour and
 * wiring. User actions leave through std::function callbacks; no function here changes a device or
 * starts a test itself. Device data and theme colours are read while a widget is being built, so a
 * changed device or theme needs new widgets. A group card is the exception for its rows, which can
 * be replaced in place.
 */
#include "presentation/pages/settings/widgets/hardware_device_cards.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "presentation/pages/settings/widgets/device_editor_widgets.h"
#include "presentation/pages/settings/widgets/full_screen_settings_page.h"
#include "presentation/widgets/deferred_rebuild.h"
#include "presentation/widgets/korvala_status_badge.h"
#include "presentation/widgets/korvala_surface.h"
#include "presentation/widgets/pos_flow_layout.h"

namespace korvala {

// Returns a key for hardwareGlyph, not text to display. Here and in the similar switches the last
// enumerator breaks out to the final return, which also answers for a value outside the enum; with
// no default label, a compiler can still warn when a new enumerator is not handled.
QString hardwareTypeIcon(HardwareDeviceType type) {
    switch (type) {
        case HardwareDeviceType::receiptPrinter: return QStringLiteral("printer");
        case HardwareDeviceType::labelPrinter: return QStringLiteral("label");
        case HardwareDeviceType::scale: return QStringLiteral("scale");
        case HardwareDeviceType::paymentTerminal: return QStringLiteral("card");
        case HardwareDeviceType::barcodeScanner: break;
    }
    return QStringLiteral("scanner");
}

QWidget* sectionHeader(const QString& title, QWidget* parent) {
    auto* label = new QLabel(sectionCapitals(title), parent);
    label->setObjectName(QStringLiteral("sectionHeader"));
    label->setStyleSheet(QStringLiteral("font-size:11px;font-weight:700;color:%1;padding:12px 4px 4px 4px;")
                             .arg(posColors(parent).textSecondary.name()));
    return label;
}

// Ends up as the parent of all the rows: setGroupCardRows moves any row that was created under
// another widget into the card.
QWidget* groupCard(const std::vector<QWidget*>& rows, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("groupCard"));
    // The #groupCard selector limits the border and background to the card itself. A bare property
    // list would cascade to the child widgets, so the rows would be framed too.
    card->setStyleSheet(QStringLiteral("#groupCard{border:1px solid %1;border-radius:12px;background:%2;}")
                            .arg(posColors(parent).border.name(), posColors(parent).surface.name()));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The column has to exist before this call, because setGroupCardRows fetches it through
    // card->layout().
    setGroupCardRows(card, rows);
    return card;
}

// Empties the column completely, then fills it again in the given order, so rows may be added,
// dropped or reordered freely. The card must come from groupCard or have a QVBoxLayout of its own,
// since the cast below is unchecked. Three rows A, B, C give A, divider, B, divider, C; an empty
// list leaves an empty card.
void setGroupCardRows(QWidget* card, const std::vector<QWidget*>& rows) {
    auto* column = static_cast<QVBoxLayout*>(card->layout());
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Dividers are made afresh on each call, so the old ones are discarded. Rows may be
            // passed in again or still be held by the caller, so they are merely hidden.
            if (dynamic_cast<IOSDivider*>(widget)) discardLater(widget);
            else widget->hide();
        }
        // Deletes the layout item that takeAt handed over; the widget it pointed to lives on.
        delete item;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) column->addWidget(new IOSDivider(card));
        // Rows already in the card skip setParent, which would needlessly reset them. For a row
        // that does move, setParent also hides it, and reused rows were hidden in the loop above,
        // so the show() below is needed in both cases.
        if (rows[i]->parentWidget() != card) rows[i]->setParent(card);
        column->addWidget(rows[i]);
        rows[i]->show();
    }
}

QWidget* iconBadge(const QString& icon, QWidget* parent) {
    auto* tile = new QLabel(hardwareGlyph(icon), parent);
    tile->setFixedSize(36, 36);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;border-radius:8px;font-size:16px;}")
                            .arg(posColors(parent).accentTint.name(), posColors(parent).accent.name()));
    return tile;
}

namespace {

// A plain widget that acts like a button for mouse and keyboard. An empty callback is allowed and
// makes the row inert.
class TapRow final : public QWidget {
public:
    TapRow(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        // Without a focus policy the row could not be reached with Tab or by clicking, and
        // keyPressEvent would not receive the activation keys.
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    // The labels inside the row ignore mouse events, so a click on the text or icon arrives here
    // as well. The base handler is not called, so the release stays accepted and does not travel
    // on to the parent widget.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && onTap_) onTap_();
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Return is the main key and Enter the one on the keypad. Other keys go to the base class,
        // which ignores them so that a parent can react.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && onTap_) onTap_();
        else QWidget::keyPressEvent(event);
    }

private:
    std::function<void()> onTap_;
};

// Maps the formatters' six tones onto the badge's smaller set: blue and teal both become info, and
// muted falls through to neutral.
PosTone posTone(HardwareTone tone) {
    switch (tone) {
        case HardwareTone::green: return PosTone::success;
        case HardwareTone::red: return PosTone::danger;
        case HardwareTone::amber: return PosTone::warning;
        case HardwareTone::blue:
        case HardwareTone::teal: return PosTone::info;
        case HardwareTone::muted: break;
    }
    return PosTone::neutral;
}

}  // namespace

// The callback is moved into the TapRow, so it lives as long as the row. The icon argument is a
// key such as "printer", which iconBadge turns into a glyph.
QWidget* navRow(const QString& icon, const QString& title, const QString& subtitle, std::function<void()> onTap, QWidget* parent) {
    auto* row = new TapRow(std::move(onTap), parent);
    row->setObjectName(QStringLiteral("navRow"));
    // The row is a custom widget without text of its own, so assistive technology needs the title
    // set explicitly.
    row->setAccessibleName(title);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(iconBadge(icon, row));
    auto* texts = new QVBoxLayout;
    auto* titleLabel = new QLabel(title, row);
    titleLabel->setStyleSheet(QStringLiteral("font-weight:600;"));
    auto* sub = new QLabel(subtitle, row);
    sub->setWordWrap(true);
    sub->setStyleSheet(QStringLiteral("font-size:11px;color:%1;").arg(posColors(parent).textSecondary.name()));
    texts->addWidget(titleLabel);
    texts->addWidget(sub);
    // The stretch factor gives the texts all the spare width, which pushes the arrow to the right
    // edge and leaves the wrapped subtitle room.
    layout->addLayout(texts, 1);
    layout->addWidget(new QLabel(QStringLiteral("›"), row));
    return row;
}

// hardwareHeroSummary decides the wording and tone from the three counts. The same tone colours
// the tile and the badge, so the two agree: with problems = 1 both show red, whatever the ready
// count is.
QWidget* hardwareHero(int total, int ready, int problems, QWidget* parent) {
    const HardwareHeroSummary hero = hardwareHeroSummary(total, ready, problems);
    // Created without a parent because it is handed to the KorvalaSurface at the end of the
    // function.
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    const QColor tone = hardwareToneColor(hero.tone, parent);
    QColor tint = tone;
    tint.setAlphaF(0.14);
    auto* tile = new QLabel(hardwareGlyph(QStringLiteral("devices")), content);
    tile->setFixedSize(44, 44);
    tile->setAlignment(Qt::AlignCenter);
    // The tint needs the HexArgb form to keep its 0.14 alpha; plain name() writes #RRGGBB and
    // would give a solid tile with the glyph in the same colour, hence invisible.
    tile->setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;border-radius:10px;font-size:20px;}").arg(tint.name(QColor::HexArgb), tone.name()));
    row->addWidget(tile);
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(hero.title, content);
    title->setObjectName(QStringLiteral("heroTitle"));
    title->setStyleSheet(QStringLiteral("font-size:17px;font-weight:700;"));
    texts->addWidget(title);
    // Count line and badge are both absent when no device is registered, which leaves the title
    // alone beside the tile.
    if (hero.countLine) {
        auto* count = new QLabel(*hero.countLine, content);
        count->setObjectName(QStringLiteral("heroCount"));
        texts->addWidget(count);
    }
    row->addLayout(texts, 1);
    if (hero.badge) {
        auto* badge = new KorvalaStatusBadge(*hero.badge, posTone(hero.tone), {}, content);
        badge->setObjectName(QStringLiteral("heroBadge"));
        row->addWidget(badge);
    }
    auto* surface = new KorvalaSurface(content, 16, parent);
    surface->setObjectName(QStringLiteral("hardwareHero"));
    return surface;
}

// Each row gets its own copy of onAdd together with its type, so the rows do not depend on the
// argument after the function returns. onAdd must hold a callable, as it is called without a
// check.
QWidget* emptyDevices(std::function<void(HardwareDeviceType)> onAdd, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("emptyDevices"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(sectionHeader(QStringLiteral("Eklemek istediğiniz aygıtı seçin"), box));
    std::vector<QWidget*> rows;
    // Barcode scanners are not offered in this list, although the other helpers know the type.
    for (const auto type : {HardwareDeviceType::receiptPrinter, HardwareDeviceType::labelPrinter, HardwareDeviceType::scale,
                            HardwareDeviceType::paymentTerminal})
        rows.push_back(navRow(hardwareTypeIcon(type), hardwareTypeTitle(type), hardwareTypeDescription(type),
                              [onAdd, type] { onAdd(type); }, box));
    column->addWidget(groupCard(rows, box));
    return box;
}

// Shows the error text as given, wrapped below a fixed title. onRetry must be callable, because
// the button invokes it unchecked.
QWidget* loadError(const QString& error, std::function<void()> onRetry, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("loadError"));
    auto* column = new QVBoxLayout(box);
    column->setAlignment(Qt::AlignCenter);
    auto* icon = new QLabel(hardwareGlyph(QStringLiteral("error")), box);
    icon->setStyleSheet(QStringLiteral("font-size:40px;color:%1;").arg(hardwareToneHex(HardwareTone::red)));
    icon->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(QStringLiteral("Cihazlar yüklenemedi"), box);
    title->setStyleSheet(QStringLiteral("font-size:17px;font-weight:700;"));
    title->setAlignment(Qt::AlignCenter);
    auto* text = new QLabel(error, box);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("color:%1;").arg(posColors(parent).textSecondary.name()));
    auto* retry = new QPushButton(QStringLiteral("Tekrar dene"), box);
    retry->setObjectName(QStringLiteral("retryButton"));
    // With box as the context object the connection ends when the error view is destroyed.
    QObject::connect(retry, &QPushButton::clicked, box, [onRetry = std::move(onRetry)] { onRetry(); });
    column->addWidget(icon);
    column->addWidget(title);
    column->addWidget(text);
    column->addWidget(retry, 0, Qt::AlignCenter);
    return box;
}

// The card keeps its own copy of the device and the actions, and lays itself out once from that
// copy. There is no setter, so a new status, name or route is shown by building another card.
DeviceCard::DeviceCard(HardwareDevice device, DeviceCardActions actions, QWidget* parent)
    : QFrame(parent), device_(std::move(device)), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("deviceCard"));
    setProperty("deviceId", device_.id);
    setCursor(Qt::PointingHandCursor);
    const auto& colours = posColors(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 8, 10);
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->addWidget(iconBadge(hardwareTypeIcon(device_.type), this), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* name = new QLabel(device_.name, this);
    name->setObjectName(QStringLiteral("deviceName"));
    name->setStyleSheet(QStringLiteral("font-weight:600;font-size:14px;"));
    auto* subtitle = new QLabel(deviceSubtitle(device_), this);
    subtitle->setObjectName(QStringLiteral("deviceSubtitle"));
    subtitle->setWordWrap(true);
    subtitle->setStyleSheet(QStringLiteral("font-size:12px;color:%1;").arg(colours.textSecondary.name()));
    texts->addWidget(name);
    texts->addWidget(subtitle);
    top->addLayout(texts, 1);
    // While a test is running a static mark takes the place of the test button, so a second test
    // cannot be started from this card. test_ then stays null, and users of testButton() must
    // expect that.
    if (device_.status == HardwareDeviceStatus::testing) {
        auto* spinner = new QLabel(QStringLiteral("◌"), this);
        spinner->setObjectName(QStringLiteral("testingSpinner"));
        top->addWidget(spinner, 0, Qt::AlignTop);
    } else {
        test_ = new QToolButton(this);
        test_->setObjectName(QStringLiteral("deviceTestButton"));
        test_->setText(QStringLiteral("↯"));
        test_->setToolTip(QStringLiteral("Bağlantıyı test et"));
        test_->setAutoRaise(true);
        connect(test_, &QToolButton::clicked, this, [this] {
            if (actions_.test) actions_.test();
        });
        top->addWidget(test_, 0, Qt::AlignTop);
    }
    menuButton_ = new QToolButton(this);
    menuButton_->setObjectName(QStringLiteral("deviceMenuButton"));
    menuButton_->setText(QStringLiteral("⋮"));
    menuButton_->setToolTip(QStringLiteral("Diğer işlemler"));
    menuButton_->setAutoRaise(true);
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    // QToolButton::setMenu does not take ownership, so the menu is made a child of the button to
    // be destroyed with it.
    menu_ = new QMenu(menuButton_);
    // The entries depend on the device's type and routes. Each one goes through trigger(), the
    // same path that code calling trigger() directly takes, so both behave alike.
    for (const DeviceMenuAction action : deviceMenuActions(device_)) {
        QAction* item = menu_->addAction(deviceMenuText(action));
        item->setData(int(action));
        connect(item, &QAction::triggered, this, [this, action] { trigger(action); });
    }
    menuButton_->setMenu(menu_);
    top->addWidget(menuButton_, 0, Qt::AlignTop);
    column->addLayout(top);

    auto* badges = new QWidget(this);
    auto* flow = new PosFlowLayout(badges, 6);
    for (const auto& badge : deviceCardBadges(device_)) {
        // Badges with an icon key get the glyph and a space before the text; the status badge has
        // no key and shows its text alone.
        const QString text = badge.icon.isEmpty() ? badge.text : hardwareGlyph(badge.icon) + QLatin1Char(' ') + badge.text;
        flow->addWidget(hardwareBadge(text, badge.tone, badges));
    }
    // The left inset of 48 starts the badges to the right of the 36 px icon tile. The routes and
    // problem lines use the same value, so change all three together.
    badges->setContentsMargins(48, 0, 0, 0);
    column->addWidget(badges);
    if (const auto routes = deviceRoutesLine(device_)) {
        auto* line = new QLabel(*routes, this);
        line->setObjectName(QStringLiteral("deviceRoutes"));
        line->setContentsMargins(48, 0, 0, 0);
        line->setStyleSheet(QStringLiteral("color:%1;font-size:12px;").arg(hardwareToneHex(HardwareTone::green)));
        column->addWidget(line);
    }
    if (const auto note = deviceProblemNote(device_)) {
        auto* line = new QLabel(*note, this);
        line->setObjectName(QStringLiteral("deviceProblem"));
        line->setWordWrap(true);
        line->setContentsMargins(48, 0, 0, 0);
        // Caps the note at two lines plus 2 px: a line spacing of 15 gives 32 px, and a longer
        // message is cut off instead of stretching the card.
        line->setMaximumHeight(line->fontMetrics().lineSpacing() * 2 + 2);
        line->setStyleSheet(QStringLiteral("color:%1;font-size:12px;").arg(hardwareToneHex(HardwareTone::red)));
        column->addWidget(line);
    }
}

// Translates a menu action into one of the five callbacks. A callback that was left empty turns
// its entry into a no-op.
void DeviceCard::trigger(DeviceMenuAction action) {
    switch (action) {
        case DeviceMenuAction::edit:
            if (actions_.edit) actions_.edit();
            break;
        case DeviceMenuAction::activate:
        // Routing a label printer to all labels runs the same callback as activating a device.
        // That callback gets no argument, so its owner has to tell the cases apart by the device.
        case DeviceMenuAction::routeAllLabels:
            if (actions_.activate) actions_.activate();
            break;
        case DeviceMenuAction::routeReceipt:
            if (actions_.route) actions_.route(PrintDocumentKind::receipt);
            break;
        case DeviceMenuAction::routeProductLabel:
            if (actions_.route) actions_.route(PrintDocumentKind::productLabel);
            break;
        case DeviceMenuAction::routeOrderLabel:
            if (actions_.route) actions_.route(PrintDocumentKind::orderLabel);
            break;
        case DeviceMenuAction::remove:
            if (actions_.remove) actions_.remove();
            break;
    }
}

void DeviceCard::mouseReleaseEvent(QMouseEvent* event) {
    // A left click on the card's free area or its labels opens the editor. The test and menu
    // buttons accept their own left clicks, so using them does not open it too.
    if (event->button() == Qt::LeftButton && actions_.edit) actions_.edit();
    QFrame::mouseReleaseEvent(event);
}

}  // namespace korvala
