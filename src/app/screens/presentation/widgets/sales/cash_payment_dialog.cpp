/*
 * Builds and runs the dialog that takes a cash amount from number keys, quick amount chips or the
 * keyboard, and hands the accepted amount to onConfirm_. The typed text and the submitted state
 * live in model_; each input handler changes the model first and then calls refresh(), which
 * derives labels, colours, checked chips and enabled buttons from it. The main button and Enter
 * both end in confirm(), which passes on an amount only if the model returned one. The constructor
 * fills the widgets before it measures them, because key heights and scrolling depend on the
 * finished content.
 */
#include "presentation/widgets/sales/cash_payment_dialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "config/number_formatting.h"
#include "config/theme/pos_color_palette.h"

namespace korvala {
namespace {

// Whole lira amounts drop their decimals to keep the chip short: 5000 kuruş is written with none,
// 1250 kuruş with two.
QString quickLabel(MoneyCents amount) {
    return NumberFormatting::toTurkishCurrency(amount.toLira(), amount.value() % 100 == 0 ? 0 : 2);
}

}  // namespace

CashPaymentDialog::CashPaymentDialog(MoneyCents amountDue, std::function<void(MoneyCents)> onConfirm, QWidget* parent)
    : QDialog(parent), model_(amountDue), onConfirm_(std::move(onConfirm)) {
    setWindowTitle(QStringLiteral("Nakit Ödeme"));
    const PosColorPalette& colors = posColors(this);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The fixed size stands in when there is no primary screen, so the sums below still have a
    // width and height to work with.
    QSize available = screen ? screen->availableSize() : QSize(1280, 800);
    // Over the till's window the dialog fits that window, which is itself fitted to the screen.
    if (parent && parent->window()->isVisible()) available = available.boundedTo(parent->window()->size());
    // From 600 px on the width is 380; below that it is 92 % of what is available, so 500 px gives
    // 460.
    setFixedWidth(available.width() >= 600 ? 380 : int(available.width() * 0.92));
    const int room = int(available.height() * 0.9);
    setMaximumHeight(room);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* icon = new QLabel(QStringLiteral("₺"), content);
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(40, 40);
    icon->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 20px; font-weight: 700; font-size: 18px;")
                            .arg(colors.success.tint.name(), PosFixedColors::brandGreen.name()));
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("Nakit Ödeme"), content);
    title->setProperty("posRole", QStringLiteral("sectionTitle"));
    auto* due = new QLabel(QStringLiteral("Tahsil edilecek: ") + NumberFormatting::kurusToTurkishCurrency(amountDue.value()), content);
    due->setProperty("posRole", QStringLiteral("secondaryText"));
    titles->addWidget(title);
    titles->addWidget(due);
    auto* close = new QToolButton(content);
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("Kapat"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(icon);
    header->addLayout(titles, 1);
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);

    amountBox_ = new QFrame(content);
    amountBox_->setObjectName(QStringLiteral("cashAmountBox"));
    auto* box = new QVBoxLayout(amountBox_);
    auto* received = new QLabel(QStringLiteral("Alınan"), amountBox_);
    received->setProperty("posRole", QStringLiteral("mutedText"));
    amountLabel_ = new QLabel(amountBox_);
    amountLabel_->setObjectName(QStringLiteral("cashAmountText"));
    QFont big = amountLabel_->font();
    big.setPointSizeF(big.pointSizeF() * 2.0);
    big.setBold(true);
    amountLabel_->setFont(big);
    box->addWidget(received);
    box->addWidget(amountLabel_);
    column->addWidget(amountBox_);
    statusLabel_ = new QLabel(content);
    statusLabel_->setObjectName(QStringLiteral("cashStatusText"));
    // Its line is kept while hidden: the first key typed must not make the content outgrow the frame.
    QSizePolicy keptLine = statusLabel_->sizePolicy();
    keptLine.setRetainSizeWhenHidden(true);
    statusLabel_->setSizePolicy(keptLine);
    // The label is still empty here, so one text line is reserved explicitly rather than left to
    // its contents.
    statusLabel_->setMinimumHeight(statusLabel_->fontMetrics().height());
    column->addWidget(statusLabel_);

    const std::vector<MoneyCents> options = CashPaymentModel::quickCashOptions(amountDue);
    if (!options.empty()) {
        auto* chips = new QScrollArea(content);
        chips->setFrameShape(QFrame::NoFrame);
        chips->setWidgetResizable(true);
        chips->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        chips->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        chips->setFixedHeight(40);
        auto* row = new QWidget(chips);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        for (const MoneyCents amount : options) {
            auto* chip = new QPushButton(quickLabel(amount), row);
            chip->setCheckable(true);
            // The chips, number keys and bottom buttons refuse focus, so a click on them leaves it
            // on the dialog and typed digits keep reaching keyPressEvent.
            chip->setFocusPolicy(Qt::NoFocus);
            chip->setMinimumWidth(56);
            chip->setMinimumHeight(34);
            // The amount travels with the button in kuruş, so refresh() can tell which chip
            // matches the entered text without a second list.
            chip->setProperty("amount", QVariant::fromValue<qlonglong>(amount.value()));
            connect(chip, &QPushButton::clicked, this, [this, amount] {
                model_.choose(amount);
                refresh();
            });
            rowLayout->addWidget(chip);
            quickButtons_.push_back(chip);
        }
        rowLayout->addStretch();
        chips->setWidget(row);
        column->addWidget(chips);
    }

    auto* pad = new QGridLayout;
    pad->setSpacing(8);
    const QStringList labels{QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("4"),
                             QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("1"), QStringLiteral("2"),
                             QStringLiteral("3"), QStringLiteral(","), QStringLiteral("0"), QStringLiteral("⌫")};
    for (int index = 0; index < labels.size(); ++index) {
        QPushButton* key = numpadKey(labels[index]);
        // Fills the grid row by row, three keys wide: index 10, the "0", lands in row 10 / 3 = 3
        // and column 10 % 3 = 1.
        pad->addWidget(key, index / 3, index % 3);
    }
    column->addLayout(pad);

    auto* buttons = new QHBoxLayout;
    cancelButton_ = new QPushButton(QStringLiteral("Vazgeç"), content);
    cancelButton_->setProperty("posRole", QStringLiteral("dialogCancel"));
    cancelButton_->setFocusPolicy(Qt::NoFocus);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    mainButton_ = new QPushButton(content);
    mainButton_->setProperty("posRole", QStringLiteral("dialogConfirm"));
    mainButton_->setFocusPolicy(Qt::NoFocus);
    mainButton_->setMinimumHeight(44);
    connect(mainButton_, &QPushButton::clicked, this, [this] {
        // A click that arrives while the dialog is hidden must not submit a payment; the Enter key
        // has the same guard.
        if (!isVisible()) return;
        // With nothing typed the button stands for the exact amount due, matching the "Tam Tutar"
        // text refresh() gives it. Both calls may return no amount, which confirm() handles.
        confirm(model_.hasInput() ? model_.submit() : model_.submitExact());
    });
    buttons->addWidget(cancelButton_, 1);
    buttons->addWidget(mainButton_, 2);
    column->addLayout(buttons);

    Q_UNUSED(colors);
    setFocusPolicy(Qt::StrongFocus);
    // Must run before the measuring below, because it sets the amount, status and main button
    // texts that the size hint depends on.
    refresh();
    // On a short screen the keys give up height before anything scrolls.
    int needed = content->sizeHint().height();
    if (needed > room) {
        // The excess is shared by the four key rows, and the + 3 rounds the division up. With 10
        // px too many each key loses (10 + 3) / 4 = 3 px, which frees 12. No key goes below
        // kShortestKey, so some excess may remain for the scroll area.
        const int shorter = std::max(kShortestKey, kKeyHeight - (needed - room + 3) / 4);
        for (QPushButton* key : keys_) key->setMinimumHeight(shorter);
        // Measured again, since the shorter keys changed the content's height and the lower limit
        // may have kept it above the room.
        needed = content->sizeHint().height();
    }
    // As tall as the content, scrolling only past 90 % of the room.
    scroll->setMinimumHeight(std::min(needed, room));
}

