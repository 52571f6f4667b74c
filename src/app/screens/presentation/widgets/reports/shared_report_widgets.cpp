/*
 * Supplies the building blocks of the report tabs: a scroll view, framed cards, headers, legends,
 * a toggle, and the helpers that make and refill the areas between them. An area from
 * `reportAreaHolder` is refilled through `replaceReportArea`, which retires the old piece and puts
 * the next in its place. Icons travel as names and become glyphs in `reportIconGlyph`. The framed
 * cards read the palette at each paint, while label and tile colours are set once in the
 * constructors. Widgets report user actions outwards, through a callback or a signal, and leave
 * the reaction to their owner.
 */
#include "presentation/widgets/reports/shared_report_widgets.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "presentation/controllers/report_tabs_model.h"
#include "presentation/widgets/elided_label.h"
#include "presentation/widgets/korvala_surface.h"
#include "presentation/widgets/painted_box.h"
#include "presentation/widgets/pos_spinner.h"

namespace korvala {

namespace {

constexpr int cardRadius = 12;

// Shared by the paint events of the cards, so that they all keep one corner radius. The painter
// lives only for this call, as a widget may be painted only inside its own paint event.
void paintCard(QWidget* widget, const QColor& fill, const QColor& border) {
    QPainter painter(widget);
    paintRoundedCard(painter, widget->rect(), fill, border, cardRadius);
}

// The glyph is set at half the side in whole pixels: a side of 36 gives 18, one of 34 gives 17.
// The fixed size keeps a layout from stretching the tile.
QLabel* iconTile(const QString& icon, const QColor& colour, const QColor& tint, int side, QWidget* parent) {
    auto* tile = new PaintedBox(
        reportIconGlyph(icon), {.fill = tint, .text = colour, .radius = 8, .isBold = true, .pixelSize = side / 2}, parent);
    tile->setObjectName(QStringLiteral("reportIconTile"));
    tile->setAlignment(Qt::AlignCenter);
    tile->setFixedSize(side, side);
    return tile;
}

}  // namespace

// The table is built on the first call and kept for the later ones.
QString reportIconGlyph(const QString& name) {
    static const QHash<QString, QString> glyphs{
        {QStringLiteral("insights"), QStringLiteral("✦")}, {QStringLiteral("bar"), QStringLiteral("▮")},
        {QStringLiteral("trend"), QStringLiteral("↗")},    {QStringLiteral("donut"), QStringLiteral("◔")},
        {QStringLiteral("category"), QStringLiteral("▦")}, {QStringLiteral("trophy"), QStringLiteral("★")},
        {QStringLiteral("box"), QStringLiteral("□")},      {QStringLiteral("payments"), QStringLiteral("₺")},
        {QStringLiteral("wallet"), QStringLiteral("▣")},   {QStringLiteral("clock"), QStringLiteral("◷")},
        {QStringLiteral("basket"), QStringLiteral("⊻")},   {QStringLiteral("calendar"), QStringLiteral("▤")},
        {QStringLiteral("error"), QStringLiteral("⚠")},     {QStringLiteral("people"), QStringLiteral("◉")},
        {QStringLiteral("check"), QStringLiteral("✓")},
    };
    // An unknown name still gives a visible bullet, so a caller need not check the name first.
    return glyphs.value(name, QStringLiteral("•"));
}

// The layout made here is what `replaceReportArea` relies on. Without margins the piece inside
// fills the area to its edges.
QWidget* reportAreaHolder(const char* name, QWidget* parent) {
    auto* holder = new QWidget(parent);
    holder->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    return holder;
}

// `area` must carry a QVBoxLayout, as one from `reportAreaHolder` does, since the cast is not
// checked. `next` must not be the piece already shown: that one is scheduled for deletion here.
void replaceReportArea(QWidget* area, QWidget* next) {
    auto* layout = static_cast<QVBoxLayout*>(area->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            // Hidden at once because the deletion waits for the event loop; until then the old
            // piece, no longer in the layout, would stay visible at its old place.
            old->hide();
            old->deleteLater();
        }
        // `takeAt` hands the item over to the caller. Deleting it frees only the layout's entry,
        // not the widget it pointed to.
        delete item;
    }
    layout->addWidget(next);
}

