/*
 * Draws the expense rows of one day and runs the dialogs that add an expense or ask before
 * deleting one. render() gets its data and flags from the caller, and clicks leave as signals, so
 * the widget changes no stored data. In the add dialog the fields feed an ExpenseForm; submit()
 * checks the amount and may ask about the drawer, then store() writes and closes. isSaving_ and
 * the footer's busy state go together and cover both the question and the write. The two question
 * dialogs return while still open, so their answer comes through QDialog's signals.
 */
#include "presentation/pages/end_of_day_expenses.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "config/number_formatting.h"
#include "config/theme/pos_color_palette.h"
#include "platform/state/provider_container.h"
#include "platform/uuid.h"
#include "presentation/controllers/controller_errors.h"
#include "presentation/widgets/deferred_rebuild.h"
#include "presentation/widgets/elided_label.h"
#include "presentation/widgets/painted_box.h"
#include "presentation/widgets/pos_dialog_footer.h"
#include "providers/end_of_day_cash_providers.h"

namespace korvala {

namespace {

QString expenseMoney(MoneyCents amount) { return NumberFormatting::kurusToTurkishCurrency(amount.value()); }

// For failed writes; the refusal of a missing amount in submit() keeps the notice's default
// colour.
AppNotice expensesRedNotice(QString text) {
    AppNotice notice;
    notice.text = std::move(text);
    notice.backgroundColor = PosFixedColors::dangerRed;
    return notice;
}

}  // namespace

// Builds the widgets once. Colours, the toggle's text and what is visible come from render(), so
// the bar is complete only after its first call.
EndOfDayExpenses::EndOfDayExpenses(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(6);
    auto* bar = new QHBoxLayout;
    // The member is a plain QPushButton pointer, but render() casts it back to PaintedButton, so
    // it must be created as one. The same holds for list_ and PaintedFrame.
    add_ = new PaintedButton(QStringLiteral("⊕  Masraf Ekle"), this);
    add_->setObjectName(QStringLiteral("expenseAdd"));
    connect(add_, &QPushButton::clicked, this, &EndOfDayExpenses::addRequested);
    toggle_ = new QPushButton(this);
    toggle_->setObjectName(QStringLiteral("expenseToggle"));
    toggle_->setFlat(true);
    connect(toggle_, &QPushButton::clicked, this, &EndOfDayExpenses::toggleRequested);
    bar->addWidget(add_);
    bar->addWidget(toggle_);
    bar->addStretch(1);
    layout->addLayout(bar);
    list_ = new PaintedFrame({}, this);
    list_->setObjectName(QStringLiteral("expenseList"));
    rows_ = new QVBoxLayout(list_);
    rows_->setContentsMargins(8, 6, 8, 6);
    rows_->setSpacing(4);
    layout->addWidget(list_);
}

// Refreshes the bar on every call, but touches the rows only while the list is shown and differs
// from what they were built from. Colours are read here, so a theme change reaches the bar with
// the next call.
void EndOfDayExpenses::render(const std::vector<CashExpenseItem>& items, bool isListShown,
                              const std::function<bool(const QString&)>& isBusy, bool isReadOnly) {
    const PosColorPalette& colors = posColors(this);
    static_cast<PaintedButton*>(add_)->setLook({.fill = colors.danger.tint,
                                                .border = PosFixedColors::dangerRed,
                                                .text = colors.danger.text,
                                                .radius = 8,
                                                .paddingX = 12,
                                                .paddingY = 6,
                                                .isBold = true,
                                                .disabledText = colors.textMuted});
    QPalette togglePalette = toggle_->palette();
    togglePalette.setColor(QPalette::ButtonText, colors.textSecondary);
    toggle_->setPalette(togglePalette);
    static_cast<PaintedFrame*>(list_)->setLook({.border = colors.border, .radius = 8});
    // Read-only leaves the button in place but disabled.
    add_->setEnabled(!isReadOnly);
    // Without expenses both the toggle and the list go, even if isListShown is true.
    toggle_->setVisible(!items.empty());
    toggle_->setText(ExpenseForm::toggleText(static_cast<int>(items.size()), isListShown) +
                     (isListShown ? QStringLiteral("  ▲") : QStringLiteral("  ▼")));
    list_->setVisible(isListShown && !items.empty());
    // isVisibleTo() asks whether the list would show once this widget does, so rows are also built
    // before the panel is on screen. A hidden list keeps its old rows and built_, and showing it
    // again with equal data costs no rebuild.
    if (!list_->isVisibleTo(this)) return;
    // isDark belongs to the comparison because the row colours are fixed when the rows are built.
    Built next{items, {}, isReadOnly, colors.isDark};
    // Ids are gathered in the order of the items, so equal states give equal lists. An empty
    // isBusy means that nothing is being deleted.
    for (const CashExpenseItem& item : items) {
        if (isBusy && isBusy(item.id)) next.busy.append(item.id);
    }
    // An empty built_ differs from any value, so the first shown render always builds.
    if (built_ != next) buildRows(next);
}

void EndOfDayExpenses::buildRows(const Built& next) {
    const PosColorPalette& colors = posColors(this);
    // A row's delete click can lead back here through deleteRequested and render() while that
    // button is still handling the click, so the old rows must not be destroyed on the spot.
    clearLayoutLater(rows_);
    for (const CashExpenseItem& item : next.items) {
        auto* row = new QWidget(list_);
        row->setObjectName(QStringLiteral("expenseRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* chip = new PaintedBox(
            item.category, {.fill = colors.chipFill, .text = colors.textSecondary, .radius = 6, .paddingX = 6, .paddingY = 2}, row);
        auto* text = new ElidedLabel(row);
        text->setFullText(ExpenseForm::rowText(item));
        auto* amount = toneLabel(new QLabel(QLatin1Char('-') + expenseMoney(item.amount), row), colors.danger.text, true);
        // A running deletion shows "…" and disables the button, so a second click cannot ask
        // again.
        const bool isDeleting = next.busy.contains(item.id);
        auto* remove = new QPushButton(isDeleting ? QStringLiteral("…") : QStringLiteral("✕"), row);
        // deleteButton() finds the button by this name, so the two must be changed together.
        remove->setObjectName(QStringLiteral("expenseDelete_") + item.id);
        remove->setToolTip(QStringLiteral("Sil"));
        remove->setFlat(true);
        remove->setFixedSize(32, 28);
        remove->setEnabled(!isDeleting && !next.isReadOnly);
        // The item is captured by value: the loop's reference ends with this call, the connection
        // lives as long as the button.
        connect(remove, &QPushButton::clicked, this, [this, item] { emit deleteRequested(item); });
        line->addWidget(chip);
        line->addWidget(text, 1);
        line->addWidget(amount);
        line->addWidget(remove);
        rows_->addWidget(row);
    }
    built_ = next;
}

// The search goes through the children of the rows too. It finds nothing until the list has been
// shown once, as rows are not built before.
QPushButton* EndOfDayExpenses::deleteButton(const QString& expenseId) const {
    return list_->findChild<QPushButton*>(QStringLiteral("expenseDelete_") + expenseId);
}

// Returns at once with the dialog open. The pointer is good only until the dialog closes, because
// it then deletes itself.
AddExpenseDialog* AddExpenseDialog::open(ProviderContainer& container, QDate day, QWidget* parent, Options options) {
    auto* dialog = new AddExpenseDialog(container, day, parent, std::move(options));
    // The static open() hides the inherited one, hence the qualified call.
    dialog->QDialog::open();
    dialog->amount_->setFocus();
    return dialog;
}

// The expense id is drawn once per dialog, so a retry after a failed write sends the same id
// again. The container is held by reference and must outlive the dialog.
AddExpenseDialog::AddExpenseDialog(ProviderContainer& container, QDate day, QWidget* parent, Options options)
    : QDialog(parent),
      container_(container),
      day_(day),
      options_(std::move(options)),
      form_(QStringLiteral("exp_") + RandomUuidSource().next()) {
    setObjectName(QStringLiteral("addExpenseDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Kasadan Masraf / Gider Çıkışı"));
    setMinimumWidth(420);
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setSpacing(10);
    auto* titleRow = new QHBoxLayout;
    auto* icon = new QLabel(QStringLiteral("▤"), body);
    icon->setStyleSheet(QStringLiteral("color: %1; font-size: 18px;").arg(PosFixedColors::dangerRed.name()));
    auto* title = new QLabel(QStringLiteral("Kasadan Masraf / Gider Çıkışı"), body);
    title->setProperty("posRole", QStringLiteral("sectionTitle"));
    titleRow->addWidget(icon);
    titleRow->addWidget(title, 1);
    auto* line = new QLabel(QStringLiteral("Kasadan elden ödenen dükkan harcamasını kaydedin (kasadan düşecektir):"), body);
    line->setWordWrap(true);
    layout->addLayout(titleRow);
    layout->addWidget(line);
    layout->addWidget(new QLabel(QStringLiteral("Gider Kategorisi"), body));
    category_ = new QComboBox(body);
    category_->setObjectName(QStringLiteral("expenseCategory"));
    category_->addItems(ExpenseForm::categories());
    // Connected after the items are added, so the box's initial pick does not reach form_; until
    // the user chooses, the form's own starting category counts.
    connect(category_, &QComboBox::currentTextChanged, this, [this](const QString& text) { form_.setCategory(text); });
    layout->addWidget(category_);
    layout->addWidget(new QLabel(QStringLiteral("Tutar (₺)"), body));
    amount_ = new QLineEdit(body);
    amount_->setObjectName(QStringLiteral("expenseAmount"));
    amount_->setPlaceholderText(QStringLiteral("0,00 ₺"));
    amount_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // textEdited reports typing but not setText(), so writing back the kept text does not call
    // this again. An amount set by code therefore does not reach form_ either.
    connect(amount_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString kept = form_.setAmountText(text);
        if (kept != text) amount_->setText(kept);
    });
    layout->addWidget(amount_);
    layout->addWidget(new QLabel(QStringLiteral("Açıklama / Fiş No (Örn: Aras Kargo)"), body));
    description_ = new QLineEdit(body);
    description_->setObjectName(QStringLiteral("expenseDescription"));
    // textChanged also fires for setText(), so writing back the kept text runs this once more; it
    // ends when the form returns its text unchanged.
    connect(description_, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QString kept = form_.setDescription(text);
        if (kept != text) description_->setText(kept);
    });
    layout->addWidget(description_);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The footer lies outside the scroll area, so its buttons stay in view when the body has to
    // scroll.
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(scroll, 1);
    PosDialogFooterConfig footer;
    footer.onCancel = [this] { reject(); };
    footer.confirmLabel = QStringLiteral("Kasadan Düş");
    footer.onConfirm = [this] { submit(); };
    footer.isDestructive = true;
    footer_ = new PosDialogFooter(footer, this);
    outer->addWidget(footer_);
}

