/*
 * Builds the wizard's top and bottom bars once, then redraws them from the dialog state at each
 * render. A render passes the state through the step indicator, the badge and the bottom bar; the
 * first two compare what they are about to draw with a stored key and leave their widgets alone
 * when it is unchanged. Flags left on the buttons and in the object by the last render decide
 * which signal a press sends, so nothing here changes the state itself. Work that depends on
 * settled sizes, such as scrolling to the current step, is queued to run after the layout.
 */
#include "presentation/widgets/hazelnut/wizard/wizard_chrome.h"

#include <algorithm>
#include <QFrame>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include "config/number_formatting.h"
#include "config/theme/pos_color_palette.h"
#include "presentation/controllers/hazelnut_wizard_chrome_texts.h"
#include "presentation/widgets/elided_label.h"
#include "presentation/widgets/pos_spinner.h"
#include "presentation/widgets/step_circle_animator.h"
#include "presentation/widgets/style_sheet_update.h"

namespace korvala {

namespace {

namespace chrome = hazelnut_wizard_chrome;

// Edge of a step's circle in logical pixels; the drawn picture and the item's icon size both use
// it, so the icon is not rescaled.
constexpr int kCircle = 30;
constexpr int kCircleMoveMs = 220;
const QColor kFinalGreen{0x08, 0x6B, 0x48};

// Draws with whatever pen and brush the painter already has, at offsets from the centre `c`, so
// the caller sets both first. QPainter counts arc angles in sixteenths of a degree: `180 * 16` is
// a half circle, the upper half when it starts at 0 and the lower half when it starts at 180
// degrees.
void drawKindGlyph(QPainter& p, WizardStepKind kind, QPointF c) {
    switch (kind) {
        case WizardStepKind::customer:
            p.drawEllipse(c + QPointF(0, -3.5), 3, 3);
            p.drawArc(QRectF(c.x() - 6, c.y() + 1, 12, 10), 0, 180 * 16);
            break;
        case WizardStepKind::weighing:
            p.drawLine(c + QPointF(-6, -4), c + QPointF(6, -4));
            p.drawLine(c + QPointF(0, -6), c + QPointF(0, 5));
            p.drawLine(c + QPointF(-4, 5), c + QPointF(4, 5));
            p.drawArc(QRectF(c.x() - 8, c.y() - 4, 5, 5), 180 * 16, 180 * 16);
            p.drawArc(QRectF(c.x() + 3, c.y() - 4, 5, 5), 180 * 16, 180 * 16);
            break;
        case WizardStepKind::advanceOffset:
            p.drawRoundedRect(QRectF(c.x() - 7, c.y() - 5, 14, 10), 2, 2);
            p.drawRect(QRectF(c.x() + 2, c.y() - 2, 5, 4));
            break;
        case WizardStepKind::cutAmountPrice: {
            QPainterPath tag;
            tag.moveTo(c + QPointF(-7, -5));
            tag.lineTo(c + QPointF(2, -5));
            tag.lineTo(c + QPointF(7, 0));
            tag.lineTo(c + QPointF(2, 5));
            tag.lineTo(c + QPointF(-7, 5));
            // Joins the last point to the first, which draws the tag's left edge.
            tag.closeSubpath();
            p.drawPath(tag);
            p.drawEllipse(c + QPointF(-4, 0), 1, 1);
            break;
        }
        case WizardStepKind::payment:
            p.drawRect(QRectF(c.x() - 7, c.y() - 4.5, 14, 9));
            p.drawEllipse(c, 2.5, 2.5);
            break;
        case WizardStepKind::advanceDetails:
            p.drawLine(c + QPointF(-7, 1), c + QPointF(-2, -3));
            p.drawLine(c + QPointF(-2, -3), c + QPointF(7, 3));
            p.drawLine(c + QPointF(7, -1), c + QPointF(2, -3));
            p.drawLine(c + QPointF(2, -3), c + QPointF(-5, 3));
            break;
        case WizardStepKind::confirm:
            p.drawEllipse(c, 6.5, 6.5);
            p.drawPolyline(QPolygonF{c + QPointF(-3, 0), c + QPointF(-1, 2.5), c + QPointF(3.5, -2.5)});
            break;
    }
}

// Only a done step has a tick of 1.0, which makes stepIcon draw the check mark in place of the
// kind's glyph. `later` leaves the switch for the return below it, which also gives any unlisted
// value a look.
StepCircleLook circleLook(chrome::StepLook look, const PosColorPalette& palette) {
    const QColor green = PosFixedColors::brandGreen;
    switch (look) {
        case chrome::StepLook::current: return {green, green, 2.0, Qt::white, 0.0};
        case chrome::StepLook::done: return {palette.accentTint, green, 1.0, green, 1.0};
        case chrome::StepLook::later: break;
    }
    return {palette.surface, palette.border, 1.0, palette.textSecondary, 0.0};
}

QIcon stepIcon(WizardStepKind kind, const StepCircleLook& look) {
    const qreal ratio = 2.0;
    // The pixmap is 60 by 60 device pixels for 30 logical ones, so it stays sharp on dense
    // screens. With the ratio set, all painting below is still in coordinates from 0 to 30.
    QPixmap picture(int(kCircle * ratio), int(kCircle * ratio));
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel because the pen straddles the outline: a ring 2.0 wide then reaches
    // exactly from 0 to 30 and is not cut off.
    QRectF ring(1, 1, kCircle - 2, kCircle - 2);
    p.setPen(QPen(look.ring, look.ringWidth));
    p.setBrush(look.fill);
    p.drawEllipse(ring);
    p.setPen(QPen(look.glyph, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF c = ring.center();
    // On the way between done and not done the check mark and the kind's icon cross.
    if (look.tick < 1.0) {
        p.setOpacity(1.0 - look.tick);
        drawKindGlyph(p, kind, c);
    }
    // At a tick of 0.25 the glyph is drawn at 0.75 opacity and the check mark at 0.25; at exactly
    // 0 or 1 only one of them is drawn.
    if (look.tick > 0.0) {
        p.setOpacity(look.tick);
        p.drawPolyline(QPolygonF{c + QPointF(-5, 0), c + QPointF(-1.5, 3.5), c + QPointF(5, -4)});
    }
    // Painting ends before the icon takes the pixmap, since a pixmap should not be copied while a
    // painter is still active on it.
    p.end();
    return QIcon(picture);
}

// 44 device pixels at a ratio of 2 make 22 logical ones, the icon size set on the close button.
// The strokes run from 6 to 16, so the cross is centred on 11.
QIcon closeIcon(const QColor& colour) {
    QPixmap picture(44, 44);
    picture.setDevicePixelRatio(2.0);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(6, 6), QPointF(16, 16));
    p.drawLine(QPointF(16, 6), QPointF(6, 16));
    p.end();
    return QIcon(picture);
}

QColor toneColour(chrome::BalanceTone tone, const PosColorPalette& palette) {
    switch (tone) {
        case chrome::BalanceTone::neutral: return palette.accent;
        case chrome::BalanceTone::credit: return palette.success.text;
        case chrome::BalanceTone::debt: return palette.danger.text;
    }
    // Reached only by a value outside the three tones; it is then coloured like a neutral balance.
    return palette.accent;
}

// Derives the whole chip from one colour: full strength for the text, alpha 28 of 255 for the
// background and 90 for the border. HexArgb is needed for the last two, as a plain name() would
// drop the alpha.
QLabel* chip(const QString& text, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("hazelnutWizardChip"));
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 8px;"
                                        " padding: 2px 8px; font-size: 12px; font-weight: 600; }")
                             .arg(colour.name(), QColor(colour.red(), colour.green(), colour.blue(), 28).name(QColor::HexArgb),
                                  QColor(colour.red(), colour.green(), colour.blue(), 90).name(QColor::HexArgb)));
    return label;
}

