/*
 * Takes a payment against an order's remaining debt and has a shared controller record it. The
 * input handlers pass what was typed or clicked to the controller and then call render, which
 * copies the controller's state back into the widgets, so the widgets hold no payment state of
 * their own. Submitting hands the controller to a coroutine that is started on the container
 * rather than on the dialog. That coroutine reports the result through a guarded pointer, then
 * shows the notice and prints the receipt, whether or not the dialog still exists.
 */
#include "presentation/pages/order_details/order_payment_dialog.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/number_formatting.h"
#include "config/theme/pos_color_palette.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/list_controller_support.h"
#include "presentation/pages/order_details/cash_out_sheet_components.h"
#include "presentation/widgets/deferred_rebuild.h"
#include "presentation/widgets/message_box_question.h"
#include "presentation/widgets/pos_flow_layout.h"
#include "presentation/widgets/rbac_guard.h"
#include "presentation/widgets/sales/sale_notice.h"
#include "providers/order_payment_services.h"
#include "providers/settings_providers.h"

namespace korvala {

namespace {

// A payment may pass the debt by a kuruş, as the controller allows.
const MoneyCents kTolerance(1);

QString currencyText(MoneyCents amount) { return NumberFormatting::kurusToTurkishCurrency(amount.value()); }

// Gives the print switch its starting state. It runs in the constructor's initializer list, so a
// settings provider that throws must not get past it, or the dialog could not open. Settings that
// are not there yet count as on.
bool printsByDefault(ProviderContainer& container) {
    try {
        const auto& settings = container.read(settingsNotifierProvider.notifier)->state().value();
        if (settings) return settings->printReceipt;
    } catch (const std::exception&) {
        // No settings: the switch stays on.
    }
    return true;
}

QLineEdit* amountEdit(const QString& name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(NumberFormatting::kurusToEditable(0));
    // This is a hint for on-screen keyboards and does not reject typed characters. The filtering
    // comes from the controller, whose text render writes back into the field.
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    edit->setMinimumHeight(40);
    edit->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid rgba(156, 163, 175, 0.7); border-radius: 8px; padding: 4px 10px; "
                                       "font-size: 16px; font-weight: 600; } QLineEdit:focus { border: 2px solid #2563EB; }"));
    return edit;
}

QPushButton* chip(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    // A focused auto-default button takes Enter as a click. Enter would then press the chip
    // instead of reaching the dialog's key handler, which pays.
    button->setAutoDefault(false);
    button->setProperty("posRole", QStringLiteral("chip"));
    return button;
}

QLabel* valueLabel(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setStyleSheet(QStringLiteral("font-weight: bold;"));
    return label;
}

// The parameters are taken by value because they live in the coroutine's frame: the shared
// pointers keep the controller and the question alive after the dialog is destroyed. The container
// is a plain pointer and has to outlive the whole run, printing included.
QCoro::Task<> runPayment(std::shared_ptr<OrderPaymentController> controller, ProviderContainer* container,
                         std::shared_ptr<CashierQuestion> question, std::function<void(bool)> done) {
    std::optional<OrderPaymentOutcome> outcome;
    QString failure;
    try {
        QCoro::Task<OrderPaymentOutcome> submitting = controller->submit(std::move(question));
        outcome = co_await std::move(submitting);
    } catch (const std::exception& error) {
        failure = OrderPaymentController::failureText(error);
    }
    // A submit that returns without recording is not an exception: its outcome may carry a notice,
    // shown in red, and the dialog stays open. A thrown error leaves outcome empty and shows the
    // failure text instead.
    const bool isRecorded = outcome && outcome->isRecorded;
    // Called before the notices and the printing, so the dialog closes or unlocks without waiting
    // for the printer. It also has to come after the catch block, so that a failed submit reaches
    // the dialog too.
    done(isRecorded);
    if (!outcome) {
        showSaleNotice(failure, PosFixedColors::dangerRed);
        co_return;
    }
    if (!outcome->notice.isEmpty()) {
        showSaleNotice(outcome->notice, isRecorded ? PosFixedColors::brandGreen : PosFixedColors::dangerRed);
    }
    if (!isRecorded || !outcome->receipt) co_return;
    // The collection receipt outlives the dialog.
    QCoro::Task<std::optional<QString>> printing =
        OrderPaymentController::printReceipt(orderPaymentServices(*container), std::move(*outcome->receipt));
    const std::optional<QString> receiptProblem = co_await std::move(printing);
    // By now the payment is recorded, so a printing problem is shown as a warning and changes
    // nothing in the result. An empty optional means there is nothing to tell.
    if (receiptProblem) showSaleNotice(*receiptProblem, PosFixedColors::warningAmber);
}

}  // namespace