// Entry for the confirm button and for outside callers. While a question is open or a write runs,
// a further call does nothing.
void AddExpenseDialog::submit() {
    if (isSaving_) return;
    const std::optional<MoneyCents> amount = form_.amount();
    if (!amount) {
        AppNotice notice;
        notice.text = ExpenseForm::refusalText;
        if (options_.notify) options_.notify(std::move(notice));
        return;
    }
    // Without an expected cash amount there is nothing to compare, and the expense is stored
    // without a question.
    const std::optional<QString> question =
        options_.expectedCash ? ExpenseForm::drawerQuestion(*amount, *options_.expectedCash) : std::nullopt;
    if (!question) {
        store(*amount);
        return;
    }
    // Set before the question opens, because openCashQuestion() does not wait for the answer and
    // submit() returns while it is still on screen.
    isSaving_ = true;
    footer_->setBusy(true);
    QDialog* asked = openCashQuestion(this, QStringLiteral("payoutQuestion"), QStringLiteral("Kasa Eksiye Düşecek"), *question,
                                      QStringLiteral("Kasadan Düş"));
    const QPointer<AddExpenseDialog> self(this);
    // The amount that was asked about is the one stored, whatever the field holds by then.
    const MoneyCents taken = *amount;
    connect(asked, &QDialog::finished, this, [self, taken](int result) {
        if (!self) return;
        // Released for both answers: after a refusal the entry can be changed and sent again,
        // after a yes store() takes the lock anew.
        self->isSaving_ = false;
        self->footer_->setBusy(false);
        if (result == QDialog::Accepted) self->store(taken);
    });
}

