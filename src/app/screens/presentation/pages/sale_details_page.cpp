/*
 * Shows one sale: a summary, its items, the payments and the actions it still allows. The page
 * keeps the sale's id, not the sale; render reads the current values from the providers and
 * rebuilds the whole body each time. Changes to the sale, its invoice, the customer or the name
 * lookup all lead to a queued render. The action buttons first pass a permission check and then
 * open a dialog or, for the receipt, start a coroutine that queues the print. The sale is copied
 * into those callbacks, since they can run after the body has been rebuilt.
 */
#include "presentation/pages/sale_details_page.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "config/id_shortener.h"
#include "config/number_formatting.h"
#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "domain/repositories/product_entity.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/controller_errors.h"
#include "presentation/controllers/sale_details_view.h"
#include "presentation/controllers/sales_history_view.h"
#include "presentation/widgets/back_button.h"
#include "presentation/widgets/gib/create_gib_invoice_dialog.h"
#include "presentation/widgets/gib/sale_invoice_card.h"
#include "presentation/widgets/rbac_guard.h"
#include "presentation/widgets/sales/sale_notice.h"
#include "presentation/widgets/sales/sale_partial_payment_dialog.h"
#include "presentation/widgets/sales/sale_return_dialog.h"
#include "domain/repositories/i_product_repository.h"
#include "providers/customer_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/sale_invoice_providers.h"
#include "providers/sales_providers.h"
#include "providers/settings_providers.h"

namespace korvala {

namespace {

const QColor kOrangeText(0xF9, 0x73, 0x16);
const QColor kVioletText(0x7C, 0x3A, 0xED);
const QColor kVioletSurface(0xED, 0xE9, 0xFE);
const QColor kAmberSurface(0xFE, 0xF3, 0xC7);
const QColor kGreenSurface(0xDC, 0xFC, 0xE7);
const QColor kOrangeSurface(0xFF, 0xED, 0xD5);
const QColor kMutedSurface(0xF3, 0xF4, 0xF6);
const QColor kMutedText(0x6B, 0x72, 0x80);
const QColor kTeal(0x0D, 0x94, 0x88);

// Amounts are whole kuruş, a hundredth of a lira: 12345 stands for 123 lira and 45 kuruş.
QString currency(MoneyCents value) { return NumberFormatting::kurusToTurkishCurrency(value.value()); }

QFrame* detailsCard(QWidget* parent) {
    auto* frame = new QFrame(parent);
    // The stylesheet selects by this object name. QLabel derives from QFrame, so a plain QFrame
    // rule would draw the border and the round corners around each label in the card as well. A
    // card that gets another object name loses its look.
    frame->setObjectName(QStringLiteral("saleCard"));
    frame->setStyleSheet(QStringLiteral("QFrame#saleCard { background: palette(base); border: 1px solid #E5E7EB; "
                                        "border-radius: 12px; }"));
    return frame;
}

QFrame* detailsDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #E5E7EB;"));
    return line;
}

QLabel* pill(const SaleStatusPill& status, QWidget* parent) {
    // The muted colours are the starting point, so the muted tone needs no assignment in the
    // switch.
    QColor text = kMutedText;
    QColor surface = kMutedSurface;
    switch (status.tone) {
        case SaleTone::success: text = PosFixedColors::brandGreen; surface = kGreenSurface; break;
        case SaleTone::orange: text = kOrangeText; surface = kOrangeSurface; break;
        case SaleTone::warning: text = PosFixedColors::warningAmber; surface = kAmberSurface; break;
        case SaleTone::violet: text = kVioletText; surface = kVioletSurface; break;
        case SaleTone::muted: break;
    }
    auto* label = new QLabel(status.label, parent);
    label->setObjectName(QStringLiteral("statusPill"));
    label->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 10px; padding: 4px 10px; "
                                        "font-weight: 600;")
                             .arg(text.name(), surface.name()));
    return label;
}

QHBoxLayout* infoRow(const QString& icon, const QString& label, const QString& value, QWidget* parent) {
    auto* row = new QHBoxLayout;
    auto* iconLabel = new QLabel(icon, parent);
    // The text is HTML, so label and value are escaped: a customer named "A<B" is shown as typed
    // instead of being read as a tag. The three values go into one arg call, which fills the
    // places in a single pass, so a "%1" inside a name is not replaced.
    auto* text = new QLabel(QStringLiteral("<span style='color:%1'>%2: </span>%3")
                                .arg(kMutedText.name(), label.toHtmlEscaped(), value.toHtmlEscaped()),
                            parent);
    text->setTextFormat(Qt::RichText);
    row->addWidget(iconLabel);
    row->addWidget(text, 1);
    return row;
}