// takeAt hands the item over to the caller, so it is deleted here, while its widget needs a
// separate deletion. Stretches have no widget and lose only their item. Callers that keep pointers
// to the widgets must drop them as well, as renderIndicator does.
void clearLayout(QHBoxLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Out of sight at once: it may be the button whose press is being handled.
            widget->hide();
            // Deletion waits for the event loop, because the widget may still be on the call stack
            // of its own click.
            widget->deleteLater();
        }
        delete item;
    }
}

}  // namespace

HazelnutWizardChrome::HazelnutWizardChrome(QWidget* parent) : QObject(parent) {
    buildTopBar(parent);
    buildBottomBar(parent);
}

void HazelnutWizardChrome::buildTopBar(QWidget* parent) {
    topBar_ = new QWidget(parent);
    topBar_->setObjectName(QStringLiteral("hazelnutWizardTopBar"));
    // Lets a plain QWidget paint the background that render sets through the style sheet.
    topBar_->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(topBar_);
    row->setContentsMargins(12, 8, 8, 8);
    row->setSpacing(8);
    indicator_ = new QWidget;
    indicator_->setObjectName(QStringLiteral("hazelnutWizardSteps"));
    indicatorRow_ = new QHBoxLayout(indicator_);
    indicatorRow_->setContentsMargins(0, 0, 0, 0);
    indicatorRow_->setSpacing(4);
    indicatorScroll_ = new QScrollArea(topBar_);
    indicatorScroll_->setWidget(indicator_);
    // The indicator is stretched to the viewport when there is room, which lets the stretches at
    // both ends of its row centre the steps; when it needs more width it keeps its minimum and
    // scrolls.
    indicatorScroll_->setWidgetResizable(true);
    indicatorScroll_->setFrameShape(QFrame::NoFrame);
    indicatorScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // It still scrolls sideways (wheel, focus); a bar would cover the labels.
    indicatorScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    indicatorScroll_->setFocusPolicy(Qt::NoFocus);
    indicatorScroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // Resizes of the viewport and the indicator bring the current step back into view; those of
    // the top bar fit the badge again. See eventFilter.
    indicatorScroll_->viewport()->installEventFilter(this);
    topBar_->installEventFilter(this);
    indicator_->installEventFilter(this);
    // The only part of the row with a stretch, so it takes the width that the badge and the close
    // button leave.
    row->addWidget(indicatorScroll_, 1);
    badge_ = new QWidget(topBar_);
    badge_->setObjectName(QStringLiteral("hazelnutWizardBadge"));
    badge_->setAttribute(Qt::WA_StyledBackground);
    badgeRow_ = new QHBoxLayout(badge_);
    badgeRow_->setContentsMargins(0, 0, 0, 0);
    badgeRow_->setSpacing(6);
    row->addWidget(badge_, 0, Qt::AlignVCenter);
    close_ = new QToolButton(topBar_);
    close_->setObjectName(QStringLiteral("hazelnutWizardClose"));
    close_->setToolTip(QStringLiteral("Kapat"));
    close_->setAccessibleName(QStringLiteral("Kapat"));
    close_->setAutoRaise(true);
    close_->setFocusPolicy(Qt::StrongFocus);
    close_->setFixedSize(40, 40);
    close_->setIconSize(QSize(22, 22));
    connect(close_, &QToolButton::clicked, this, &HazelnutWizardChrome::closeRequested);
    row->addWidget(close_, 0, Qt::AlignVCenter);
}

