/*
 * Turns a scanned or typed code into an open order, an open sale or a product notice. A submitted
 * code marks the dialog busy and is resolved on a later turn of the event loop. A miss puts its
 * message in the error box and hands the field back; a hit closes the dialog first and then goes
 * to its destination. The options can replace each destination, and the defaults use the
 * container's router, order page and notification host. The busy flag, the field's text and the
 * error text decide what the widgets show, and render() brings them in line.
 */
#include "presentation/widgets/home/qr_order_scanner_dialog.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "config/router.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/list_controller_support.h"
#include "presentation/controllers/orders_controller.h"
#include "presentation/controllers/products_controller.h"
#include "presentation/controllers/qr_order_resolver.h"
#include "presentation/controllers/sales_controller.h"
#include "presentation/pages/order_details/order_details_page.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/dialog_closed.h"
#include "providers/order_providers.h"
#include "providers/product_providers.h"
#include "providers/sales_providers.h"

namespace korvala {

namespace {

// Each lookup reads its controller from the container when it runs, so nothing is loaded by
// building the resolver. The lambdas keep a bare pointer, which means the container must outlive
// the dialog.
QrOrderResolver::Lookups lookupsOver(ProviderContainer& container) {
    ProviderContainer* held = &container;
    QrOrderResolver::Lookups lookups;
    lookups.findOrderById = [held](const QString& id) {
        return held->read(ordersControllerProvider.notifier)->findOrderById(id);
    };
    lookups.findOrderByIdOrQuery = [held](const QString& text) {
        return held->read(ordersControllerProvider.notifier)->findOrderByIdOrQuery(text);
    };
    lookups.findSaleById = [held](const QString& id) {
        return held->read(salesControllerProvider.notifier)->findSaleById(id);
    };
    lookups.findProductByIdOrBarcode = [held](const QString& code) {
        return held->read(productsControllerProvider.notifier)->findProductByIdOrBarcode(code);
    };
    return lookups;
}

}  // namespace

// Builds the whole widget tree once; afterwards only texts, enabled states and visibility change.
// The closing render() gives the starting look: Find disabled because the field is empty, and the
// error box hidden because there is no error text.
QrOrderScannerDialog::QrOrderScannerDialog(QWidget* parent, ProviderContainer& container, Options options)
    : QDialog(parent), container_(container), options_(std::move(options)), resolver_(std::make_unique<QrOrderResolver>(lookupsOver(container))) {
    setObjectName(QStringLiteral("qrOrderScanner"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Needed for the dimmed backdrop: paintEvent() fills the window with a half-transparent black,
    // which would look opaque without this attribute.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* outer = new QVBoxLayout(this);
    outer->setAlignment(Qt::AlignCenter);
    card_ = new QFrame(this);
    card_->setObjectName(QStringLiteral("scannerCard"));
    card_->setStyleSheet(QStringLiteral("QFrame#scannerCard { background: palette(window); border-radius: 24px; }"));
    outer->addWidget(card_, 0, Qt::AlignCenter);
    auto* layout = new QVBoxLayout(card_);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(14);

    auto* header = new QHBoxLayout;
    auto* icon = new QLabel(QStringLiteral("⌗"), card_);
    icon->setStyleSheet(QStringLiteral("font-size: 26px; color: #11875D;"));
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("Sipariş & Satış QR Okuyucu"), card_);
    title->setObjectName(QStringLiteral("scannerTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold;"));
    auto* subtitle = new QLabel(QStringLiteral("Fiş QR kodunu veya barkodunu okutun"), card_);
    subtitle->setStyleSheet(QStringLiteral("color: #6B7280;"));
    titles->addWidget(title);
    titles->addWidget(subtitle);
    auto* close = new QToolButton(card_);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("Kapat"));
    close->setAutoRaise(true);
    close->setFocusPolicy(Qt::StrongFocus);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(icon);
    header->addLayout(titles, 1);
    header->addWidget(close);
    layout->addLayout(header);

    auto* placeholder = new QFrame(card_);
    placeholder->setObjectName(QStringLiteral("handheldPlaceholder"));
    placeholder->setFixedHeight(130);
    placeholder->setStyleSheet(QStringLiteral("QFrame#handheldPlaceholder { background: #F3F4F6; border-radius: 14px; }"
                                              "QLabel { color: #374151; }"));
    auto* place = new QVBoxLayout(placeholder);
    place->setAlignment(Qt::AlignCenter);
    auto* placeTitle = new QLabel(QStringLiteral("▥  El Tipi Barkod Okuyucu Modu"), placeholder);
    placeTitle->setStyleSheet(QStringLiteral("font-weight: bold;"));
    placeTitle->setAlignment(Qt::AlignCenter);
    auto* placeText = new QLabel(QStringLiteral("USB barkod tabancasıyla fişi okutun veya kodu elle yazın."), placeholder);
    placeText->setAlignment(Qt::AlignCenter);
    placeText->setWordWrap(true);
    camera_ = new QPushButton(QStringLiteral("Kamerayı Aç"), placeholder);
    camera_->setObjectName(QStringLiteral("cameraToggle"));
    // No camera here: the switch is kept, the preview never shows.
    connect(camera_, &QPushButton::clicked, this, [this] { isCameraOn_ = !isCameraOn_; });
    place->addWidget(placeTitle);
    place->addWidget(placeText);
    place->addWidget(camera_, 0, Qt::AlignCenter);
    layout->addWidget(placeholder);

    errorBox_ = new QFrame(card_);
    errorBox_->setObjectName(QStringLiteral("scannerErrorBox"));
    errorBox_->setStyleSheet(QStringLiteral("QFrame#scannerErrorBox { background: #FEE2E2; border: 1px solid #FCA5A5; "
                                            "border-radius: 10px; }"));
    auto* errorRow = new QHBoxLayout(errorBox_);
    auto* errorIcon = new QLabel(QStringLiteral("⚠"), errorBox_);
    errorIcon->setStyleSheet(QStringLiteral("color: #DC2626;"));
    error_ = new QLabel(errorBox_);
    error_->setObjectName(QStringLiteral("scannerError"));
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: #991B1B;"));
    errorRow->addWidget(errorIcon);
    errorRow->addWidget(error_, 1);
    errorBox_->hide();
    layout->addWidget(errorBox_);

    auto* input = new QHBoxLayout;
    field_ = new QLineEdit(card_);
    field_->setObjectName(QStringLiteral("scannerField"));
    field_->setPlaceholderText(QStringLiteral("Sipariş No, Fiş No veya Barkod…"));
    field_->setClearButtonEnabled(true);
    field_->setMinimumHeight(44);
    field_->addAction(QIcon(), QLineEdit::LeadingPosition)->setText(QStringLiteral("⌨"));
    // The doubled ampersand shows as one; a single one would be taken as a keyboard mnemonic.
    find_ = new QPushButton(QStringLiteral("Bul && Aç"), card_);
    find_->setObjectName(QStringLiteral("scannerFind"));
    find_->setMinimumHeight(44);
    find_->setStyleSheet(QStringLiteral("QPushButton { background: #11875D; color: white; border-radius: 10px; "
                                        "padding: 0 16px; font-weight: 600; } QPushButton:disabled { background: #9CA3AF; }"));
    connect(field_, &QLineEdit::textChanged, this, [this] { render(); });
    // Enter reaches submit() even while Find is disabled, so submit() makes its own blank and busy
    // checks.
    connect(field_, &QLineEdit::returnPressed, this, [this] { submit(field_->text()); });
    connect(find_, &QPushButton::clicked, this, [this] { submit(field_->text()); });
    input->addWidget(field_, 1);
    input->addWidget(find_);
    layout->addLayout(input);

    auto* footer = new QLabel(QStringLiteral("ℹ  Okutulan sipariş anında açılarak durum güncelleme ve teslimat paneline "
                                             "yönlendirilir."),
                              card_);
    footer->setWordWrap(true);
    footer->setStyleSheet(QStringLiteral("color: #6B7280; font-size: 12px;"));
    layout->addWidget(footer);
    setTabOrder(field_, find_);
    setTabOrder(find_, close);
    render();
}

QrOrderScannerDialog::~QrOrderScannerDialog() = default;

// Call this after changing isBusy_ or the error text; typing triggers it by itself. A field
// holding only spaces trims to nothing and leaves Find disabled.
void QrOrderScannerDialog::render() {
    field_->setEnabled(!isBusy_);
    find_->setEnabled(!isBusy_ && !field_->text().trimmed().isEmpty());
    find_->setText(isBusy_ ? QStringLiteral("…") : QStringLiteral("Bul && Aç"));
    errorBox_->setVisible(!error_->text().isEmpty());
}

// Accepts one code at a time: a second Enter or click before the first code is resolved is
// dropped. The previous error is cleared here, so the box disappears while the new code is looked
// up.
void QrOrderScannerDialog::submit(const QString& code) {
    if (isBusy_ || QrOrderResolver::cleaned(code).isEmpty()) return;
    isBusy_ = true;
    error_->clear();
    render();
    const QPointer<QrOrderScannerDialog> self(this);
    // resolve() is a plain blocking call, so running it here would hold the thread before the busy
    // look could be painted. The zero timer lets submit() return to the event loop first, and as
    // its context object is the dialog, it does not fire once the dialog is destroyed.
    QTimer::singleShot(0, this, [self, code] {
        if (self) self->resolveNow(code);
    });
}

// Runs only from submit()'s timer, with isBusy_ already set. A failed lookup clears the flag for
// another try; a hit leaves it set, so the closing scanner takes no further code.
void QrOrderScannerDialog::resolveNow(const QString& code) {
    using Kind = QrOrderResolver::Resolution::Kind;
    const QrOrderResolver::Resolution found = resolver_->resolve(code);
    if (found.kind == Kind::blank || found.kind == Kind::notFound || found.kind == Kind::failed) {
        error_->setText(found.errorText);
        // The order matters: the flag is cleared first so that render() enables the field again,
        // because a disabled field cannot take the focus. The rejected code stays in the field for
        // correction.
        isBusy_ = false;
        render();
        field_->setFocus();
        return;
    }
    // Closed before the destination opens, so that the modal scanner does not cover it. With
    // WA_DeleteOnClose the deletion is deferred to the event loop, which is why the members can
    // still be read below.
    accept();
    if (found.kind == Kind::order) {
        if (options_.openOrder) {
            options_.openOrder(found.id);
        } else {
            // The page gets the scanner's parent and the task gets the container's anchor, since
            // the dialog itself is on its way out and could not carry either.
            GuardedTaskRunner::start(container_.read(containerAnchorProvider).get(),
                                     OrderDetailsPage::show(parentWidget(), container_, found.id),
                                     QStringLiteral("[QrOrderScanner] order"));
        }
        return;
    }
    if (found.kind == Kind::sale) {
        if (options_.openSale) {
            options_.openSale(found.id);
        } else {
            const std::shared_ptr<Router> router = container_.read(routerProvider);
            // The lambda captures nothing on purpose: it is a temporary that is gone after this
            // statement, while the coroutine may still be suspended. Router and id are passed by
            // value and so live in the coroutine's own frame.
            GuardedTaskRunner::start(
                router.get(),
                [](std::shared_ptr<Router> held, QString id) -> QCoro::Task<> {
                    // Encoding keeps the id a single path segment: "A/7" becomes "A%2F7" instead
                    // of adding a level to the route.
                    co_await held->push(QStringLiteral("/sales/detail/") + QString::fromUtf8(QUrl::toPercentEncoding(id)));
                }(router, found.id),
                QStringLiteral("[QrOrderScanner] sale"));
        }
        return;
    }
    // Only a product is left here, and its record is read without a test, so the resolver must
    // fill it for that kind. A new kind needs its own branch above this point.
    AppNotice notice;
    notice.text = QrOrderResolver::productNotice(*found.product);
    notice.isPersistent = true;
    // The notice stays up after the scanner is destroyed, so its action holds the container and
    // not the dialog. The router is read when the action is pressed.
    ProviderContainer* held = &container_;
    notice.action = AppNoticeAction{QrOrderResolver::salesAction,
                                    [held] { held->read(routerProvider)->go(QStringLiteral("/sales")); }, std::nullopt};
    if (options_.notify) {
        options_.notify(std::move(notice));
    } else {
        AppNotificationHost::show(std::move(notice));
    }
}

void QrOrderScannerDialog::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // An alpha of 166 out of 255 is about 65 % black.
    painter.fillRect(rect(), QColor(0, 0, 0, 166));
    QDialog::paintEvent(event);
}

