/*
 * Shows one day's cash count and stores what the cashier enters. Reports arrive through
 * setReport(), which feeds the count model and calls render(); the widgets are then filled from
 * the model, so handlers change the model first and draw afterwards. Writes go through the day's
 * actions provider after a permission question, and the answers come back in callbacks or
 * coroutines that may outlast the panel. That is why they hold a QPointer and test it before
 * touching anything.
 */
#include "presentation/pages/end_of_day_cash_panel.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "config/number_formatting.h"
#include "config/theme/pos_color_palette.h"
#include "platform/guarded_task_runner.h"
#include "presentation/controllers/collection_form.h"
#include "presentation/controllers/controller_errors.h"
#include "presentation/pages/end_of_day_denomination_sheet.h"
#include "presentation/pages/end_of_day_expenses.h"
#include "presentation/pages/end_of_day_opening_dialog.h"
#include "presentation/pages/end_of_day_panels.h"
#include "presentation/widgets/dialog_closed.h"
#include "presentation/widgets/korvala_surface.h"
#include "presentation/widgets/painted_box.h"
#include "presentation/widgets/rbac_guard.h"
#include "providers/end_of_day_cash_providers.h"
#include "providers/end_of_day_providers.h"

namespace korvala {

namespace {

QString money(MoneyCents amount) { return NumberFormatting::kurusToTurkishCurrency(amount.value()); }

AppNotice redNotice(QString text) {
    AppNotice notice;
    notice.text = std::move(text);
    notice.backgroundColor = PosFixedColors::dangerRed;
    return notice;
}

// Puts a minus before cash refunds and expenses. An account refund gets none, and its row carries
// "₺" in the sign column instead of a plus or minus.
QString movementAmountText(const CashCountModel::MovementRow& row) {
    using Kind = CashCountModel::RowKind;
    const bool isOut = row.kind == Kind::cashRefund || row.kind == Kind::expenses;
    return (isOut ? QStringLiteral("-") : QString()) + money(row.amount);
}

// The sign, the line's name and its amount, coloured by the kind of movement.
std::vector<LineCell> movementCells(const CashCountModel::MovementRow& row, const PosColorPalette& colors) {
    using Kind = CashCountModel::RowKind;
    const QColor color = row.kind == Kind::inflow          ? PosFixedColors::brandGreen
                         : row.kind == Kind::accountRefund ? PosFixedColors::infoBlue
                         : row.kind == Kind::expenses      ? colors.danger.text
                                                           : PosFixedColors::dangerRed;
    const QString sign = row.kind == Kind::inflow          ? QStringLiteral("+")
                         : row.kind == Kind::accountRefund ? QStringLiteral("₺")
                                                           : QStringLiteral("−");
    // An expense line mixes three colours: a fixed red for the sign, the primary text colour for
    // the name and the palette's danger colour for the amount. The fixed width of 16 makes the
    // names of all lines start at the same place.
    return {{.text = sign, .color = row.kind == Kind::expenses ? PosFixedColors::dangerRed : color, .isBold = true, .width = 16},
            {.text = row.label, .color = row.kind == Kind::expenses ? colors.textPrimary : colors.textSecondary, .isStretched = true},
            {.text = movementAmountText(row), .color = color, .isBold = true}};
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    // render() finds the dividers by this name to give them the theme's colour.
    line->setObjectName(QStringLiteral("cashDivider"));
    line->setFrameShape(QFrame::HLine);
    return line;
}

// The panel must be alive when this starts, since its model is read for the dialog's first value.
// It is tested again after the wait, because the dialog may be answered when the panel is gone. No
// value means nothing is stored.
QCoro::Task<> editOpening(QPointer<EndOfDayCashPanel> panel, std::function<void(MoneyCents)> store) {
    const std::optional<MoneyCents> value = co_await askOpeningCash(panel, panel->model().openingCash());
    if (panel && value) store(*value);
}

QCoro::Task<> takeCounterTotal(QPointer<EndOfDayCashPanel> panel) {
    const std::optional<MoneyCents> total = co_await EndOfDayDenominationSheet::ask(panel);
    // A dismissed sheet leaves the field as it was.
    if (!panel || !total) co_return;
    // The total goes into the model, and render() then copies the model's text into the counted
    // field. Nothing is stored until the cashier saves.
    panel->model().takeCounterTotal(*total);
    panel->render();
}

// The item is taken by value, so it stays valid in the coroutine for as long as the question is
// open.
QCoro::Task<> askDelete(QPointer<EndOfDayCashPanel> panel, CashExpenseItem item, std::function<void()> remove) {
    QDialog* question = openDeleteExpenseQuestion(panel, item);
    // The answer lives outside the dialog, so it can still be read after the wait, whatever has
    // become of the dialog by then. Closing the question in another way leaves it false.
    const auto isYes = std::make_shared<bool>(false);
    QObject::connect(question, &QDialog::accepted, question, [isYes] { *isYes = true; });
    DialogClosed closed{question};
    co_await closed;
    if (panel && *isYes) remove();
}

}  // namespace

EndOfDayCashPanel::EndOfDayCashPanel(ProviderContainer& container, QDate day, Options options, QWidget* parent)
    : QWidget(parent), container_(container), day_(day), options_(std::move(options)) {
    setObjectName(QStringLiteral("endOfDayCashPanel"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Placed while empty: moving the filled card would restyle every field in it once more.
    outer->addWidget(new KorvalaSurface(content, 16, this));
    outer->addStretch(1);
    // The card has to be built before the first report is set, because setReport() ends in
    // render(), which uses the widgets without null checks.
    buildCard(layout);
    setReport(container_.read(endOfDayReportProvider.of(day_)));
    reportSubscription_ = endOfDayReportProvider.listen(
        container_, day_, [this](const std::shared_ptr<const AsyncValue<EndOfDayReport>>& value) { setReport(value); });
}

void EndOfDayCashPanel::buildCard(QVBoxLayout* layout) {
    QWidget* card = layout->parentWidget();
    status_ = new QLabel(card);
    status_->setObjectName(QStringLiteral("cashStatus"));
    status_->setWordWrap(true);
    layout->addWidget(status_);

    auto* openingRow = new QHBoxLayout;
    auto* wallet = new QLabel(QStringLiteral("₺"), card);
    wallet->setObjectName(QStringLiteral("cashWallet"));
    auto* openingText = new QLabel(QStringLiteral("Açılış Kasası"), card);
    // Created as a PaintedButton although the field is reached as a plain button: render() casts
    // it back to set its look. The counter and save buttons follow the same rule.
    opening_ = new PaintedButton(QString(), card);
    opening_->setObjectName(QStringLiteral("openingCashButton"));
    opening_->setFlat(true);
    // Inside a dialog a push button is auto-default, and Enter could then press it instead of
    // reaching the counted field's own handler.
    opening_->setAutoDefault(false);
    connect(opening_, &QPushButton::clicked, this, &EndOfDayCashPanel::editOpeningBalance);
    openingRow->addWidget(wallet);
    openingRow->addWidget(openingText, 1);
    openingRow->addWidget(opening_);
    layout->addLayout(openingRow);
    layout->addWidget(divider(card));

    movements_ = new QWidget(card);
    movements_->setObjectName(QStringLiteral("cashMovements"));
    movementLayout_ = new QVBoxLayout(movements_);
    movementLayout_->setContentsMargins(0, 0, 0, 0);
    movementLayout_->setSpacing(4);
    layout->addWidget(movements_);

    expenses_ = new EndOfDayExpenses(card);
    connect(expenses_, &EndOfDayExpenses::addRequested, this, &EndOfDayCashPanel::openAddExpenseDialog);
    // The model keeps whether the expense list is open, so a reload or a change of theme draws it
    // in the same state.
    connect(expenses_, &EndOfDayExpenses::toggleRequested, this, [this] {
        model_.toggleExpenseList();
        render();
    });
    connect(expenses_, &EndOfDayExpenses::deleteRequested, this, &EndOfDayCashPanel::deleteExpense);
    layout->addWidget(expenses_);

    layout->addWidget(divider(card));
    auto* expectedRow = new QHBoxLayout;
    auto* expectedText = new QLabel(QStringLiteral("BEKLENEN KASA"), card);
    QFont bold = expectedText->font();
    bold.setBold(true);
    expectedText->setFont(bold);
    expected_ = new QLabel(card);
    expected_->setObjectName(QStringLiteral("expectedCash"));
    expectedRow->addWidget(expectedText, 1);
    expectedRow->addWidget(expected_);
    layout->addLayout(expectedRow);
    layout->addWidget(divider(card));

    auto* countRow = new QHBoxLayout;
    countRow->addWidget(new QLabel(QStringLiteral("Fiili Sayım"), card), 1);
    counter_ = new PaintedButton(QStringLiteral("▦  Banknot Sayıcı"), card);
    counter_->setObjectName(QStringLiteral("denominationButton"));
    counter_->setAutoDefault(false);
    connect(counter_, &QPushButton::clicked, this, &EndOfDayCashPanel::openDenominationSheet);
    countRow->addWidget(counter_);
    layout->addLayout(countRow);
    auto* fieldRow = new QHBoxLayout;
    counted_ = new QLineEdit(card);
    counted_->setObjectName(QStringLiteral("countedCashField"));
    counted_->setPlaceholderText(QStringLiteral("0,00"));
    counted_->setMinimumHeight(44);
    counted_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // textEdited fires for typing and not for setText(), so writing the model's text back does not
    // come round again. The model decides what is kept, and the field is rewritten when that
    // differs from what was typed. Only the banner and the save button depend on the count, so the
    // rest is not drawn.
    connect(counted_, &QLineEdit::textEdited, this, [this](const QString& typed) {
        const QString kept = model_.setCountedText(typed);
        if (kept != typed) counted_->setText(kept);
        renderBanner();
    });
    connect(counted_, &QLineEdit::returnPressed, this, [this] {
        // pressSave() on a read-only day asks for admin access. This check keeps Enter in the
        // field from opening that question; the button itself still does.
        if (!model_.isReadOnly() && model_.showsSaveButton()) pressSave();
    });
    fieldRow->addWidget(counted_, 1);
    fieldRow->addWidget(new QLabel(QStringLiteral("₺"), card));
    layout->addLayout(fieldRow);

    banner_ = new PaintedFrame({}, card);
    banner_->setObjectName(QStringLiteral("cashBanner"));
    auto* bannerRow = new QHBoxLayout(banner_);
    bannerRow->setContentsMargins(12, 8, 12, 8);
    bannerIcon_ = new QLabel(banner_);
    bannerText_ = new QLabel(banner_);
    bannerText_->setObjectName(QStringLiteral("cashBannerText"));
    bannerAmount_ = new QLabel(banner_);
    bannerAmount_->setObjectName(QStringLiteral("cashBannerAmount"));
    bannerRow->addWidget(bannerIcon_);
    bannerRow->addWidget(bannerText_, 1);
    bannerRow->addWidget(bannerAmount_);
    layout->addWidget(banner_);
    save_ = new PaintedButton(QString(), card);
    save_->setObjectName(QStringLiteral("saveCountButton"));
    save_->setMinimumHeight(48);
    save_->setAutoDefault(false);
    connect(save_, &QPushButton::clicked, this, &EndOfDayCashPanel::pressSave);
    layout->addWidget(save_);
    // Tab goes from the count straight to the save button.
    setTabOrder(counted_, save_);
}

void EndOfDayCashPanel::setReport(const std::shared_ptr<const AsyncValue<EndOfDayReport>>& value) {
    // A null value leaves the card exactly as it stands.
    if (!value) return;
    // A reload keeps the last report on screen until the new one is there.
    if (value->value()) {
        model_.setReport(value->value()->cashFlow);
        // A copy is kept because render() also runs between reports, for example when the expense
        // list is opened or a deletion starts.
        expenseItems_ = value->value()->cashFlow.expenseItems;
        status_->clear();
    } else if (value->hasError()) {
        // The error text appears when there is no value to show. A value that is still loading and
        // has neither leaves the former text alone.
        status_->setText(QStringLiteral("Gün sonu raporu okunamadı: ") + value->errorMessage());
    }
    render();
}

void EndOfDayCashPanel::render() {
    const PosColorPalette& colors = posColors(this);
    // Without a report the panel behaves as read-only, so no amount can be entered against an
    // expected sum that has not been read yet.
    const bool isReadOnly = model_.isReadOnly() || !model_.hasReport();
    status_->setVisible(!status_->text().isEmpty());
    // Colours and weights through palettes and fonts: a style sheet per label would cost each
    // its own style pass when the page opens.
    toneLabel(status_, colors.danger.text);
    toneLabel(findChild<QLabel*>(QStringLiteral("cashWallet")), PosFixedColors::brandGreen, true, 18);
    for (QFrame* line : findChildren<QFrame*>(QStringLiteral("cashDivider"))) {
        QPalette palette = line->palette();
        palette.setColor(QPalette::WindowText, colors.divider);
        line->setPalette(palette);
    }
    opening_->setText(money(model_.openingCash()) + QStringLiteral("  ✎"));
    opening_->setEnabled(!isReadOnly);
    static_cast<PaintedButton*>(opening_)->setLook({.text = colors.textPrimary, .isBold = true});
    renderMovements();
    expenses_->render(expenseItems_, model_.isExpenseListShown(),
                      [this](const QString& id) { return model_.isDeleting(id); }, isReadOnly);
    expected_->setText(money(model_.expected()));
    toneLabel(expected_, colors.textPrimary, true, 22);
    // setText() would move the cursor to the end and drop the selection, so a field that already
    // matches is left alone while the cashier types.
    if (counted_->text() != model_.countedText()) counted_->setText(model_.countedText());
    counted_->setReadOnly(isReadOnly);
    counter_->setEnabled(!isReadOnly);
    static_cast<PaintedButton*>(counter_)->setLook({.border = PosFixedColors::brandGreen,
                                                    .text = PosFixedColors::brandGreen,
                                                    .radius = 8,
                                                    .paddingX = 10,
                                                    .paddingY = 5,
                                                    .disabledText = colors.textMuted,
                                                    .disabledBorder = colors.textMuted});
    renderBanner();
}

void EndOfDayCashPanel::renderMovements() {
    const PosColorPalette& colors = posColors(this);
    std::vector<CashCountModel::MovementRow> rows = model_.movementRows();
    // Every reload and every change of theme renders the panel: the same lines keep their rows and
    // change only amounts and colours.
    const auto isSameLine = [](const CashCountModel::MovementRow& a, const CashCountModel::MovementRow& b) {
        return a.label == b.label && a.kind == b.kind;
    };
    // The flag tells "nothing drawn yet" from "an empty list was drawn". Both have zero rows, so
    // without it a first render with no movements would match here and the label saying so would
    // not be made.
    if (hasShownMovements_ && rows.size() == shownMovementRows_.size() &&
        std::equal(rows.begin(), rows.end(), shownMovementRows_.begin(), isSameLine)) {
        // Row i belongs to line i, because the rebuild below adds exactly one line for each row. A
        // changed amount is updated in place, while an added, renamed or reordered row leads to
        // the rebuild.
        for (std::size_t i = 0; i < rows.size(); ++i) movementLines_[i]->setCells(movementCells(rows[i], colors));
        if (noMovement_) toneLabel(noMovement_, colors.textMuted);
        // Moved last, since the cells above are still made from these rows.
        shownMovementRows_ = std::move(rows);
        return;
    }
    hasShownMovements_ = true;
    shownMovementRows_ = rows;
    // The old pointers are dropped before the layout is cleared, so no later render can reach
    // lines that are on their way out.
    movementLines_.clear();
    noMovement_ = nullptr;
    clearLayoutLater(movementLayout_);
    if (rows.empty()) {
        noMovement_ = new QLabel(CashCountModel::noMovementText, movements_);
        toneLabel(noMovement_, colors.textMuted);
        movementLayout_->addWidget(noMovement_);
        return;
    }
    for (const CashCountModel::MovementRow& row : rows) {
        auto* line = new PaintedLine(movementCells(row, colors), -1, movements_);
        line->setObjectName(QStringLiteral("cashRow"));
        line->setContentsMargins(0, 2, 0, 2);
        movementLines_.push_back(line);
        movementLayout_->addWidget(line);
    }
}

// Draws the banner and the save button from the model. It is called on its own while typing and
// when saving starts, and by render() for everything else.
void EndOfDayCashPanel::renderBanner() {
    const PosColorPalette& colors = posColors(this);
    const bool isShown = model_.hasCounted();
    banner_->setVisible(isShown);
    save_->setVisible(model_.showsSaveButton());
    // "&" of the label is no shortcut.
    save_->setText(QString(model_.buttonLabel()).replace(QLatin1Char('&'), QStringLiteral("&&")));
    // Read-only does not disable the button: on such a day a press is the way to unlock it. A
    // running save or a missing report does.
    save_->setEnabled(!model_.isSaving() && model_.hasReport());
    static_cast<PaintedButton*>(save_)->setLook(
        {.fill = darkGreen, .text = Qt::white, .radius = 10, .isBold = true, .disabledFill = colors.textMuted});
    // The save button is finished by now, so it is right even when there is no count and the
    // banner stays hidden.
    if (!isShown) return;
    using Banner = CashCountModel::Banner;
    const Banner state = model_.banner();
    // Whatever is neither balanced nor a surplus counts as a shortage and takes the danger
    // colours, here and in the choices below.
    const PosColorPalette::Tone& tone = state == Banner::balanced ? colors.success
                                        : state == Banner::surplus ? colors.info
                                                                   : colors.danger;
    const QColor text = state == Banner::balanced ? colors.textPrimary
                        : state == Banner::surplus ? PosFixedColors::infoBlue
                                                   : colors.danger.text;
    bannerIcon_->setText(state == Banner::balanced ? QStringLiteral("✓") : state == Banner::surplus ? QStringLiteral("↑") : QStringLiteral("↓"));
    toneLabel(bannerIcon_, state == Banner::balanced ? colors.accent : text, true, 16);
    bannerText_->setText(model_.bannerText());
    toneLabel(bannerText_, text);
    QFont demiBold = bannerText_->font();
    demiBold.setWeight(QFont::DemiBold);
    bannerText_->setFont(demiBold);
    bannerAmount_->setText(model_.bannerAmountText());
    toneLabel(bannerAmount_, text, true);
    static_cast<PaintedFrame*>(banner_)->setLook({.fill = tone.tint, .border = tone.border, .radius = 8});
}

// One button with two uses. On a read-only day it asks for admin access and unlocks the panel,
// without saving. Otherwise it asks for the payment permission, then for confirmation if the model
// finds the difference worth a question, and then saves.
void EndOfDayCashPanel::pressSave() {
    if (model_.isSaving() || !model_.hasReport()) return;
    const QPointer<EndOfDayCashPanel> self(this);
    if (model_.isReadOnly()) {
        requireAdminAccess(
            this, container_,
            [self](const QString&, const QString&) {
                if (!self) return;
                // Unlocking changes the model alone. The cashier edits the count and presses
                // again, and that second press takes the saving path below.
                self->model_.unlock();
                self->render();
                self->counted_->setFocus();
            },
            EndOfDayActions::unlockLabel);
        return;
    }
    requirePermissionAccess(
        this, container_,
        [self](const QString&, const QString&) {
            if (!self) return;
            const std::optional<QString> question = self->model_.differenceQuestion();
            // No question means the difference needs no confirmation, and the count is saved at
            // once.
            if (!question) {
                self->saveCount();
                return;
            }
            QDialog* asked = openCashQuestion(self, QStringLiteral("countDifferenceQuestion"), QStringLiteral("Büyük Kasa Farkı"),
                                              *question, QStringLiteral("Sayımı Kaydet"));
            // The panel is the context of this connection, so an answer given after the panel is
            // gone saves nothing.
            QObject::connect(asked, &QDialog::accepted, self, [self] { if (self) self->saveCount(); });
        },
        Permission::paymentsRecord, EndOfDayActions::countLabel);
}

void EndOfDayCashPanel::saveCount() {
    const QPointer<EndOfDayCashPanel> self(this);
    // While this is set pressSave() returns at once and the button is disabled, so a second press
    // cannot start another save.
    model_.setSaving(true);
    renderBanner();
    // The count, expected sum and opening cash are taken together before the call, so the stored
    // record is consistent even if a new report reaches the model during it.
    const CashCountModel::CountWrite write = model_.countWrite();
    try {
        container_.read(endOfDayActionsProvider)
            ->saveCount(write.counted, dayStart(), write.expected, write.opening, model_.isUnlocked());
        // Storing may set off listeners that close the panel, so it is tested before the model or
        // the notice is touched.
        if (!self) return;
        // Reached only when nothing was thrown. After a failure the model is not told of a saved
        // count, and the cashier can press again.
        model_.countSaved();
        AppNotice done;
        done.text = QStringLiteral("✓ ") + CashCountModel::savedText;
        done.backgroundColor = darkGreen;
        notify(std::move(done));
    } catch (const std::exception& error) {
        if (!self) return;
        notify(redNotice(CashCountModel::saveFailurePrefix + userMessageOf(error)));
    }
    // Runs after success and failure alike, so the button becomes usable again either way.
    model_.setSaving(false);
    render();
}

void EndOfDayCashPanel::editOpeningBalance() {
    if (model_.isReadOnly() || !model_.hasReport()) return;
    const QPointer<EndOfDayCashPanel> self(this);
    requirePermissionAccess(
        this, container_,
        [self](const QString&, const QString&) {
            if (!self) return;
            // Started only once the permission is granted. The task runs on after this callback
            // returns, and the store step tests the panel once more.
            GuardedTaskRunner::start(self, editOpening(self, [self](MoneyCents value) { if (self) self->storeOpening(value); }),
                                     QStringLiteral("[EndOfDayCash] opening"));
        },
        Permission::paymentsRecord, EndOfDayActions::countLabel);
}

void EndOfDayCashPanel::storeOpening(MoneyCents opening) {
    const QPointer<EndOfDayCashPanel> self(this);
    // Stores through the same action as the count, with the values the model puts together for the
    // new opening cash. The render comes before the write, so the new amount shows without waiting
    // for a report.
    const CashCountModel::CountWrite write = model_.openingWrite(opening);
    render();
    try {
        container_.read(endOfDayActionsProvider)
            ->saveCount(write.counted, dayStart(), write.expected, write.opening, model_.isUnlocked());
    } catch (const std::exception& error) {
        // The new opening cash stays on screen: the cashier may store it again.
        if (self) notify(redNotice(CashCountModel::openingFailurePrefix + userMessageOf(error)));
    }
}

// Asks for no permission, because the sheet merely fills the counted field; pressSave() asks
// before the count is stored.
void EndOfDayCashPanel::openDenominationSheet() {
    if (model_.isReadOnly() || !model_.hasReport()) return;
    GuardedTaskRunner::start(this, takeCounterTotal(QPointer<EndOfDayCashPanel>(this)), QStringLiteral("[EndOfDayCash] counter"));
}

void EndOfDayCashPanel::openAddExpenseDialog() {
    if (model_.isReadOnly() || !model_.hasReport()) return;
    const QPointer<EndOfDayCashPanel> self(this);
    requirePermissionAccess(
        this, container_,
        [self](const QString&, const QString&) {
            if (!self) return;
            AddExpenseDialog::Options options;
            // The dialog can finish after the panel is gone. Its notice then goes to the
            // application's notification host instead of being lost.
            options.notify = [self](AppNotice notice) { if (self) self->notify(std::move(notice)); else AppNotificationHost::show(std::move(notice)); };
            options.isUnlocked = self->model_.isUnlocked();
            // The expected sum is the one at the moment of opening; a report that arrives while
            // the dialog is open does not change it.
            options.expectedCash = self->model_.expected();
            AddExpenseDialog::open(self->container_, self->day_, self, std::move(options));
        },
        Permission::paymentsRecord, EndOfDayActions::expenseLabel);
}

void EndOfDayCashPanel::deleteExpense(const CashExpenseItem& item) {
    // An item whose deletion is running is ignored, so a second press does not ask again.
    if (model_.isReadOnly() || model_.isDeleting(item.id)) return;
    const QPointer<EndOfDayCashPanel> self(this);
    requirePermissionAccess(
        this, container_,
        [self, item](const QString&, const QString&) {
            if (!self) return;
            GuardedTaskRunner::start(self, askDelete(self, item, [self, item] { if (self) self->confirmedDelete(item); }),
                                     QStringLiteral("[EndOfDayCash] delete"));
        },
        Permission::paymentsRecord, EndOfDayActions::expenseLabel);
}

void EndOfDayCashPanel::confirmedDelete(const CashExpenseItem& item) {
    const QPointer<EndOfDayCashPanel> self(this);
    // Marked and drawn before the call, so the expense list can show the item as being deleted.
    model_.setDeleting(item.id, true);
    render();
    try {
        container_.read(endOfDayActionsProvider)->deleteExpense(dayStart(), item.id, model_.isUnlocked());
    } catch (const std::exception& error) {
        if (self) notify(redNotice(ExpenseForm::deleteFailurePrefix + userMessageOf(error)));
    }
    // The mark is removed after success and failure alike. The item itself leaves the list when
    // setReport() receives a report without it.
    if (!self) return;
    model_.setDeleting(item.id, false);
    render();
}

// A notify action given in the options replaces the application's notification host; the notice
// goes to one of the two, not both.
void EndOfDayCashPanel::notify(AppNotice notice) const {
    if (options_.notify) {
        options_.notify(std::move(notice));
    } else {
        AppNotificationHost::show(std::move(notice));
    }
}

// The day is turned into a timestamp in local time. The count, the opening cash and the deletion
// of an expense all pass it to name the day they belong to.
Timestamp EndOfDayCashPanel::dayStart() const { return Timestamp::fromLocal(day_.year(), day_.month(), day_.day()); }

void EndOfDayCashPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Without movementLayout_ the card is not built yet and render() would reach missing widgets.
    // The palettes render() gives to the labels are events of those labels, so they do not lead
    // back here.
    if (event->type() == QEvent::PaletteChange && movementLayout_) {
        themeRender_.ask(this, [this] { render(); });
    }
}

}  // namespace korvala
