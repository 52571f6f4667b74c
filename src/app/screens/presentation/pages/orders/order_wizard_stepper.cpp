/*
 * Builds the wizard's header once in the constructor and afterwards updates it in place. render()
 * takes the step and the cart from the state, updates the badge and calls restyle(true), while a
 * palette or style change calls restyle(false). restyle() picks a look for each mark by comparing
 * its number with currentStep_ and hands it to that mark's StepCircleAnimator, whose callback
 * draws the look with markIcon() and sets it as the button's icon. Clicks change nothing here:
 * they go out as markClicked() or closeClicked(), and the marks follow when render() is next
 * called with another step.
 */
#include "presentation/pages/orders/order_wizard_stepper.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "presentation/controllers/order_wizard_state.h"
#include "presentation/widgets/step_circle_animator.h"

namespace korvala {

namespace {

// In logical pixels. The icon size, the ring and the lines' top margin are derived from it, but
// the glyph offsets in drawGlyph() are fixed and do not scale with it.
constexpr int kMarkSize = 40;
constexpr int kMarkMoveMs = 250;
const std::array<QString, OrderWizardStepper::kStepCount> kLabels{
    QStringLiteral("Müşteri"), QStringLiteral("Ürünler"), QStringLiteral("Sepet"), QStringLiteral("Ödeme")};

enum class MarkLook { done, current, neutral };

// Draws around the centre of box, which is (20, 20) for the ring of markIcon(). With isDone set
// the tick replaces the step's own glyph, whichever step it is.
void drawGlyph(QPainter& painter, int step, bool isDone, const QColor& colour, const QRectF& box) {
    QPen pen(colour, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QPointF c = box.center();
    if (isDone) {
        QPainterPath tick;
        tick.moveTo(c + QPointF(-6, 0));
        tick.lineTo(c + QPointF(-2, 4));
        tick.lineTo(c + QPointF(6, -5));
        painter.drawPath(tick);
        return;
    }
    switch (step) {
        case 0:  // a person
            painter.drawEllipse(c + QPointF(0, -4), 3.5, 3.5);
            // Angles are in sixteenths of a degree, so this is the upper half of the ellipse: the
            // shoulders under the head.
            painter.drawArc(QRectF(c.x() - 7, c.y() + 1, 14, 12), 0, 180 * 16);
            break;
        case 1:  // a box
            painter.drawRect(QRectF(c.x() - 6, c.y() - 4, 12, 10));
            painter.drawLine(c + QPointF(-6, -1), c + QPointF(6, -1));
            break;
        case 2:  // a cart
            painter.drawPolyline(QPolygonF{c + QPointF(-8, -6), c + QPointF(-5, -6), c + QPointF(-3, 3), c + QPointF(6, 3),
                                           c + QPointF(8, -3), c + QPointF(-4, -3)});
            painter.drawEllipse(c + QPointF(-2, 6), 1.2, 1.2);
            painter.drawEllipse(c + QPointF(5, 6), 1.2, 1.2);
            break;
        default:  // a payment card
            painter.drawRoundedRect(QRectF(c.x() - 8, c.y() - 5, 16, 11), 2, 2);
            painter.drawLine(c + QPointF(-8, -1), c + QPointF(8, -1));
            break;
    }
}

// The last value is the tick's share, which markIcon() uses as an opacity: 1 for a done mark, 0
// for the other two. The neutral look is returned after the switch, so there is a result for any
// value.
StepCircleLook markLook(MarkLook look, const PosColorPalette& palette) {
    const QColor green = PosFixedColors::brandGreen;
    switch (look) {
        case MarkLook::current: return {green, green.lighter(150), 4.0, Qt::white, 0.0};
        case MarkLook::done: return {palette.success.tint, green, 2.0, green, 1.0};
        case MarkLook::neutral: break;
    }
    return {palette.card, palette.border, 2.0, palette.textSecondary, 0.0};
}

QIcon markIcon(int step, const StepCircleLook& look) {
    const qreal ratio = 2.0;
    // 80 x 80 device pixels at a ratio of 2, so the painting below works in 40 x 40 logical
    // coordinates and stays sharp on dense screens.
    QPixmap picture(int(kMarkSize * ratio), int(kMarkSize * ratio));
    picture.setDevicePixelRatio(ratio);
    // A new pixmap's pixels are undefined; without this the corners outside the ring could show
    // garbage.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by 3 because a pen is centred on its path: the widest ring, 4, reaches 2 outwards and
    // still ends 1 inside the picture.
    const QRectF ring(3, 3, kMarkSize - 6, kMarkSize - 6);
    painter.setPen(QPen(look.ring, look.ringWidth));
    painter.setBrush(look.fill);
    painter.drawEllipse(ring);
    // On the way between done and not done the tick and the step's icon cross.
    if (look.tick < 1.0) {
        // Set after the ring is painted, so that only the glyphs fade. With look.tick at 0.25 the
        // step's icon is drawn at 0.75 and the tick over it at 0.25.
        painter.setOpacity(1.0 - look.tick);
        drawGlyph(painter, step, false, look.glyph, ring);
    }
    if (look.tick > 0.0) {
        painter.setOpacity(look.tick);
        drawGlyph(painter, step, true, look.glyph, ring);
    }
    // The painter must let go of the pixmap before the icon takes it.
    painter.end();
    return QIcon(picture);
}

}  // namespace

OrderWizardStepper::OrderWizardStepper(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("orderWizardStepper"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* outer = new QHBoxLayout;
    outer->setContentsMargins(16, 10, 10, 6);
    outer->setSpacing(8);
    column->addLayout(outer);
    divider_ = new QWidget(this);
    divider_->setObjectName(QStringLiteral("orderWizardDivider"));
    divider_->setFixedHeight(1);
    column->addWidget(divider_);
    // Made without a parent; scroller->setWidget(row) below takes ownership.
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("orderWizardMarks"));
    auto* marksLayout = new QHBoxLayout(row);
    marksLayout->setContentsMargins(0, 0, 0, 0);
    marksLayout->setSpacing(6);
    marksLayout->addStretch(1);
    for (int step = 0; step < kStepCount; ++step) {
        auto* mark = new QToolButton(row);
        mark->setObjectName(QStringLiteral("orderWizardMark%1").arg(step));
        mark->setText(kLabels[std::size_t(step)]);
        mark->setAccessibleName(kLabels[std::size_t(step)]);
        mark->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        mark->setIconSize(QSize(kMarkSize, kMarkSize));
        mark->setAutoRaise(true);
        mark->setFocusPolicy(Qt::StrongFocus);
        mark->setMinimumWidth(72);
        connect(mark, &QToolButton::clicked, this, [this, step] { emit markClicked(step); });
        marks_[std::size_t(step)] = mark;
        // The mark and the step are captured by value, since the callback runs long after the
        // loop's variables are gone.
        looks_[std::size_t(step)] = new StepCircleAnimator(mark, kMarkMoveMs, [mark, step](const StepCircleLook& look) {
            mark->setIcon(markIcon(step, look));
        });
        marksLayout->addWidget(mark);
        if (step + 1 < kStepCount) {
            // Level with the rings' centres, above the labels.
            auto* holder = new QWidget(row);
            auto* holderLayout = new QVBoxLayout(holder);
            // 4 equals the 2 px border plus 2 px padding that restyle() gives the marks, so the 3
            // px line starts at 4 + 20 - 1 = 23 and covers the ring's centre at 24.
            holderLayout->setContentsMargins(0, 4 + kMarkSize / 2 - 1, 0, 0);
            auto* line = new QWidget(holder);
            line->setFixedSize(32, 3);
            holderLayout->addWidget(line);
            holderLayout->addStretch(1);
            lines_[std::size_t(step)] = line;
            marksLayout->addWidget(holder);
        }
    }
    marksLayout->addStretch(1);
    badge_ = new QLabel(marks_[2]);
    badge_->setObjectName(QStringLiteral("orderWizardCartBadge"));
    badge_->setAlignment(Qt::AlignCenter);
    // The badge lies on top of the cart mark and would otherwise swallow clicks meant for it.
    badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge_->hide();

    auto* scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("orderWizardMarksScroll"));
    scroller->setWidget(row);
    // Lets the row fill the viewport, where the stretches at both ends centre the marks; when the
    // marks need more width than there is, the row scrolls sideways.
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setMinimumHeight(row->sizeHint().height() + 4);
    scroller->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    outer->addWidget(scroller, 1);

