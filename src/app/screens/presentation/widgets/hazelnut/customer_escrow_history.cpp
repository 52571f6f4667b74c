/*
 * Lists a customer's escrow movements by month and shows one of them in a detail dialog. The model
 * flattens the months into header and line rows, and the delegate measures and paints them with
 * one shared set of sizes. The list grows to the full height of its rows instead of scrolling, and
 * reports a clicked or entered line by signal. The dialog turns one movement into label and value
 * rows, with buttons that run the document actions.
 */
#include "presentation/widgets/hazelnut/customer_escrow_history.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "platform/guarded_task_runner.h"
#include "presentation/controllers/escrow_document_actions.h"
#include "presentation/widgets/hazelnut/escrow_tab_colors.h"

namespace korvala {

using escrow_history::MovementKind;
using escrow_history::MovementLine;
using escrow_history::Tone;

namespace {

// Height of a line with a short title and no note. paint() uses 12 px above, 20 for the title, 18
// for the time and 18 for the detail, 68 in all, which leaves 16 below. These sizes and the
// numbers in paint() have to change together.
constexpr int kLineHeight = 84;
constexpr int kTitleLineHeight = 20;
constexpr int kNoteHeight = 18;
// Taken off the title's width and used again in paint() for the right column, so the two sides
// keep to their own space.
constexpr int kRightWidth = 150;
constexpr int kIconSize = 40;

struct KindLook {
    QString glyph;
    Tone tone;
};

// Shared by the list rows and the detail dialog, so a movement carries the same sign and tone in
// both.
KindLook lookOf(MovementKind kind) {
    switch (kind) {
        case MovementKind::intake:
            return {QStringLiteral("↓"), Tone::success};
        case MovementKind::giveBack:
            return {QStringLiteral("↑"), Tone::danger};
        case MovementKind::directPurchase:
            return {QStringLiteral("₺"), Tone::success};
        case MovementKind::automaticOffset:
        case MovementKind::cut:
            return {QStringLiteral("✓"), Tone::warning};
    }
    // Reached only by a value outside the cases above; it gives an empty glyph.
    return {};
}

// Title width beside the icon and the right column.
int titleWidthOf(int rowWidth) { return std::max(80, rowWidth - 16 - kIconSize - 12 - kRightWidth - 16); }

}  // namespace

// Called by both sizeHint() and paint(), so the height reserved and the text drawn agree. A row
// 500 px wide leaves 500 - 16 - 40 - 12 - 150 - 16 = 266 px for the title; one of 300 would leave
// 66 and is raised to 80. A title wider than that gets a second line, and no title gets a third.
bool EscrowHistoryDelegate::needsTwoTitleLines(const QFont& base, const QString& title, int rowWidth) const {
    // The stored widths hold for one font only, so another font empties them. They do not depend
    // on the row width, so resizing needs no new measuring.
    if (measuredFont_ != base) {
        measuredFont_ = base;
        titleAdvances_.clear();
    }
    auto found = titleAdvances_.constFind(title);
    if (found == titleAdvances_.constEnd()) {
        // Measured in bold because paint() draws the title in bold, which usually runs wider.
        QFont bold = base;
        bold.setBold(true);
        found = titleAdvances_.insert(title, QFontMetrics(bold).horizontalAdvance(title));
    }
    return *found > titleWidthOf(rowWidth);
}

// Two months with two lines and one line become the rows {0,-1}, {0,0}, {0,1}, {1,-1}, {1,0},
// where -1 marks a header. A month without lines keeps its header row. Pointers from lineAt() and
// headerAt() reach into months_ and do not survive this call.
void EscrowHistoryModel::setMonths(std::vector<escrow_history::MonthGroup> months) {
    // The rows and months are replaced between begin and end, so that views drop their old indexes
    // and read the new rows afresh.
    beginResetModel();
    months_ = std::move(months);
    rows_.clear();
    for (int month = 0; month < static_cast<int>(months_.size()); ++month) {
        rows_.push_back({month, -1});
        for (int line = 0; line < static_cast<int>(months_[std::size_t(month)].lines.size()); ++line) rows_.push_back({month, line});
    }
    endResetModel();
}

// A valid parent is a row of this flat list, and rows have no children.
int EscrowHistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

// Null for a header and for a row out of range, including the -1 of an invalid index. Callers use
// this instead of checking the range themselves.
const MovementLine* EscrowHistoryModel::lineAt(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size()) || rows_[std::size_t(row)].line < 0) return nullptr;
    const Row& found = rows_[std::size_t(row)];
    return &months_[std::size_t(found.month)].lines[std::size_t(found.line)];
}

