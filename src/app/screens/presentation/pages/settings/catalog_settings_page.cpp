/*
 * Shows the category list of the settings area and carries out its changes. The page checks the
 * user once, then listens to the settings and to the category names; each change queues a render,
 * which rebuilds the entries and tiles. A tile or the add button opens a dialog, and once that is
 * accepted a plan goes to a controller in a coroutine, whose outcome comes back as a notice and
 * another render. One open dialog or one running task blocks the next edit or delete. Tile
 * callbacks carry an index into the current entries, so tiles and entries must be rebuilt
 * together.
 */
#include "presentation/pages/settings/catalog_settings_page.h"
#include "presentation/pages/settings/settings_page_back.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "config/theme/theme_providers.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "domain/repositories/i_product_repository.h"
#include "presentation/controllers/catalog_settings_controller.h"
#include "presentation/controllers/list_controller_support.h"
#include "presentation/pages/settings/widgets/full_screen_settings_page.h"
#include "presentation/widgets/app_notification_host.h"
#include "providers/auth_providers.h"
#include "providers/product_providers.h"
#include "providers/products_page_services.h"
#include "providers/product_repository_providers.h"
#include "providers/settings_providers.h"

namespace korvala {

namespace {

const QString kNote = QStringLiteral(
    "Kategori adı ve varsayılan KDV oranını buradan yönetin. Bir kategoriyi mevcut başka bir kategoriyle aynı ada "
    "çevirirseniz ürünler otomatik olarak aynı kategori altında toplanır.");

// Starts hidden, so the label takes no room in the dialog's column until trySave() shows it with a
// text. The parent owns it.
QLabel* errorLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(PosFixedColors::dangerRed.name()));
    label->hide();
    return label;
}

// Words capitalised while typing, the Turkish way, the caret kept.
void capitaliseWords(QLineEdit* field) {
    // textEdited fires for the user's edits but not for setText(), so the write below doesn't call
    // this handler again. For the same reason a name put in by the program, such as the one being
    // edited, stays as stored until the user types.
    QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString& text) {
        QString shown = text;
        for (qsizetype i = 0; i < shown.size(); ++i) {
            // A letter counts as the start of a word only at position 0 or after white space.
            // "soğuk içecek" becomes "Soğuk İçecek", while in "a-b" the b stays small because a
            // hyphen comes before it.
            if (!shown[i].isLetter() || (i > 0 && !shown[i - 1].isSpace())) continue;
            if (shown[i] == u'i') {
                // The plain upper case of i is the dotless I, so the dotted capital U+0130 is put
                // in by hand. Other letters, the dotless ı among them, come out right from
                // toUpper().
                shown[i] = QChar(0x0130);
            } else {
                shown[i] = shown[i].toUpper();
            }
        }
        if (shown == text) return;
        // setText() moves the caret to the end, which would throw the user out of the middle of a
        // word. Each character is replaced by exactly one other, so the old position still fits
        // the new text.
        const int caret = field->cursorPosition();
        field->setText(shown);
        field->setCursorPosition(caret);
    });
}

// Drawn here: the counter's fonts have no lock or bin symbol.
QIcon drawnIcon(bool isLock, const QColor& colour) {
    const int size = 20;
    // 40 by 40 device pixels at a ratio of 2 give a 20 by 20 logical canvas. All coordinates below
    // are in those logical units, and the icon stays sharp on dense screens.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    if (isLock) {
        painter.drawRoundedRect(QRectF(4.5, 9, 11, 8), 1.5, 1.5);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so 180
        // * 16 is the upper half of the ellipse: the shackle. Its ends lie at y = 8.5, just above
        // the body that starts at 9.
        painter.drawArc(QRectF(6.5, 3.5, 7, 10), 0, 180 * 16);
    } else {
        painter.drawLine(QPointF(4, 5.5), QPointF(16, 5.5));
        painter.drawLine(QPointF(8, 5.5), QPointF(8.5, 3.5));
        painter.drawLine(QPointF(8.5, 3.5), QPointF(11.5, 3.5));
        painter.drawLine(QPointF(11.5, 3.5), QPointF(12, 5.5));
        painter.drawPolyline(QPolygonF{QPointF(5.5, 6), QPointF(6.5, 17), QPointF(13.5, 17), QPointF(14.5, 6)});
        painter.drawLine(QPointF(8.5, 8.5), QPointF(8.8, 14.5));
        painter.drawLine(QPointF(11.5, 8.5), QPointF(11.2, 14.5));
    }
    // The painter has to let go of the pixmap before the icon takes a copy of it.
    painter.end();
    return QIcon(pixmap);
}