QFrame* reportDivider(QWidget* parent) {
    auto* line = new PaintedFrame({.fill = posColors(parent).divider}, parent);
    line->setObjectName(QStringLiteral("reportDivider"));
    line->setFixedHeight(1);
    return line;
}

// Works on a copy, so the caller's colour keeps its own alpha.
QColor reportTint(const QColor& colour, int alpha) {
    QColor tint = colour;
    tint.setAlpha(alpha);
    return tint;
}

// The sections are stacked in the order given and become children of the body, which the scroll
// area owns and deletes with itself.
ReportScrollView::ReportScrollView(std::vector<QWidget*> children, std::function<void()> refreshAction, QWidget* parent)
    : QScrollArea(parent), refreshAction_(std::move(refreshAction)) {
    setObjectName(QStringLiteral("reportScrollView"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body_ = new QWidget;
    body_->setObjectName(QStringLiteral("reportScrollBody"));
    // In place before the sections move in: they then move once, into the tree they stay in,
    // and are not restyled a second time with the filled body.
    setWidget(body_);
    column_ = new QVBoxLayout(body_);
    column_->setSpacing(16);
    for (QWidget* child : children) column_->addWidget(child);
    // Takes up the spare height when the sections are shorter than the view, so they stay at the
    // top.
    column_->addStretch(1);
    auto* refreshKey = new QShortcut(QKeySequence::Refresh, this);
    // The key answers only while the focus is in this view or a widget inside it, so several
    // scroll views in one window don't compete for it.
    refreshKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refreshKey, &QShortcut::activated, this, &ReportScrollView::refresh);
    relayout();
}

// An empty action is allowed and makes the refresh do nothing.
void ReportScrollView::refresh() {
    if (refreshAction_) refreshAction_();
}

int ReportScrollView::sideMargin() const { return report_tabs::sideMargin(width()); }

void ReportScrollView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    relayout();
}

// Runs at construction and after each resize. The side margin follows the width of the scroll view
// itself, not of the body: at 700, below the limit of 720, it is 12 on both sides.
void ReportScrollView::relayout() {
    const int side = sideMargin();
    column_->setContentsMargins(side, 16, side, 24);
}