void HazelnutWizardChrome::buildBottomBar(QWidget* parent) {
    bottomBar_ = new QWidget(parent);
    bottomBar_->setObjectName(QStringLiteral("hazelnutWizardBottomBar"));
    bottomBar_->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(bottomBar_);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    left_ = new QPushButton(bottomBar_);
    left_->setObjectName(QStringLiteral("hazelnutWizardLeft"));
    // Inside a QDialog a push button is auto-default, and Enter pressed in a field could trigger
    // it.
    left_->setAutoDefault(false);
    left_->setMinimumHeight(46);
    // The meaning of the press is read when it happens, from the property that renderBottomBar
    // sets, so one connection serves both cancel and Back.
    connect(left_, &QPushButton::clicked, this, [this] {
        if (left_->property("isBack").toBool()) {
            emit backRequested();
        } else {
            emit closeRequested();
        }
    });
    row->addWidget(left_, 0);
    row->addStretch(1);
    right_ = new QPushButton(bottomBar_);
    right_->setObjectName(QStringLiteral("hazelnutWizardRight"));
    right_->setAutoDefault(false);
    right_->setMinimumHeight(46);
    right_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // This layout only places the spinner over the button; the button paints its own label, whose
    // leading spaces keep that spot free during a submission.
    auto* inner = new QHBoxLayout(right_);
    inner->setContentsMargins(12, 0, 12, 0);
    spinner_ = new PosSpinner(Qt::white, 17, right_);
    spinner_->hide();
    inner->addWidget(spinner_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    inner->addStretch(1);
    connect(right_, &QPushButton::clicked, this, [this] {
        if (isFinal_) {
            emit finalRequested();
        } else {
            emit nextRequested();
        }
    });
    row->addWidget(right_, 0);
}

void HazelnutWizardChrome::render(const HazelnutWizardDialogState& state, int screenWidth) {
    const PosColorPalette& palette = posColors(topBar_);
    const QString surface = palette.surface.name();
    setStyleSheetIfChanged(*topBar_, QStringLiteral("#hazelnutWizardTopBar { background: %1; }").arg(surface));
    setStyleSheetIfChanged(
        *bottomBar_,
        QStringLiteral("#hazelnutWizardBottomBar { background: %1; border-top: 1px solid %2; }").arg(surface, palette.divider.name()));
    // The stored colour starts out invalid and so differs from a real palette colour, which makes
    // the first render draw the icon. After that only a change of palette colour does.
    if (drawnCloseColour_ != palette.textSecondary) {
        drawnCloseColour_ = palette.textSecondary;
        close_->setIcon(closeIcon(palette.textSecondary));
    }
    close_->setEnabled(!state.isSubmitting);
    renderIndicator(state);
    renderBadge(state, screenWidth);
    // Once the badge's new chips are shown: a layout counts no hidden part.
    QMetaObject::invokeMethod(this, &HazelnutWizardChrome::fitBadge, Qt::QueuedConnection);
    renderBottomBar(state);
}

// Takes one of three ways. With the same row and the same current step only the taps are updated;
// with the same row and another current step the items stay and are restyled; with another mode,
// theme or list of kinds the row is built anew.
void HazelnutWizardChrome::renderIndicator(const HazelnutWizardDialogState& state) {
    const std::vector<WizardStepKind> steps = state.steps();
    const int current = state.currentStepIndex();
    // The key holds the mode, the dark flag and then the kinds in order, so a row of three steps
    // gives five numbers. The current step is kept apart in currentItem_, because a change of it
    // alone must not rebuild the row.
    std::vector<int> drawn{int(state.mode), int(posColors(topBar_).isDark)};
    for (WizardStepKind kind : steps) drawn.push_back(int(kind));
    // A submission only takes the taps away: the row stays as it is drawn.
    if (drawn == drawnIndicator_ && current == currentItem_) {
        applyTappable(state);
        return;
    }
    // The same row with another current step keeps its items, so their circles can move.
    const bool isSameRow = drawn == drawnIndicator_;
    drawnIndicator_ = drawn;
    if (!isSameRow) {
        // The three vectors are emptied together with the layout, since they point to the widgets
        // that are now waiting for deletion and are indexed by step below.
        clearLayout(indicatorRow_);
        items_.clear();
        circles_.clear();
        connectors_.clear();
    }
    const PosColorPalette& palette = posColors(topBar_);
    const QString green = PosFixedColors::brandGreen.name();
    if (!isSameRow) indicatorRow_->addStretch(1);
    for (int index = 0; index < int(steps.size()); ++index) {
        const chrome::StepLook look = chrome::stepLook(index, current);
        const WizardStepKind kind = steps[std::size_t(index)];
        if (!isSameRow) {
            auto* item = new QToolButton(indicator_);
            item->setObjectName(QStringLiteral("hazelnutWizardStep%1").arg(index));
            item->setProperty("stepKind", toText(kind));
            const QString label = chrome::stepLabel(kind, state.mode);
            // A lone "&" would mark a shortcut letter.
            item->setText(QString(label).replace(u'&', QStringLiteral("&&")));
            item->setAccessibleName(label);
            item->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            item->setIconSize(QSize(kCircle, kCircle));
            item->setAutoRaise(true);
            // Index and kind are captured by value, which holds because another list of kinds
            // makes new items. An item that takes no taps stays enabled, so it keeps its normal
            // colours and the press is simply ignored.
            connect(item, &QToolButton::clicked, this, [this, index, item] {
                if (item->property("isTappable").toBool()) emit stepTapped(index);
            });
            items_.push_back(item);
            auto* circle = new StepCircleAnimator(item, kCircleMoveMs, [item, kind](const StepCircleLook& shown) {
                item->setIcon(stepIcon(kind, shown));
            });
            circle->showAt(circleLook(look, palette));
            circles_.push_back(circle);
            indicatorRow_->addWidget(item);
            // Lines stand only between steps, so four steps get three lines, and line `index`
            // follows step `index`.
            if (index + 1 < int(steps.size())) {
                auto* line = new QFrame(indicator_);
                line->setFixedSize(22, 2);
                connectors_.push_back(line);
                indicatorRow_->addWidget(line, 0, Qt::AlignVCenter);
            }
        } else {
            circles_[std::size_t(index)]->moveTo(circleLook(look, palette));
        }
        QToolButton* item = items_[std::size_t(index)];
        // Must be set before applyTappable runs below, which reads it to decide who takes taps.
        item->setProperty("isDone", look == chrome::StepLook::done);
        const QString colour = look == chrome::StepLook::current ? palette.accent.name()
                               : look == chrome::StepLook::done  ? palette.textPrimary.name()
                                                                 : palette.textSecondary.name();
        setStyleSheetIfChanged(
            *item, QStringLiteral("QToolButton { color: %1; font-size: 13px; font-weight: %2; border: 2px solid transparent;"
                                  " border-radius: 17px; padding: 1px 4px 1px 1px; }"
                                  "QToolButton:focus { border-color: %3; }")
                       .arg(colour, look == chrome::StepLook::current ? QStringLiteral("bold") : QStringLiteral("normal"), green));
        // A line follows the step at its left: green once that step is done, the border colour
        // otherwise.
        if (index + 1 < int(steps.size())) {
            setStyleSheetIfChanged(*connectors_[std::size_t(index)],
                                   QStringLiteral("background: %1; border: none;")
                                       .arg(look == chrome::StepLook::done ? green : palette.border.name()));
        }
    }
    if (!isSameRow) indicatorRow_->addStretch(1);
    applyTappable(state);
    // The vertical scroll bar is off, so the area must be at least as high as the row or the
    // circles would be cut; two pixels are spare.
    indicatorScroll_->setMinimumHeight(indicator_->sizeHint().height() + 2);
    currentItem_ = current;
    // After the new row is laid out.
    QMetaObject::invokeMethod(this, &HazelnutWizardChrome::keepCurrentStepInView, Qt::QueuedConnection);
}

// Both accessors use at(), so an index outside the row, a negative one included, throws
// std::out_of_range.
const StepCircleLook& HazelnutWizardChrome::stepLookShown(int index) const { return circles_.at(std::size_t(index))->shown(); }

bool HazelnutWizardChrome::isStepMoving(int index) const { return circles_.at(std::size_t(index))->isRunning(); }

void HazelnutWizardChrome::applyTappable(const HazelnutWizardDialogState& state) {
    for (QToolButton* item : items_) {
        const bool isTappable = item->property("isDone").toBool() && !state.isSubmitting;
        // A new item has no such property yet and always passes through; later only items whose
        // answer changes are touched. When a submission starts, the done steps go from true to
        // false and the others are skipped.
        if (item->property("isTappable").isValid() && item->property("isTappable").toBool() == isTappable) continue;
        item->setProperty("isTappable", isTappable);
        item->setFocusPolicy(isTappable ? Qt::StrongFocus : Qt::NoFocus);
        item->setCursor(isTappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
}

void HazelnutWizardChrome::keepCurrentStepInView() {
    // The index is -1 until the first render, and a resize can queue this call before that.
    if (currentItem_ < 0 || currentItem_ >= int(items_.size())) return;
    indicatorScroll_->ensureWidgetVisible(items_[std::size_t(currentItem_)], 8, 0);
}

// Only watches: the result comes from the base class, so the watched widgets still get their
// events. Scrolling is queued, as the items may not have their new places yet during the resize.
bool HazelnutWizardChrome::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == indicatorScroll_->viewport() || watched == indicator_) && event->type() == QEvent::Resize) {
        QMetaObject::invokeMethod(this, &HazelnutWizardChrome::keepCurrentStepInView, Qt::QueuedConnection);
    }
    if (watched == topBar_ && event->type() == QEvent::Resize) fitBadge();
    return QObject::eventFilter(watched, event);
}

