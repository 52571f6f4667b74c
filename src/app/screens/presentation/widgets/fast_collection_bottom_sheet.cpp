/*
 * Lets the user search a customer list and turns the chosen row into a route that is opened after
 * the sheet has closed. Typed text takes two paths: it filters the loaded customers at once
 * through localQuery_, and it goes into a shared query provider, whose change can replace the list
 * controller. bindList() then subscribes to the new controller. State changes pass through
 * render(), which refills the results and resizes the sheet while it is visible. shown_ and the
 * list widget are filled and cleared together, because pick() uses a row number as an index into
 * shown_.
 */
#include "presentation/widgets/fast_collection_bottom_sheet.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "config/number_formatting.h"
#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "config/turkish_normalization.h"
#include "platform/guarded_task_runner.h"
#include "presentation/controllers/controller_errors.h"
#include "presentation/controllers/customers_controller.h"
#include "presentation/controllers/fast_collection_rows.h"
#include "presentation/controllers/list_controller_support.h"
#include "presentation/widgets/dialog_closed.h"
#include "presentation/widgets/elided_label.h"
#include "presentation/widgets/korvala_status_badge.h"
#include "presentation/widgets/pos_spinner.h"
#include "providers/customer_providers.h"
#include "presentation/widgets/sales/catalog_icons.h"

namespace korvala {

namespace {

// Takes both arguments by value, so they live in the coroutine frame while the push is suspended.
// A null router ends the task without navigating.
QCoro::Task<> pushCollectRoute(std::shared_ptr<Router> router, QString location) {
    if (router) co_await router->push(std::move(location));
}

// One customer: the name upper-cased, the phone, the debt badge and a chevron.
QWidget* customerRow(const CustomerEntity& customer, QWidget* parent) {
    auto* row = new QWidget(parent);
    // Clicks fall through this widget to the list beneath, which is what makes itemClicked fire;
    // otherwise the row would take them itself.
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 10, 8);
    layout->setSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new ElidedLabel(row);
    name->setObjectName(QStringLiteral("fastCollectionName"));
    name->setFullText(TurkishNormalization::toTurkishUpperCase(customer.name));
    name->setStyleSheet(QStringLiteral("font-weight: 600;"));
    auto* phone = new QLabel(customer.phone.isEmpty() ? QStringLiteral("Telefon yok") : customer.phone, row);
    phone->setProperty("posRole", QStringLiteral("mutedText"));
    texts->addWidget(name);
    texts->addWidget(phone);
    layout->addLayout(texts, 1);
    // A debt is a negative balance, and the small margin keeps floating-point residue from
    // counting as one: -0.004 gives "Borç Yok", while -12.5 gives a danger badge with the amount
    // 12.5, its sign dropped by std::abs.
    const bool isDebtor = customer.balance < -0.009;
    auto* badge = new KorvalaStatusBadge(
        isDebtor ? QStringLiteral("Borç: ") + NumberFormatting::toTurkishCurrency(std::abs(customer.balance))
                 : QStringLiteral("Borç Yok"),
        isDebtor ? PosTone::danger : PosTone::success, QIcon(), row);
    badge->setObjectName(QStringLiteral("fastCollectionBadge"));
    layout->addWidget(badge);
    auto* chevron = new QLabel(QStringLiteral("›"), row);
    chevron->setProperty("posRole", QStringLiteral("mutedText"));
    layout->addWidget(chevron);
    return row;
}

}  // namespace

FastCollectionBottomSheet* FastCollectionBottomSheet::open(ProviderContainer& container, QWidget* parent,
                                                           Options options) {
    auto* sheet = new FastCollectionBottomSheet(container, parent, std::move(options));
    // Sized before it is shown, since render() leaves the geometry alone while the sheet is
    // hidden.
    sheet->place();
    // The qualified name is needed because the static open() of this class hides QDialog::open().
    sheet->QDialog::open();
    sheet->search_->setFocus();
    return sheet;
}

QCoro::Task<> FastCollectionBottomSheet::show(ProviderContainer& container, QWidget* parent, Options options) {
    FastCollectionBottomSheet* sheet = open(container, parent, std::move(options));
    DialogClosed closed{sheet};
    // The sheet deletes itself on close, so the pointer must not be used after this await.
    co_await closed;
}