// The counterpart of lineAt(): for a row within range exactly one of the two is non-null. data(),
// sizeHint() and paint() rely on that and use the line unchecked once the header is ruled out.
const QString* EscrowHistoryModel::headerAt(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size()) || rows_[std::size_t(row)].line >= 0) return nullptr;
    return &months_[std::size_t(rows_[std::size_t(row)].month)].header;
}

QVariant EscrowHistoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const Row& row = rows_[std::size_t(index.row())];
    if (role == isHeaderRole) return row.line < 0;
    if (role == isLastInMonthRole) {
        return row.line >= 0 && row.line + 1 == static_cast<int>(months_[std::size_t(row.month)].lines.size());
    }
    // The delegate paints from the entries directly, so this text mainly serves screen readers and
    // the view's keyboard search.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        if (const QString* header = headerAt(index.row())) return *header;
        const MovementLine* line = lineAt(index.row());
        return line->title + QStringLiteral(", ") + line->time + QStringLiteral(", ") + line->kg;
    }
    return {};
}

// The cast needs the index to come straight from EscrowHistoryModel; a proxy model in between
// would break it. A line with a note and a long title comes to 84 + 18 + 20 = 122 px.
QSize EscrowHistoryDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = static_cast<const EscrowHistoryModel*>(index.model());
    const int width = option.rect.width();
    if (model->headerAt(index.row())) return {width, headerHeight};
    const MovementLine* line = model->lineAt(index.row());
    int height = kLineHeight;
    if (!line->note.isEmpty()) height += kNoteHeight;
    if (needsTwoTitleLines(option.font, line->title, width)) height += kTitleLineHeight;
    return {width, height};
}

void EscrowHistoryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = static_cast<const EscrowHistoryModel*>(index.model());
    const PosColorPalette& palette = posColors(qobject_cast<const QWidget*>(option.widget));
    // Paired with a restore() on both ways out, the early header return and the end, since the
    // view goes on using this painter.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect rect = option.rect;
    QFont bold = option.font;
    bold.setBold(true);
    QFont small = option.font;
    small.setPointSizeF(option.font.pointSizeF() * 0.88);
    if (const QString* header = model->headerAt(index.row())) {
        QFont headerFont = small;
        headerFont.setBold(true);
        painter->setFont(headerFont);
        painter->setPen(palette.textSecondary);
        painter->drawText(rect.adjusted(4, 10, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, *header);
        painter->restore();
        return;
    }
    const MovementLine* line = model->lineAt(index.row());
    const bool isLast = index.data(EscrowHistoryModel::isLastInMonthRole).toBool();
    // The first line of a month is the one right below a header. Row 0 is a header, so a line has
    // a row above it.
    const bool isFirst = model->headerAt(index.row() - 1) != nullptr;
    // The month's box: side borders on every row, the rounded top and bottom on its ends.
    QPainterPath box;
    // The half pixel puts the 1 px border in the middle of a pixel, so it is drawn sharp with
    // antialiasing on.
    const QRectF boxRect = QRectF(rect).adjusted(0.5, isFirst ? 0.5 : 0, -0.5, isLast ? -0.5 : 0);
    // The sides that continue into a neighbouring row are pushed out by the corner radius. A
    // middle row from 100 to 184 gets a box from 88 to 196, so its rounded corners lie outside the
    // row and only the straight sides show.
    box.addRoundedRect(boxRect.adjusted(0, isFirst ? 0 : -12, 0, isLast ? 0 : 12), 12, 12);
    // Cuts off the pushed-out part of the box, which would otherwise be painted over the rows
    // above and below.
    painter->setClipRect(rect);
    painter->fillPath(box, palette.card);
    painter->setPen(QPen(palette.border, 1));
    painter->drawPath(box);
    // Each line but the first draws the divider at its own top; the first has the box's border
    // there.
    if (!isFirst) {
        painter->setPen(QPen(palette.divider, 1));
        painter->drawLine(QPointF(rect.left() + 16, rect.top() + 0.5), QPointF(rect.right() - 16, rect.top() + 0.5));
    }
    if (option.state & QStyle::State_HasFocus || option.state & QStyle::State_Selected) {
        painter->setPen(QPen(palette.success.text, 2));
        painter->drawRoundedRect(QRectF(rect).adjusted(3, 3, -3, -3), 8, 8);
    }
    const KindLook look = lookOf(line->kind);
    const QColor toneColor = escrowToneColor(look.tone, palette);
    const QRect icon(rect.left() + 16, rect.top() + 14, kIconSize, kIconSize);
    QColor tint = toneColor;
    tint.setAlphaF(0.14);
    painter->setPen(Qt::NoPen);
    painter->setBrush(tint);
    painter->drawRoundedRect(icon, 10, 10);
    QFont glyph = bold;
    glyph.setPointSizeF(bold.pointSizeF() * 1.3);
    painter->setFont(glyph);
    painter->setPen(toneColor);
    painter->drawText(icon, Qt::AlignCenter, look.glyph);

    // QRect::right() is the last pixel inside, so 13 makes a gap of 12: 16 + 40 - 1 + 13 = 68 = 16
    // + 40 + 12. This matches the gap counted in titleWidthOf().
    const int left = icon.right() + 13;
    const int middleWidth = titleWidthOf(rect.width());
    int y = rect.top() + 12;
    // Uses the same font and row width as sizeHint(). With other values the texts below could run
    // past the row's end.
    const bool isTwoLines = needsTwoTitleLines(option.font, line->title, rect.width());
    const int titleHeight = isTwoLines ? 2 * kTitleLineHeight : kTitleLineHeight;
    painter->setFont(bold);
    painter->setPen(palette.textPrimary);
    painter->drawText(QRect(left, y, middleWidth, titleHeight), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, line->title);
    y += titleHeight;
    painter->setFont(small);
    painter->setPen(palette.textSecondary);
    const QFontMetrics smallMetrics(small);
    painter->drawText(QRect(left, y, middleWidth, 18), Qt::AlignLeft | Qt::AlignVCenter, line->time);
    y += 18;
    // The detail gets a single line, so it is cut with an ellipsis; only the title may wrap.
    painter->drawText(QRect(left, y, middleWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                      smallMetrics.elidedText(line->detail, Qt::ElideRight, middleWidth));
    y += 18;
    if (!line->note.isEmpty()) {
        QFont italic = small;
        italic.setItalic(true);
        painter->setFont(italic);
        // Shortened with the italic font's own metrics, as its letters differ in width from the
        // upright ones.
        painter->drawText(QRect(left, y, middleWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(italic).elidedText(QStringLiteral("Not: ") + line->note, Qt::ElideRight, middleWidth));
    }

    const QRect right(rect.right() - 16 - kRightWidth, rect.top() + 12, kRightWidth, rect.height() - 24);
    painter->setFont(bold);
    painter->setPen(escrowToneColor(line->kgTone, palette));
    painter->drawText(QRect(right.left(), right.top(), right.width(), 20), Qt::AlignRight | Qt::AlignVCenter, line->kg);
    // Without an amount the chip moves up into its place. The chip then spans 36 to 58 px from the
    // row's top, and with an amount 54 to 76, both within the 84 of the smallest line.
    int ry = right.top() + 20;
    if (!line->amount.isEmpty()) {
        painter->setFont(small);
        painter->setPen(palette.success.text);
        painter->drawText(QRect(right.left(), ry, right.width(), 18), Qt::AlignRight | Qt::AlignVCenter, line->amount);
        ry += 18;
    }
    painter->setFont(small);
    // The 16 leaves 8 px on each side of the text. The radius of 11 below is half the chip's
    // height of 22, which makes the ends round.
    const int chipWidth = smallMetrics.horizontalAdvance(line->balanceChip) + 16;
    const QRect chip(right.right() - chipWidth, ry + 4, chipWidth, 22);
    painter->setPen(Qt::NoPen);
    painter->setBrush(palette.chipFill);
    painter->drawRoundedRect(chip, 11, 11);
    painter->setPen(palette.textSecondary);
    painter->drawText(chip, Qt::AlignCenter, line->balanceChip);
    painter->restore();
}

// Both scroll bars are off and the height is fixed, because fitHeight() makes room for all rows.
// Scrolling is left to whatever holds the list.
EscrowHistoryList::EscrowHistoryList(QWidget* parent) : QListView(parent), model_(new EscrowHistoryModel(this)) {
    setObjectName(QStringLiteral("escrowHistoryList"));
    setModel(model_);
    setItemDelegate(new EscrowHistoryDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(false);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAccessibleName(QStringLiteral("Emanet Hareket Geçmişi"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A click on a month header finds no line and emits nothing.
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (const MovementLine* line = model_->lineAt(index.row())) emit lineActivated(line->line);
    });
}

void EscrowHistoryList::setMonths(std::vector<escrow_history::MonthGroup> months) {
    model_->setMonths(std::move(months));
    // Forgets the fitted width, as new rows need a new height even when the width is unchanged;
    // fitHeight() would return at once otherwise.
    fittedWidth_ = -1;
    fitHeight();
}

// Enter opens the current line. On a header, or with no current row, lineAt() gives null and the
// key goes on to QListView.
void EscrowHistoryList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (const MovementLine* line = model_->lineAt(currentIndex().row())) {
            emit lineActivated(line->line);
            return;
        }
    }
    QListView::keyPressEvent(event);
}

void EscrowHistoryList::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    fitHeight();
}

