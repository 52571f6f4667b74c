/*
 * Builds the shared pieces of the sign-in screens: a page frame with a scrolling form column,
 * icons painted in code, a tinted message box, a button with a busy ring, and a text field with
 * its error line. The frame and field builders return plain structs of pointers to widgets that
 * their Qt parents own, so a page keeps the struct and passes it back to fitFormMargins or
 * setFieldError. An eye button takes two steps: addEyeButton places it, then showHidden sets the
 * echo mode and the icon together.
 */
#include "presentation/pages/sign_in_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <functional>

#include "presentation/widgets/back_button.h"
#include "presentation/widgets/pos_spinner.h"

namespace korvala::sign_in_parts {

// At 1000 the margin is 250 on each side, which leaves a column of 500. At exactly 600 the narrow
// margin still applies, and at 601 integer division gives 150.
int sideMargin(int windowWidth, int narrowMargin) { return windowWidth > 600 ? windowWidth / 4 : narrowMargin; }

// The page must not have a layout yet, since one is installed on it here. The column's side
// margins are left at the style's defaults until fitFormMargins runs, and the back button is
// returned unconnected.
FormFrame formFrame(QWidget* page, const QString& title) {
    FormFrame frame;
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bar = new QWidget(page);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 6, 8, 6);
    frame.back = makeBackButton(bar);
    auto* heading = new QLabel(title, bar);
    heading->setProperty("posRole", QStringLiteral("pageTitle"));
    barRow->addWidget(frame.back);
    barRow->addStretch(1);
    barRow->addWidget(heading);
    barRow->addStretch(1);
    // As wide as the back button, so that the title stands in the middle.
    barRow->addSpacing(40);
    outer->addWidget(bar);
    auto* line = new QFrame(page);
    line->setProperty("posRole", QStringLiteral("divider"));
    line->setFixedHeight(1);
    outer->addWidget(line);

    auto* scroll = new QScrollArea(page);
    // The content widget follows the viewport's width. Without this it would keep its own size,
    // and margins worked out from the page's width would not fit.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll, 1);
    frame.content = new QWidget(scroll);
    scroll->setWidget(frame.content);
    frame.column = new QVBoxLayout(frame.content);
    frame.column->setSpacing(14);
    return frame;
}

// Takes the page's width, not that of the content widget: 800 gives sides of 200, 500 gives 24.
// Top and bottom stay at 24.
void fitFormMargins(const FormFrame& frame, int pageWidth) {
    const int side = sideMargin(pageWidth, 24);
    frame.column->setContentsMargins(side, 24, side, 24);
}