// A tile's symbol, name and rate in one painted widget: a catalogue of hundreds of tiles built
// from labels and nested layouts took most of the page's build.
class CatalogTileFace final : public QWidget {
public:
    // The colours are copied out of the palette here, so a face keeps them for its whole life. New
    // colours reach the screen when render() builds new tiles.
    CatalogTileFace(QString name, QString rate, const PosColorPalette& colors, QWidget* parent)
        : QWidget(parent), name_(std::move(name)), rate_(std::move(rate)), symbolFill_(colors.success.tint),
          symbolText_(colors.success.text), rateColour_(colors.textSecondary) {
        setObjectName(QStringLiteral("catalogTileFace"));
        // The face covers most of the tile, so without this it would be the target of clicks meant
        // for the button beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setToolTip(name_);
        setMinimumWidth(kSymbolPx + 40);
        // Ignored makes the layout disregard the hinted width: a long name is cut with an ellipsis
        // instead of widening its tile and the grid column. The minimum width keeps the symbol and
        // 40 pixels beside it.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override {
        QFont bold = font();
        bold.setBold(true);
        // The height is the larger of the symbol and the two text lines with their gap. With lines
        // of 17 and 16 pixels that is max(36, 17 + 16 + 2) = 36; larger fonts make the text
        // decide.
        return {kSymbolPx + 40, std::max(kSymbolPx, QFontMetrics(bold).height() + fontMetrics().height() + kLineGapPx)};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRect symbol(0, (height() - kSymbolPx) / 2, kSymbolPx, kSymbolPx);
        painter.setPen(Qt::NoPen);
        painter.setBrush(symbolFill_);
        painter.drawRoundedRect(symbol, 10, 10);
        painter.setPen(symbolText_);
        painter.drawText(symbol, Qt::AlignCenter, QStringLiteral("▦"));
        // The same room a row layout would give the text column.
        const int spacing = parentWidget() && parentWidget()->layout() ? std::max(0, parentWidget()->layout()->spacing()) : 6;
        // QRect::right() is the last pixel inside the rectangle, 35 for a symbol 36 wide, hence
        // the 1 added. With a spacing of 6 the text starts at 42.
        const int left = symbol.right() + 1 + spacing;
        const int width = std::max(0, this->width() - left);
        // Integer division can leave a pixel over, and the rate line gets it. At a height of 41
        // the name has 19 pixels, and the rate starts at 21 with 20.
        const int lineHeight = (height() - kLineGapPx) / 2;
        QFont bold = font();
        bold.setBold(true);
        painter.setFont(bold);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(left, 0, width, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(bold).elidedText(name_, Qt::ElideRight, width));
        painter.setFont(font());
        painter.setPen(rateColour_);
        painter.drawText(QRect(left, lineHeight + kLineGapPx, width, height() - lineHeight - kLineGapPx),
                         Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(rate_, Qt::ElideRight, width));
    }

private:
    static constexpr int kSymbolPx = 36;
    static constexpr int kLineGapPx = 2;
    const QString name_;
    const QString rate_;
    const QColor symbolFill_;
    const QColor symbolText_;
    const QColor rateColour_;
};

}  // namespace

// ---- dialog ----