// Writes within the call. Success leaves isSaving_ set, so a submit() before the closed dialog is
// deleted cannot write twice; a failure reports, unlocks and keeps the entries.
void AddExpenseDialog::store(MoneyCents amount) {
    isSaving_ = true;
    footer_->setBusy(true);
    try {
        // The expense is dated by the day the dialog was opened for, not by the moment of saving.
        const Timestamp day = Timestamp::fromLocal(day_.year(), day_.month(), day_.day());
        container_.read(endOfDayActionsProvider)
            ->addExpense(form_.category(), day, form_.descriptionToSend(), amount, form_.expenseId(), options_.isUnlocked);
        accept();
        return;
    } catch (const std::exception& error) {
        if (options_.notify) options_.notify(expensesRedNotice(ExpenseForm::saveFailurePrefix + userMessageOf(error)));
    }
    isSaving_ = false;
    footer_->setBusy(false);
}

// Deletes nothing itself: the caller connects to the returned dialog and acts on its acceptance.
QDialog* openDeleteExpenseQuestion(QWidget* parent, const CashExpenseItem& item) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("deleteExpenseQuestion"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Masrafı Sil"));
    dialog->setMinimumWidth(380);
    auto* layout = new QVBoxLayout(dialog);
    auto* title = new QLabel(QStringLiteral("Masrafı Sil"), dialog);
    title->setProperty("posRole", QStringLiteral("sectionTitle"));
    auto* text = new QLabel(ExpenseForm::deleteQuestion(item), dialog);
    text->setObjectName(QStringLiteral("deleteExpenseText"));
    text->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(text);
    PosDialogFooterConfig footer;
    footer.cancelLabel = QStringLiteral("Vazgeç");
    // The footer is a child of the dialog, so the captured pointer cannot outlive it.
    footer.onCancel = [dialog] { dialog->reject(); };
    footer.confirmLabel = QStringLiteral("Sil");
    footer.onConfirm = [dialog] { dialog->accept(); };
    footer.isDestructive = true;
    layout->addWidget(new PosDialogFooter(footer, dialog));
    // open() starts no event loop, so connections the caller makes right after the return still
    // catch the answer.
    dialog->open();
    return dialog;
}

// The title serves as window title and as heading. The dialog deletes itself on closing, so the
// result should be taken from finished() or accepted(), not read from the pointer later.
QDialog* openCashQuestion(QWidget* parent, const QString& name, const QString& title, const QString& text,
                          const QString& confirmLabel) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(name);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(380);
    auto* layout = new QVBoxLayout(dialog);
    auto* heading = new QLabel(title, dialog);
    heading->setProperty("posRole", QStringLiteral("sectionTitle"));
    auto* body = new QLabel(text, dialog);
    body->setObjectName(QStringLiteral("cashQuestionText"));
    body->setWordWrap(true);
    layout->addWidget(heading);
    layout->addWidget(body);
    PosDialogFooterConfig footer;
    footer.cancelLabel = QStringLiteral("Vazgeç");
    footer.onCancel = [dialog] { dialog->reject(); };
    footer.confirmLabel = confirmLabel;
    footer.onConfirm = [dialog] { dialog->accept(); };
    footer.isDestructive = true;
    layout->addWidget(new PosDialogFooter(footer, dialog));
    dialog->open();
    return dialog;
}

}  // namespace korvala