QHBoxLayout* paymentRow(const QString& label, const QColor& color, MoneyCents amount, QWidget* parent,
                        bool isBold = false) {
    auto* row = new QHBoxLayout;
    auto* name = new QLabel(label, parent);
    auto* value = new QLabel(currency(amount), parent);
    // The names come from the shown label, so a changed label also changes the name by which the
    // row can be found, and two rows with the same label share it.
    value->setObjectName(QStringLiteral("amount:") + label);
    name->setObjectName(QStringLiteral("label:") + label);
    const QString style = QStringLiteral("color: %1; %2").arg(color.name(), isBold ? "font-weight: bold; font-size: 16px;" : "");
    name->setStyleSheet(style);
    value->setStyleSheet(style);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(name, 1);
    row->addWidget(value);
    return row;
}

QPushButton* detailsWideButton(const QString& text, const QString& style, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setMinimumHeight(48);
    button->setStyleSheet(style);
    return button;
}

}  // namespace

SaleDetailsPage::SaleDetailsPage(ProviderContainer& container, QString saleId, QWidget* parent)
    : QWidget(parent), container_(container), saleId_(std::move(saleId)) {
    setObjectName(QStringLiteral("saleDetailsPage"));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    // The title needs just the id, so it is right before the sale has loaded and render leaves it
    // alone.
    title_ = new QLabel(QStringLiteral("Satış Detayı #") + IdShortener::toShortId(saleId_), this);
    title_->setObjectName(QStringLiteral("pageTitle"));
    title_->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    print_ = new QToolButton(this);
    print_->setObjectName(QStringLiteral("printReceipt"));
    print_->setText(QStringLiteral("Yazdır"));
    print_->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    print_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    print_->setToolTip(QStringLiteral("Satış Fişi Yazdır"));
    // Stays hidden until render has a sale to print.
    print_->hide();
    QPushButton* back = makeBackButton(this);
    connect(back, &QPushButton::clicked, this, [this] { container_.read(routerProvider)->pop(); });
    bar->addWidget(back);
    bar->addWidget(title_, 1);
    bar->addWidget(print_);
    layout->addLayout(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // render fills and empties this widget; the bar above it and the scroll area stay for the life
    // of the page.
    body_ = new QWidget(scroll);
    bodyLayout_ = new QVBoxLayout(body_);
    scroll->setWidget(body_);
    layout->addWidget(scroll, 1);

    connect(print_, &QToolButton::clicked, this, [this] {
        // The sale is read at the click, not taken from the last render. The checks stand for
        // three cases: no value from the provider, no answer yet, and an answer that the sale
        // doesn't exist.
        const auto value = container_.read(saleDetailProvider.of(saleId_));
        if (!value || !value->latest() || !value->latest()->has_value()) return;
        // A copy, because the permission step may call back later, when the provider could hold
        // another value. The customer is looked up at that later moment.
        const SaleEntity sale = **value->latest();
        requirePermissionAccess(
            this, container_, [this, sale](const QString&, const QString&) { reprint(sale, customerRecord(sale)); },
            Permission::salesPrint, QStringLiteral("Fiş Yazdırma"));
    });

    // Joins several changes into one render: three providers that report before the event loop
    // runs again cause a single rebuild. The flag is cleared before render, so a change that
    // arrives during the rebuild queues another one. With the page as context, Qt drops the queued
    // call if the page is destroyed first.
    const auto queueRender = [this] {
        if (isRenderQueued_) return;
        isRenderQueued_ = true;
        QMetaObject::invokeMethod(this, [this] { isRenderQueued_ = false; render(); }, Qt::QueuedConnection);
    };
    saleSubscription_ = container_.listen(saleDetailProvider.of(saleId_), [queueRender](const auto&) { queueRender(); });
    try {
        invoiceSubscription_ = container_.listenUntilAlone(saleInvoiceProvider.of(saleId_), [queueRender](const auto&) { queueRender(); });
    } catch (const std::exception&) {
        // Without an invoice store the page shows no invoice block.
    }
    try {
        lookupSubscription_ = container_.listen(customerLookupMapProvider, [queueRender](const auto&) { queueRender(); });
    } catch (const std::exception&) {
        // Only the shown name depends on it.
    }
    // The first draw is direct, so the page opens with a sale already at hand or with the loading
    // mark, without waiting for a listener.
    render();
}

SaleDetailsPage::~SaleDetailsPage() = default;

std::optional<CustomerEntity> SaleDetailsPage::customerRecord(const SaleEntity& sale) {
    return customerDetailOrNone(container_, sale.customerId);
}

// render calls this each time, so the id check keeps the subscription from being replaced on each
// rebuild. Another id replaces it, which ends the page's hold on the former customer's
// subscription.
void SaleDetailsPage::watchCustomer(const QString& customerId) {
    if (customerId == watchedCustomerId_) return;
    watchedCustomerId_ = customerId;
    customerSubscription_ = listenToCustomerDetail(container_, customerId, [this] {
        // Queued because the subscription is set up from within render: a direct call could start
        // a second rebuild in the middle of the first.
        QMetaObject::invokeMethod(this, [this] { render(); }, Qt::QueuedConnection);
    });
}

void SaleDetailsPage::render() {
    // Stays null if the read throws, and null is shown below as a failed load.
    std::shared_ptr<const AsyncValue<std::optional<SaleEntity>>> value;
    try {
        value = container_.read(saleDetailProvider.of(saleId_));
    } catch (const std::exception&) {
    }
    // An empty layout means the first draw, where a sale that is still loading must get its "…"
    // label. From then on there is something to keep, be it a card or a message.
    const bool hasShown = bodyLayout_->count() > 0;
    // A reload keeps what is on screen until its answer comes.
    if (value && value->isLoading() && !value->latest() && hasShown) return;
    // Deleting a layout item doesn't delete its widget, so both are handled; the stretch at the
    // end has no widget. Widgets go through deleteLater because one of their own handlers may
    // still be running.
    while (QLayoutItem* item = bodyLayout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    const auto centred = [this](const QString& text, const QColor& color, const QString& name) {
        auto* label = new QLabel(text, body_);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("color: %1; font-size: 15px;").arg(color.name()));
        bodyLayout_->addWidget(label, 1);
    };
    // Hidden ahead of the early returns, so none of the message states offers printing; it is
    // shown again once there is a sale.
    print_->hide();
    // The error is tested before the last answer, so a failed reload shows the message even if an
    // earlier sale is still held.
    if (!value || value->hasError()) {
        centred(QStringLiteral("Satış detayı yüklenemedi. Lütfen tekrar deneyin."), PosFixedColors::dangerRed,
                QStringLiteral("loadFailed"));
        return;
    }
    if (!value->latest()) {
        centred(QStringLiteral("…"), kMutedText, QStringLiteral("loading"));
        return;
    }
    // There is an answer, and it is empty: the sale doesn't exist. This differs from the case
    // above, where no answer has come yet.
    if (!value->latest()->has_value()) {
        centred(QStringLiteral("Satış bulunamadı."), kMutedText, QStringLiteral("notFound"));
        return;
    }
    const SaleEntity& sale = **value->latest();
    print_->show();
    // The customer's id is known only from the sale, so this subscription can't be made in the
    // constructor with the others.
    watchCustomer(sale.customerId);
    const std::optional<CustomerEntity> customer = customerRecord(sale);
    // If the lookup can't be read this stays null, and the name is worked out from the sale and
    // the customer record alone.
    std::shared_ptr<std::map<QString, QString>> lookup;
    try {
        lookup = container_.read(customerLookupMapProvider);
    } catch (const std::exception&) {
    }
    bodyLayout_->addWidget(buildSummaryCard(sale, saleCustomerName(sale, customer, lookup.get())));
    // A sale without items gets neither the heading nor an empty card.
    if (!sale.items.empty()) {
        auto* heading = new QLabel(QStringLiteral("Ürünler"), body_);
        heading->setObjectName(QStringLiteral("itemsHeading"));
        heading->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold;"));
        bodyLayout_->addWidget(heading);
        bodyLayout_->addWidget(buildItemsCard(sale));
    }
    bodyLayout_->addWidget(buildPaymentSummaryCard(sale));
    if (isSaleActionBarShown(sale)) bodyLayout_->addWidget(buildActionBar(sale, customer));
    // Takes up the spare height, so the cards keep to the top. The messages above have a stretch
    // of their own instead and fill the page, which centres them.
    bodyLayout_->addStretch(1);
}

QWidget* SaleDetailsPage::buildSummaryCard(const SaleEntity& sale, const QString& customerName) {
    QFrame* frame = detailsCard(body_);
    auto* layout = new QVBoxLayout(frame);
    auto* top = new QHBoxLayout;
    auto* heading = new QVBoxLayout;
    auto* number = new QLabel(QStringLiteral("Satış #") + IdShortener::toShortId(sale.id), frame);
    number->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold;"));
    // The locale is fixed to Turkish, so the full month name doesn't follow the system language;
    // the hour is on the 24-hour clock.
    auto* when = new QLabel(
        QLocale(QStringLiteral("tr_TR")).toString(saleLocalTime(sale), QStringLiteral("dd MMMM yyyy, HH:mm")), frame);
    when->setObjectName(QStringLiteral("saleDate"));
    when->setStyleSheet(QStringLiteral("color: %1;").arg(kMutedText.name()));
    heading->addWidget(number);
    heading->addWidget(when);
    top->addLayout(heading, 1);
    top->addWidget(pill(saleStatusPill(saleShownStatus(sale)), frame), 0, Qt::AlignTop);
    layout->addLayout(top);
    layout->addWidget(detailsDivider(frame));
    layout->addLayout(infoRow(QStringLiteral("•"), QStringLiteral("Müşteri"), customerName, frame));
    layout->addLayout(infoRow(QStringLiteral("•"), QStringLiteral("Ödeme Yöntemi"), salePaymentLabel(sale.paymentMethod), frame));
    // The cashier row is left out both when the field is absent and when it is an empty text.
    if (sale.createdBy && !sale.createdBy->isEmpty()) {
        layout->addLayout(infoRow(QStringLiteral("•"), QStringLiteral("Kasiyer / İşlemi Yapan"), *sale.createdBy, frame));
    }
    return frame;
}

QWidget* SaleDetailsPage::buildItemsCard(const SaleEntity& sale) {
    QFrame* frame = detailsCard(body_);
    frame->setObjectName(QStringLiteral("saleCard"));
    auto* layout = new QVBoxLayout(frame);
    const std::vector<SaleItemRow> lines = saleDetailLines(sale);
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const SaleItemRow& line = lines[index];
        auto* row = new QHBoxLayout;
        auto* badge = new QLabel(line.quantityText, frame);
        // Lines are numbered from 0 in the object names, in the order that saleDetailLines returns
        // them.
        badge->setObjectName(QStringLiteral("lineQuantity%1").arg(index));
        badge->setAlignment(Qt::AlignCenter);
        badge->setFixedSize(44, 44);
        badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; font-weight: bold;").arg(kMutedSurface.name()));
        auto* texts = new QVBoxLayout;
        auto* name = new QLabel(line.name, frame);
        name->setWordWrap(true);
        auto* unit = new QLabel(currency(line.unitPrice) + QStringLiteral(" / ") + line.unitWord, frame);
        unit->setObjectName(QStringLiteral("lineUnit%1").arg(index));
        unit->setStyleSheet(QStringLiteral("color: %1;").arg(kMutedText.name()));
        texts->addWidget(name);
        texts->addWidget(unit);
        auto* amount = new QLabel(currency(line.amount), frame);
        amount->setObjectName(QStringLiteral("lineAmount%1").arg(index));
        amount->setStyleSheet(QStringLiteral("font-weight: bold;"));
        row->addWidget(badge);
        row->addLayout(texts, 1);
        row->addWidget(amount);
        layout->addLayout(row);
        // Dividers go between lines: with three lines, after the first and the second. The one
        // after the last line is added below the loop, where it sets off the footer.
        if (index + 1 < lines.size()) layout->addWidget(detailsDivider(frame));
    }
    layout->addWidget(detailsDivider(frame));
    // The footer's amounts are shown as they come; nothing is added up here. Without a discount
    // the card has just a total row, with one it also shows the subtotal and the discount.
    const SaleItemsFooter footer = saleItemsFooter(sale);
    const QColor text = palette().color(QPalette::WindowText);
    if (footer.hasDiscount) {
        layout->addLayout(paymentRow(QStringLiteral("Ara Toplam"), text, footer.subtotal, frame));
        auto* discount = new QHBoxLayout;
        auto* label = new QLabel(QStringLiteral("İndirim"), frame);
        // The minus sign is put on here, so the discount is expected as a positive amount. The row
        // is built by hand because paymentRow would print the amount without a sign.
        auto* value = new QLabel(QStringLiteral("-") + currency(footer.discount), frame);
        value->setObjectName(QStringLiteral("footerDiscount"));
        label->setStyleSheet(QStringLiteral("color: %1;").arg(PosFixedColors::dangerRed.name()));
        value->setStyleSheet(QStringLiteral("color: %1;").arg(PosFixedColors::dangerRed.name()));
        discount->addWidget(label, 1);
        discount->addWidget(value);
        layout->addLayout(discount);
    }
    auto* total = new QHBoxLayout;
    auto* label = new QLabel(footer.hasDiscount ? QStringLiteral("Genel Toplam") : QStringLiteral("Toplam"), frame);
    label->setObjectName(QStringLiteral("footerLabel"));
    label->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px;"));
    auto* value = new QLabel(currency(footer.total), frame);
    value->setObjectName(QStringLiteral("footerTotal"));
    value->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 20px; color: %1;").arg(PosFixedColors::brandGreen.name()));
    total->addWidget(label, 1);
    total->addWidget(value);
    layout->addLayout(total);
    return frame;
}