// Reports the height set by fitHeight() in place of QListView's own suggestion.
QSize EscrowHistoryList::sizeHint() const {
    return {QListView::sizeHint().width(), height()};
}

void EscrowHistoryList::fitHeight() {
    // Heights depend on the width only through the titles that need a second line.
    if (fittedWidth_ == width()) return;
    // Stored before setFixedHeight(), whose resize event leads back into this method. The width is
    // then the same, and the second call stops at the check above.
    fittedWidth_ = width();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // Only the width matters here, since the delegate works out a row's height from it and ignores
    // the height given.
    option.rect = QRect(0, 0, viewport()->width(), 0);
    int total = 0;
    for (int row = 0; row < model_->rowCount(); ++row) total += itemDelegate()->sizeHint(option, model_->index(row, 0)).height();
    setFixedHeight(total + 2 * frameWidth());
}

// The detail is built from line_ and actions_, so both have to be declared before detail_ in the
// class, as members are initialised in that order. The actions must not be null, because they are
// read right here.
EscrowMovementDetailDialog::EscrowMovementDetailDialog(CustomerEscrowMovementEntity line,
                                                       std::shared_ptr<EscrowDocumentActions> actions, QWidget* parent)
    : QDialog(parent),
      line_(std::move(line)),
      actions_(std::move(actions)),
      detail_(escrow_history::movementDetailOf(line_, actions_->customer().name, actions_->customer().phone)) {
    setObjectName(QStringLiteral("escrowMovementDetailDialog"));
    setProperty("posRole", QStringLiteral("sheet"));
    setWindowTitle(detail_.title);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    // Producer documents add up to two more buttons to the bottom row, which needs the extra
    // width.
    setMinimumWidth(detail_.hasProducerDocuments ? 580 : 460);
    const PosColorPalette& palette = posColors(parent);
    const KindLook look = lookOf(detail_.kind);
    const QColor toneColor = escrowToneColor(look.tone, palette);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 18);
    outer->setSpacing(12);
    auto* head = new QHBoxLayout;
    auto* icon = new QLabel(look.glyph, this);
    icon->setFixedSize(kIconSize, kIconSize);
    icon->setAlignment(Qt::AlignCenter);
    QColor tint = toneColor;
    tint.setAlphaF(0.14);
    // The tint is written with its alpha, which a plain colour name would drop and so turn the
    // pale square solid.
    icon->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px; font-size: 18px; font-weight: bold;")
                            .arg(tint.name(QColor::HexArgb), toneColor.name()));
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(detail_.title, this);
    title->setObjectName(QStringLiteral("escrowDetailTitle"));
    title->setProperty("posRole", QStringLiteral("sectionTitle"));
    title->setWordWrap(true);
    auto* time = new QLabel(detail_.time, this);
    time->setProperty("posRole", QStringLiteral("secondaryText"));
    titles->addWidget(title);
    titles->addWidget(time);
    head->addWidget(icon, 0, Qt::AlignTop);
    head->addLayout(titles, 1);
    outer->addLayout(head);

    auto* body = new QWidget;
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    int gridRow = 0;
    for (const escrow_history::DetailRow& row : detail_.rows) {
        // A divider takes a grid row of its own across both columns. If the third entry asks for
        // one, the divider lands in grid row 2 and the entry in row 3.
        if (row.isAfterDivider) {
            auto* divider = new QFrame(body);
            divider->setFrameShape(QFrame::HLine);
            divider->setProperty("posRole", QStringLiteral("divider"));
            grid->addWidget(divider, gridRow++, 0, 1, 2);
        }
        auto* label = new QLabel(row.label, body);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(palette.textSecondary.name()));
        auto* value = new QLabel(row.value, body);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setStyleSheet(QStringLiteral("color: %1; font-weight: %2;")
                                 .arg(escrowToneColor(row.tone, palette).name(), row.isBold ? QStringLiteral("bold")
                                                                                            : QStringLiteral("normal")));
        grid->addWidget(label, gridRow, 0);
        // The row number moves on only here, after the value, so that the label and its value
        // share a row.
        grid->addWidget(value, gridRow++, 1);
    }
    grid->setColumnStretch(1, 1);
    scroll_ = new QScrollArea(this);
    // The body was created without a parent; the scroll area takes ownership of it here.
    scroll_->setWidget(body);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    outer->addWidget(scroll_, 1);

    auto* actionsRow = new QHBoxLayout;
    actionsRow->setSpacing(8);
    actionsRow->addStretch(1);
    // The button callbacks hold their own copies of the actions and the movement and only a weak
    // pointer to the dialog. They can thus finish even if the dialog goes away while an action is
    // being called.
    const QPointer<EscrowMovementDetailDialog> self(this);
    const std::shared_ptr<EscrowDocumentActions> documents = actions_;
    const CustomerEscrowMovementEntity shown = line_;
    // The task is handed to the runner with the dialog as its context, so nothing is handed over
    // once the dialog is gone.
    const auto run = [self](QCoro::Task<> task, const QString& tag) {
        if (self) GuardedTaskRunner::start(self, std::move(task), tag);
    };
    addButton(actionsRow, QStringLiteral("WhatsApp"), {}, [documents, shown, run] {
        run(documents->sendLineText(shown), QStringLiteral("[EscrowMovement] whatsapp"));
    });
    // Found by its text, which must match the one added just above. A movement that cannot be sent
    // keeps the button in place, disabled.
    button(QStringLiteral("WhatsApp"))->setEnabled(detail_.canSendWhatsApp);
    // An empty caption means the movement has no labels to print, and the button is left out.
    if (!detail_.labelButton.isEmpty()) {
        addButton(actionsRow, detail_.labelButton, {}, [documents, shown, run] {
            run(documents->printLineLabels(shown), QStringLiteral("[EscrowMovement] labels"));
        });
    }
    addButton(actionsRow, detail_.printLabel, detail_.printColor, [documents, shown, run] {
        run(documents->printLine(shown), QStringLiteral("[EscrowMovement] print"));
    });
    if (detail_.hasProducerDocuments) {
        if (documents->hasGibDialog()) {
            addButton(actionsRow, QStringLiteral("GİB e-MM Kes"), {}, [documents, shown, run] {
                run(documents->openLineGibDialog(shown), QStringLiteral("[EscrowMovement] e-mm"));
            });
        }
        // Opening the PDF is a plain call and not a task, so it does not go through run.
        addButton(actionsRow, QStringLiteral("Müstahsil PDF"), {}, [documents, shown] { documents->openLinePdf(shown); });
    }
    addButton(actionsRow, QStringLiteral("Kapat"), {}, [this] { reject(); });
    outer->addLayout(actionsRow);
}