// The controller is built in the initializer list, as the summary rows below already read their
// amounts from it. The time passed to it is the moment the dialog is built, not the moment of
// payment. Without a question from the caller, one using message boxes is made for this dialog.
OrderPaymentDialog::OrderPaymentDialog(QWidget* page, ProviderContainer& container, const OrderEntity& order,
                                       const FinancialTransactionEntity& saleTx, MoneyCents totalPaid,
                                       std::shared_ptr<CashierQuestion> question)
    : QDialog(page),
      container_(container),
      page_(page),
      controller_(std::make_shared<OrderPaymentController>(orderPaymentServices(container), order, saleTx, totalPaid,
                                                           printsByDefault(container), QDateTime::currentMSecsSinceEpoch())),
      question_(question ? std::move(question) : std::make_shared<MessageBoxQuestion>(this)) {
    setObjectName(QStringLiteral("orderPaymentDialog"));
    setWindowTitle(QStringLiteral("Sipariş Ödemesini Güncelle"));
    setModal(true);
    setProperty("posRole", QStringLiteral("sheet"));
    setMaximumSize(540, 740);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    // The content follows the width of the viewport. With the horizontal scroll bar off, anything
    // wider could not be scrolled into view.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(10);

    auto* top = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("Sipariş Ödemesini Güncelle"), content);
    title->setProperty("posRole", QStringLiteral("pageTitle"));
    title->setContentsMargins(0, 3, 0, 0);
    // A missing name and one made of spaces both end up empty here, and the subtitle then shows
    // the general word "Müşteri".
    const QString customerName = order.customerName.value_or(QString()).trimmed();
    auto* subtitle = new QLabel(QStringLiteral("Sipariş #") + order.displayNumber() + QStringLiteral(" • ") +
                                    (customerName.isEmpty() ? QStringLiteral("Müşteri") : customerName),
                                content);
    subtitle->setObjectName(QStringLiteral("paymentSubtitle"));
    subtitle->setProperty("posRole", QStringLiteral("mutedText"));
    subtitle->setWordWrap(true);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    close_ = new QToolButton(content);
    close_->setObjectName(QStringLiteral("closePayment"));
    close_->setText(QStringLiteral("✕"));
    close_->setToolTip(QStringLiteral("Kapat"));
    close_->setFixedSize(36, 36);
    connect(close_, &QToolButton::clicked, this, &OrderPaymentDialog::reject);
    top->addLayout(titles, 1);
    top->addWidget(close_, 0, Qt::AlignTop);
    layout->addLayout(top);

    auto* summary = new QFrame(content);
    summary->setObjectName(QStringLiteral("paymentSummary"));
    // The selector names this frame because QLabel is a QFrame too: a bare border rule would also
    // draw a box around each label inside.
    summary->setStyleSheet(QStringLiteral("QFrame#paymentSummary { border: 1px solid rgba(156, 163, 175, 0.5); border-radius: 10px; }"));
    auto* rows = new QGridLayout(summary);
    rows->setContentsMargins(12, 10, 12, 10);
    rows->setColumnStretch(1, 1);
    addSummaryRow(rows, QStringLiteral("Sipariş Toplamı"), summary, QStringLiteral("saleTotal"))
        ->setText(OrderPaymentController::liraText(controller_->saleTotal()));
    QLabel* paid = addSummaryRow(rows, QStringLiteral("Şu Ana Kadar Ödenen"), summary, QStringLiteral("totalPaid"));
    paid->setText(OrderPaymentController::liraText(controller_->totalPaid()));
    paid->setStyleSheet(QStringLiteral("font-weight: 600; color: %1;").arg(PosFixedColors::brandGreen.name()));
    auto* rule = new QFrame(summary);
    rule->setFrameShape(QFrame::HLine);
    rule->setProperty("posRole", QStringLiteral("divider"));
    // rowCount() is the index just past the last row, so the rule goes below the rows added so far
    // and spans both columns.
    rows->addWidget(rule, rows->rowCount(), 0, 1, 2);
    QLabel* due = addSummaryRow(rows, QStringLiteral("Kalan Sipariş Borcu"), summary, QStringLiteral("remainingDebt"));
    due->setText(OrderPaymentController::liraText(controller_->remainingDebt()));
    const QString red = QStringLiteral("font-weight: bold; color: %1;").arg(PosFixedColors::dangerRed.name());
    due->setStyleSheet(red);
    // Colours the caption of the debt row as well. It relies on addSummaryRow having put a QLabel
    // in column 0 of the grid's last row, so it must run before another row is added.
    qobject_cast<QLabel*>(rows->itemAtPosition(rows->rowCount() - 1, 0)->widget())->setStyleSheet(red);
    layout->addWidget(summary);

    auto* methodTitle = new QLabel(QStringLiteral("Ödeme Yöntemi Seçin"), content);
    methodTitle->setProperty("posRole", QStringLiteral("sectionTitle"));
    layout->addWidget(methodTitle);
    auto* tabs = new QHBoxLayout;
    struct Tab {
        QString method;
        QString label;
        QColor accent;
    };
    const Tab shownTabs[] = {{OrderPaymentController::cash, QStringLiteral("Nakit"), QColor(0x16, 0xA3, 0x4A)},
                             {OrderPaymentController::card, QStringLiteral("Kredi Kartı"), QColor(0x25, 0x63, 0xEB)},
                             {OrderPaymentController::karma, QStringLiteral("Miks"), QColor(0x93, 0x33, 0xEA)}};
    for (const Tab& tab : shownTabs) {
        auto* button = new CashOutMethodTile(tab.method, tab.label, tab.accent, content);
        // The method is copied into the handler, because the tab it comes from belongs to a local
        // array that ends with the constructor.
        connect(button, &QPushButton::clicked, this, [this, method = tab.method] {
            controller_->selectMethod(method);
            render();
        });
        tabs->addWidget(button, 1);
        tabs_.push_back(button);
    }
    layout->addLayout(tabs);

    // Cash or card: one amount and its chips.
    singleBox_ = new QWidget(content);
    auto* single = new QVBoxLayout(singleBox_);
    single->setContentsMargins(0, 0, 0, 0);
    amountLabel_ = new QLabel(singleBox_);
    amountLabel_->setObjectName(QStringLiteral("amountLabel"));
    amountLabel_->setContentsMargins(0, 3, 0, 0);
    single->addWidget(amountLabel_);
    auto* amountRow = new QHBoxLayout;
    amount_ = amountEdit(QStringLiteral("paymentAmount"), singleBox_);
    auto* clear = new QToolButton(singleBox_);
    clear->setObjectName(QStringLiteral("clearAmount"));
    clear->setText(QStringLiteral("✕"));
    clear->setToolTip(QStringLiteral("Temizle"));
    clear->setFixedSize(36, 36);
    // The field is emptied through the controller, so the chips, totals and submit button follow
    // in the same render. The focus goes back to the field for typing a new amount.
    connect(clear, &QToolButton::clicked, this, [this] {
        controller_->setAmountText(QString());
        render();
        amount_->setFocus();
    });
    amountRow->addWidget(amount_, 1);
    amountRow->addWidget(clear);
    single->addLayout(amountRow);
    chipRow_ = new QWidget(singleBox_);
    chips_ = new PosFlowLayout(chipRow_, 6);
    single->addWidget(chipRow_);
    layout->addWidget(singleBox_);
    // textEdited fires for the user's edits and not for setText. With textChanged, the text that
    // render writes back would come in again as new input.
    connect(amount_, &QLineEdit::textEdited, this, [this](const QString& text) {
        controller_->setAmountText(text);
        render();
    });

    // Karma: cash and card side by side.
    karmaBox_ = new QFrame(content);
    karmaBox_->setObjectName(QStringLiteral("karmaPanel"));
    karmaBox_->setStyleSheet(QStringLiteral("QFrame#karmaPanel { border: 1px solid rgba(147, 51, 234, 0.45); border-radius: 10px; "
                                            "background: rgba(147, 51, 234, 0.06); }"));
    auto* karma = new QGridLayout(karmaBox_);
    karma->setContentsMargins(12, 10, 12, 10);
    auto* karmaTitle = new QLabel(QStringLiteral("Miks Ödeme Dağılımı (Nakit + Kart)"), karmaBox_);
    karmaTitle->setProperty("posRole", QStringLiteral("sectionTitle"));
    karmaTitle->setWordWrap(true);
    karma->addWidget(karmaTitle, 0, 0, 1, 2);
    // The bundled fonts draw no emoji: the rows keep their words.
    karma->addWidget(new QLabel(QStringLiteral("Nakit:"), karmaBox_), 1, 0);
    karmaCash_ = amountEdit(QStringLiteral("karmaCash"), karmaBox_);
    karma->addWidget(karmaCash_, 1, 1);
    karma->addWidget(new QLabel(QStringLiteral("Kredi Kartı:"), karmaBox_), 2, 0);
    karmaCard_ = amountEdit(QStringLiteral("karmaCard"), karmaBox_);
    karma->addWidget(karmaCard_, 2, 1);
    karma->setColumnStretch(1, 1);
    auto* karmaChips = new QWidget(karmaBox_);
    auto* karmaFlow = new PosFlowLayout(karmaChips, 6);
    QPushButton* even = chip(QStringLiteral("Eşit Böl (50 / 50)"), QStringLiteral("splitEvenly"), karmaChips);
    QPushButton* toCash = chip(QStringLiteral("Kalanı Nakite Tamamla"), QStringLiteral("completeWithCash"), karmaChips);
    QPushButton* toCard = chip(QStringLiteral("Kalanı Karta Tamamla"), QStringLiteral("completeWithCard"), karmaChips);
    for (QPushButton* button : {even, toCash, toCard}) karmaFlow->addWidget(button);
    // The three split buttons change the controller alone; render then puts the resulting cash and
    // card texts into both fields.
    connect(even, &QPushButton::clicked, this, [this] {
        controller_->splitEvenly();
        render();
    });
    connect(toCash, &QPushButton::clicked, this, [this] {
        controller_->completeWithCash();
        render();
    });
    connect(toCard, &QPushButton::clicked, this, [this] {
        controller_->completeWithCard();
        render();
    });
    karma->addWidget(karmaChips, 3, 0, 1, 2);
    layout->addWidget(karmaBox_);
    for (const auto field : {OrderPaymentController::KarmaField::cash, OrderPaymentController::KarmaField::card}) {
        connect(karmaField(field), &QLineEdit::textEdited, this, [this, field](const QString& text) {
            controller_->setKarmaText(field, text);
            render();
        });
    }

    result_ = new QFrame(content);
    result_->setObjectName(QStringLiteral("paymentResult"));
    auto* resultRows = new QGridLayout(result_);
    resultRows->setContentsMargins(12, 10, 12, 10);
    resultRows->setColumnStretch(1, 1);
    resultRows->addWidget(new QLabel(QStringLiteral("Alınacak Toplam Tutar:"), result_), 0, 0);
    effective_ = valueLabel(QStringLiteral("effectiveAmount"), result_);
    resultRows->addWidget(effective_, 0, 1);
    resultRows->addWidget(new QLabel(QStringLiteral("Kalan Sipariş Borcu:"), result_), 1, 0);
    newRemaining_ = valueLabel(QStringLiteral("newRemainingDebt"), result_);
    resultRows->addWidget(newRemaining_, 1, 1);
    layout->addWidget(result_);

    print_ = new QCheckBox(QStringLiteral("Tahsilat Bilgi Fişi Yazdır"), content);
    print_->setObjectName(QStringLiteral("printReceipt"));
    // Right-to-left layout puts the check box at the right of its text.
    print_->setLayoutDirection(Qt::RightToLeft);
    // toggled also fires when code changes the box, so render blocks the signal while it sets the
    // state.
    connect(print_, &QCheckBox::toggled, this, [this](bool isOn) {
        controller_->setPrinted(isOn);
        render();
    });
    layout->addWidget(print_);

    submit_ = new QPushButton(content);
    submit_->setObjectName(QStringLiteral("submitPayment"));
    submit_->setAutoDefault(false);
    submit_->setMinimumHeight(48);
    submit_->setStyleSheet(QStringLiteral("QPushButton { background: #2563EB; color: white; font-weight: bold; font-size: 15px; "
                                          "border-radius: 10px; padding: 10px 18px; } QPushButton:focus { border: 2px solid #1E3A8A; } "
                                          "QPushButton:disabled { background: #E5E7EB; color: #9CA3AF; }"));
    connect(submit_, &QPushButton::clicked, this, &OrderPaymentDialog::submit);
    layout->addWidget(submit_);
    layout->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    // Each call starts from the widget where the one before ended; in another order the chain
    // would break up. It names the fields of both payment layouts, and Tab passes over those in
    // the box that is hidden at the time.
    setTabOrder(tabs_[0], tabs_[1]);
    setTabOrder(tabs_[1], tabs_[2]);
    setTabOrder(tabs_[2], amount_);
    setTabOrder(amount_, karmaCash_);
    setTabOrder(karmaCash_, karmaCard_);
    setTabOrder(karmaCard_, print_);
    setTabOrder(print_, submit_);
    setTabOrder(submit_, close_);
    // Render has to come first: it fills the amount field from the controller, and selectAll then
    // marks that text so that the first key typed replaces it.
    render();
    amount_->setFocus();
    amount_->selectAll();
}