namespace {
// A square picture drawn in `colour` on a 24-unit grid with round pens.
QIcon drawnIcon(const QColor& colour, int size, const std::function<void(QPainter&, double unit)>& draw) {
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // One grid unit in pixels: a 48-pixel picture has a unit of 2 and so a pen 3.6 wide. The
    // callbacks must multiply every coordinate by it, or the drawing would not scale with the
    // size.
    const double unit = size / 24.0;
    painter.setPen(QPen(colour, 1.8 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    draw(painter, unit);
    return QIcon(picture);
}
}  // namespace

QIcon storefrontIcon(const QColor& colour, int size) {
    return drawnIcon(colour, size, [](QPainter& painter, double unit) {
        // Awning, then the shop front with its door.
        QPainterPath awning;
        awning.moveTo(3 * unit, 9 * unit);
        awning.lineTo(4.5 * unit, 4 * unit);
        awning.lineTo(19.5 * unit, 4 * unit);
        awning.lineTo(21 * unit, 9 * unit);
        awning.closeSubpath();
        painter.drawPath(awning);
        painter.drawRect(QRectF(4.5 * unit, 9 * unit, 15 * unit, 11 * unit));
        // The door ends at 13.5 + 6.5 = 20, the same base line as the front, which spans 9 to 20.
        painter.drawRect(QRectF(10 * unit, 13.5 * unit, 4 * unit, 6.5 * unit));
    });
}

QIcon rocketIcon(const QColor& colour, int size) {
    return drawnIcon(colour, size, [](QPainter& painter, double unit) {
        // Body with its nose, a window, two fins and the flame.
        QPainterPath body;
        body.moveTo(12 * unit, 2 * unit);
        body.cubicTo(16 * unit, 5 * unit, 16 * unit, 12 * unit, 15 * unit, 17 * unit);
        body.lineTo(9 * unit, 17 * unit);
        // The second curve returns to the nose at (12, 2), so the outline closes without
        // closeSubpath.
        body.cubicTo(8 * unit, 12 * unit, 8 * unit, 5 * unit, 12 * unit, 2 * unit);
        painter.drawPath(body);
        painter.drawEllipse(QPointF(12 * unit, 9 * unit), 1.6 * unit, 1.6 * unit);
        painter.drawLine(QPointF(9 * unit, 13 * unit), QPointF(6 * unit, 17 * unit));
        painter.drawLine(QPointF(15 * unit, 13 * unit), QPointF(18 * unit, 17 * unit));
        painter.drawLine(QPointF(12 * unit, 19 * unit), QPointF(12 * unit, 22 * unit));
    });
}

// Drawn at a fixed 40 pixels, twice the 20 that addEyeButton shows it at. Both lid curves run
// between x 4 and 36. Their control points lie at y 4 and 36, but a quadratic curve goes only
// halfway to its control point, so the lids peak at y 12 and 28.
QIcon eyeIcon(const QColor& colour, bool isCrossed) {
    const int size = 40;
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap));
    QPainterPath lid;
    lid.moveTo(4, 20);
    lid.quadTo(20, 4, 36, 20);
    lid.quadTo(20, 36, 4, 20);
    painter.drawPath(lid);
    painter.setBrush(colour);
    painter.drawEllipse(QPointF(20, 20), 5, 5);
    if (isCrossed) painter.drawLine(QPointF(7, 33), QPointF(33, 7));
    return QIcon(picture);
}

MessageBox::MessageBox(const QColor& tint, const QColor& border, const QColor& text, QWidget* parent) : QFrame(parent) {
    // By property, so callers may name the box.
    setProperty("signInBox", true);
    // The tint is written with its alpha so that it may be translucent; the border and text
    // colours are written without theirs. The QLabel rule keeps the labels inside from painting a
    // background or border of their own.
    setStyleSheet(QStringLiteral("QFrame[signInBox=\"true\"] { background: %1; border: 1px solid %2; border-radius: 10px; }"
                                 " QLabel { color: %3; background: transparent; border: none; }")
                      .arg(tint.name(QColor::HexArgb), border.name(), text.name()));
    body_ = new QVBoxLayout(this);
    body_->setContentsMargins(14, 12, 14, 12);
    body_->setSpacing(4);
    heading_ = new QLabel(this);
    QFont bold = heading_->font();
    bold.setBold(true);
    heading_->setFont(bold);
    heading_->setWordWrap(true);
    heading_->hide();
    text_ = new QLabel(this);
    text_->setWordWrap(true);
    text_->setObjectName(QStringLiteral("messageText"));
    body_->addWidget(heading_);
    body_->addWidget(text_);
}

// An empty heading hides its label, so the layout leaves no blank line above the text.
void MessageBox::setHeading(const QString& heading) {
    heading_->setText(heading);
    heading_->setVisible(!heading.isEmpty());
}

void MessageBox::setText(const QString& text) { text_->setText(text); }
QString MessageBox::text() const { return text_->text(); }

// The label is kept in label_ because setBusy empties the button's own text and needs it again
// afterwards.
BusyButton::BusyButton(const QString& label, const QColor& fill, const QColor& ring, int height, QWidget* parent)
    : QPushButton(label, parent), label_(label), ring_(new PosSpinner(ring, 18, this)) {
    setFixedHeight(height);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 12px;"
                                 " font-weight: 700; padding: 0 16px; }"
                                 " QPushButton:disabled { background: %2; }"
                                 " QPushButton:focus { border: 2px solid %3; }")
                      .arg(fill.name(), fill.lighter(130).name(), fill.darker(140).name()));
    ring_->hide();
}