// `child` may be null, which leaves an empty padded panel that can be filled through its layout.
ReportPanel::ReportPanel(QWidget* child, int padding, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("reportPanel"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    if (child) layout->addWidget(child);
}

void ReportPanel::paintEvent(QPaintEvent*) {
    const PosColorPalette& colors = posColors(this);
    paintCard(this, colors.surface, colors.border);
}

// The title and its tile share one inner widget, so that the outer layout has just two parts to
// turn: this lead and the trailing piece. The layout starts left to right, in step with the
// initial `isBeside_`.
ReportSectionHeader::ReportSectionHeader(const QString& title, const QString& icon, QWidget* trailing, QWidget* parent)
    : QWidget(parent), trailing_(trailing) {
    setObjectName(QStringLiteral("reportSectionHeader"));
    const PosColorPalette& colors = posColors(parent);
    auto* lead = new QWidget(this);
    auto* leadLayout = new QHBoxLayout(lead);
    leadLayout->setContentsMargins(0, 0, 0, 0);
    leadLayout->setSpacing(10);
    // The tile's colours are chosen here for the dark or light palette and stay as they are;
    // `setHeading` later changes only glyph and text.
    icon_ = iconTile(icon, colors.isDark ? QColor(0x47, 0xA1, 0x7F) : report_tabs::deepGreen,
                     colors.isDark ? QColor(0x1B, 0x27, 0x23) : QColor(0xE9, 0xF6, 0xEF), 36, lead);
    leadLayout->addWidget(icon_);
    title_ = new QLabel(title, lead);
    title_->setObjectName(QStringLiteral("reportSectionTitle"));
    // Sizes and colours through fonts and palettes: a style sheet per label costs each its own
    // style pass, and a tab opens with dozens of them.
    QFont titleFont = title_->font();
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    title_->setFont(titleFont);
    leadLayout->addWidget(title_);
    leadLayout->addStretch(1);
    layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(8);
    layout_->addWidget(lead, 1);
    // The trailing piece is optional. When given, it becomes a child of the header and is deleted
    // with it.
    if (trailing_) {
        trailing_->setParent(this);
        layout_->addWidget(trailing_, 0, Qt::AlignRight | Qt::AlignVCenter);
    }
}

// `icon` is a name such as "bar" or "trend", not a glyph.
void ReportSectionHeader::setHeading(const QString& title, const QString& icon) {
    title_->setText(title);
    icon_->setText(reportIconGlyph(icon));
}

void ReportSectionHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

// Turns the layout only when the width crosses the limit of 560. Going from 600 to 540 flips
// `beside` to false and puts the trailing piece under the title; going on to 500 changes nothing.
void ReportSectionHeader::relayout() {
    const bool beside = report_tabs::isTrailingBeside(width());
    // Without a trailing piece there is nothing to turn, and `setAlignment` below needs one, but
    // the flag is still kept up to date for `isTrailingBeside`.
    if (beside == isBeside_ || !trailing_) {
        isBeside_ = beside;
        return;
    }
    isBeside_ = beside;
    layout_->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    layout_->setAlignment(trailing_, beside ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignRight);
}

// Builds the tile and three text lines from top to bottom. The texts are set once; `colour` is
// kept because the paint event needs it for the focus border.
ReportMetricCard::ReportMetricCard(const QString& title, const QString& value, const QString& icon,
                                   const QColor& colour, const QString& subtitle, QWidget* parent)
    : QFrame(parent), colour_(colour) {
    setObjectName(QStringLiteral("reportMetricCard"));
    // The card can be reached with Tab but takes no focus from a click. The accessible name joins
    // title and value, so a screen reader gets the figure together with its meaning.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(title + QStringLiteral(": ") + value);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(4);
    layout->addWidget(iconTile(icon, colour, reportTint(colour, 30), 34, this));
    layout->addSpacing(6);
    title_ = new ElidedLabel(this);
    title_->setObjectName(QStringLiteral("metricTitle"));
    QFont small = title_->font();
    small.setPixelSize(12);
    title_->setFont(small);
    title_->setFullText(title);
    value_ = new ElidedLabel(this);
    value_->setObjectName(QStringLiteral("metricValue"));
    QFont large = value_->font();
    large.setPixelSize(20);
    large.setWeight(QFont::Black);
    value_->setFont(large);
    value_->setFullText(value);
    subtitle_ = new ElidedLabel(this);
    subtitle_->setObjectName(QStringLiteral("metricSubtitle"));
    subtitle_->setFont(small);
    QPalette tinted = subtitle_->palette();
    // WindowText is the role a label draws its text with, so this colours the subtitle alone and
    // needs no style sheet.
    tinted.setColor(QPalette::WindowText, colour);
    subtitle_->setPalette(tinted);
    subtitle_->setFullText(subtitle);
    layout->addWidget(title_);
    layout->addWidget(value_);
    layout->addWidget(subtitle_);
}

// The border in the card's own colour is the sign of keyboard focus; without it a user moving by
// Tab could not see which card is reached.
void ReportMetricCard::paintEvent(QPaintEvent*) {
    const PosColorPalette& colors = posColors(this);
    paintCard(this, colors.surface, hasFocus() ? colour_ : colors.border);
}

// The whole look is handed to the base class, which holds glyph and label as one text. An alpha of
// 28 of 255 leaves about 11 percent of the colour behind them.
ReportPill::ReportPill(const QString& label, const QString& icon, const QColor& colour, QWidget* parent)
    : PaintedBox(reportIconGlyph(icon) + QStringLiteral("  ") + label,
                 {.fill = reportTint(colour, 28), .text = colour, .radius = 12, .paddingX = 16, .paddingY = 5, .isBold = true},
                 parent) {
    setObjectName(QStringLiteral("reportPill"));
}

ReportLegend::ReportLegend(const QString& label, const QColor& colour, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("reportLegend"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // A radius of 2 on a height of 4 makes the ends of the bar half circles.
    auto* bar = new PaintedFrame({.fill = colour, .radius = 2}, this);
    bar->setFixedSize(18, 4);
    auto* text = new QLabel(label, this);
    text->setObjectName(QStringLiteral("reportLegendLabel"));
    QFont small = text->font();
    small.setPixelSize(12);
    text->setFont(small);
    layout->addWidget(bar);
    layout->addWidget(text);
}

// The height is fixed by the caller, so the card takes the same room whatever the size of the
// spinner.
ReportLoadingCard::ReportLoadingCard(int height, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("reportLoadingCard"));
    setFixedHeight(height);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new PosSpinner(report_tabs::cashGreen, 24, this), 0, Qt::AlignCenter);
}