OrderPaymentDialog* OrderPaymentDialog::show(QWidget* page, ProviderContainer& container, const OrderEntity& order,
                                             const FinancialTransactionEntity& saleTx, MoneyCents totalPaid) {
    OrderPaymentDialog* shown = nullptr;
    // The callback captures the locals by reference and shown is returned right after the call, so
    // it has to run before requirePermissionAccess returns. If it does not run, the caller gets
    // null.
    requirePermissionAccess(
        page, container,
        [&](const QString&, const QString&) {
            shown = new OrderPaymentDialog(page, container, order, saleTx, totalPaid);
            shown->setAttribute(Qt::WA_DeleteOnClose);
            if (page) {
                // The margins cover both sides together. A 1024 x 768 window leaves 960 x 720, so
                // the dialog becomes 540 x 720; a 480 x 800 window leaves 448 x 768, which gives
                // 448 x 740.
                const bool isWide = page->window()->width() >= 900;
                const QSize margins = isWide ? QSize(64, 48) : QSize(32, 32);
                shown->resize(QSize(540, 740).boundedTo(page->window()->size() - margins));
            }
            // open() returns at once instead of running a nested event loop. The pointer handed to
            // the caller is valid until the dialog closes and deletes itself, so it should not be
            // kept beyond that.
            shown->open();
        },
        Permission::paymentsRecord, actionLabel);
    return shown;
}