FastCollectionBottomSheet::FastCollectionBottomSheet(ProviderContainer& container, QWidget* parent, Options options)
    : QDialog(parent ? parent->window() : nullptr), container_(container), options_(std::move(options)) {
    setObjectName(QStringLiteral("fastCollectionSheet"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Leaves the area outside the painted shape see-through; without it the rounded top corners
    // would sit in an opaque rectangle.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(title);
    // Held through a QPointer, which turns null if the object dies. pick() uses it as the context
    // of work that has to outlast the sheet.
    anchor_ = container_.read(containerAnchorProvider).get();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 20, 16);
    layout->setSpacing(10);
    auto* handle = new QFrame(this);
    handle->setObjectName(QStringLiteral("fastCollectionHandle"));
    handle->setFixedSize(44, 5);
    handle->setStyleSheet(QStringLiteral("background: #9CA3AF; border-radius: 2px;"));
    layout->addWidget(handle, 0, Qt::AlignHCenter);

    auto* top = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* heading = new QLabel(title, this);
    heading->setProperty("posRole", QStringLiteral("sectionTitle"));
    auto* line = new QLabel(QStringLiteral("Tahsilat alacağınız müşteriyi seçin"), this);
    line->setProperty("posRole", QStringLiteral("secondaryText"));
    titles->addWidget(heading);
    titles->addWidget(line);
    top->addLayout(titles, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("fastCollectionClose"));
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("Kapat"));
    close->setAutoRaise(true);
    // The buttons and the list refuse focus so that the search field keeps it; eventFilter() sees
    // keys only while they go to that field.
    close->setFocusPolicy(Qt::NoFocus);
    close->setMinimumSize(36, 36);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    top->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(top);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("fastCollectionSearch"));
    search_->setPlaceholderText(QStringLiteral("Müşteri adı veya telefon yazın..."));
    search_->setMinimumHeight(42);
    search_->addAction(QIcon(catalogIcon(CatalogIcon::search, posColors(this).iconMuted, 32)), QLineEdit::LeadingPosition);
    search_->installEventFilter(this);
    // A child of the field and in no layout, so updateSearch() sets its position by hand.
    clear_ = new QToolButton(search_);
    clear_->setObjectName(QStringLiteral("fastCollectionClear"));
    clear_->setText(QStringLiteral("✕"));
    clear_->setToolTip(QStringLiteral("Aramayı temizle"));
    clear_->setAutoRaise(true);
    clear_->setFocusPolicy(Qt::NoFocus);
    clear_->setCursor(Qt::ArrowCursor);
    clear_->hide();
    connect(clear_, &QToolButton::clicked, this, [this] {
        search_->clear();
        // Needed because textEdited reports user edits only; the clear() above does not emit it,
        // and the filter would keep the old text.
        updateSearch(QString());
    });
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) { updateSearch(text); });
    layout->addWidget(search_);

    results_ = new QStackedWidget(this);
    rows_ = new QListWidget(results_);
    rows_->setObjectName(QStringLiteral("fastCollectionRows"));
    rows_->setFocusPolicy(Qt::NoFocus);
    rows_->setFrameShape(QFrame::NoFrame);
    rows_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rows_->setStyleSheet(QStringLiteral("QListWidget::item { border-bottom: 1px solid rgba(128,128,128,0.25); }"));
    connect(rows_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { pick(rows_->row(item)); });
    auto* statusPage = new QWidget(results_);
    auto* statusColumn = new QVBoxLayout(statusPage);
    spinner_ = new PosSpinner(PosFixedColors::brandGreen, 26, statusPage);
    statusColumn->addWidget(spinner_, 0, Qt::AlignHCenter);
    status_ = new QLabel(statusPage);
    status_->setObjectName(QStringLiteral("fastCollectionStatus"));
    status_->setAlignment(Qt::AlignCenter);
    status_->setWordWrap(true);
    status_->setProperty("posRole", QStringLiteral("secondaryText"));
    statusColumn->addWidget(status_);
    // The order fixes the page numbers used elsewhere: 0 is the row list, 1 is the spinner and
    // status text.
    results_->addWidget(rows_);
    results_->addWidget(statusPage);
    layout->addWidget(results_, 1);

    // Must come after the widgets above exist, as it renders straight away and touches the list,
    // the spinner and the status label.
    bindList();
    // Whatever an earlier screen left in the shared query, the sheet starts unfiltered.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible()) return;
        const std::shared_ptr<StateController<QString>> query = container_.read(collectionCustomerSearchQueryProvider.notifier);
        if (!query->state().isEmpty()) query->setState(QString());
    });
}

