/*
 * Shows the closing page of the setup: an animated check mark, a summary of the record, a fixed
 * feature list and the start button. The first show starts the check animation, whose end starts
 * the fade-in of the cards; finishAnimations() jumps to the final picture instead. The summary is
 * first filled from a default record and rebuilt by each setRecord(). Its rows carry their label
 * and value as properties, which summaryValue() reads back.
 */
#include "presentation/pages/onboarding/steps/step3_success.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <map>

#include "config/theme/pos_color_palette.h"
#include "presentation/controllers/first_sync_notifier.h"
#include "presentation/widgets/deferred_rebuild.h"
#include "presentation/widgets/onboarding/onboarding_form_elements.h"
#include "presentation/widgets/onboarding/onboarding_header.h"

namespace korvala {

namespace {

// Built on first use and kept for the life of the program. The keys have to cover every icon name
// that successSummaryRows() yields, as summaryRow() looks them up with at().
const std::map<QString, QString>& rowGlyphs() {
    static const std::map<QString, QString> glyphs{
        {QStringLiteral("shop"), QStringLiteral("⌂")},      {QStringLiteral("category"), QStringLiteral("◈")},
        {QStringLiteral("inventory"), QStringLiteral("▦")}, {QStringLiteral("rocket"), QStringLiteral("➤")},
        {QStringLiteral("storage"), QStringLiteral("≣")},   {QStringLiteral("backup"), QStringLiteral("↻")},
        {QStringLiteral("manage-accounts"), QStringLiteral("☺")}, {QStringLiteral("devices"), QStringLiteral("▭")},
        {QStringLiteral("info"), QStringLiteral("ℹ")},
    };
    return glyphs;
}

// Works on a copy, so the shared brand colour keeps its full opacity.
QColor tinted(double alpha) {
    QColor colour = PosFixedColors::brandGreen;
    colour.setAlphaF(alpha);
    return colour;
}

// 0 -> 1.15 over the first 60 %, then back to 1.0.
double checkScale(double eased) {
    // Both branches give 1.15 at 0.6, so there is no jump where they meet. At 0.3 the scale is
    // 0.575, at 0.8 it is 1.15 - 0.075 = 1.075, and at 1 it is exactly 1.0.
    return eased < 0.6 ? 1.15 * eased / 0.6 : 1.15 - 0.15 * (eased - 0.6) / 0.4;
}

QWidget* summaryRow(const SuccessSummaryRow& row, QWidget* parent) {
    const PosColorPalette& colours = posColors(parent);
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("summaryRow"));
    // Together with the object name this is how summaryValue() finds a row and reads it without
    // going through its labels.
    line->setProperty("label", row.label);
    line->setProperty("value", row.value);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(12);
    auto* icon = new QLabel(line);
    icon->setFixedSize(36, 36);
    icon->setAlignment(Qt::AlignCenter);
    // at() throws std::out_of_range for a name missing from the map, so a new icon name must be
    // added to rowGlyphs() before a row uses it.
    icon->setPixmap(glyphPixmap(rowGlyphs().at(row.icon), row.isChip ? PosFixedColors::brandGreen : colours.textSecondary, 20));
    // HexArgb is needed for the tint: the default name() leaves out the alpha and would give a
    // solid green square.
    icon->setStyleSheet(QStringLiteral("border: none; border-radius: 10px; background: %1;")
                            .arg(row.isChip ? tinted(0.12).name(QColor::HexArgb) : colours.pageBackground.name()));
    layout->addWidget(icon);
    auto* label = new QLabel(row.label, line);
    label->setStyleSheet(QStringLiteral("border: none; background: transparent; color: %1; font-size: 14px;")
                             .arg(colours.textSecondary.name()));
    layout->addWidget(label, 1);
    auto* value = new QLabel(row.value, line);
    value->setObjectName(QStringLiteral("summaryValue"));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A chip is a short badge in the brand colour and stays on one line. An ordinary value may be
    // long, so it wraps and is aligned to the right edge.
    if (row.isChip) {
        value->setStyleSheet(QStringLiteral("border: none; border-radius: 10px; padding: 3px 10px; background: %1; color: %2;"
                                            " font-size: 12px; font-weight: 700;")
                                 .arg(tinted(0.12).name(QColor::HexArgb), PosFixedColors::brandGreen.name()));
    } else {
        value->setStyleSheet(QStringLiteral("border: none; background: transparent; font-size: 14px; font-weight: 600;"));
        value->setWordWrap(true);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    layout->addWidget(value);
    return line;
}

}  // namespace

CheckPainter::CheckPainter(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("checkPainter"));
    // The fixed size keeps the layout still while the mark grows and overshoots, since only the
    // painting is scaled.
    setFixedSize(120, 120);
}

