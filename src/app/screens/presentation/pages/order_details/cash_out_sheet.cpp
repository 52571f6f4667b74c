/*
 * Lets the cashier settle what is still due on an order and deliver it, in a dialog over the
 * order's page. Tile clicks, split amounts and the print toggle change the shared controller, then
 * render() redraws the widgets from a fresh CashOutSheetModel. confirm() starts the runCashOut
 * coroutine, which submits through the controller, reports back through finish() and can go on
 * after the dialog is gone. arrange() moves two ready-built groups between a two-column and a
 * one-column body, so their widgets are built once and only change parents.
 */
#include "presentation/pages/order_details/cash_out_sheet.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "platform/guarded_task_runner.h"
#include "presentation/controllers/list_controller_support.h"
#include "presentation/controllers/cash_out_sheet_model.h"
#include "presentation/pages/order_details/cash_out_sheet_components.h"
#include "presentation/widgets/message_box_question.h"
#include "presentation/widgets/sales/sale_notice.h"
#include "providers/customer_providers.h"
#include "providers/order_payment_services.h"

namespace korvala {

namespace {

// The cash, card and debt accents repeat those of the fields in CashOutSplitPanel, so a change
// here needs the same change there. Other methods fall through to the purple of that panel's
// border.
QColor tileAccent(const QString& method) {
    if (method == CashOutController::cash) return QColor(0x16, 0xA3, 0x4A);
    if (method == CashOutController::card) return QColor(0x25, 0x63, 0xEB);
    if (method == CashOutController::debt) return QColor(0xF9, 0x73, 0x16);
    return QColor(0x93, 0x33, 0xEA);
}

QScrollArea* columnScroll(QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The sheet's own surface shows through.
    scroll->setProperty("posRole", QStringLiteral("plain"));
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

QFrame* divider(Qt::Orientation orientation, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    line->setProperty("posRole", QStringLiteral("divider"));
    return line;
}

// Returns the frame and hands its label out through text, which must not be null. The name is both
// the object name and the style sheet selector, so it has to be a valid identifier there; the
// selector keeps the border off the label inside.
QFrame* noteBox(const QString& name, const QColor& tone, QLabel** text, QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(name);
    // Translucent, so it reads on the light and the dark page alike.
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: rgba(%2, %3, %4, 0.10); border: 1px solid rgba(%2, %3, %4, 0.5); "
                                      "border-radius: 8px; }")
                           .arg(name)
                           .arg(tone.red())
                           .arg(tone.green())
                           .arg(tone.blue()));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 8, 10, 8);
    *text = new QLabel(box);
    (*text)->setWordWrap(true);
    (*text)->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(tone.name()));
    row->addWidget(*text, 1);
    return box;
}

// Takes its arguments by value, since references could dangle after the first suspension. The
// sheet is held weakly while controller and question are shared, so the run can finish without the
// sheet. The container is a bare pointer and has to live until the end.
QCoro::Task<> runCashOut(QPointer<CashOutSheet> sheet, std::shared_ptr<CashOutController> controller,
                         ProviderContainer* container, std::shared_ptr<CashierQuestion> question,
                         std::function<void(bool)> done) {
    std::optional<CashOutOutcome> outcome;
    QString failure;
    try {
        QCoro::Task<CashOutOutcome> submitting = controller->submit(std::move(question));
        // The sheet can be deleted during this wait, so from here on it is touched only behind a
        // check of the QPointer.
        outcome = co_await std::move(submitting);
    } catch (const std::exception& error) {
        failure = CashOutController::failureText(error);
    }
    // No outcome means submit() threw, and failure holds the text. The sheet is redrawn if it
    // still exists; the notice appears either way.
    if (!outcome) {
        if (sheet) done(false);
        showSaleNotice(failure, PosFixedColors::dangerRed);
        co_return;
    }
    // The sheet closes before the follow-up starts, so the cashier does not wait for the receipt.
    // A run that ends undelivered without an exception shows no notice here.
    if (sheet) done(outcome->isDelivered);
    if (!outcome->isDelivered) co_return;
    showSaleNotice(outcome->notice, PosFixedColors::brandGreen);
    // The refreshes and the receipt outlive the sheet.
    QCoro::Task<std::optional<QString>> following =
        CashOutController::followUp(cashOutServices(*container), std::move(outcome->receipt));
    // The delivery already stands at this point, so a receipt problem is only a warning and undoes
    // nothing.
    const std::optional<QString> receiptProblem = co_await std::move(following);
    if (receiptProblem) showSaleNotice(*receiptProblem, PosFixedColors::warningAmber);
}

}  // namespace