// Lays the dialog exactly over the parent's window and sizes the card from that window. From 720
// px wide the card is 540 px, and below that 92 % of the width: 600 gives 552. In the wide layout
// a 700 px high window allows 644 px of card, and a 1000 px one stops at the 680 limit.
void QrOrderScannerDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    const int width = parentWidget() ? parentWidget()->window()->width() : this->width();
    const int height = parentWidget() ? parentWidget()->window()->height() : this->height();
    if (parentWidget()) setGeometry(QRect(parentWidget()->window()->mapToGlobal(QPoint(0, 0)), parentWidget()->window()->size()));
    card_->setFixedWidth(width >= 720 ? 540 : int(width * 0.92));
    card_->setMaximumHeight(width >= 720 ? std::min(680, int(height * 0.92)) : int(height * 0.88));
    // Sizing is repeated on each show, but the focus is placed only on the first, so a later show
    // does not move it.
    if (isFocusedOnce_) return;
    isFocusedOnce_ = true;
    // After the first frame, so a hand scanner's first characters land in the field.
    const QPointer<QrOrderScannerDialog> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible()) self->field_->setFocus();
    });
}

// A press on the backdrop cancels. Presses that the card's labels ignore also travel up to the
// dialog, so the position has to be tested. The card is a direct child, which puts its geometry in
// the same coordinates as the event.
void QrOrderScannerDialog::mousePressEvent(QMouseEvent* event) {
    if (!card_->geometry().contains(event->position().toPoint())) {
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

// Without a context the task ends at once and nothing opens. The scanner is parented to the whole
// window, which showEvent() then covers, and it deletes itself on closing.
QCoro::Task<> QrOrderScannerDialog::show(QWidget* context, ProviderContainer& container) {
    if (!context) co_return;
    auto* dialog = new QrOrderScannerDialog(context->window(), container);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns immediately; the wait below is what keeps the task pending until the scanner
    // closes.
    dialog->open();
    DialogClosed closed{dialog};
    co_await closed;
}

}  // namespace korvala