// All buttons get the same object name, and button() tells them apart by their text. An empty
// colour leaves the application's own button style.
void EscrowMovementDetailDialog::addButton(QLayout* row, const QString& text, const QString& color,
                                           const std::function<void()>& onPressed) {
    auto* pushed = new QPushButton(text, this);
    pushed->setObjectName(QStringLiteral("escrowDetailButton"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then set
    // off an action such as printing.
    pushed->setAutoDefault(false);
    pushed->setMinimumHeight(40);
    if (!color.isEmpty()) {
        pushed->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 8px; padding: 0 14px; "
                                             "font-weight: bold; } QPushButton:focus { border: 2px solid #0B5B3E; }")
                                  .arg(color));
    }
    connect(pushed, &QPushButton::clicked, this, onPressed);
    row->addWidget(pushed);
}

void EscrowMovementDetailDialog::showEvent(QShowEvent* event) {
    // The rows' height is known once the style has sized their fonts.
    scroll_->setMinimumHeight(std::min(scroll_->widget()->sizeHint().height() + 8, 420));
    QDialog::showEvent(event);
}

// Returns the first button with this exact text, or null when the movement did not call for that
// button.
QPushButton* EscrowMovementDetailDialog::button(const QString& text) const {
    for (QPushButton* found : findChildren<QPushButton*>(QStringLiteral("escrowDetailButton"))) {
        if (found->text() == text) return found;
    }
    return nullptr;
}

}  // namespace korvala