QLineEdit* OrderPaymentDialog::karmaField(OrderPaymentController::KarmaField field) const {
    return field == OrderPaymentController::KarmaField::cash ? karmaCash_ : karmaCard_;
}

// Reads the layout itself rather than a separate list, so the result matches the row after each
// rebuild. The pointers go stale once the amounts change.
std::vector<QPushButton*> OrderPaymentDialog::quickChips() const {
    std::vector<QPushButton*> shown;
    for (int index = 0; index < chips_->count(); ++index) {
        if (auto* button = qobject_cast<QPushButton*>(chips_->itemAt(index)->widget())) shown.push_back(button);
    }
    return shown;
}

void OrderPaymentDialog::rebuildChips() {
    const std::vector<MoneyCents> amounts = controller_->quickAmounts();
    // Render runs on each keystroke, so unchanged amounts keep their buttons, and with them the
    // keyboard focus. On the first call shownChips_ is empty; an empty list of amounts then
    // returns here with nothing to build.
    if (amounts == shownChips_) return;
    shownChips_ = amounts;
    // This can run inside the clicked signal of one of these chips, through render. Destroying the
    // chip on the spot would delete the sender while its signal is still being handled.
    clearLayoutLater(chips_);
    for (std::size_t index = 0; index < amounts.size(); ++index) {
        // Copied for the click handler, as the list ends with this call. For the chips after the
        // first, 20000 kuruş reads "200 ₺"; the division drops any kuruş, so the label is exact
        // for whole lira amounts only.
        const MoneyCents amount = amounts[index];
        // The first chip settles the whole debt; the others are round sums below it.
        const QString text = index == 0 ? QStringLiteral("Tam Borcu Kapat (") + OrderPaymentController::liraText(amount) +
                                              QLatin1Char(')')
                                        : QString::number(amount.value() / 100) + QStringLiteral(" ₺");
        QPushButton* button = chip(text, QStringLiteral("quickAmount%1").arg(index), chipRow_);
        connect(button, &QPushButton::clicked, this, [this, amount] {
            controller_->chooseQuickAmount(amount);
            render();
        });
        chips_->addWidget(button);
    }
}