QWidget* SaleDetailsPage::buildPaymentSummaryCard(const SaleEntity& sale) {
    QFrame* frame = detailsCard(body_);
    // Told apart by a property, because the object name has to stay "saleCard" for the border
    // style to apply.
    frame->setProperty("role", QStringLiteral("paymentSummary"));
    auto* layout = new QVBoxLayout(frame);
    auto* heading = new QLabel(QStringLiteral("Ödeme Özeti"), frame);
    heading->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold;"));
    layout->addWidget(heading);
    const QColor text = palette().color(QPalette::WindowText);
    for (const SalePaymentRow& row : salePaymentRows(sale)) {
        // Success is green and danger is red; any other tone takes the theme's normal text colour.
        const QColor color = row.tone == SalePaymentRow::Tone::success  ? PosFixedColors::brandGreen
                             : row.tone == SalePaymentRow::Tone::danger ? PosFixedColors::dangerRed
                                                                        : text;
        layout->addLayout(paymentRow(row.label, color, row.amount, frame, row.isBold));
    }
    return frame;
}

QWidget* SaleDetailsPage::buildActionBar(const SaleEntity& sale, const std::optional<CustomerEntity>& customer) {
    auto* bar = new QWidget(body_);
    bar->setObjectName(QStringLiteral("actionBar"));
    auto* layout = new QVBoxLayout(bar);
    layout->setContentsMargins(0, 8, 0, 8);
    // The e-archive block stays away while no invoice store is open.
    std::shared_ptr<const std::optional<GibInvoiceRecord>> invoice;
    // The result has three states. A null pointer leaves the block out, a pointer to an empty
    // optional offers the issue button, and a pointer to a record shows its card.
    try {
        invoice = container_.read(saleInvoiceProvider.of(sale.id));
    } catch (const std::exception& error) {
        // A failed lookup offers the issue button, as for a sale without a document.
        qDebug().noquote() << "[SaleDetails] invoice lookup failed:" << userMessageOf(error);
        // Must be a pointer to an empty optional: a null pointer would hide the block instead of
        // offering the button.
        invoice = std::make_shared<const std::optional<GibInvoiceRecord>>();
    }
    // A cancelled invoice counts as none here, so it falls through to the button and a new one can
    // be issued.
    if (invoice && invoice->has_value() && (*invoice)->status != GibInvoiceStatus::cancelled) {
        layout->addWidget(new SaleInvoiceCard(container_, **invoice, bar));
    } else if (invoice) {
        auto* issue = detailsWideButton(QStringLiteral("GİB e-Arşiv Fatura Kes (Ücretsiz)"),
                                        QStringLiteral("background: %1; color: white; font-weight: bold; border-radius: 10px;")
                                     .arg(kTeal.name()),
                                 bar);
        issue->setObjectName(QStringLiteral("issueInvoice"));
        // Sale and customer are captured by value: the arguments belong to the render that built
        // this bar, while the click comes later. The dialog opens from the permission callback,
        // not from the click itself.
        connect(issue, &QPushButton::clicked, this, [this, sale, customer] {
            requirePermissionAccess(
                this, container_,
                [this, sale, customer](const QString&, const QString&) {
                    // The sale keeps its total in lira and the dialog takes cents, so 12.5 lira
                    // goes in as 1250.
                    CreateGibInvoiceDialog::show(this, container_, customer, sale, MoneyCents::fromLira(sale.totalAmount));
                },
                Permission::paymentsRecord, QStringLiteral("GİB e-Arşiv Fatura Kesme"));
        });
        layout->addWidget(issue);
    }
    if (isLaterPaymentOffered(sale)) {
        // Worked out once and used for both the button text and the dialog, so the dialog starts
        // from the debt the cashier saw on the button.
        const MoneyCents remaining = saleRemainingDebt(sale);
        auto* pay = detailsWideButton(QStringLiteral("Kısmi Ödeme Yap (") + currency(remaining) + QStringLiteral(" borç)"),
                                      QStringLiteral("background: %1; color: white; font-weight: bold; border-radius: 10px;")
                                   .arg(PosFixedColors::brandGreen.name()),
                               bar);
        pay->setObjectName(QStringLiteral("laterPayment"));
        connect(pay, &QPushButton::clicked, this, [this, sale, remaining] {
            requirePermissionAccess(
                this, container_,
                [this, sale, remaining](const QString&, const QString&) {
                    SalePartialPaymentDialog::showFor(this, container_, sale, remaining);
                },
                Permission::paymentsRecord, QStringLiteral("Kısmi Ödeme Alma"));
        });
        layout->addWidget(pay);
    }
    // Returns ask for a different permission from the two buttons above, so a user may be able to
    // take a payment and still not give one back.
    if (isSaleReturnOffered(sale)) {
        auto* back = detailsWideButton(QStringLiteral("↶  İade İşlemi"),
                                       QStringLiteral("color: %1; border: 2px solid %1; font-weight: bold; border-radius: 10px; "
                                                      "background: transparent;")
                                    .arg(kOrangeText.name()),
                                bar);
        back->setObjectName(QStringLiteral("returnItems"));
        connect(back, &QPushButton::clicked, this, [this, sale] {
            requirePermissionAccess(
                this, container_,
                [this, sale](const QString&, const QString&) { SaleReturnDialog::showFor(this, container_, sale); },
                Permission::paymentsReverse, QStringLiteral("Satış İadesi"));
        });
        layout->addWidget(back);
    }
    return bar;
}