    close_ = new QToolButton(this);
    close_->setObjectName(QStringLiteral("orderWizardClose"));
    close_->setText(QStringLiteral("✕"));
    close_->setToolTip(QStringLiteral("Kapat"));
    close_->setAccessibleName(QStringLiteral("Kapat"));
    close_->setAutoRaise(true);
    close_->setFocusPolicy(Qt::StrongFocus);
    close_->setFixedSize(40, 40);
    connect(close_, &QToolButton::clicked, this, &OrderWizardStepper::closeClicked);
    outer->addWidget(close_, 0, Qt::AlignTop);
    // Must come last: restyle() dereferences the marks, animators, lines, badge, divider and close
    // button.
    restyle(false);
}

void OrderWizardStepper::render(const OrderWizardState& state) {
    currentStep_ = state.currentStep;
    if (state.isCartEmpty()) {
        badge_->hide();
    } else {
        badge_->setText(OrderWizardState::formatQuantity(state.cartQuantitySum()));
        badge_->adjustSize();
        // At least as wide as high, so a single digit sits in a circle, given the 10 px radius.
        const int width = std::max(badge_->sizeHint().width(), 20);
        badge_->resize(width, 20);
        // Over the ring's upper right, inside the mark so that it is never cut off.
        const QToolButton* cart = marks_[2];
        // In a mark 72 wide a badge of 20 goes to x = min(44, 52) = 44, while one of 40 is pulled
        // back to min(44, 32) = 32.
        badge_->move(std::min(cart->width() / 2 + 8, cart->width() - width), 0);
        badge_->show();
        badge_->raise();
    }
    // The step is not compared with the former one, so a render that only changes the cart also
    // goes through moveTo().
    restyle(true);
}

// at() throws std::out_of_range for a step outside 0 to 3, a negative one included, because the
// cast makes it huge.
const StepCircleLook& OrderWizardStepper::markLookShown(int step) const { return looks_.at(std::size_t(step))->shown(); }

bool OrderWizardStepper::isMarkMoving(int step) const { return looks_.at(std::size_t(step))->isRunning(); }

void OrderWizardStepper::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // isStyling_ keeps an event that arrives while restyle() is setting its sheets from starting
    // it again.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) && !isStyling_) restyle(false);
}