// Builds the widgets once, then arrange() places the groups, render() fills them and the first
// tile takes the focus. These run last because they use pointers set throughout the constructor.
CashOutSheet::CashOutSheet(QWidget* page, ProviderContainer& container, const OrderEntity& order,
                           const FinancialTransactionEntity& saleTx, MoneyCents totalPaid,
                           std::shared_ptr<CashierQuestion> question)
    : QDialog(page),
      container_(container),
      page_(page),
      controller_(std::make_shared<CashOutController>(cashOutServices(container), order, saleTx, totalPaid)),
      question_(question ? std::move(question) : std::make_shared<MessageBoxQuestion>(this)) {
    setObjectName(QStringLiteral("cashOutSheet"));
    setWindowTitle(CashOutSheetModel::title);
    setModal(true);
    setProperty("posRole", QStringLiteral("sheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);

    auto* top = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(CashOutSheetModel::title, this);
    title->setProperty("posRole", QStringLiteral("pageTitle"));
    title->setContentsMargins(0, 3, 0, 0);
    auto* subtitle = new QLabel(this);
    subtitle->setObjectName(QStringLiteral("cashOutSubtitle"));
    subtitle->setProperty("posRole", QStringLiteral("mutedText"));
    subtitle->setText(CashOutSheetModel(*controller_, std::nullopt).subtitle());
    titles->addWidget(title);
    titles->addWidget(subtitle);
    close_ = new QToolButton(this);
    close_->setObjectName(QStringLiteral("closeCashOut"));
    close_->setText(QStringLiteral("✕"));
    close_->setToolTip(QStringLiteral("Kapat"));
    close_->setFixedSize(36, 36);
    connect(close_, &QToolButton::clicked, this, &CashOutSheet::reject);
    top->addLayout(titles, 1);
    top->addWidget(close_, 0, Qt::AlignTop);
    layout->addLayout(top);
    layout->addWidget(divider(Qt::Horizontal, this));

    // The order's group.
    orderGroup_ = new QWidget(this);
    orderGroup_->setObjectName(QStringLiteral("orderGroup"));
    // QScrollArea::setWidget turns on the background fill of the widget it is given, so the group
    // is made transparent by its own style to let the sheet show through.
    orderGroup_->setStyleSheet(QStringLiteral("QWidget#orderGroup { background: transparent; }"));
    auto* orderColumn = new QVBoxLayout(orderGroup_);
    orderColumn->setContentsMargins(0, 0, 8, 0);
    auto* orderTitle = new QLabel(QStringLiteral("Sipariş Bilgileri"), orderGroup_);
    orderTitle->setProperty("posRole", QStringLiteral("sectionTitle"));
    orderColumn->addWidget(orderTitle);
    auto* rows = new QGridLayout;
    rows->setHorizontalSpacing(12);
    rows->setColumnStretch(1, 1);
    customerName_ = addSummaryRow(rows, QStringLiteral("Seçilen Müşteri"), orderGroup_, QStringLiteral("customerName"));
    balance_ = addSummaryRow(rows, QStringLiteral("Müşteri Bakiyesi"), orderGroup_, QStringLiteral("customerBalance"));
    // addSummaryRow returns only the value label, so the name beside it is fetched from column 0
    // of the row just added. This has to come right after that call, before another row moves
    // rowCount() on.
    balanceName_ = qobject_cast<QLabel*>(rows->itemAtPosition(rows->rowCount() - 1, 0)->widget());
    deliveryDate_ = addSummaryRow(rows, QStringLiteral("Teslimat Tarihi"), orderGroup_, QStringLiteral("deliveryDate"));
    note_ = addSummaryRow(rows, QStringLiteral("Not"), orderGroup_, QStringLiteral("orderNote"));
    noteName_ = qobject_cast<QLabel*>(rows->itemAtPosition(rows->rowCount() - 1, 0)->widget());
    orderColumn->addLayout(rows);
    orderColumn->addStretch(1);

    // The payment's group.
    paymentGroup_ = new QWidget(this);
    paymentGroup_->setObjectName(QStringLiteral("paymentGroup"));
    paymentGroup_->setStyleSheet(QStringLiteral("QWidget#paymentGroup { background: transparent; }"));
    auto* payment = new QVBoxLayout(paymentGroup_);
    payment->setContentsMargins(8, 0, 4, 0);
    payment->setSpacing(10);
    auto* paymentTitle = new QLabel(QStringLiteral("Ödeme Yöntemi Seçin"), paymentGroup_);
    paymentTitle->setProperty("posRole", QStringLiteral("sectionTitle"));
    payment->addWidget(paymentTitle);
    auto* amountBox = new QFrame(paymentGroup_);
    amountBox->setObjectName(QStringLiteral("amountBox"));
    amountBox->setStyleSheet(QStringLiteral("QFrame#amountBox { border: 1px solid rgba(156, 163, 175, 0.5); border-radius: 10px; }"));
    auto* amountRow = new QHBoxLayout(amountBox);
    amountRow->setContentsMargins(12, 10, 12, 10);
    splitRemainder_ = new QLabel(amountBox);
    splitRemainder_->setObjectName(QStringLiteral("splitRemainder"));
    splitRemainder_->setStyleSheet(QStringLiteral("font-weight: 600;"));
    remaining_ = new QLabel(amountBox);
    remaining_->setObjectName(QStringLiteral("remainingAmount"));
    remaining_->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: bold;"));
    remaining_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    amountRow->addWidget(splitRemainder_);
    amountRow->addStretch(1);
    amountRow->addWidget(remaining_);
    payment->addWidget(amountBox);

    // An edit stores the raw text and redraws the whole sheet, including the split fields. No loop
    // arises, because the panel listens to textEdited, which setText does not emit.
    split_ = new CashOutSplitPanel(
        [this](CashOutSplitPanel::Field field, const QString& text) {
            controller_->setSplitText(field, text);
            render();
        },
        paymentGroup_);
    payment->addWidget(split_);
    QLabel* closedText = nullptr;
    closedNote_ = noteBox(QStringLiteral("closedAccountNote"), PosFixedColors::brandGreen, &closedText, paymentGroup_);
    closedText->setText(CashOutSheetModel::closedAccountNote);
    payment->addWidget(closedNote_);

    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    const auto& shownTiles = CashOutSheetModel::tiles();
    // Two tiles to a row: index 2 lands in row 1, column 0 and index 3 in row 1, column 1. tiles_
    // keeps the same order, which applyTabOrder() follows.
    for (std::size_t index = 0; index < shownTiles.size(); ++index) {
        const CashOutSheetModel::Tile& tile = shownTiles[index];
        auto* button = new CashOutMethodTile(tile.method, tile.label, tileAccent(tile.method), paymentGroup_);
        connect(button, &QPushButton::clicked, this, [this, method = tile.method] {
            controller_->selectMethod(method);
            render();
        });
        grid->addWidget(button, static_cast<int>(index) / 2, static_cast<int>(index) % 2);
        tiles_.push_back(button);
    }
    payment->addLayout(grid);
    QLabel* infoText = nullptr;
    QFrame* infoBox = noteBox(QStringLiteral("methodInfo"), PosFixedColors::infoBlue, &infoText, paymentGroup_);
    info_ = infoText;
    payment->addWidget(infoBox);

    auto* printRow = new QHBoxLayout;
    printRow->addStretch(1);
    printToggle_ = new QToolButton(paymentGroup_);
    printToggle_->setObjectName(QStringLiteral("printToggle"));
    printToggle_->setFixedSize(40, 36);
    connect(printToggle_, &QToolButton::clicked, this, [this] {
        controller_->setPrinted(!controller_->isPrinted());
        render();
    });
    copies_ = new InlineCopyCountField(
        [this](const QString& text) {
            // The field is set from the controller whether the text was taken or refused, so it
            // shows the count in force.
            const std::optional<QString> refusal = controller_->commitCopiesText(text);
            copies_->setCount(controller_->copies());
            if (refusal) showSaleNotice(*refusal, PosFixedColors::dangerRed);
        },
        paymentGroup_);
    printLabel_ = new QLabel(paymentGroup_);
    printLabel_->setObjectName(QStringLiteral("printLabel"));
    printLabel_->setContentsMargins(0, 3, 0, 0);
    printRow->addWidget(printToggle_);
    printRow->addWidget(copies_);
    printRow->addWidget(printLabel_);
    printRow->addStretch(1);
    payment->addLayout(printRow);
    payment->addStretch(1);

    // Both arrangements; arrange() hands the groups to one of them.
    leftScroll_ = columnScroll(this);
    rightScroll_ = columnScroll(this);
    columnDivider_ = divider(Qt::Vertical, this);
    singleScroll_ = columnScroll(this);
    auto* single = new QWidget;
    single->setObjectName(QStringLiteral("singleColumn"));
    single->setStyleSheet(QStringLiteral("QWidget#singleColumn { background: transparent; }"));
    singleColumn_ = new QVBoxLayout(single);
    singleColumn_->setContentsMargins(0, 0, 0, 0);
    rowDivider_ = divider(Qt::Horizontal, single);
    singleScroll_->setWidget(single);
    auto* body = new QHBoxLayout;
    body->setSpacing(8);
    body->addWidget(leftScroll_, 1);
    body->addWidget(columnDivider_);
    body->addWidget(rightScroll_, 1);
    body->addWidget(singleScroll_, 1);
    layout->addLayout(body, 1);

    confirm_ = new QPushButton(this);
    confirm_->setObjectName(QStringLiteral("confirmCashOut"));
    // keyPressEvent() handles Enter for the whole sheet, so no button may become the dialog's
    // default and take the key itself.
    confirm_->setAutoDefault(false);
    confirm_->setMinimumHeight(48);
    confirm_->setStyleSheet(QStringLiteral("QPushButton { background: #16A34A; color: white; font-weight: bold; font-size: 15px; "
                                           "border-radius: 10px; padding: 10px 18px; } QPushButton:focus { border: 2px solid #14532D; } "
                                           "QPushButton:disabled { background: #E5E7EB; color: #9CA3AF; }"));
    connect(confirm_, &QPushButton::clicked, this, &CashOutSheet::confirm);
    layout->addWidget(confirm_);


    // A customer change is drawn through the event queue, after the notification has returned, and
    // Qt drops the queued call if the sheet is destroyed first. The id is trimmed as in
    // customer(), so both ask for the same entry.
    customerSubscription_ = listenToCustomerDetail(container_, order.customerId.trimmed(), [this] {
        QMetaObject::invokeMethod(this, [this] { render(); }, Qt::QueuedConnection);
    });
    arrange();
    render();
    tiles_.front()->setFocus();
}

CashOutSheet::~CashOutSheet() = default;

// Puts the close button last although it was created first. setTabOrder works only between widgets
// of one window, so the groups must already sit in the sheet, and tiles_ must not be empty.
void CashOutSheet::applyTabOrder() {
    QWidget* previous = tiles_.front();
    for (std::size_t index = 1; index < tiles_.size(); ++index) {
        setTabOrder(previous, tiles_[index]);
        previous = tiles_[index];
    }
    for (const auto field : {CashOutSplitPanel::Field::cash, CashOutSplitPanel::Field::card, CashOutSplitPanel::Field::debt}) {
        setTabOrder(previous, split_->field(field));
        previous = split_->field(field);
    }
    setTabOrder(previous, printToggle_);
    setTabOrder(printToggle_, copies_);
    setTabOrder(copies_, confirm_);
    setTabOrder(confirm_, close_);
}

void CashOutSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    arrange();
    QWidget* focused = focusWidget();
    // The close button is the first button built and could receive the initial focus; the first
    // tile takes it instead. Focus on another widget of the sheet is left alone.
    if (!focused || focused == close_) tiles_.front()->setFocus();
}

CashOutSheet* CashOutSheet::show(QWidget* page, ProviderContainer& container, const OrderEntity& order,
                                 const FinancialTransactionEntity& saleTx, MoneyCents totalPaid) {
    auto* sheet = new CashOutSheet(page, container, order, saleTx, totalPaid);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    if (page) {
        // Keeps 48 px of the window free in each direction: a window of 800 x 600 gives a sheet of
        // 752 x 552, one of 1280 x 1024 the full 920 x 720. The lower bound is applied last and
        // wins, so a window 380 px wide still gets a 360 px sheet.
        const QSize room = page->window()->size() - QSize(48, 48);
        sheet->resize(QSize(920, 720).boundedTo(room).expandedTo(QSize(360, 420)));
    }
    // open() returns at once, and with WA_DeleteOnClose the returned pointer is good only until
    // the sheet closes.
    sheet->open();
    return sheet;
}

std::optional<CustomerEntity> CashOutSheet::customer() const {
    return customerDetailOrNone(container_, controller_->order().customerId.trimmed());
}

void CashOutSheet::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    arrange();
}

