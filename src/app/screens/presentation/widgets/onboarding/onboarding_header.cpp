/*
 * Builds the top of a wizard page: a back button with the step label, a row of numbered dots, and
 * the page heading. StepIndicator first turns step count and current step into a flat list of dots
 * and connectors, and its paint handler walks that list from left to right. The file also holds
 * two helpers, one for page margins and one that renders a glyph as a pixmap.
 */
#include "presentation/widgets/onboarding/onboarding_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "presentation/widgets/back_button.h"

namespace korvala {

namespace {

// Just holds the current dot with its glow: a 30 px circle widened by 4 px on each side is 38 px
// high.
constexpr int kRowHeight = 40;
constexpr int kConnectorMin = 24;

}  // namespace

// The percentage applies only above 600: at 1000 and 20 percent the margin is 200, at exactly 600
// it is `narrow`.
int onboardingMargin(int windowWidth, int percent, int narrow) {
    return windowWidth > 600 ? windowWidth * percent / 100 : narrow;
}

QPixmap glyphPixmap(const QString& glyph, const QColor& colour, int size) {
    QPixmap picture(size, size);
    // A new QPixmap has undefined content, so it must be cleared before the glyph is drawn over
    // it.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = painter.font();
    font.setPixelSize(int(size * 0.8));
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, glyph);
    return picture;
}

// `current` counts from zero. Three steps with current 1 give a done dot, a green connector, the
// larger current dot, a grey connector and a plain dot 3. There is no connector after the last
// dot, and zero steps give an empty list.
std::vector<StepIndicatorItem> StepIndicator::items(int steps, int current) {
    std::vector<StepIndicatorItem> row;
    for (int index = 0; index < steps; ++index) {
        StepIndicatorItem dot;
        dot.number = index + 1;
        dot.isDone = index < current;
        dot.isCurrent = index == current;
        dot.isGreen = dot.isDone || dot.isCurrent;
        dot.diameter = dot.isCurrent ? 32 : 26;
        row.push_back(dot);
        if (index + 1 < steps) {
            StepIndicatorItem connector;
            connector.isDot = false;
            connector.isGreen = index < current;
            row.push_back(connector);
        }
    }
    return row;
}

StepIndicator::StepIndicator(int steps, int current, QWidget* parent) : QWidget(parent), items_(items(steps, current)) {
    setObjectName(QStringLiteral("stepIndicator"));
    setMinimumHeight(kRowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize StepIndicator::sizeHint() const { return {320, kRowHeight}; }

void StepIndicator::paintEvent(QPaintEvent*) {
    const PosColorPalette& colours = posColors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    int dotsWidth = 0;
    int connectors = 0;
    for (const StepIndicatorItem& item : items_) item.isDot ? dotsWidth += item.diameter : ++connectors;
    const int rowWidth = std::min(width() - 16, 360);
    // Shares the room left by the dots, with 8 px of air on both sides of a connector. At width
    // 320 the row is 304 and three dots take 84, so each of the two connectors gets (304 - 84 -
    // 32) / 2 = 94. The test for zero connectors avoids a division by zero with a single step.
    const double connectorWidth = connectors ? std::max<double>(kConnectorMin, double(rowWidth - dotsWidth - 8 * connectors * 2) / connectors) : 0;
    const double total = dotsWidth + connectors * (connectorWidth + 16);
    double x = (width() - total) / 2;
    const double middle = height() / 2.0;
    for (const StepIndicatorItem& item : items_) {
        if (!item.isDot) {
            painter.setPen(QPen(item.isGreen ? PosFixedColors::brandGreen : colours.border, 2));
            painter.drawLine(QPointF(x + 8, middle), QPointF(x + 8 + connectorWidth, middle));
            x += connectorWidth + 16;
            continue;
        }
        // The circle is 1 px smaller all round so that its 2 px outline, centred on the edge,
        // stays within the diameter used for the layout.
        const QRectF circle(x + 1, middle - item.diameter / 2.0 + 1, item.diameter - 2, item.diameter - 2);
        if (item.isCurrent) {
            QColor glow = PosFixedColors::brandGreen;
            glow.setAlphaF(0.18);
            painter.setPen(Qt::NoPen);
            painter.setBrush(glow);
            painter.drawEllipse(circle.adjusted(-4, -4, 4, 4));
        }
        painter.setPen(QPen(item.isGreen ? PosFixedColors::brandGreen : colours.border, 2));
        painter.setBrush(item.isGreen ? PosFixedColors::brandGreen : colours.surface);
        painter.drawEllipse(circle);
        if (item.isDone) {
            painter.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QPointF c = circle.center();
            // The tick is laid out for a circle 24 px wide and scaled from there; a done dot of
            // diameter 26 gives exactly 1.
            const double u = circle.width() / 24;
            const QPointF tick[] = {c + QPointF(-5 * u, 0), c + QPointF(-1.5 * u, 3.5 * u), c + QPointF(5.5 * u, -4 * u)};
            painter.drawPolyline(tick, 3);
        } else {
            QFont font = painter.font();
            font.setPointSize(item.isCurrent ? 13 : 11);
            font.setBold(true);
            painter.setFont(font);
            painter.setPen(item.isCurrent ? QColor(Qt::white) : colours.textSecondary);
            painter.drawText(circle, Qt::AlignCenter, QString::number(item.number));
        }
        x += item.diameter;
    }
}

OnboardingHeader::OnboardingHeader(const QString& title, const QString& stepLabel, int currentStep,
                                   std::function<void()> onBack, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("onboardingHeader"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(6);
    auto* row = new QHBoxLayout;
    QPushButton* back = makeBackButton(this, QStringLiteral("Geri (Esc)"));
    QFont arrow = back->font();
    arrow.setPointSizeF(arrow.pointSizeF() * 1.4);
    back->setFont(arrow);
    // `onBack` may be empty; the button then does nothing.
    connect(back, &QPushButton::clicked, this, [onBack = std::move(onBack)] {
        if (onBack) onBack();
    });
    auto* label = new QLabel(stepLabel, this);
    label->setObjectName(QStringLiteral("stepLabel"));
    label->setProperty("posRole", QStringLiteral("secondaryText"));
    QFont labelFont = label->font();
    labelFont.setPointSize(13);
    labelFont.setWeight(QFont::Medium);
    label->setFont(labelFont);
    row->addWidget(back);
    row->addStretch(1);
    row->addWidget(label);
    row->addStretch(1);
    // Balances the arrow so the label stays centred.
    row->addSpacing(40);
    column->addLayout(row);
    // The indicator is fixed at three steps, and `currentStep` is passed on unchanged, so it
    // counts from zero.
    column->addWidget(new StepIndicator(3, currentStep, this));
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("stepTitle"));
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.8);
    headingFont.setWeight(QFont::ExtraBold);
    heading->setFont(headingFont);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
}

}  // namespace korvala
