/*
 * Builds the styled widgets that dialogs are put together from and works out how tall their
 * scrolling part should be. Apart from `scrolling`, whose result has no parent until a layout
 * adopts it, the widget builders return a child of the parent they are given. Palette colours are
 * read once while building and written into style sheets. Error labels start hidden and appear
 * when a text is set through `setError` or by the caller. `fitHeight` measures at the width of
 * that moment, so it has to be repeated when the width or the shown page changes.
 */
#include "presentation/widgets/gib/gib_dialog_parts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <algorithm>
#include <QToolButton>

#include "config/theme/pos_color_palette.h"

namespace korvala::gib_parts {

QWidget* header(QWidget* parent, const QString& title, const QString& subtitle, std::function<void()> onClose) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* mark = new QLabel(box);
    mark->setPixmap(receiptIcon(PosFixedColors::brandGreen, 24));
    mark->setAlignment(Qt::AlignCenter);
    mark->setFixedSize(44, 44);
    mark->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 10px; }")
                            .arg(posColors(parent).success.tint.name()));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = new QLabel(title, box);
    titleLabel->setObjectName(QStringLiteral("gibTitle"));
    titleLabel->setWordWrap(true);
    titleLabel->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold;"));
    auto* subtitleLabel = new QLabel(subtitle, box);
    subtitleLabel->setObjectName(QStringLiteral("gibSubtitle"));
    subtitleLabel->setWordWrap(true);
    subtitleLabel->setProperty("posRole", QStringLiteral("secondaryText"));
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);
    auto* close = new QToolButton(box);
    close->setObjectName(QStringLiteral("gibClose"));
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("Kapat"));
    close->setAutoRaise(true);
    // `box` is the connection's context, so the callback goes away with the header. `onClose` must
    // hold a function, as calling an empty std::function throws.
    QObject::connect(close, &QToolButton::clicked, box, [onClose = std::move(onClose)] { onClose(); });
    row->addWidget(mark, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    row->addWidget(close, 0, Qt::AlignTop);
    return box;
}

// `fill.name()` gives #rrggbb, so a translucent fill loses its alpha. Auto-default stays as Qt
// sets it; a dialog that handles Enter itself has to turn it off.
QPushButton* actionButton(QWidget* parent, const QString& text, const QString& name, const QColor& fill) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setMinimumHeight(46);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; font-weight: bold; "
                                         "border-radius: 10px; padding: 0 12px; } QPushButton:disabled { "
                                         "background: #9CA3AF; }")
                              .arg(fill.name()));
    return button;
}

// With `maxDigits` 11 the pattern becomes [0-9]{0,11}. It refuses a letter as it is typed but
// accepts an empty or half-typed number, so a required length has to be checked elsewhere.
QLineEdit* digitsField(QWidget* parent, int maxDigits) {
    auto* edit = new QLineEdit(parent);
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(maxDigits)), edit));
    // The validator holds back typing and pasting but not setText(); the length limit also cuts
    // text set from code.
    edit->setMaxLength(maxDigits);
    edit->setInputMethodHints(Qt::ImhDigitsOnly);
    edit->setMinimumHeight(36);
    return edit;
}

QLabel* errorBox(QWidget* parent) {
    auto* box = new QLabel(parent);
    box->setObjectName(QStringLiteral("gibError"));
    box->setWordWrap(true);
    const PosColorPalette::Tone& danger = posColors(parent).danger;
    box->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; "
                                      "border-radius: 8px; padding: 8px; }")
                           .arg(danger.text.name(), danger.tint.name(), danger.border.name()));
    // The explicit hide matters: a child not hidden by hand would appear together with its parent.
    box->hide();
    return box;
}

QLabel* infoBox(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    const PosColorPalette::Tone& tone = posColors(parent).info;
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 8px; "
                                        "padding: 10px; }")
                             .arg(tone.text.name(), tone.tint.name(), tone.border.name()));
    return label;
}

