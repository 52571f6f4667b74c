/*
 * Shows the electronic document of one sale as a card, drawn once from the record it is given. The
 * thermal and PDF buttons ask for the print permission at the click and then hand the record to
 * the invoice controller, while the third button pushes the invoices page on the router. Printing
 * is a coroutine that can outlive the card, so it works on its own copies; opening the PDF
 * finishes within the click.
 */
#include "presentation/widgets/gib/sale_invoice_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/controller_errors.h"
#include "presentation/widgets/elided_label.h"
#include "presentation/widgets/gib/gib_dialog_parts.h"
#include "presentation/widgets/rbac_guard.h"
#include "presentation/widgets/sales/sale_notice.h"
#include "providers/gib_invoice_controller_providers.h"

namespace korvala {

namespace {

// Both gated buttons, thermal and PDF, pass this same label to the permission check.
const QString kPrintLabel = QStringLiteral("Fiş Yazdırma");

// Takes the QPointer by value so the coroutine owns its copy. If the router is gone by then, the
// task simply ends.
QCoro::Task<> pushInvoicesRoute(QPointer<Router> router) {
    if (router) co_await router->push(QStringLiteral("/settings/gib-invoices"));
}

QPushButton* cardButton(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setMinimumHeight(40);
    return button;
}

}  // namespace

// The record is a constant copy, so a later change of status needs a new card.
SaleInvoiceCard::SaleInvoiceCard(ProviderContainer& container, GibInvoiceRecord record, QWidget* parent)
    : QFrame(parent), container_(container), record_(std::move(record)) {
    setObjectName(QStringLiteral("saleInvoiceCard"));
    const PosColorPalette& colors = posColors(parent);
    const bool isSigned = record_.status == GibInvoiceStatus::signed_;
    // Only a signed document gets the success tone; every other status falls to the warning one.
    const PosColorPalette::Tone& tone = isSigned ? colors.success : colors.warning;
    // The selector names this object because QLabel is a QFrame too. A bare QFrame rule would draw
    // the border around each label on the card.
    setStyleSheet(QStringLiteral("QFrame#saleInvoiceCard { border: 1px solid %1; border-radius: 12px; background: %2; }")
                      .arg(tone.border.name(), colors.card.name()));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* mark = new QLabel(this);
    mark->setPixmap(gib_parts::receiptIcon(PosFixedColors::brandGreen, 20));
    auto* title = new QLabel(QStringLiteral("GİB e-Arşiv Belgesi"), this);
    title->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: bold;"));
    top->addWidget(mark);
    auto* status = new QLabel(gibInvoiceStatusLabel(record_.status), this);
    status->setObjectName(QStringLiteral("invoiceStatusPill"));
    status->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 10px; padding: 4px 10px; "
                                         "font-weight: 600;")
                              .arg(tone.text.name(), tone.tint.name()));
    top->addWidget(title, 1);
    top->addWidget(status);
    layout->addLayout(top);
    // A missing identifier and one made of blanks both end up empty here, and the card then has no
    // ETTN line.
    const QString ettn = record_.gibUuid.value_or(QString()).trimmed();
    if (!ettn.isEmpty()) {
        auto* line = new ElidedLabel(this);
        line->setFullText(QStringLiteral("ETTN: ") + ettn);
        line->setObjectName(QStringLiteral("invoiceEttn"));
        layout->addWidget(line);
    }
    auto* buttons = new QHBoxLayout;
    thermal_ = cardButton(QStringLiteral("Termal Fiş"), QStringLiteral("invoiceThermal"), this);
    pdf_ = cardButton(QStringLiteral("PDF Aç"), QStringLiteral("invoicePdf"), this);
    invoices_ = cardButton(QStringLiteral("GİB Faturaları"), QStringLiteral("invoiceList"), this);
    for (QPushButton* button : {thermal_, pdf_, invoices_}) buttons->addWidget(button);
    layout->addLayout(buttons);
    connect(thermal_, &QPushButton::clicked, this, [this] {
        requirePermissionAccess(
            this, container_, [this](const QString&, const QString&) { printThermal(); }, Permission::salesPrint,
            kPrintLabel);
    });
    connect(pdf_, &QPushButton::clicked, this, [this] {
        requirePermissionAccess(
            this, container_, [this](const QString&, const QString&) { openPdf(); }, Permission::salesPrint,
            kPrintLabel);
    });
    // No permission is asked here. The task is started on the router and not on the card, and it
    // holds the router weakly.
    connect(invoices_, &QPushButton::clicked, this, [this] {
        const std::shared_ptr<Router> router = container_.read(routerProvider);
        GuardedTaskRunner::start(router.get(), pushInvoicesRoute(QPointer<Router>(router.get())),
                                 QStringLiteral("[SaleDetails] invoices"));
    });
}

// The lambda captures nothing on purpose. Parameters are copied into the coroutine's frame, while
// captures would live in the closure, which is gone once this function returns. The controller's
// shared pointer keeps it alive until printing ends.
void SaleInvoiceCard::printThermal() {
    auto run = [](QPointer<SaleInvoiceCard> card, std::shared_ptr<GibInvoiceController> controller,
                  GibInvoiceRecord record) -> QCoro::Task<> {
        // Both the call and the await are inside, so an error thrown at either point becomes a
        // notice.
        try {
            QCoro::Task<> printing = controller->printThermalReceipt(std::move(record));
            co_await std::move(printing);
        } catch (const std::exception& error) {
            // The card may have been deleted during the await; the notice is then dropped.
            if (card) showSaleNotice(QStringLiteral("Yazdırma hatası: ") + userMessageOf(error), PosFixedColors::dangerRed);
            co_return;
        }
        if (card) showSaleNotice(QStringLiteral("Termal GİB bilgi fişi kuyruğa eklendi."), PosFixedColors::brandGreen);
    };
    GuardedTaskRunner::start(this, run(QPointer<SaleInvoiceCard>(this), container_.read(gibInvoiceControllerProvider), record_),
                             QStringLiteral("[SaleDetails] invoice receipt"));
}

// Runs to its end within the click, so no guard on the card is needed. Success shows no notice,
// only a failure does.
void SaleInvoiceCard::openPdf() {
    try {
        container_.read(gibInvoiceControllerProvider)->openInvoicePdf(record_);
    } catch (const std::exception& error) {
        showSaleNotice(QStringLiteral("PDF hatası: ") + userMessageOf(error), PosFixedColors::dangerRed);
    }
}

}  // namespace korvala
