#include "presentation/pages/login_page.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/app_auth_notifier.h"
#include "presentation/pages/sign_in_parts.h"
#include "providers/auth_providers.h"

namespace korvala {

namespace {

constexpr int kLogoSize = 96;

QPixmap roundedLogo(const QString& path) {
    const QPixmap source(path);
    if (source.isNull()) return {};
    QPixmap logo(kLogoSize, kLogoSize);
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, kLogoSize, kLogoSize), 22, 22);
    painter.setClipPath(clip);
    painter.drawPixmap(QRect(0, 0, kLogoSize, kLogoSize), source);
    return logo;
}

QPushButton* wayButton(const QString& label, const QString& glyph, bool isPrimary, const PosColorPalette& colours,
                       QWidget* parent) {
    auto* button = new QPushButton(glyph + QStringLiteral("  ") + label, parent);
    button->setFixedHeight(60);
    button->setCursor(Qt::PointingHandCursor);
    if (isPrimary) {
        button->setStyleSheet(QStringLiteral("QPushButton { color: white; font-weight: 700; border: none; border-radius: 14px;"
                                             " background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2); }"
                                             " QPushButton:focus { border: 2px solid %3; }")
                                  .arg(colours.accent.name(), colours.accent.darker(125).name(), colours.textPrimary.name()));
    } else {
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; background: %2; border: 1px solid %3;"
                                             " border-radius: 14px; } QPushButton:focus { border: 2px solid %4; }")
                                  .arg(colours.textPrimary.name(), colours.surface.name(), colours.border.name(),
                                       colours.accent.name()));
    }
    return button;
}

}  // namespace

QString LoginPage::defaultLogoPath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/assets/branding/app/icon-color-192.png"));
}

LoginPage::LoginPage(ProviderContainer& container, Router& router, QWidget* parent, QString logoPath) : QWidget(parent) {
    setObjectName(QStringLiteral("loginPage"));
    setProperty("posRole", QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    const PosColorPalette& colours = posColors(this);
    const std::shared_ptr<AppAuthNotifier> auth = container.read(authNotifierProvider.notifier);
    const std::optional<QString> reason = auth->getLastLogoutReason();
    const std::optional<QString> code = auth->getLastLogoutCode();

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    content_ = new QWidget(scroll);
    content_->setObjectName(QStringLiteral("loginContent"));
    scroll->setWidget(content_);
    auto* column = new QVBoxLayout(content_);
    column->setSpacing(14);
    column->addStretch(1);

    auto* logo = new QLabel(content_);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setFixedSize(kLogoSize, kLogoSize);
    logo->setAlignment(Qt::AlignCenter);
    const QPixmap image = roundedLogo(logoPath.isEmpty() ? defaultLogoPath() : logoPath);
    isLogoImage_ = !image.isNull();
    logo->setPixmap(isLogoImage_ ? image : sign_in_parts::storefrontIcon(colours.accent, 72).pixmap(72, 72));
    column->addWidget(logo, 0, Qt::AlignHCenter);

    auto* title = new QLabel(QStringLiteral("Korvala OS"), content_);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 2.2);
    titleFont.setWeight(QFont::ExtraBold);
    title->setFont(titleFont);
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto* greeting = new QLabel(QStringLiteral("Hoş Geldiniz"), content_);
    greeting->setProperty("posRole", QStringLiteral("secondaryText"));
    column->addWidget(greeting, 0, Qt::AlignHCenter);

    if (reason && !reason->isEmpty() && code != QStringLiteral("MANUAL_LOGOUT")) {
        auto* box = new sign_in_parts::MessageBox(colours.warning.tint, colours.warning.border, colours.warning.text, content_);
        box->setObjectName(QStringLiteral("reasonBox"));
        box->setHeading(QStringLiteral("ℹ  Önceki Oturum Kapanma Nedeni"));
        box->setText(*reason);
        reasonBox_ = box;
        column->addWidget(box);
    }
    column->addSpacing(8);

    Router* const routerPointer = &router;
    auto* create = wayButton(QStringLiteral("Hesap Oluştur"), QStringLiteral("+"), true, colours, content_);
    create->setObjectName(QStringLiteral("createAccount"));
    connect(create, &QPushButton::clicked, this, [routerPointer] { routerPointer->go(QStringLiteral("/register")); });
    column->addWidget(create);
    auto* signIn = wayButton(QStringLiteral("Giriş Yap"), QStringLiteral("→"), false, colours, content_);
    signIn->setObjectName(QStringLiteral("signIn"));
    connect(signIn, &QPushButton::clicked, this, [routerPointer] { routerPointer->go(QStringLiteral("/login/form")); });
    column->addWidget(signIn);
    auto* forgot = new QPushButton(QStringLiteral("Şifremi unuttum"), content_);
    forgot->setObjectName(QStringLiteral("forgotPassword"));
    forgot->setFlat(true);
    forgot->setCursor(Qt::PointingHandCursor);
    forgot->setStyleSheet(QStringLiteral("QPushButton { color: %1; text-decoration: underline; border: none; background: transparent; }")
                              .arg(colours.accent.name()));
    connect(forgot, &QPushButton::clicked, this, [this, routerPointer] {
        // On top, so leaving the recovery screen comes back here.
        GuardedTaskRunner::start(this, [](Router* target) -> QCoro::Task<> {
            co_await target->push(QStringLiteral("/forgot-password"));
        }(routerPointer), QStringLiteral("forgot password"));
    });
    column->addWidget(forgot, 0, Qt::AlignHCenter);
    column->addStretch(1);
    firstFocus_ = signIn;
    const int side = sign_in_parts::sideMargin(width(), 28);
    column->setContentsMargins(side, 32, side, 32);
}

bool LoginPage::isReasonBoxShown() const { return reasonBox_ != nullptr; }

int LoginPage::sideMargin() const { return content_->layout()->contentsMargins().left(); }

void LoginPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!std::exchange(isFocusPlaced_, true)) firstFocus_->setFocus();
}

void LoginPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int side = sign_in_parts::sideMargin(width(), 28);
    content_->layout()->setContentsMargins(side, 32, side, 32);
}

}  // namespace korvala