void ReportLoadingCard::paintEvent(QPaintEvent*) {
    const PosColorPalette& colors = posColors(this);
    paintCard(this, colors.surface, colors.border);
}

// Centres a large glyph, the title and a message that wraps, so only the message grows in height
// when the card gets narrow.
ReportEmptyState::ReportEmptyState(const QString& icon, const QString& title, const QString& message, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("reportEmptyState"));
    const PosColorPalette& colors = posColors(parent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 28, 24, 28);
    layout->setSpacing(6);
    auto* glyph = toneLabel(new QLabel(reportIconGlyph(icon), this), colors.textMuted, false, 36);
    glyph->setAlignment(Qt::AlignCenter);
    title_ = new QLabel(title, this);
    title_->setObjectName(QStringLiteral("emptyTitle"));
    title_->setAlignment(Qt::AlignCenter);
    QFont titleFont = title_->font();
    titleFont.setPixelSize(15);
    titleFont.setBold(true);
    title_->setFont(titleFont);
    message_ = toneLabel(new QLabel(message, this), colors.textSecondary);
    message_->setObjectName(QStringLiteral("emptyMessage"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    layout->addWidget(glyph);
    layout->addWidget(title_);
    layout->addWidget(message_);
}

void ReportEmptyState::paintEvent(QPaintEvent*) {
    const PosColorPalette& colors = posColors(this);
    paintCard(this, colors.surface, colors.border);
}

// `retry` may be empty; the button is shown all the same and a press then does nothing.
ReportErrorCard::ReportErrorCard(const QString& message, std::function<void()> retry, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("reportErrorCard"));
    const QColor red = PosFixedColors::dangerRed;
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 12, 12);
    layout->setSpacing(10);
    auto* glyph = toneLabel(new QLabel(reportIconGlyph(QStringLiteral("error")), this), red, false, 18);
    message_ = toneLabel(new QLabel(message, this), red);
    message_->setObjectName(QStringLiteral("errorMessage"));
    message_->setWordWrap(true);
    auto* retryButton = new PaintedButton(QStringLiteral("Tekrar dene"), this);
    retryButton->setLook({.text = red, .paddingX = 8, .paddingY = 4, .isBold = true});
    retry_ = retryButton;
    retry_->setObjectName(QStringLiteral("retryButton"));
    retry_->setFlat(true);
    // Inside a dialog, push buttons are candidates for the Enter key by default; this takes the
    // retry button out of that choice.
    retry_->setAutoDefault(false);
    // The button is also the context of the connection, so the stored callback goes away with it.
    QObject::connect(retry_, &QPushButton::clicked, retry_, [retry = std::move(retry)] {
        if (retry) retry();
    });
    layout->addWidget(glyph);
    layout->addWidget(message_, 1);
    layout->addWidget(retry_);
}