// A busy button is also disabled, so a second click cannot start the action again. Leaving the
// busy state enables the button whatever it was before, so a page that wants it disabled for
// another reason must do so after this call.
void BusyButton::setBusy(bool isBusy) {
    isBusy_ = isBusy;
    setText(isBusy ? QString() : label_);
    setEnabled(!isBusy);
    ring_->setVisible(isBusy);
}

// The ring is not in a layout, so it is centred by hand at each new size. If its hint is 18 wide,
// a button of 200 puts it at x 91.
void BusyButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    ring_->move((width() - ring_->sizeHint().width()) / 2, (height() - ring_->sizeHint().height()) / 2);
    ring_->resize(ring_->sizeHint());
}

namespace {
// Setting a style sheet replaces the earlier one, so both variants have to carry the bullet rule.
QString fieldSheet(bool isFailed) {
    // Hidden characters show as bullets.
    return isFailed ? QStringLiteral("QLineEdit { lineedit-password-character: 8226; border: 1px solid #DC2626; }")
                    : QStringLiteral("QLineEdit { lineedit-password-character: 8226; }");
}
}  // namespace

LabeledField labeledField(const QString& label, const QString& hint, QWidget* parent) {
    LabeledField field;
    field.box = new QWidget(parent);
    auto* column = new QVBoxLayout(field.box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* caption = new QLabel(label, field.box);
    caption->setProperty("posRole", QStringLiteral("secondaryText"));
    field.edit = new QLineEdit(field.box);
    field.edit->setPlaceholderText(hint);
    field.edit->setMinimumHeight(44);
    field.edit->setAccessibleName(label);
    field.edit->setStyleSheet(fieldSheet(false));
    field.error = new QLabel(field.box);
    field.error->setObjectName(QStringLiteral("fieldError"));
    field.error->setStyleSheet(QStringLiteral("color: #DC2626;"));
    field.error->hide();
    caption->setBuddy(field.edit);
    column->addWidget(caption);
    column->addWidget(field.edit);
    column->addWidget(field.error);
    return field;
}

// One call sets the message, its visibility and the red border, so they cannot disagree. An empty
// message clears all three.
void setFieldError(const LabeledField& field, const QString& message) {
    field.error->setText(message);
    field.error->setVisible(!message.isEmpty());
    field.edit->setStyleSheet(fieldSheet(!message.isEmpty()));
}

// Only places the button. The caller connects its click and calls showHidden once at the start,
// since no icon or tooltip is set here. The right text margin keeps long input from running under
// the button.
QPushButton* addEyeButton(QLineEdit* edit, const QColor& colour) {
    auto* eye = new QPushButton(edit);
    eye->setObjectName(QStringLiteral("eyeButton"));
    eye->setFocusPolicy(Qt::StrongFocus);
    eye->setCursor(Qt::PointingHandCursor);
    eye->setFlat(true);
    eye->setFixedSize(32, 32);
    eye->setIconSize(QSize(20, 20));
    eye->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"
                                      " QPushButton:focus { border: 1px solid %1; border-radius: 6px; }")
                           .arg(colour.name()));
    edit->setTextMargins(0, 0, 36, 0);
    auto* row = new QHBoxLayout(edit);
    row->setContentsMargins(0, 0, 6, 0);
    row->addStretch(1);
    row->addWidget(eye);
    return eye;
}

// The caller holds the hidden state and passes the new value in. The tooltip names what a click
// will do, not the present state, and it doubles as the name read by screen readers.
void showHidden(QPushButton* eye, QLineEdit* edit, bool isHidden, const QColor& colour) {
    edit->setEchoMode(isHidden ? QLineEdit::Password : QLineEdit::Normal);
    // The crossed eye while hidden, the open one while shown.
    eye->setIcon(eyeIcon(colour, isHidden));
    eye->setToolTip(isHidden ? QStringLiteral("Şifreyi göster") : QStringLiteral("Şifreyi gizle"));
    eye->setAccessibleName(eye->toolTip());
}

}  // namespace korvala::sign_in_parts