void HazelnutWizardChrome::fitBadge() {
    if (badge_->isHidden()) return;
    const QLayout* row = topBar_->layout();
    // Three parts in the row make two gaps. For a bar 900 wide with margins 12 and 8 and spacing
    // 8, 864 is left; if the close button asks for 40 and the steps for 500, the badge may have
    // 324.
    const int room = topBar_->width() - row->contentsMargins().left() - row->contentsMargins().right() - 2 * row->spacing() -
                     close_->sizeHint().width() - indicator_->minimumSizeHint().width();
    // With a cap of 380, room for 324 gives 324 and room for 450 gives 380; too little or negative
    // room falls back to the badge's own minimum. That minimum is itself capped because std::clamp
    // requires its lower bound not to exceed the upper one.
    badge_->setMaximumWidth(std::clamp(room, std::min(badge_->minimumSizeHint().width(), badgeWidthCap_), badgeWidthCap_));
}

void HazelnutWizardChrome::renderBadge(const HazelnutWizardDialogState& state, int screenWidth) {
    if (!state.customer) {
        badge_->hide();
        // Forgetting the key makes the badge be drawn afresh when a customer is set again, even
        // the same one.
        drawnBadge_.clear();
        return;
    }
    const chrome::BalanceBadge balance = chrome::balanceBadge(state.customer->balance);
    const bool isFramed = screenWidth >= chrome::kFramedBadgeMinWidth;
    const double escrowed = state.escrowedKg();
    // Everything the badge shows goes into the key; something new in the badge must be added here
    // or it would go stale. The weight counts to three decimals, so a smaller change redraws
    // nothing.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                            .arg(state.customer->name, balance.text, QString::number(escrowed, 'f', 3))
                            .arg(int(isFramed))
                            .arg(int(posColors(topBar_).isDark));
    badge_->show();
    if (key == drawnBadge_) return;
    drawnBadge_ = key;
    clearLayout(badgeRow_);
    const PosColorPalette& palette = posColors(topBar_);
    const QColor tint = toneColour(balance.tone, palette);
    auto* name = new ElidedLabel(badge_);
    name->setObjectName(QStringLiteral("hazelnutWizardBadgeName"));
    name->setFullText(state.customer->name);
    // It asks for no width of its own; it gets the name's, up to the badge's share, and gives
    // way first when the steps' names need the room.
    const int nameWidth = name->fontMetrics().horizontalAdvance(state.customer->name) + 6;
    // A name that needs 36 pixels keeps 36, while one that needs 200 can be squeezed to 56 and is
    // then elided.
    name->setMinimumWidth(std::min(nameWidth, 56));
    // The narrow form has the name alone; the balance shows only through its tint. The cap set
    // here is read later by the queued fitBadge.
    if (!isFramed) {
        badgeWidthCap_ = 130;
        badge_->setProperty("isFramed", false);
        badge_->setStyleSheet(QStringLiteral("#hazelnutWizardBadge { background: %1; border: 1px solid %2; border-radius: 8px; }")
                                  .arg(QColor(tint.red(), tint.green(), tint.blue(), 28).name(QColor::HexArgb),
                                       QColor(tint.red(), tint.green(), tint.blue(), 90).name(QColor::HexArgb)));
        badgeRow_->setContentsMargins(8, 3, 8, 3);
        name->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: 600;").arg(tint.name()));
        badgeRow_->addWidget(name, 1);
        return;
    }
    badgeWidthCap_ = 380;
    badge_->setProperty("isFramed", true);
    badge_->setStyleSheet(QStringLiteral("#hazelnutWizardBadge { background: %1; border: 1px solid %2; border-radius: 10px; }")
                              .arg(palette.card.name(), palette.border.name()));
    badgeRow_->setContentsMargins(10, 5, 8, 5);
    name->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(palette.textPrimary.name()));
    // The name takes the stretch and the chips have none, so spare width goes to the name.
    badgeRow_->addWidget(name, 2);
    // Weights up to and including 0.01 kg count as nothing held and get no chip.
    if (escrowed > 0.01) {
        QLabel* kg = chip(NumberFormatting::toTurkishQuantity(escrowed) + QStringLiteral(" kg"), palette.accent, badge_);
        kg->setObjectName(QStringLiteral("hazelnutWizardEscrowChip"));
        badgeRow_->addWidget(kg, 0);
    }
    QLabel* money = chip(balance.text, tint, badge_);
    money->setObjectName(QStringLiteral("hazelnutWizardBalanceChip"));
    badgeRow_->addWidget(money, 0);
}

