/*
 * Builds the counting dialog as one row per denomination plus a free amount for other coins, with
 * the DenominationCount member as the single source for the amounts shown. Typed text is cleaned,
 * stored there and followed by a render; button and key steps change the count first and then
 * write it back into the field. The total leaves through a shared result cell that outlives the
 * dialog, so the coroutine can read it after the widget is gone. Rows must be built in index
 * order, because the widget vectors are addressed by denomination index.
 */
#include "presentation/pages/end_of_day_denomination_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/number_formatting.h"
#include "config/theme/pos_color_palette.h"
#include "presentation/controllers/cash_count_model.h"
#include "presentation/controllers/collection_form.h"
#include "presentation/widgets/dialog_closed.h"
#include "presentation/widgets/bottom_sheet_frame.h"

namespace korvala {

namespace {

// Zero-based position in DenominationCount::denominations of the row painted in the warning tone
// instead of the info tone. It has to move along if that list is reordered.
constexpr int kCoinIndex = 6;

QString denominationMoney(MoneyCents amount) { return NumberFormatting::kurusToTurkishCurrency(amount.value()); }

// The radius of 18 is half the fixed 36 pixel side, which makes the button a circle; change both
// together. Without focus the button stays out of the Tab chain, and clicking it leaves the cursor
// in the field.
QToolButton* roundButton(const QString& text, const QString& tip, const QColor& color, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tip);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(36, 36);
    button->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 18px; color: %1; "
                                         "font-size: 18px; font-weight: bold; }")
                              .arg(color.name()));
    return button;
}

}  // namespace

EndOfDayDenominationSheet* EndOfDayDenominationSheet::open(QWidget* parent) {
    auto* sheet = new EndOfDayDenominationSheet(parent);
    sheet->place();
    // The qualified name is needed because the static open(QWidget*) hides the inherited one. The
    // call shows the dialog without blocking, after place() has set its geometry.
    sheet->QDialog::open();
    sheet->fields_.front()->setFocus();
    return sheet;
}

QCoro::Task<std::optional<MoneyCents>> EndOfDayDenominationSheet::ask(QWidget* parent) {
    EndOfDayDenominationSheet* sheet = open(parent);
    // The pointer is copied before waiting, since the sheet deletes itself on closing and must not
    // be touched after the co_await. A dismissed sheet leaves the optional empty, while a
    // transferred total of zero is still a value.
    const std::shared_ptr<std::optional<MoneyCents>> result = sheet->result_;
    DialogClosed closed{sheet};
    co_await closed;
    co_return std::optional<MoneyCents>(*result);
}