QLabel* caption(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-weight: 600;"));
    return label;
}

QLabel* muted(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setProperty("posRole", QStringLiteral("secondaryText"));
    return label;
}

QLabel* errorLine(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(PosFixedColors::dangerRed.name()));
    label->hide();
    return label;
}

// Visibility follows the optional, not the text's length: nullopt hides the line and frees its
// space in the layout, while a present but empty string shows a blank line.
void setError(QLabel* line, const std::optional<QString>& text) {
    line->setText(text.value_or(QString()));
    line->setVisible(text.has_value());
}

QLineEdit* field(QWidget* parent, QBoxLayout* layout, const QString& label, const QString& hint, QLabel** error) {
    layout->addWidget(caption(parent, label));
    auto* edit = new QLineEdit(parent);
    edit->setPlaceholderText(hint);
    edit->setMinimumHeight(36);
    layout->addWidget(edit);
    if (error) {
        *error = errorLine(parent);
        layout->addWidget(*error);
    }
    return edit;
}

QPixmap receiptIcon(const QColor& colour, int size) {
    const qreal ratio = 2.0;
    // A `size` of 24 gives a 48 by 48 pixel image that still measures 24 units for the painter,
    // because the ratio is set before painting starts.
    QPixmap picture(QSize(size, size) * ratio);
    picture.setDevicePixelRatio(ratio);
    // A new pixmap's pixels are undefined until it is filled.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QPainterPath paper;
    paper.moveTo(s * 0.2, s * 0.08);
    paper.lineTo(s * 0.8, s * 0.08);
    paper.lineTo(s * 0.8, s * 0.92);
    // The foot runs from right to left: four teeth of 0.15 cover the paper's width of 0.6. The
    // first goes from x 0.8 through 0.725 to 0.65 and the last ends at 0.2, so closing the path
    // draws the left edge.
    for (int tooth = 0; tooth < 4; ++tooth) {
        const qreal right = s * (0.8 - 0.15 * tooth);
        paper.lineTo(right - s * 0.075, s * 0.84);
        paper.lineTo(right - s * 0.15, s * 0.92);
    }
    paper.closeSubpath();
    painter.setPen(QPen(colour, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(paper);
    for (const qreal y : {0.3, 0.46, 0.62}) painter.drawLine(QPointF(s * 0.34, s * y), QPointF(s * 0.66, s * y));
    return picture;
}

void fitHeight(QScrollArea* scroll, int available, QWidget* shown) {
    // Wrapped texts are as tall as the width makes them, not as their narrow hint says; the
    // content keeps that height, so a short window scrolls it instead of squeezing it.
    const int width = scroll->viewport()->width();
    const auto heightOf = [width](QWidget* widget) {
        return widget->hasHeightForWidth() && width > 0 ? widget->heightForWidth(width) : widget->sizeHint().height();
    };
    QWidget* content = scroll->widget();
    const int contentHeight = heightOf(content);
    content->setMinimumHeight(contentHeight);
    const int needed = shown ? heightOf(shown) : contentHeight;
    // The floor of 200 wins over a small `available`: 700 needed with 450 available gives 450,
    // with 150 available it gives 200, and 120 needed stays 120.
    scroll->setMinimumHeight(std::min(needed, std::max(200, available)));
}

QScrollArea* scrolling(QWidget* content, int available) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of `content` here. This has to come before the fit, which
    // reads the content back through widget().
    scroll->setWidget(content);
    fitHeight(scroll, available);
    return scroll;
}

// A window 800 high gives 776, one 400 high gives the floor of 420. Without a parent the result is
// Qt's largest widget size, which as a maximum height means no limit.
int availableHeight(const QWidget* parent) {
    return parent ? std::max(420, parent->window()->height() - 24) : QWIDGETSIZE_MAX;
}

}  // namespace korvala::gib_parts