// A new theme redraws the marks at once; only a change of step moves them.
void OrderWizardStepper::restyle(bool isStepChange) {
    isStyling_ = true;
    const PosColorPalette& palette = posColors(this);
    const QString green = PosFixedColors::brandGreen.name();
    for (int step = 0; step < kStepCount; ++step) {
        // With currentStep_ at 2, marks 0 and 1 are done, 2 is current and 3 is neutral.
        const MarkLook look = step < currentStep_ ? MarkLook::done : step == currentStep_ ? MarkLook::current : MarkLook::neutral;
        QToolButton* mark = marks_[std::size_t(step)];
        StepCircleAnimator* circle = looks_[std::size_t(step)];
        if (isStepChange) {
            circle->moveTo(markLook(look, palette));
        } else {
            circle->showAt(markLook(look, palette));
        }
        const QString colour = look == MarkLook::neutral ? palette.textSecondary.name() : green;
        // The transparent border holds the place of the focus border, so gaining focus recolours
        // it without shifting the mark.
        mark->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-weight: %2; border: 2px solid transparent;"
                                           " border-radius: 10px; padding: 2px 6px; }"
                                           "QToolButton:focus { border-color: %3; }")
                                .arg(colour, look == MarkLook::current ? QStringLiteral("bold") : QStringLiteral("normal"), green));
        if (step + 1 < kStepCount) {
            const QColor lineColour = step < currentStep_ ? PosFixedColors::brandGreen : palette.border;
            lines_[std::size_t(step)]->setStyleSheet(
                QStringLiteral("background: %1; border-radius: 1px;").arg(lineColour.name()));
        }
    }
    badge_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 10px; padding: 0 6px;"
                                         " font-size: 11px; font-weight: bold; }")
                              .arg(green));
    divider_->setStyleSheet(QStringLiteral("background: %1;").arg(palette.divider.name()));
    // A radius of 20 on the fixed 40 x 40 button makes the hover and focus background a circle.
    close_->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-size: 18px; border-radius: 20px; }"
                                         "QToolButton:focus, QToolButton:hover { background: %2; }")
                              .arg(palette.textSecondary.name(), palette.hover.name()));
    isStyling_ = false;
}

}  // namespace korvala
