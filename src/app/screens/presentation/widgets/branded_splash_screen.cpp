/*
 * Creates every label, the progress bar and the retry button once, then switches between the
 * starting and the failure view by changing texts and visibility. setContent replaces the whole
 * content each time, so a field left empty hides its widget instead of keeping the earlier value.
 * Enter and a mouse click both go through the retry button, which emits retryRequested; what a
 * retry does is up to the receiver.
 */
#include "presentation/widgets/branded_splash_screen.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace korvala {

namespace {

// The text can be selected with the mouse, so an error or its reference can be copied from the
// screen.
QLabel* makeLabel(const QString& objectName, QWidget* parent, const QString& style) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(style);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

BrandedSplashScreen::BrandedSplashScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("brandedSplashScreen"));
    // A QWidget subclass does not paint a style sheet background without this attribute. The id
    // selector below keeps the background off the child widgets.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#brandedSplashScreen { background: #F5F7FA; }"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    auto* column = new QWidget(this);
    column->setMaximumWidth(520);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(12);
    brand_ = makeLabel(QStringLiteral("splashBrand"), column, QStringLiteral("font-size: 32px; font-weight: 700; color: #11875D;"));
    brand_->setText(QStringLiteral("Korvala OS"));
    title_ = makeLabel(QStringLiteral("splashTitle"), column, QStringLiteral("font-size: 22px; font-weight: 600; color: #1F2937;"));
    detail_ = makeLabel(QStringLiteral("splashDetail"), column, QStringLiteral("font-size: 14px; color: #4B5563;"));
    progressBar_ = new QProgressBar(column);
    progressBar_->setObjectName(QStringLiteral("splashProgress"));
    progressBar_->setRange(0, 100);
    progressBar_->setTextVisible(false);
    progressText_ = makeLabel(QStringLiteral("splashProgressText"), column, QStringLiteral("font-size: 13px; color: #4B5563;"));
    error_ = makeLabel(QStringLiteral("splashError"), column, QStringLiteral("font-size: 14px; color: #DC2626;"));
    // Top-aligned and exactly five lines high, so a longer text is cut between lines, never
    // through one; the whole text stays in the tooltip.
    error_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    error_->setMaximumHeight(error_->fontMetrics().lineSpacing() * maxErrorLines);
    reference_ = makeLabel(QStringLiteral("splashReference"), column, QStringLiteral("font-size: 13px; color: #6B7280;"));
    technical_ = makeLabel(QStringLiteral("splashTechnical"), column, QStringLiteral("font-size: 12px; color: #6B7280;"));
    retry_ = new QPushButton(QStringLiteral("Tekrar Dene"), column);
    retry_->setObjectName(QStringLiteral("splashRetry"));
    retry_->setMinimumHeight(44);
    retry_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    retry_->setStyleSheet(QStringLiteral(
        "QPushButton { background: #11875D; color: white; border: none; border-radius: 8px; font-size: 15px; "
        "font-weight: 600; } QPushButton:focus { border: 2px solid #0B5E41; }"));
    connect(retry_, &QPushButton::clicked, this, &BrandedSplashScreen::retryRequested);
    // The order of this list is the order on screen from top to bottom.
    for (QWidget* widget : std::initializer_list<QWidget*>{brand_, title_, detail_, progressBar_, progressText_, error_,
                                                           reference_, technical_, retry_}) {
        layout->addWidget(widget);
    }
    // The column takes about four sixths of the width until it reaches its 520 pixel maximum: 600
    // pixels inside the margins give it about 400. Beyond that the side stretches take the rest.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(column, 4);
    row->addStretch(1);
    outer->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
    // Empty content hides everything but the brand until the owner sets some.
    setContent({});
}

void BrandedSplashScreen::setContent(const BrandedSplashContent& content) {
    // The presence of the error decides, not its text: an empty error string still gives the
    // failure view.
    const bool isFailure = content.errorText.has_value();
    title_->setText(isFailure ? QStringLiteral("Sistem Başlatılamadı") : content.title);
    // Tests the label's own text, so the failure heading shows even when the content has no title.
    title_->setVisible(!title_->text().isEmpty());
    detail_->setText(content.detail);
    detail_->setVisible(!isFailure && !content.detail.isEmpty());
    const bool hasProgress = !isFailure && content.progress.has_value();
    // Clamped before rounding: 0.426 gives 43, 1.7 gives 100 and -0.2 gives 0.
    const int percent = hasProgress ? int(std::lround(std::clamp(*content.progress, 0.0, 1.0) * 100)) : 0;
    progressBar_->setValue(percent);
    progressBar_->setVisible(hasProgress);
    progressText_->setText(QStringLiteral("%") + QString::number(percent));
    progressText_->setVisible(hasProgress);
    error_->setText(content.errorText.value_or(QString()));
    error_->setToolTip(content.errorText.value_or(QString()));
    error_->setVisible(isFailure);
    reference_->setText(QStringLiteral("Hata referansı: ") + content.errorReference);
    reference_->setVisible(isFailure && !content.errorReference.isEmpty());
    technical_->setText(content.technicalDetails);
    technical_->setVisible(isFailure && !content.technicalDetails.isEmpty());
    retry_->setVisible(isFailure && content.hasRetry);
    // Until the screen itself is shown the button is not visible and takes no focus here;
    // showEvent gives it the focus then.
    if (retry_->isVisible() || (isVisible() && isFailure && content.hasRetry)) retry_->setFocus();
}

void BrandedSplashScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // isHidden reflects the button's own setting, whereas isVisible also depends on its parents
    // being shown.
    if (!retry_->isHidden()) retry_->setFocus();
}

void BrandedSplashScreen::keyPressEvent(QKeyEvent* event) {
    // Handled on the screen itself, so Enter reaches the retry without the button having the
    // focus, provided the key event arrives here. Without a retry on offer the key goes on to the
    // base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !retry_->isHidden()) {
        retry_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace korvala