// Brings the widgets in line with the controller. A handler must therefore change the controller
// before calling this, or its input is overwritten by the older state. Calling it again without a
// change has no further effect.
void OrderPaymentDialog::render() {
    const QString& method = controller_->method();
    const bool isBusy = controller_->isSubmitting();
    for (CashOutMethodTile* tab : tabs_) {
        tab->setChosen(tab->method() == method);
        tab->setEnabled(!isBusy);
    }
    const bool isKarma = method == OrderPaymentController::karma;
    singleBox_->setVisible(!isKarma);
    karmaBox_->setVisible(isKarma);
    amountLabel_->setText(method == OrderPaymentController::card ? QStringLiteral("Kart ile Çekilecek Tutar (₺)")
                                                                 : QStringLiteral("Alınacak Nakit Tutarı (₺)"));
    // The controller's filter is what stays typed.
    if (amount_->text() != controller_->amountText()) amount_->setText(controller_->amountText());
    // Text is written only where it differs, as with the amount field: setText moves the cursor to
    // the end, which would disturb someone correcting a digit in the middle of a number.
    for (const auto field : {OrderPaymentController::KarmaField::cash, OrderPaymentController::KarmaField::card}) {
        if (karmaField(field)->text() != controller_->karmaText(field)) karmaField(field)->setText(controller_->karmaText(field));
        karmaField(field)->setEnabled(!isBusy);
    }
    amount_->setEnabled(!isBusy);
    rebuildChips();

    const MoneyCents effective = controller_->effectiveAmount();
    const MoneyCents left = controller_->newRemainingDebt();
    // With 10000 kuruş due, 10001 still passes and 10002 turns the amount red. This sets the
    // colour only; whether the payment can be sent is the controller's answer further down.
    const bool isOver = effective > controller_->remainingDebt() + kTolerance;
    effective_->setText(currencyText(effective));
    effective_->setStyleSheet(isOver ? QStringLiteral("font-weight: bold; color: %1;").arg(PosFixedColors::dangerRed.name())
                                     : QStringLiteral("font-weight: bold;"));
    // One kuruş left counts as settled and is shown as zero with "Borç Tam Kapanır". From two
    // kuruş on, the real remainder is shown as a debt that continues.
    const bool isDebtLeft = left > kTolerance;
    newRemaining_->setText(isDebtLeft ? currencyText(left) + QStringLiteral(" (Vadeli Devam Eder)")
                                      : currencyText(MoneyCents::zero) + QStringLiteral(" (Borç Tam Kapanır)"));
    result_->setStyleSheet(isDebtLeft ? QStringLiteral("QFrame#paymentResult { background: rgba(217, 119, 6, 0.12); border: 1px solid "
                                                       "rgba(217, 119, 6, 0.5); border-radius: 10px; }")
                                      : QStringLiteral("QFrame#paymentResult { background: rgba(17, 135, 93, 0.10); border: 1px solid "
                                                       "rgba(17, 135, 93, 0.45); border-radius: 10px; }"));
    {
        // Without the blocker a changed check state would emit toggled, whose handler calls render
        // again from inside this one. The braces end the blocking right after the change.
        const QSignalBlocker blocker(print_);
        print_->setChecked(controller_->isPrinted());
    }
    print_->setEnabled(!isBusy);
    if (isBusy) {
        submit_->setText(QStringLiteral("⏳  Ödeme Güncelleniyor..."));
    } else if (effective > kTolerance) {
        submit_->setText(currencyText(effective) + QStringLiteral(" Ödemeyi Güncelle"));
    } else {
        submit_->setText(QStringLiteral("Ödemeyi Güncelle"));
    }
    // Disabling the button stops clicks but not the Enter key, which calls submit directly. The
    // controller therefore still has to refuse an amount it does not accept.
    submit_->setEnabled(controller_->canSubmit());
    close_->setEnabled(!isBusy);
}