void HazelnutWizardChrome::renderBottomBar(const HazelnutWizardDialogState& state) {
    const PosColorPalette& palette = posColors(bottomBar_);
    const bool isFirst = state.currentStepIndex() == 0;
    // Text and property are set from the same test, so the press always does what the label says:
    // cancel on the first step, Back on the others.
    left_->setProperty("isBack", !isFirst);
    left_->setText(isFirst ? QStringLiteral("Vazgeç") : QStringLiteral("←  Geri"));
    left_->setEnabled(!state.isSubmitting);
    setStyleSheetIfChanged(*left_, QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2; border-radius: 10px;"
                                        " padding: 0 18px; font-size: 14px; }"
                                        "QPushButton:focus { border: 2px solid %3; }"
                                        "QPushButton:disabled { color: %4; }")
                             .arg(palette.textPrimary.name(), palette.border.name(), PosFixedColors::brandGreen.name(),
                                  palette.textMuted.name()));
    // The click handler reads this flag too, so the label, the colour and the signal of the right
    // button change together.
    isFinal_ = state.currentStepKind() == WizardStepKind::confirm;
    // The final button waits for both a running submission and a customer still loading; on the
    // other steps the state's own rule decides.
    const bool isEnabled = isFinal_ ? !state.isSubmitting && !state.isCustomerLoading : !state.isNextDisabled();
    const QString label = isFinal_ ? chrome::finalButtonLabel(state.mode) : chrome::nextButtonLabel(state);
    // The spinner stands where the check mark was.
    const QString lead = isFinal_ ? (state.isSubmitting ? QStringLiteral("      ") : QStringLiteral("✓  ")) : QString();
    right_->setText(lead + label + (isFinal_ ? QString() : QStringLiteral("  →")));
    // Screen readers get the bare label, without the check mark, the padding spaces or the arrow.
    right_->setAccessibleName(label);
    right_->setEnabled(isEnabled);
    spinner_->setVisible(isFinal_ && state.isSubmitting);
    const QColor fill = isFinal_ ? kFinalGreen : PosFixedColors::brandGreen;
    setStyleSheetIfChanged(*right_, QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 10px;"
                                         " padding: 0 22px; font-size: %2px; font-weight: bold; }"
                                         "QPushButton:focus { border: 2px solid %3; }"
                                         "QPushButton:disabled { background: %4; color: %5; }")
                              .arg(fill.name(), isFinal_ ? QStringLiteral("15") : QStringLiteral("14"),
                                   palette.textPrimary.name(), palette.mutedSurface.name(), palette.textMuted.name()));
}

}  // namespace korvala