// Measures the width inside the layout's margins, 20 px on each side: a sheet of 640 px leaves 600
// and gets two columns, one of 639 px gets one. It runs on every resize and returns early unless
// the limit was crossed; isArranged_ lets the first call through.
void CashOutSheet::arrange() {
    const QMargins margins = layout()->contentsMargins();
    const bool wide = width() - margins.left() - margins.right() >= twoColumnWidth;
    if (isArranged_ && wide == isTwoColumns_) return;
    isArranged_ = true;
    isTwoColumns_ = wide;
    // Moving a group drops the focus held inside it.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    for (QScrollArea* scroll : {leftScroll_, rightScroll_}) {
        // takeWidget releases the group without deleting it, whereas setWidget would destroy a
        // widget the area still held. Coming from one column both areas are empty, and the groups
        // leave the single layout when they get a new parent.
        if (scroll->widget()) scroll->takeWidget();
    }
    if (wide) {
        leftScroll_->setWidget(orderGroup_);
        rightScroll_->setWidget(paymentGroup_);
    } else {
        singleColumn_->addWidget(orderGroup_);
        singleColumn_->addWidget(rowDivider_);
        singleColumn_->addWidget(paymentGroup_);
    }
    // Qt hides a widget when its parent changes, so both groups have to be shown again.
    orderGroup_->show();
    paymentGroup_->show();
    leftScroll_->setVisible(wide);
    rightScroll_->setVisible(wide);
    columnDivider_->setVisible(wide);
    singleScroll_->setVisible(!wide);
    // Reparenting takes the children out of their place in the focus chain, so the order is set
    // anew.
    applyTabOrder();
    // Focus held outside the sheet, as it can be during construction, is not taken away.
    if (focused && isAncestorOf(focused)) focused->setFocus();
}