// update() merely schedules a paint, so several calls before the next one cost a single repaint
// with the latest values.
void CheckPainter::setFrame(double progress, double scale) {
    progress_ = progress;
    scale_ = scale;
    update();
}

void CheckPainter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moves the origin to the middle, scales, and moves it back, so the mark grows from its
    // centre. For the 120 pixel square the point (60, 60) stays put at every scale; without the
    // shifts it would grow out of the top left corner.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(scale_, scale_);
    painter.translate(-width() / 2.0, -height() / 2.0);
    const CheckMarkGeometry geometry = checkMarkGeometry(progress_, width(), height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(PosFixedColors::brandGreen);
    painter.drawEllipse(geometry.centre, geometry.circleRadius, geometry.circleRadius);
    // A line needs two points. Until the progress yields them, the circle is shown alone.
    if (geometry.stroke.size() < 2) return;
    painter.setPen(QPen(Qt::white, geometry.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(geometry.stroke.data(), int(geometry.stroke.size()));
}

// Builds everything in its starting state, with the cards transparent and both animations stopped;
// showEvent() sets them going.
Step3Success::Step3Success(std::function<void()> onStart, QWidget* parent) : QWidget(parent), onStart_(std::move(onStart)) {
    setObjectName(QStringLiteral("step3Success"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setProperty("posRole", QStringLiteral("plain"));
    outer->addWidget(scroll);
    content_ = new QWidget(scroll);
    scroll->setWidget(content_);
    auto* column = new QVBoxLayout(content_);
    column->setSpacing(12);
    check_ = new CheckPainter(content_);
    column->addWidget(check_, 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("Kurulum Tamamlandı"), content_);
    title->setObjectName(QStringLiteral("successTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.9);
    titleFont.setWeight(QFont::ExtraBold);
    title->setFont(titleFont);
    column->addWidget(title);
    auto* subtitle = new QLabel(QStringLiteral("Kurulum başarıyla tamamlandı."), content_);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setProperty("posRole", QStringLiteral("secondaryText"));
    column->addWidget(subtitle);
    column->addSpacing(8);

    auto* cards = new QWidget(content_);
    auto* cardsColumn = new QVBoxLayout(cards);
    cardsColumn->setContentsMargins(0, 0, 0, 0);
    cardsColumn->setSpacing(14);
    auto* system = new OnboardingCard(cards);
    system->setObjectName(QStringLiteral("systemSummaryCard"));
    auto* systemTitle = new QLabel(QStringLiteral("Sistem Durumu"), system);
    systemTitle->setStyleSheet(QStringLiteral("border: none; background: transparent; font-size: 14px; font-weight: 700;"));
    system->column()->addWidget(systemTitle);
    // This layout holds nothing but the rows, so fillSummary() can empty it without touching the
    // card's title.
    summary_ = new QVBoxLayout;
    summary_->setSpacing(6);
    system->column()->addLayout(summary_);
    cardsColumn->addWidget(system);

    auto* features = new QFrame(cards);
    features->setObjectName(QStringLiteral("featuresCard"));
    // The id selector limits frame and tint to this card; the second rule keeps them off the
    // labels inside it.
    features->setStyleSheet(QStringLiteral("#featuresCard { background: %1; border: 1px solid %2; border-radius: 16px; }"
                                           " QLabel { border: none; background: transparent; font-size: 14px; font-weight: 600; }")
                                .arg(tinted(0.08).name(QColor::HexArgb), tinted(0.3).name(QColor::HexArgb)));
    auto* featureColumn = new QVBoxLayout(features);
    featureColumn->setContentsMargins(16, 14, 16, 14);
    for (const char* line : {"✓  Tüm modüller açık", "✓  Güncelleme desteği", "✓  Offline kullanım", "✓  Sınırsız işlem"}) {
        // fromUtf8() is required because the literals are plain bytes with Turkish letters and a
        // check mark, so the source has to stay in UTF-8.
        featureColumn->addWidget(new QLabel(QString::fromUtf8(line), features));
    }
    cardsColumn->addWidget(features);
    QPushButton* start = onboardingGreenButton(QStringLiteral("➤  Korvala OS'yi Başlat"), 56, 16, cards);
    start->setObjectName(QStringLiteral("startButton"));
    connect(start, &QPushButton::clicked, this, [this] {
        if (onStart_) onStart_();
    });
    cardsColumn->addWidget(start);
    start_ = start;
    column->addWidget(cards);
    column->addStretch(1);

    cardsFade_ = new QGraphicsOpacityEffect(cards);
    // The cards are invisible at first but already laid out and active, so the start button can
    // take focus and be pressed before the fade has run.
    cardsFade_->setOpacity(0);
    // The widget takes ownership of the effect; cardsFade_ is only a pointer to it and is valid as
    // long as cards exists.
    cards->setGraphicsEffect(cardsFade_);
    checkAnimation_ = new QVariantAnimation(this);
    checkAnimation_->setDuration(800);
    checkAnimation_->setStartValue(0.0);
    checkAnimation_->setEndValue(1.0);
    connect(checkAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // The animation itself runs linearly so that one time value can feed two curves. Halfway,
        // at 0.5, the stroke progress is 0.5, while the scale curve is already at 0.875 and gives
        // about 1.047, on its way back from the overshoot.
        const double t = value.toDouble();
        check_->setFrame(QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(t),
                         checkScale(QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t)));
    });
    cardsAnimation_ = new QVariantAnimation(this);
    cardsAnimation_->setDuration(600);
    cardsAnimation_->setStartValue(0.0);
    cardsAnimation_->setEndValue(1.0);
    // A single curve is enough here, so it is set on the animation and the handler uses the value
    // as it comes.
    cardsAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(cardsAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { cardsFade_->setOpacity(value.toDouble()); });
    // Connected to this screen: a screen gone before the end starts nothing.
    connect(checkAnimation_, &QVariantAnimation::finished, this, [this] { cardsAnimation_->start(); });
    // Gives the card its rows before setRecord() is called. It has to follow addLayout() above,
    // since fillSummary() asks the layout for its parent widget.
    fillSummary(OnboardingState{}, QString());
}

void Step3Success::setRecord(const OnboardingState& record, const QString& version) { fillSummary(record, version); }

// Replaces all rows instead of updating them, so pointers to earlier rows must not be kept across
// a call.
void Step3Success::fillSummary(const OnboardingState& record, const QString& version) {
    clearLayoutLater(summary_);
    // The card that carries the layout becomes parent of the new rows: it owns them and supplies
    // their palette.
    QWidget* const owner = summary_->parentWidget();
    for (const SuccessSummaryRow& row : successSummaryRows(record, version)) summary_->addWidget(summaryRow(row, owner));
}

// Returns the first row whose label matches exactly, and an empty string when there is none.
QString Step3Success::summaryValue(const QString& label) const {
    for (const QWidget* row : findChildren<QWidget*>(QStringLiteral("summaryRow"))) {
        if (row->property("label").toString() == label) return row->property("value").toString();
    }
    return {};
}

void Step3Success::finishAnimations() {
    // stop() before the end does not emit finished, so halting the check animation here does not
    // start the fade. Both are stopped before the final values are set, otherwise a running one
    // would overwrite them on its next tick.
    checkAnimation_->stop();
    cardsAnimation_->stop();
    check_->setFrame(1.0, 1.0);
    cardsFade_->setOpacity(1.0);
}

void Step3Success::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Starts only from an untouched mark. While running, the state check prevents a restart; after
    // the end or after finishAnimations() the progress is 1, so showing the page again does not
    // replay it.
    if (checkAnimation_->state() == QAbstractAnimation::Stopped && check_->progress() == 0) checkAnimation_->start();
    // Done on every show, unlike the one-time focus of the form steps, because the button is the
    // one action here.
    start_->setFocus();
}

void Step3Success::keyPressEvent(QKeyEvent* event) {
    // Covers the main Enter key and the one on the keypad. Going through click() takes the same
    // path as the mouse, and does nothing if the button is disabled.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        start_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Step3Success::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int side = onboardingMargin(width(), 15, 24);
    // Sides depend on the page width; top and bottom are equal and fixed.
    content_->layout()->setContentsMargins(side, 32, side, 32);
}

}  // namespace korvala