// Esc, the ✕ button and the window's own close control all arrive here, since QDialog turns a
// close event into reject(). While the dialog stays visible, that close event is ignored. A
// recorded payment closes through accept() and does not pass this check.
void OrderPaymentDialog::reject() {
    if (controller_->isSubmitting()) return;
    QDialog::reject();
}

void OrderPaymentDialog::keyPressEvent(QKeyEvent* event) {
    // Repeats from a held key do not count, so keeping Enter down after a refused amount does not
    // submit it over and over. The keypad's Enter is a separate key code.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        // Enter pays from anywhere; an amount the controller refuses is told why.
        submit();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void OrderPaymentDialog::submit() {
    // Enter can arrive while a payment is running, and this keeps a second one from starting on
    // the same controller.
    if (controller_->isSubmitting()) return;
    // A QPointer becomes null when the dialog is destroyed. The callback can run long after that,
    // so it must hold this and not a plain this pointer.
    const QPointer<OrderPaymentDialog> self(this);
    // Bound to the container, not to this dialog: the payment ends even if its page closes.
    GuardedTaskRunner::start(container_.read(containerAnchorProvider).get(),
                             runPayment(controller_, &container_, question_,
                                        [self](bool isRecorded) {
                                            if (self) self->finish(isRecorded);
                                        }),
                             QStringLiteral("[OrderPaymentDialog] submit"));
    // Shows the state the controller is in once the task has been started: while it is submitting,
    // the fields, tabs and ✕ are locked and the button shows the progress text.
    render();
}

// A payment that was not recorded leaves the dialog open with the controller's amounts, and render
// unlocks the fields for another try. This needs the controller to have stopped reporting that it
// is submitting by the time it is called.
void OrderPaymentDialog::finish(bool isRecorded) {
    if (isRecorded) {
        accept();
        return;
    }
    render();
}

}  // namespace korvala