void FastCollectionBottomSheet::place() {
    QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect area = window ? window->geometry() : QRect(0, 0, 1280, 720);
    // The rows take what they need, up to their share of the window; the sheet grows with them.
    int rowsHeight = 0;
    for (int row = 0; row < rows_->count(); ++row) rowsHeight += rows_->sizeHintForRow(row);
    // The row list asks for its summed row heights plus 4, the status page for a flat 96. In a
    // window 720 high the cap is 432, so eight rows of 50 get 404 and ten rows get 432 and scroll.
    const int wanted = results_->currentIndex() == 0 ? rowsHeight + 4 : 96;
    results_->setFixedHeight(std::clamp(wanted, 96, int(area.height() * resultHeightShare)));
    const int width = std::min(area.width(), maximumWidth);
    // Makes the layout take in the new results height before its size hint is read below.
    layout()->activate();
    const int height = std::min(area.height() - 24, layout()->sizeHint().height());
    setFixedSize(width, height);
    // Centred horizontally and flush with the bottom. QRect::bottom() is y + height - 1, hence the
    // + 1: for a window at y 0, 720 high, a sheet of 500 starts at 719 + 1 - 500 = 220.
    move(area.x() + (area.width() - width) / 2, area.bottom() + 1 - height);
}

// Runs at construction and again after a controller replacement, when both subscriptions are
// overwritten with ones on the new controller. The closing render() draws the state that
// controller already holds.
void FastCollectionBottomSheet::bindList() {
    controller_ = container_.read(collectionCustomersControllerProvider.notifier);
    stateSubscription_ = controller_->addListener([this](const CustomerListState&) { render(); }, false);
    // A new search text rebuilds the list as a new controller: read it again once that is over.
    replacedSubscription_ = controller_->onReplaced([this] {
        // The delay also keeps replacedSubscription_ from being overwritten while its own callback
        // is running. With this as context, the call is dropped if the sheet is destroyed first.
        QTimer::singleShot(0, this, [this] {
            bindList();
            render();
        });
    });
    render();
}

void FastCollectionBottomSheet::updateSearch(const QString& text) {
    // The filter uses trimmed text but the clear button follows the raw text, so a field holding
    // only spaces has an empty query and still shows the button.
    localQuery_ = text.trimmed();
    clear_->setVisible(!text.isEmpty());
    // Keeps a margin of 5 on the right, top and bottom: in a field 42 high the button is 32 square
    // and starts 37 from the right edge.
    const int side = search_->height() - 10;
    clear_->setGeometry(search_->width() - side - 5, 5, side, side);
    // Rendering before the shared query changes filters the customers already loaded without
    // waiting for a new list.
    render();
    const std::shared_ptr<StateController<QString>> query = container_.read(collectionCustomerSearchQueryProvider.notifier);
    // Skips writes that change nothing: typing a space after "ali" trims back to "ali" and leaves
    // the list controller alone.
    if (query->state() != localQuery_) query->setState(localQuery_);
}

void FastCollectionBottomSheet::render() {
    fillResults();
    if (isVisible()) place();
}