void CashOutSheet::render() {
    const CashOutSheetModel model(*controller_, customer());
    const bool isBusy = controller_->isSubmitting();
    // Once parts of the payment are recorded, the method and the amounts stay locked even after
    // the run has ended, while the print toggle is locked only during the run.
    const bool isFixed = isBusy || controller_->hasRecordedParts();
    customerName_->setText(model.customerName());
    const std::optional<CashOutSheetModel::Balance> balance = model.balance();
    balance_->setVisible(balance.has_value());
    balanceName_->setVisible(balance.has_value());
    if (balance) {
        balance_->setText(balance->text);
        balance_->setStyleSheet(balance->isDebtor ? QStringLiteral("font-weight: 600; color: %1;").arg(PosFixedColors::dangerRed.name())
                                                  : QStringLiteral("font-weight: 600;"));
    }
    deliveryDate_->setText(model.deliveryDate());
    const std::optional<QString> note = model.note();
    note_->setVisible(note.has_value());
    noteName_->setVisible(note.has_value());
    if (note) note_->setText(*note);

    remaining_->setText(model.remainingText());
    const std::optional<QString> remainder = model.splitRemainder();
    splitRemainder_->setVisible(remainder.has_value());
    if (remainder) {
        splitRemainder_->setText(*remainder);
        const QColor tone = model.isSplitValid() ? PosFixedColors::brandGreen : PosFixedColors::dangerRed;
        splitRemainder_->setStyleSheet(QStringLiteral("font-weight: 600; color: %1;").arg(tone.name()));
    }
    const bool isSplit = controller_->method() == CashOutController::karma;
    split_->setVisible(isSplit);
    // Skipped while hidden; the panel catches up when this method is chosen, because a tile click
    // calls render().
    if (isSplit) split_->render(*controller_, model.changeText());
    closedNote_->setVisible(model.isAccountClosed());
    for (CashOutMethodTile* tile : tiles_) {
        tile->setChosen(tile->method() == controller_->method());
        tile->setEnabled(!isFixed);
    }
    const std::optional<QString> info = model.infoNote();
    info_->parentWidget()->setVisible(info.has_value());
    if (info) info_->setText(*info);

    printToggle_->setIcon(QIcon(printerIcon(controller_->isPrinted() ? posColors(this).textPrimary : QColor(0x9C, 0xA3, 0xAF),
                                            !controller_->isPrinted(), 22)));
    printToggle_->setIconSize(QSize(22, 22));
    printToggle_->setToolTip(model.printTooltip());
    printToggle_->setEnabled(!isBusy);
    copies_->setCount(controller_->copies());
    copies_->setEnabled(controller_->isPrinted() && !isBusy);
    printLabel_->setText(model.printLabel());
    // Qt does not restyle a widget when a dynamic property changes; the style sheet set right
    // after it, which changes along with it, does that.
    printLabel_->setProperty("posRole", controller_->isPrinted() ? QString() : QStringLiteral("mutedText"));
    printLabel_->setStyleSheet(controller_->isPrinted() ? QStringLiteral("font-weight: 600;") : QStringLiteral("color: #9CA3AF;"));

    // "&" would mark a shortcut letter on a button.
    QString label = model.confirmLabel();
    confirm_->setText((isBusy ? QStringLiteral("⏳  ") : QStringLiteral("✓  ")) + label.replace(u'&', QStringLiteral("&&")));
    confirm_->setEnabled(model.isConfirmEnabled());
    close_->setEnabled(model.isCloseEnabled());
}