// The border is the danger red at an alpha of 60 of 255, about a quarter, over the palette's
// danger tint.
void ReportErrorCard::paintEvent(QPaintEvent*) {
    const PosColorPalette& colors = posColors(this);
    paintCard(this, colors.danger.tint, reportTint(PosFixedColors::dangerRed, 60));
}

// The fraction is clamped before it is stored: 1.4 becomes 1.0 and -0.2 becomes 0, so the fill
// can't leave the bar. Both fields are const, so a new value needs a new widget.
ReportFractionBar::ReportFractionBar(double fraction, const QColor& colour, QWidget* parent)
    : QWidget(parent), fraction_(std::clamp(fraction, 0.0, 1.0)), colour_(colour) {
    setObjectName(QStringLiteral("reportFractionBar"));
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The full-width track comes first and the fill goes over it. With a width of 200 and a fraction
// of 0.35 the fill is 70 wide.
void ReportFractionBar::paintEvent(QPaintEvent*) {
    const PosColorPalette& colors = posColors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.mutedSurface);
    const QRectF all(rect());
    painter.drawRoundedRect(all, 3, 3);
    // A zero share leaves the bare track.
    if (fraction_ <= 0) return;
    painter.setBrush(colour_);
    painter.drawRoundedRect(QRectF(all.left(), all.top(), all.width() * fraction_, all.height()), 3, 3);
}

// The segments are created in the order of `labels`, and that position is the index used by
// `pressed`, `setSelected` and `segment`.
ReportSegmentedToggle::ReportSegmentedToggle(const QStringList& labels, int selected, QWidget* parent)
    : QFrame(parent), selected_(selected) {
    setObjectName(QStringLiteral("reportSegmentedToggle"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(2);
    for (int i = 0; i < labels.size(); ++i) {
        auto* segment = new PaintedButton(labels[i], this);
        segment->setObjectName(QStringLiteral("segment%1").arg(i));
        segment->setAutoDefault(false);
        segment->setFocusPolicy(Qt::StrongFocus);
        segment->setCursor(Qt::PointingHandCursor);
        // A press only reports its index. The selection stays as it is until the owner calls
        // `setSelected`, so the owner can decline or delay the change.
        connect(segment, &QPushButton::clicked, this, [this, i] { emit pressed(i); });
        layout->addWidget(segment);
        segments_.push_back(segment);
    }
    restyle();
}

// Emits nothing, so an owner can call it from its `pressed` handler without a loop. An index
// outside the segments leaves none of them marked.
void ReportSegmentedToggle::setSelected(int index) {
    selected_ = index;
    restyle();
}

// Gives null for an index outside the segments, so callers must check the result when the index
// isn't certain.
QPushButton* ReportSegmentedToggle::segment(int index) const {
    return index >= 0 && index < static_cast<int>(segments_.size()) ? segments_[static_cast<std::size_t>(index)]
                                                                     : nullptr;
}

// Sets the look of every segment anew, which clears the old selection without remembering it. The
// cast holds because the constructor puts only PaintedButton objects into `segments_`.
void ReportSegmentedToggle::restyle() {
    const PosColorPalette& colors = posColors(parentWidget());
    for (int i = 0; i < static_cast<int>(segments_.size()); ++i) {
        const bool isOn = i == selected_;
        // Off, a transparent border keeps the segment as wide as when it is on.
        static_cast<PaintedButton*>(segments_[static_cast<std::size_t>(i)])
            ->setLook(isOn ? BoxLook{.fill = colors.surface,
                                     .border = colors.border,
                                     .text = colors.textPrimary,
                                     .radius = 8,
                                     .paddingX = 12,
                                     .paddingY = 5,
                                     .isBold = true,
                                     .focusBorder = report_tabs::cashGreen}
                           : BoxLook{.border = Qt::transparent,
                                     .text = colors.textSecondary,
                                     .radius = 8,
                                     .paddingX = 12,
                                     .paddingY = 5,
                                     .focusBorder = report_tabs::cashGreen});
    }
}

}  // namespace korvala