CatalogCategoryDialog::CatalogCategoryDialog(const std::optional<Json>& original, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("catalogCategoryDialog"));
    setWindowTitle(original ? QStringLiteral("Kategoriyi Düzenle") : QStringLiteral("Kategori Ekle"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel(windowTitle(), this);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    title->setFont(bold);
    column->addWidget(title);
    column->addWidget(new QLabel(QStringLiteral("Kategori adı"), this));
    name_ = new QLineEdit(original ? catalog_settings::nameOf(*original) : QString(), this);
    name_->setObjectName(QStringLiteral("catalogCategoryName"));
    capitaliseWords(name_);
    column->addWidget(name_);
    nameError_ = errorLabel(this, "catalogCategoryNameError");
    column->addWidget(nameError_);
    column->addWidget(new QLabel(QStringLiteral("Varsayılan KDV (%) (İsteğe bağlı)"), this));
    // A category without a rate opens with an empty field, not with 0, so that "no rate" and a
    // rate of zero stay apart.
    const std::optional<int> rate = original ? catalog_settings::rateOf(*original) : std::nullopt;
    rate_ = new QLineEdit(rate ? QString::number(*rate) : QString(), this);
    rate_->setObjectName(QStringLiteral("catalogCategoryRate"));
    rate_->setPlaceholderText(QStringLiteral("Örn: 20 (boş bırakılırsa mevcut KDV korunur)"));
    rate_->setInputMethodHints(Qt::ImhDigitsOnly);
    column->addWidget(rate_);
    rateError_ = errorLabel(this, "catalogCategoryRateError");
    column->addWidget(rateError_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Vazgeç"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("catalogCategoryCancel"));
    save_ = buttons->addButton(QStringLiteral("Kaydet"), QDialogButtonBox::AcceptRole);
    save_->setObjectName(QStringLiteral("catalogCategorySave"));
    save_->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Save goes to trySave() and not straight to accept(), so wrong input leaves the dialog open
    // with its messages.
    connect(save_, &QPushButton::clicked, this, [this] { trySave(); });
    column->addWidget(buttons);
    setMinimumWidth(380);
    name_->setFocus();
}

void CatalogCategoryDialog::keyPressEvent(QKeyEvent* event) {
    // Enter saves through the checks; Esc cancels; nothing else closes the dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A line edit passes Enter on to the dialog after its own handling, so this is where Enter
        // in either field arrives. Returning without the base call keeps QDialog from also
        // clicking the default button, which would validate a second time.
        trySave();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CatalogCategoryDialog::trySave() {
    // Both fields are checked on every attempt and both messages are set again, so an error from
    // the previous attempt disappears once its field is right.
    const catalog_settings::DialogResult result = catalog_settings::validate({name_->text(), rate_->text()});
    nameError_->setText(result.nameError.value_or(QString()));
    nameError_->setVisible(result.nameError.has_value());
    rateError_->setText(result.rateError.value_or(QString()));
    rateError_->setVisible(result.rateError.has_value());
    if (!result.isValid()) return;
    // The results must be in place before accept(), because the accepted signal it sends makes the
    // page read them. The name is dereferenced on the strength of isValid(); the rate may be empty
    // in a valid result.
    resultName_ = *result.name;
    resultRate_ = result.rate;
    accept();
}

// ---- page ----

CatalogSettingsPage::CatalogSettingsPage(ProviderContainer& container, Options options, QWidget* parent)
    : QWidget(parent), container_(container), options_(std::move(options)) {
    setObjectName(QStringLiteral("catalogSettingsPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    frame_ = new FullScreenSettingsPage(catalog_settings::kTitle, true, this);
    frame_->onBack = [this] {
        goBackFromSettingsPage(container_, options_.back, QStringLiteral("CatalogSettings"));
    };
    add_ = new QToolButton(frame_);
    add_->setObjectName(QStringLiteral("catalogAddButton"));
    add_->setText(QStringLiteral("+"));
    add_->setToolTip(QStringLiteral("Kategori ekle"));
    add_->setAccessibleName(QStringLiteral("Kategori ekle"));
    add_->setAutoRaise(true);
    add_->setMinimumSize(40, 40);
    connect(add_, &QToolButton::clicked, this, [this] { editCategory(std::nullopt); });
    frame_->addAction(add_);
    column->addWidget(frame_);

    // Created without a parent and handed to the frame by setBody() below, after its children are
    // in place.
    content_ = new QWidget;
    auto* body = new QVBoxLayout(content_);
    body->setContentsMargins(0, 8, 0, 16);
    body->setSpacing(12);
    auto* note = new QLabel(kNote, content_);
    note->setObjectName(QStringLiteral("catalogNote"));
    note->setWordWrap(true);
    const PosColorPalette& colors = posColors(this);
    note->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border: 1px solid %3; border-radius: 10px; padding: 10px; }")
                            .arg(colors.success.tint.name(), colors.success.text.name(), colors.success.border.name()));
    body->addWidget(note);
    progress_ = new QProgressBar(content_);
    // A range from 0 to 0 turns the bar into a busy indicator without a percentage. The field is a
    // plain QWidget pointer, hence the casts for the calls that belong to the bar.
    static_cast<QProgressBar*>(progress_)->setRange(0, 0);
    static_cast<QProgressBar*>(progress_)->setTextVisible(false);
    progress_->setFixedHeight(4);
    body->addWidget(progress_);
    message_ = new QLabel(content_);
    message_->setObjectName(QStringLiteral("catalogMessage"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    body->addWidget(message_);
    tileArea_ = new QWidget(content_);
    grid_ = new QGridLayout(tileArea_);
    grid_->setContentsMargins(0, 0, 0, 0);
    body->addWidget(tileArea_);
    body->addStretch(1);
    frame_->setBody(content_);
    // The width that counts for the tiles is that of the content, which changes when the frame
    // lays itself out and not only when the page is resized. So the page watches the content's own
    // resize events.
    content_->installEventFilter(this);

    const std::shared_ptr<const AuthUser> user = [this]() -> std::shared_ptr<const AuthUser> {
        try {
            // A failed lookup is turned into a null user, and mayOpen() decides about that as
            // about any other.
            return container_.read(currentUserProvider);
        } catch (const std::exception&) {
            return nullptr;
        }
    }();
    // Decided once per page. A refused page subscribes to nothing and loads no names; its render()
    // shows the refusal, and editCategory() and deleteCategory() return at once.
    isRefused_ = !catalog_settings::mayOpen(user.get());
    if (!isRefused_) {
        // Rendering waits for the next turn of the event loop, so tiles aren't rebuilt in the
        // middle of the notifier's own round of listeners. With the page as the timer's context, a
        // queued render is dropped if the page is destroyed first.
        settingsSubscription_ = container_.read(settingsNotifierProvider.notifier)->addListener(
            [this](const AsyncValue<Settings>&) { QTimer::singleShot(0, this, [this] { render(); }); }, false);
        categoriesSubscription_ = container_.read(productCategoriesStateProvider.notifier)->addListener(
            [this](const std::vector<QString>&) { QTimer::singleShot(0, this, [this] { render(); }); }, false);
        // The names products carry, when no list has read them yet.
        const std::shared_ptr<StateController<std::vector<QString>>> names =
            container_.read(productCategoriesStateProvider.notifier);
        // The repository is read only while the shared list is empty, so names another page has
        // already loaded are kept. If the read fails, the page still opens and shows what the
        // settings hold.
        if (names->state().empty()) {
            try {
                names->setState(container_.read(productRepositoryProvider)->getCategories());
            } catch (const std::exception& error) {
                qDebug().noquote() << "[CatalogSettings] categories:" << error.what();
            }
        }
    }
    render();
}

CatalogSettingsPage::~CatalogSettingsPage() = default;

int CatalogSettingsPage::bodyWidth() const { return content_->width(); }

// Resizes that change only the height are skipped. Placing tiles can itself change the content's
// height, and answering that would do the work again for the same columns. placedWidth_ starts at
// -1, so the first real width counts as a change. The event is watched, not consumed.
bool CatalogSettingsPage::eventFilter(QObject* watched, QEvent* event) {
    // The body's own width, once the frame has set its margins and the scroll bar its share.
    if (watched == content_ && event->type() == QEvent::Resize && bodyWidth() != placedWidth_) placeTiles();
    return QWidget::eventFilter(watched, event);
}

void CatalogSettingsPage::render() {
    // deleteLater() leaves the widgets alive until control is back in the event loop, so a tile
    // whose signal is still being handled isn't pulled away. Both lists are emptied right away so
    // that nobody reaches the old pointers through them.
    for (QPushButton* tile : tiles_) tile->deleteLater();
    tiles_.clear();
    deletes_.clear();
    while (QLayoutItem* item = grid_->takeAt(0)) delete item;
    if (isRefused_) {
        add_->setEnabled(false);
        progress_->hide();
        message_->setText(QStringLiteral("Bu sayfayı açma yetkiniz yok."));
        message_->show();
        return;
    }
    const AsyncValue<Settings> settings = container_.read(settingsNotifierProvider.notifier)->state();
    // Without settings there is nothing to build entries from, so the page shows the busy bar and
    // blocks adding. The settings subscription brings it back here when the state changes.
    if (!settings.value()) {
        add_->setEnabled(false);
        progress_->show();
        message_->hide();
        return;
    }
    progress_->hide();
    add_->setEnabled(!isBusy_);
    // Replaces the list that the tile indices refer to. The tiles below are built from it in the
    // same order, so tiles_[i], deletes_[i] and entries_[i] belong to one category.
    entries_ = catalog_settings::buildEntries(settings.value()->vatCategories,
                                              container_.read(productCategoriesStateProvider.notifier)->state());
    message_->setText(catalog_settings::kEmptyText);
    message_->setVisible(entries_.empty());
    const PosColorPalette& colors = posColors(this);
    double scale = 1.0;
    try {
        // Tiles grow with the font but within limits: a factor of 0.8 counts as 1.0 and one of 1.5
        // as 1.35. If the factor can't be read, it stays 1.0.
        scale = container_.read(fontScaleProvider.notifier)->factor();
    } catch (const std::exception&) {
    }
    const int height = int(std::lround(catalog_settings::kTileHeightPx * std::clamp(scale, 1.0, 1.35)));
    // One sheet for every tile: hundreds of tiles each parsing its own would cost most of a build.
    const QString sheet = QStringLiteral("QPushButton#catalogTile { background: %1; border: 1px solid %2; border-radius: 12px; "
                                         "text-align: left; } QPushButton#catalogTile:focus { border: 2px solid %3; }")
                              .arg(colors.card.name(), colors.border.name(), PosFixedColors::brandGreen.name());
    // Setting a sheet restyles all widgets below the area, so it is set again only when a colour
    // has changed. The sheet finds the tiles by their object name, which must stay "catalogTile".
    if (tileArea_->styleSheet() != sheet) tileArea_->setStyleSheet(sheet);
    // Drawn once per render and shared by the tiles, not painted again for each one.
    const QIcon lockIcon = drawnIcon(true, colors.textSecondary);
    const QIcon binIcon = drawnIcon(false, PosFixedColors::dangerRed);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Json& entry = entries_[i];
        auto* tile = new QPushButton(tileArea_);
        tile->setObjectName(QStringLiteral("catalogTile"));
        const QString title = catalog_settings::tileTitle(entry);
        tile->setAccessibleName(title);
        tile->setFixedHeight(height);

        auto* row = new QHBoxLayout(tile);
        row->setContentsMargins(12, 8, 8, 8);
        row->addWidget(new CatalogTileFace(title, catalog_settings::tileRate(entry), colors, tile), 1);
        auto* edit = new QToolButton(tile);
        edit->setObjectName(QStringLiteral("catalogTileEdit"));
        edit->setText(QStringLiteral("✎"));
        edit->setToolTip(QStringLiteral("Kategoriyi düzenle"));
        edit->setAutoRaise(true);
        // The index is captured by value and is good until the next render, which replaces this
        // button along with the entries. The tile itself and its pencil both lead to
        // editCategory().
        connect(edit, &QToolButton::clicked, this, [this, i] { editCategory(i); });
        row->addWidget(edit);
        auto* remove = new QToolButton(tile);
        remove->setObjectName(QStringLiteral("catalogTileDelete"));
        remove->setAutoRaise(true);
        // The default category keeps its button, but disabled and with a lock, so the rows stay
        // aligned and the tooltip can say why it can't be deleted.
        const bool isDefault = catalog_settings::isDefaultCategory(catalog_settings::nameOf(entry));
        remove->setIcon(isDefault ? lockIcon : binIcon);
        remove->setIconSize(QSize(20, 20));
        remove->setToolTip(isDefault ? QStringLiteral("Varsayılan \"Genel\" kategorisi silinemez") : QStringLiteral("Kategoriyi sil"));
        remove->setEnabled(!isDefault);
        connect(remove, &QToolButton::clicked, this, [this, i] { deleteCategory(i); });
        row->addWidget(remove);
        connect(tile, &QPushButton::clicked, this, [this, i] { editCategory(i); });
        tiles_.push_back(tile);
        deletes_.push_back(remove);
    }
    placeTiles();
}

// Lays out the existing tiles again without building new ones, so a resize stays cheap. Deleting a
// layout item doesn't delete its widget; the tiles stay children of the area and are added again
// below.
void CatalogSettingsPage::placeTiles() {
    while (QLayoutItem* item = grid_->takeAt(0)) delete item;
    const int width = bodyWidth();
    placedWidth_ = width;
    isGrid_ = width >= catalog_settings::kGridBreakpointPx;
    // The number of columns is rounded up so that a tile never has to exceed its maximum width.
    // Adding one gap to the width makes each column cost the maximum plus 12. If the maximum were
    // 300, a width of 1000 would give 1012 / 312 = 3 with a remainder, so 4 columns of 241. The 12
    // must match the horizontal spacing set below.
    const int columns = isGrid_ ? std::max(1, (width + 12) / (catalog_settings::kTileMaxWidthPx + 12) +
                                                  ((width + 12) % (catalog_settings::kTileMaxWidthPx + 12) ? 1 : 0))
                                : 1;
    grid_->setHorizontalSpacing(12);
    grid_->setVerticalSpacing(isGrid_ ? 10 : 8);
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        // A tile may carry the limit from an earlier grid placement; QWIDGETSIZE_MAX lifts it so
        // that a single column fills the whole width.
        tiles_[i]->setMaximumWidth(isGrid_ ? catalog_settings::kTileMaxWidthPx : QWIDGETSIZE_MAX);
        // Filled row by row: with 3 columns, the tile at index 4 goes to row 1, column 1.
        grid_->addWidget(tiles_[i], int(i) / columns, int(i) % columns);
    }
    for (int c = 0; c < columns; ++c) grid_->setColumnStretch(c, 1);
    // Tab follows the tiles in list order, each tile before its buttons.
    QWidget* previous = add_;
    for (QPushButton* tile : tiles_) {
        // setTabOrder() links one pair at a time, so the chain is built by always passing on the
        // last widget, beginning at the add button. findChildren() returns the buttons in the
        // order they were created: edit, then delete.
        setTabOrder(previous, tile);
        previous = tile;
        for (QToolButton* button : tile->findChildren<QToolButton*>()) {
            button->setFocusPolicy(Qt::StrongFocus);
            setTabOrder(previous, button);
            previous = button;
        }
    }
}

void CatalogSettingsPage::editCategory(std::optional<std::size_t> index) {
    // dialog_ is a QPointer and becomes null by itself when the closed dialog is deleted, which
    // opens the way for the next one. No index means adding.
    if (isRefused_ || isBusy_ || dialog_ || !container_.read(settingsNotifierProvider.notifier)->state().value()) return;
    if (index && *index >= entries_.size()) return;
    // The list as the page built it when the dialog opened is the one the save writes.
    const std::vector<Json> list = entries_;
    auto* dialog = new CatalogCategoryDialog(index ? std::optional<Json>(list[*index]) : std::nullopt, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog_ = dialog;
    const QPointer<CatalogSettingsPage> alive(this);
    // Delete-on-close defers the deletion to the event loop, so the dialog is still there when
    // this handler reads its results.
    connect(dialog, &QDialog::accepted, this, [this, alive, dialog, list, index] {
        catalog_settings::EditPlan plan = catalog_settings::planEdit(list, index, dialog->resultName(), dialog->resultRate());
        isBusy_ = true;
        CatalogSettingsController::Services services = catalogSettingsServices(container_);
        // The coroutine lambda captures nothing and gets all it needs as parameters, which are
        // kept in the coroutine's frame. Captures would live in the lambda object, which is gone
        // after this statement, while the coroutine is still waiting.
        GuardedTaskRunner::start(
            this,
            [](QPointer<CatalogSettingsPage> page, CatalogSettingsController::Services held,
               catalog_settings::EditPlan made) -> QCoro::Task<> {
                CatalogSettingsController controller(std::move(held));
                const CatalogSettingsController::Outcome outcome = co_await controller.save(std::move(made));
                // The page may have been closed during the wait. The controller holds its own
                // services and finishes without it; only the notice and the redraw are left out.
                if (!page) co_return;
                // Cleared before render(), which enables the add button according to this flag.
                page->isBusy_ = false;
                page->notifyText(outcome.notice, !outcome.isSaved);
                page->render();
            }(alive, std::move(services), std::move(plan)),
            QStringLiteral("[CatalogSettings] save"));
    });
    // open() returns at once, unlike exec(), so the outcome arrives through the accepted signal
    // connected above.
    dialog->open();
}

void CatalogSettingsPage::deleteCategory(std::size_t index) {
    if (isRefused_ || isBusy_ || dialog_ || index >= entries_.size()) return;
    // The plan is made before the question is asked, so what the user confirms is what gets
    // deleted, even if the entries are rebuilt meanwhile. Where there is no plan, no dialog
    // appears.
    const std::optional<catalog_settings::DeletePlan> plan = catalog_settings::planDelete(entries_, index);
    if (!plan) return;
    auto* confirm = new QDialog(this);
    confirm->setObjectName(QStringLiteral("catalogDeleteDialog"));
    confirm->setWindowTitle(QStringLiteral("Kategoriyi Sil"));
    confirm->setAttribute(Qt::WA_DeleteOnClose);
    confirm->setModal(true);
    auto* column = new QVBoxLayout(confirm);
    auto* title = new QLabel(QStringLiteral("Kategoriyi Sil"), confirm);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    auto* text = new QLabel(catalog_settings::deleteQuestion(plan->name), confirm);
    text->setObjectName(QStringLiteral("catalogDeleteText"));
    text->setWordWrap(true);
    // QLabel would otherwise guess the format, and a category name that contains markup would be
    // rendered instead of shown as typed.
    text->setTextFormat(Qt::PlainText);
    column->addWidget(text);
    auto* buttons = new QDialogButtonBox(confirm);
    QPushButton* no = buttons->addButton(QStringLiteral("Vazgeç"), QDialogButtonBox::RejectRole);
    QPushButton* yes = buttons->addButton(QStringLiteral("Sil"), QDialogButtonBox::AcceptRole);
    yes->setObjectName(QStringLiteral("catalogDeleteConfirm"));
    yes->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 8px; padding: 6px 16px; }")
                           .arg(PosFixedColors::dangerRed.name()));
    connect(no, &QPushButton::clicked, confirm, &QDialog::reject);
    connect(yes, &QPushButton::clicked, confirm, &QDialog::accept);
    // Enter falls on the cancelling button, so deleting takes a deliberate choice.
    no->setDefault(true);
    column->addWidget(buttons);
    // Shares the field with the edit dialog, so at most one of the two is open at a time.
    dialog_ = confirm;
    const QPointer<CatalogSettingsPage> alive(this);
    const catalog_settings::DeletePlan made = *plan;
    connect(confirm, &QDialog::accepted, this, [this, alive, made] {
        isBusy_ = true;
        CatalogSettingsController::Services services = catalogSettingsServices(container_);
        // Same pattern as in editCategory(): everything goes in as parameters, and the page is
        // checked again after the wait.
        GuardedTaskRunner::start(
            this,
            [](QPointer<CatalogSettingsPage> page, CatalogSettingsController::Services held,
               catalog_settings::DeletePlan deleting) -> QCoro::Task<> {
                CatalogSettingsController controller(std::move(held));
                const CatalogSettingsController::Outcome outcome = co_await controller.remove(std::move(deleting));
                if (!page) co_return;
                page->isBusy_ = false;
                page->notifyText(outcome.notice, !outcome.isSaved);
                page->render();
            }(alive, std::move(services), made),
            QStringLiteral("[CatalogSettings] delete"));
    });
    confirm->open();
}

void CatalogSettingsPage::notifyText(const QString& text, bool isError) {
    AppNotice notice;
    notice.text = text;
    notice.backgroundColor = isError ? PosFixedColors::dangerRed : PosFixedColors::brandGreen;
    // Errors stay for 4 seconds and successes for 2.5, which leaves more time to read what went
    // wrong.
    notice.duration = std::chrono::milliseconds(isError ? 4000 : 2500);
    if (options_.notify) {
        options_.notify(std::move(notice));
    } else {
        AppNotificationHost::show(std::move(notice));
    }
}

void registerCatalogSettingsPage(Router& router, ProviderContainer& container) {
    // The builder keeps a reference to the container, so the container must outlive the router's
    // use of it. Each call builds a new page, which checks the user's permission again.
    router.registerPage(QStringLiteral("/settings/catalog"),
                        [&container](const RouteState&) -> QWidget* { return new CatalogSettingsPage(container); });
}

}  // namespace korvala