CashPaymentDialog::~CashPaymentDialog() = default;

// Creates one key and records it in keys_, through which the constructor shortens the keys and
// refresh() disables them. The backspace key acts on press and release so that it can tell a tap
// from a hold; the others act on a click.
QPushButton* CashPaymentDialog::numpadKey(const QString& label) {
    auto* key = new QPushButton(label, this);
    key->setMinimumHeight(kKeyHeight);
    key->setFocusPolicy(Qt::NoFocus);
    QFont font = key->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setBold(true);
    key->setFont(font);
    keys_.push_back(key);
    if (label == QStringLiteral("⌫")) {
        backspaceButton_ = key;
        longPress_ = new QTimer(this);
        longPress_->setSingleShot(true);
        longPress_->setInterval(kLongPressMs);
        connect(longPress_, &QTimer::timeout, this, [this] {
            // Set while the key is still down, so the release that follows does not also remove a
            // character.
            isLongPressed_ = true;
            model_.clearAll();
            refresh();
        });
        connect(key, &QPushButton::pressed, this, [this] {
            isLongPressed_ = false;
            longPress_->start();
        });
        connect(key, &QPushButton::released, this, [this] {
            // Stopping the timer on release keeps a short tap from clearing everything later. A
            // tap removes one character here; a hold has already cleared the text.
            longPress_->stop();
            if (!isLongPressed_) model_.backspace();
            isLongPressed_ = false;
            refresh();
        });
    } else {
        // Each label is a single character, so the first one is the whole input. It is captured by
        // value because the label does not outlive the constructor.
        const QChar character = label.front();
        connect(key, &QPushButton::clicked, this, [this, character] {
            model_.append(character);
            refresh();
        });
    }
    return key;
}

