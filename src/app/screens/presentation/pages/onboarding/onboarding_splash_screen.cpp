#include "presentation/pages/onboarding/onboarding_splash_screen.h"

#include <QCoreApplication>
#include <QDir>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "presentation/pages/sign_in_parts.h"
#include "presentation/widgets/onboarding/onboarding_form_elements.h"
#include "presentation/widgets/onboarding/onboarding_header.h"

namespace korvala {

namespace {

constexpr int kTop = 40;


}  // namespace

QString OnboardingSplashScreen::defaultMarkPath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/assets/branding/app/mark-color-112.png"));
}

OnboardingSplashScreen::OnboardingSplashScreen(Router& router, QWidget* parent, QString markPath) : QWidget(parent) {
    setObjectName(QStringLiteral("onboardingSplash"));
    setProperty("posRole", QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setProperty("posRole", QStringLiteral("plain"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    auto* holder = new QWidget(scroll);
    scroll->setWidget(holder);
    auto* holderColumn = new QVBoxLayout(holder);
    holderColumn->addStretch(1);
    content_ = new QWidget(holder);
    holderColumn->addWidget(content_);
    holderColumn->addStretch(1);
    auto* column = new QVBoxLayout(content_);
    column->setSpacing(12);

    auto* mark = new QLabel(content_);
    mark->setObjectName(QStringLiteral("mark"));
    mark->setFixedSize(96, 96);
    mark->setAlignment(Qt::AlignCenter);
    const QPixmap image(markPath.isEmpty() ? defaultMarkPath() : markPath);
    isMarkImage_ = !image.isNull();
    mark->setPixmap(isMarkImage_ ? image.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                 : sign_in_parts::storefrontIcon(PosFixedColors::brandGreen, 64).pixmap(64, 64));
    column->addWidget(mark, 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("Korvala OS"), content_);
    title->setObjectName(QStringLiteral("brandTitle"));
    QFont titleFont = title->font();
    titleFont.setPointSize(28);
    titleFont.setWeight(QFont::ExtraBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    title->setFont(titleFont);
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto* tagline = new QLabel(QStringLiteral("Perakende Yönetim Sistemi"), content_);
    tagline->setProperty("posRole", QStringLiteral("secondaryText"));
    QFont taglineFont = tagline->font();
    taglineFont.setPointSize(13);
    tagline->setFont(taglineFont);
    column->addWidget(tagline, 0, Qt::AlignHCenter);
    column->addSpacing(24);
    auto* headline = new QLabel(QStringLiteral("İşletmenizi dakikalar içinde\nsatışa hazır hale getirin."), content_);
    headline->setObjectName(QStringLiteral("headline"));
    headline->setAlignment(Qt::AlignCenter);
    headline->setWordWrap(true);
    QFont headlineFont = headline->font();
    headlineFont.setPointSizeF(headlineFont.pointSizeF() * 1.6);
    headlineFont.setWeight(QFont::ExtraBold);
    headline->setFont(headlineFont);
    column->addWidget(headline);
    column->addSpacing(28);
    QPushButton* start = onboardingGreenButton(QStringLiteral("➤  Devam Et"), 56, 16, content_);
    start->setObjectName(QStringLiteral("startButton"));
    Router* const target = &router;
    connect(start, &QPushButton::clicked, this, [target] { target->go(QStringLiteral("/onboarding/business")); });
    column->addWidget(start);
    start_ = start;

    fade_ = new QGraphicsOpacityEffect(content_);
    fade_->setOpacity(0);
    content_->setGraphicsEffect(fade_);
    entranceAnimation_ = new QVariantAnimation(this);
    entranceAnimation_->setDuration(800);
    entranceAnimation_->setStartValue(0.0);
    entranceAnimation_->setEndValue(1.0);
    entranceAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(entranceAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        entrance_ = value.toDouble();
        placeContent();
    });
    placeContent();
}

int OnboardingSplashScreen::sideMargin() const { return content_->layout()->contentsMargins().left(); }

void OnboardingSplashScreen::placeContent() {
    fade_->setOpacity(entrance_);
    // Slides up from 6 % of its own height below its place.
    const int offset = int((1.0 - entrance_) * 0.06 * content_->height());
    const int side = onboardingMargin(width(), 25, 28);
    content_->layout()->setContentsMargins(side, kTop + offset, side, std::max(0, kTop - offset));
}

void OnboardingSplashScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (entranceAnimation_->state() == QAbstractAnimation::Stopped && entrance_ == 0) entranceAnimation_->start();
    start_->setFocus();
}

void OnboardingSplashScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        start_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OnboardingSplashScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeContent();
}

}  // namespace korvala