// The close button, Esc and the window's own close request pass through here, so one check holds
// for all three. finish() uses accept() and is not held back by it.
void CashOutSheet::reject() {
    if (controller_->isSubmitting()) return;
    QDialog::reject();
}

void CashOutSheet::keyPressEvent(QKeyEvent* event) {
    // A held key would confirm again and again, so repeats go to QDialog, which finds no default
    // button to press.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        // Enter delivers from anywhere but the copy field, which takes its own Enter.
        confirm();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CashOutSheet::confirm() {
    // Enter arrives here without going through the button, so the button's disabled state cannot
    // stop it; this check has to.
    if (!controller_->canSubmit()) return;
    const QPointer<CashOutSheet> self(this);
    // Bound to the container, not to this sheet: the delivery ends even if its page closes.
    GuardedTaskRunner::start(container_.read(containerAnchorProvider).get(),
                             runCashOut(self, controller_, &container_, question_,
                                        [self](bool isDelivered) {
                                            if (self) self->finish(isDelivered);
                                        }),
                             QStringLiteral("[CashOutSheet] submit"));
    // A QCoro task starts running as soon as it is called, so the controller may already be
    // submitting, and this redraw locks the widgets for the wait.
    render();
}

// Reached from runCashOut only while the sheet exists. An undelivered run keeps the sheet open,
// and the redraw unlocks what the controller's state allows.
void CashOutSheet::finish(bool isDelivered) {
    if (isDelivered) {
        accept();
        return;
    }
    render();
}

}  // namespace korvala