EndOfDayDenominationSheet::EndOfDayDenominationSheet(QWidget* parent) : QDialog(parent ? parent->window() : nullptr) {
    setObjectName(QStringLiteral("denominationSheet"));
    setAttribute(Qt::WA_DeleteOnClose);
    // With a translucent, frameless window nothing is drawn behind the content by the system;
    // paintEvent supplies the visible background.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(title);
    const PosColorPalette& colors = posColors(parent);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 14, 20, 16);
    layout->setSpacing(10);
    auto* header = new QHBoxLayout;
    auto* icon = new QLabel(QStringLiteral("▦"), this);
    icon->setStyleSheet(QStringLiteral("color: %1; font-size: 20px;").arg(PosFixedColors::brandGreen.name()));
    auto* heading = new QLabel(title, this);
    heading->setProperty("posRole", QStringLiteral("sectionTitle"));
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("denominationClose"));
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("Kapat"));
    close->setAutoRaise(true);
    close->setFocusPolicy(Qt::NoFocus);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(icon);
    header->addWidget(heading, 1);
    header->addWidget(close);
    layout->addLayout(header);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(colors.divider.name()));
    layout->addWidget(divider);

    auto* rows = new QWidget(this);
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(6);
    // Each buildRow call appends to the field, button and value vectors, so going up from 0 makes
    // vector position and denomination index the same number.
    for (int index = 0; index < static_cast<int>(DenominationCount::denominations.size()); ++index) {
        rowsLayout->addWidget(buildRow(index));
    }
    auto* otherRow = new QHBoxLayout;
    auto* otherLabel = new QLabel(QStringLiteral("Diğer Kuruş / Bozukluklar (TL)"), rows);
    otherCoins_ = new QLineEdit(rows);
    otherCoins_->setObjectName(QStringLiteral("denominationOtherCoins"));
    otherCoins_->setPlaceholderText(QStringLiteral("0,00"));
    otherCoins_->setAlignment(Qt::AlignRight);
    otherCoins_->setFixedWidth(140);
    otherCoins_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    otherCoins_->installEventFilter(this);
    connect(otherCoins_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString kept = CollectionForm::typeable(text);
        // setText does not emit textEdited, so correcting the text here does not re-enter this
        // handler. The field is only rewritten when something was removed, because setText also
        // moves the cursor to the end.
        if (kept != text) otherCoins_->setText(kept);
        count_.setOtherCoinsText(kept);
        render();
    });
    otherRow->addWidget(otherLabel, 1);
    otherRow->addWidget(otherCoins_);
    rowsLayout->addLayout(otherRow);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(rows);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(scroll, 1);

    auto* footer = new QHBoxLayout;
    auto* totalText = new QLabel(QStringLiteral("Toplam Sayılan Tutar:"), this);
    total_ = new QLabel(this);
    total_->setObjectName(QStringLiteral("denominationTotal"));
    total_->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: bold; color: %1;").arg(colors.textPrimary.name()));
    footer->addWidget(totalText, 1);
    footer->addWidget(total_);
    layout->addLayout(footer);
    transfer_ = new QPushButton(QStringLiteral("✓  ") + transferLabel, this);
    transfer_->setObjectName(QStringLiteral("denominationTransfer"));
    transfer_->setMinimumHeight(48);
    // Keeps QDialog from choosing this button as its default for Enter; Enter in the input fields
    // is handled by eventFilter.
    transfer_->setAutoDefault(false);
    transfer_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px; "
                                            "font-weight: bold; }")
                                 .arg(PosFixedColors::brandGreen.name()));
    connect(transfer_, &QPushButton::clicked, this, &EndOfDayDenominationSheet::transfer);
    layout->addWidget(transfer_);
    // Fills the row values and the total for the initial count. It has to come after the rows and
    // total_ exist, as render() dereferences them.
    render();
}

// Builds the widgets for one denomination and registers them in the parallel vectors. The lambdas
// capture the index, so a row stays tied to its denomination for the life of the sheet.
QWidget* EndOfDayDenominationSheet::buildRow(int index) {
    const PosColorPalette& colors = posColors(parentWidget());
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(8);
    const bool isCoin = index == kCoinIndex;
    const PosColorPalette::Tone& tone = isCoin ? colors.warning : colors.info;
    auto* badge = new QLabel(QString::number(DenominationCount::denominations.at(static_cast<std::size_t>(index))) +
                                 QStringLiteral(" TL"),
                             row);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedWidth(72);
    badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 6px; padding: 4px; font-weight: bold;")
                             .arg(tone.tint.name(), isCoin ? tone.text.name() : PosFixedColors::infoBlue.name()));
    auto* minus = roundButton(QStringLiteral("−"), QStringLiteral("Azalt"), colors.textSecondary, row);
    auto* field = new QLineEdit(row);
    field->setObjectName(QStringLiteral("denominationCount%1").arg(index));
    field->setAlignment(Qt::AlignCenter);
    field->setPlaceholderText(QStringLiteral("0"));
    field->setFixedWidth(90);
    field->setMaxLength(5);
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    // Routes the field's key presses through eventFilter first, which is where Enter, + and − get
    // their meaning.
    field->installEventFilter(this);
    auto* plus = roundButton(QStringLiteral("+"), QStringLiteral("Artır"), PosFixedColors::brandGreen, row);
    auto* value = new QLabel(row);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setMinimumWidth(120);
    connect(minus, &QToolButton::clicked, this, [this, index] { step(index, false); });
    connect(plus, &QToolButton::clicked, this, [this, index] { step(index, true); });
    connect(field, &QLineEdit::textEdited, this, [this, index, field](const QString& text) {
        const QString kept = DenominationCount::countTypeable(text);
        if (kept != text) field->setText(kept);
        count_.setCountText(index, kept);
        render();
    });
    layout->addWidget(badge);
    layout->addStretch(1);
    layout->addWidget(minus);
    layout->addWidget(field);
    layout->addWidget(plus);
    layout->addWidget(value);
    fields_.push_back(field);
    minus_.push_back(minus);
    plus_.push_back(plus);
    values_.push_back(value);
    return row;
}