void SaleDetailsPage::reprint(const SaleEntity& sale, const std::optional<CustomerEntity>& customer) {
    // The lambda captures nothing on purpose: it is a local of reprint and is gone at the first
    // suspension that returns to the caller, and captures would go with it. Parameters are copied
    // into the coroutine frame and last until the end. The container is the exception, a reference
    // that has to outlive the task.
    auto run = [](QPointer<SaleDetailsPage> page, ProviderContainer& container, SaleEntity sale,
                  std::optional<CustomerEntity> customer) -> QCoro::Task<> {
        try {
            // Held in the coroutine frame during the await, so the Settings passed by reference
            // below stay alive even if the provider moves on to a new object.
            const std::shared_ptr<const Settings> settings = container.read(settingsProvider);
            const std::shared_ptr<IProductRepository> products = container.read(productRepositoryProvider);
            // The receipt lines are built before the await, with each product lookup going through
            // the repository that the callback keeps alive.
            std::vector<Json> lines =
                saleReceiptLines(sale, [products](const QString& productId) { return products->findById(productId); });
            QCoro::Task<> queueing = container.read(salesControllerProvider.notifier)
                                         ->queueSaleReceipt(sale, std::move(lines), customer, *settings,
                                                            std::nullopt, true);
            co_await std::move(queueing);
        } catch (const std::exception& error) {
            // The receipt is queued whether or not the page is still there, but the notice isn't
            // tied to a page. The check keeps it from appearing over another screen after the user
            // has left; the QPointer is null once the page is destroyed.
            if (page && page->isVisible()) {
                showSaleNotice(QStringLiteral("Yazdırma hatası: ") + userMessageOf(error), PosFixedColors::dangerRed);
            }
            co_return;
        }
        // Reaching this point means that the receipt was queued, which is what the notice says,
        // not that it has been printed.
        if (page && page->isVisible()) {
            showSaleNotice(QStringLiteral("Satış fişi yazdırma kuyruğuna eklendi."), PosFixedColors::brandGreen);
        }
    };
    GuardedTaskRunner::start(this, run(QPointer<SaleDetailsPage>(this), container_, sale, customer),
                             QStringLiteral("sale receipt reprint"));
}

}  // namespace korvala