// The cases are tested in order: an error wins even if earlier items exist, then no data yet, then
// no match, then rows. The first three also empty shown_, so when the same customers come back
// they differ from it and the list is rebuilt rather than left blank.
void FastCollectionBottomSheet::fillResults() {
    const CustomerListState& state = controller_->state();
    spinner_->hide();
    if (state.hasError()) {
        status_->setText(failurePrefix + state.errorMessage());
        status_->setStyleSheet(QStringLiteral("color: #DC2626;"));
        results_->setCurrentIndex(1);
        shown_.clear();
        rows_->clear();
        return;
    }
    status_->setStyleSheet(QString());
    if (!state.latest()) {
        shown_.clear();
        rows_->clear();
        status_->clear();
        spinner_->show();
        results_->setCurrentIndex(1);
        return;
    }
    std::vector<CustomerEntity> next = fastCollectionRows(state.latest()->items(), localQuery_);
    if (next.empty()) {
        shown_.clear();
        rows_->clear();
        status_->setText(emptyText);
        results_->setCurrentIndex(1);
        return;
    }
    results_->setCurrentIndex(0);
    // An unchanged result keeps the existing row widgets, and with them the current row and scroll
    // position.
    if (next == shown_) return;
    shown_ = std::move(next);
    rows_->clear();
    for (const CustomerEntity& customer : shown_) {
        auto* item = new QListWidgetItem(rows_);
        QWidget* row = customerRow(customer, rows_);
        item->setSizeHint(QSize(0, row->sizeHint().height()));
        rows_->setItemWidget(item, row);
    }
}

void FastCollectionBottomSheet::pick(int row) {
    // Also covers -1, which QListWidget::row() gives for an item it does not hold.
    if (row < 0 || row >= int(shown_.size())) return;
    const QString location = collectRouteFor(shown_[std::size_t(row)].id);
    // The options, container and anchor are copied to locals because accept() starts the deletion
    // of the sheet, so the deferred lambda must not reach for this.
    const Options options = options_;
    ProviderContainer* const container = &container_;
    const QPointer<QObject> anchor = anchor_;
    // The timer below hangs on the anchor instead of the sheet; with the sheet as context it could
    // be dropped along with it.
    accept();
    // After the sheet has gone: the page opens over the window, not over the sheet.
    QTimer::singleShot(0, anchor.data(), [options, container, anchor, location] {
        if (options.openRoute) {
            options.openRoute(location);
            return;
        }
        // Catches what reading the router or starting the task throws. An exception inside the
        // coroutine is stored in its task and does not arrive here.
        try {
            GuardedTaskRunner::start(anchor.data(), pushCollectRoute(container->read(routerProvider), location),
                                     QStringLiteral("[FastCollectionBottomSheet] collect"));
        } catch (const std::exception& error) {
            qWarning().noquote() << "[FastCollectionBottomSheet] opening the collection failed:" << userMessageOf(error);
        }
    });
}

// Steers the list from the search field. Returning true swallows the arrows and Enter, so Enter
// never reaches the dialog's default handling; other keys, Esc among them, go on as usual.
bool FastCollectionBottomSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int count = rows_->count();
        const int current = rows_->currentRow();
        switch (key->key()) {
            case Qt::Key_Down:
                // With no current row, current is -1, so Down gives 0. On the last of three rows,
                // min(3, 2) stays at 2 and does not wrap.
                if (count > 0) rows_->setCurrentRow(std::min(current + 1, count - 1));
                return true;
            case Qt::Key_Up:
                if (count > 0) rows_->setCurrentRow(std::max(current - 1, 0));
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // Auto-repeat is ignored so that a held Enter cannot pick a customer, and nothing
                // is picked while the status page shows. With no current row, max(-1, 0) takes the
                // first.
                if (!key->isAutoRepeat() && results_->currentIndex() == 0) pick(std::max(current, 0));
                return true;
            default:
                break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FastCollectionBottomSheet::paintEvent(QPaintEvent*) {
    const PosColorPalette& colors = posColors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF area(rect());
    // Rounded at the top only: the bottom edge meets the window's.
    path.addRoundedRect(area.adjusted(0, 0, 0, 20), 18, 18);
    // The path runs 20 past the bottom with a radius of 18, so its lower corners and bottom border
    // line fall outside this clip.
    painter.setClipRect(rect());
    painter.fillPath(path, colors.surface);
    painter.setPen(QPen(colors.border, 1));
    painter.drawPath(path);
}

}  // namespace korvala