// Centres the sheet on the window and aligns it with the bottom edge, at most 720 wide and 9/10 of
// the window high. For the 1280 x 720 fallback this gives 720 x 648 at x 280, y 72. The 320
// minimum yields to a lower window: at a height of 300 the sheet is 300 high.
void EndOfDayDenominationSheet::place() {
    QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect area = window ? window->geometry() : QRect(0, 0, 1280, 720);
    const int width = std::min(area.width(), 720);
    const int height = std::max(320, area.height() * 9 / 10);
    setFixedSize(width, std::min(height, area.height()));
    // QRect::bottom() is y + height - 1, so the + 1 is what makes the sheet end flush with the
    // window.
    move(area.x() + (area.width() - width) / 2, area.bottom() + 1 - this->height());
}

void EndOfDayDenominationSheet::step(int index, bool isUp) {
    if (isUp) {
        count_.increment(index);
    } else {
        count_.decrement(index);
    }
    // The field is refreshed from the stored count, so it shows what the count accepted rather
    // than what was requested.
    syncField(index);
    render();
}

void EndOfDayDenominationSheet::syncField(int index) {
    QLineEdit* field = countField(index);
    const QString text = DenominationCount::countFieldText(count_.count(index));
    // Leaving equal text alone keeps the cursor and selection where the user put them.
    if (field->text() == text) return;
    field->setText(text);
    field->setCursorPosition(static_cast<int>(text.size()));
}

// Recomputes the row amounts and the total from count_ without touching the input fields, so it
// can run during typing. Any change to count_ needs a call to it afterwards.
void EndOfDayDenominationSheet::render() {
    for (std::size_t index = 0; index < values_.size(); ++index) {
        values_[index]->setText(denominationMoney(count_.rowValue(static_cast<int>(index))));
    }
    total_->setText(denominationMoney(count_.total()));
}

// The result is written before accept(), because closing is what lets ask() continue and read it.
// Closing through reject() skips this and leaves the result empty.
void EndOfDayDenominationSheet::transfer() {
    *result_ = count_.total();
    accept();
}

bool EndOfDayDenominationSheet::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // Auto-repeats of a held Enter are swallowed without transferring; only a fresh press
        // hands the total over. Returning true in both cases keeps the key from reaching the field
        // and the dialog.
        if (!key->isAutoRepeat()) transfer();
        return true;
    }
    // Only the count fields are matched, and there the sign is consumed as a step and never typed.
    // In the other-coins field + and − fall through to normal handling.
    for (std::size_t index = 0; index < fields_.size(); ++index) {
        if (watched != fields_[index]) continue;
        if (key->key() == Qt::Key_Plus || key->key() == Qt::Key_Minus) {
            step(static_cast<int>(index), key->key() == Qt::Key_Plus);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void EndOfDayDenominationSheet::paintEvent(QPaintEvent*) { paintBottomSheetFrame(*this, posColors(this).pageBackground); }

}  // namespace korvala