// Takes the result of a submit attempt, where no value means nothing is to be paid out to the
// callback. The refresh comes first so that a submitted model has its buttons disabled before
// onConfirm_ runs. The dialog is not closed here.
void CashPaymentDialog::confirm(std::optional<MoneyCents> amount) {
    refresh();
    if (!amount) return;
    if (onConfirm_) onConfirm_(*amount);
}

// Redraws everything that depends on the model and changes nothing in it, so it can be called
// after any input, even one that had no effect.
void CashPaymentDialog::refresh() {
    const PosColorPalette& colors = posColors(this);
    const bool hasInput = model_.hasInput();
    // The sign decides the display: for 47.50 due, 50 received gives +250 kuruş and shows change,
    // while 40 gives -750 and shows the shortfall. An exact amount gives 0 and counts as enough.
    const MoneyCents difference = model_.change();
    if (hasInput) {
        amountLabel_->setText(QStringLiteral("₺") + NumberFormatting::typedToTurkish(model_.text()));
        amountLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textPrimary.name()));
    } else {
        amountLabel_->setText(QStringLiteral("₺0"));
        amountLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textMuted.name()));
    }
    const QColor border = !hasInput ? colors.border : !difference.isNegative() ? PosFixedColors::brandGreen : PosFixedColors::dangerRed;
    // The selector names the box itself, so the border does not spread to the labels inside it,
    // which are frames too.
    amountBox_->setStyleSheet(QStringLiteral("QFrame#cashAmountBox { border: 2px solid %1; border-radius: 12px; background: %2; }")
                                  .arg(border.name(), colors.mutedSurface.name()));
    if (!hasInput) {
        statusLabel_->clear();
        statusLabel_->hide();
    } else if (!difference.isNegative()) {
        statusLabel_->setText(QStringLiteral("↑ Para Üstü: ") + NumberFormatting::kurusToTurkishCurrency(difference.value()));
        statusLabel_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(PosFixedColors::brandGreen.name()));
        statusLabel_->show();
    } else {
        // Negated so that the missing amount reads as a positive figure beside "Eksik".
        statusLabel_->setText(QStringLiteral("↓ Eksik: ") + NumberFormatting::kurusToTurkishCurrency(-difference.value()));
        statusLabel_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(PosFixedColors::dangerRed.name()));
        statusLabel_->show();
    }
    for (QPushButton* chip : quickButtons_) {
        // Compares texts, so typing an amount in the chip's own form checks it as well. It also
        // restores the mark when a checked chip is clicked, since the click itself toggles it off.
        chip->setChecked(model_.text() == CashPaymentModel::textFormOf(MoneyCents(chip->property("amount").toLongLong())));
    }
    // The + binds tighter than ?:, so the amount and closing bracket belong only to the "Tam
    // Tutar" text.
    mainButton_->setText(hasInput ? QStringLiteral("Ödemeyi Tamamla")
                                  : QStringLiteral("Tam Tutar (") + NumberFormatting::kurusToTurkishCurrency(model_.amountDue().value()) +
                                        QLatin1Char(')'));
    // Once the model counts as submitted, the number keys, chips, cancel and main buttons are all
    // disabled, which prevents a second confirmation from them.
    const bool isOpen = !model_.isSubmitted();
    mainButton_->setEnabled(isOpen && model_.canComplete());
    cancelButton_->setEnabled(isOpen);
    for (QPushButton* key : keys_) key->setEnabled(isOpen);
    for (QPushButton* chip : quickButtons_) chip->setEnabled(isOpen);
}

bool CashPaymentDialog::event(QEvent* event) {
    if (event->type() == QEvent::Show) {
        // Focus is taken on the next pass of the event loop, after the show event has been
        // handled, so the dialog itself receives the keys.
        QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
    }
    return QDialog::event(event);
}

void CashPaymentDialog::keyPressEvent(QKeyEvent* event) {
    // After submission every key that arrives here is swallowed, Escape included, so the keyboard
    // can neither alter the amount nor reject the dialog.
    if (model_.isSubmitted()) {
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        // Returns without reaching QDialog's own handler, which would answer Enter by clicking the
        // default button. The model decides what Enter means for the current input.
        if (isVisible()) confirm(model_.enter());
        return;
    case Qt::Key_Escape:
        event->accept();
        reject();
        return;
    case Qt::Key_Backspace:
        event->accept();
        model_.backspace();
        refresh();
        return;
    // Clears the whole entry, like holding the on-screen backspace key.
    case Qt::Key_Delete:
        event->accept();
        model_.clearAll();
        refresh();
        return;
    default:
        break;
    }
    const QString text = event->text();
    // Keys that yield no text, such as arrows, fall through to QDialog. Both "." and "," are
    // passed on as typed, leaving the decimal mark to the model.
    if (text.size() == 1) {
        const QChar character = text.front();
        if ((character >= QLatin1Char('0') && character <= QLatin1Char('9')) || character == QLatin1Char('.') ||
            character == QLatin1Char(',')) {
            event->accept();
            model_.append(character);
            refresh();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

}  // namespace korvala
