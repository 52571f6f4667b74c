/*
 * Builds the about screen and its tappable tiles, and keeps both in step with a notifier that does
 * the work. A tap starts a task on the notifier, and the outcome comes back as a new state, from
 * which the page sets the busy tiles and the message. The widgets must exist before the page
 * subscribes, and the subscription ends before the notifier is disposed. The two blocks are
 * stacked or set side by side according to the body width, which is measured again on each resize.
 */
#include "presentation/pages/settings/about_page.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "infrastructure/services/version_checker.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/about_controller.h"
#include "presentation/pages/settings/settings_page_back.h"
#include "presentation/pages/settings/widgets/full_screen_settings_page.h"
#include "presentation/widgets/korvala_surface.h"
#include "presentation/widgets/pos_spinner.h"
#include "providers/about_support_providers.h"
#include "providers/upkeep_providers.h"

namespace korvala {

namespace {

const QString kTag = QStringLiteral("[AboutPage]");

// Labels wrap, so a long text grows in height instead of forcing the page wider. Without a name
// the object name stays empty.
QLabel* textLabel(const QString& text, QWidget* parent, const char* name = nullptr) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (name) label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Changes a copy of the label's font, so the family and other traits stay. A point size of 0 keeps
// the current size.
void setWeight(QLabel* label, QFont::Weight weight, int pointSize = 0) {
    QFont font = label->font();
    font.setWeight(weight);
    if (pointSize > 0) font.setPointSize(pointSize);
    label->setFont(font);
}

}  // namespace

AboutActionTile::AboutActionTile(const QString& title, const QString& subtitle, const QString& icon,
                                 std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the tile when the pointer enters or leaves, which the hover background in
    // `paintEvent` relies on.
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    title_ = textLabel(title, this);
    setWeight(title_, QFont::Bold);
    auto* sub = textLabel(subtitle, this);
    const PosColorPalette& colors = posColors(this);
    sub->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textSecondary.name()));
    texts->addWidget(title_);
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    icon_ = new QLabel(icon, this);
    icon_->setStyleSheet(QStringLiteral("color: %1; font-size: 16px;").arg(colors.textSecondary.name()));
    // The spinner shares the right end of the row with the icon; `setBusy` shows one and hides the
    // other.
    spinner_ = new PosSpinner(colors.accent, 18, this);
    spinner_->hide();
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addWidget(spinner_, 0, Qt::AlignVCenter);
}

// Disabling the tile is what stops a second tap while the work runs, since a disabled widget gets
// no mouse or key input. It also gives up the keyboard focus if it had it.
void AboutActionTile::setBusy(bool busy) {
    isBusy_ = busy;
    setEnabled(!busy);
    icon_->setVisible(!busy);
    spinner_->setVisible(busy);
}

// Return is the main key and Enter the one on the number pad. These keys end here even without a
// callback; others go to the base class, which passes them on to the parent.
void AboutActionTile::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        if (isEnabled() && onTap_) onTap_();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The tap counts on release and only inside the tile, so dragging off before letting go cancels
// it.
void AboutActionTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && isEnabled() && onTap_) {
        onTap_();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// Draws nothing when the tile is neither focused nor hovered, so the surface behind shows through.
// Hover alone gives the fill; focus adds the ring.
void AboutActionTile::paintEvent(QPaintEvent*) {
    if (!hasFocus() && !underMouse()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const PosColorPalette& colors = posColors(this);
    painter.setPen(hasFocus() ? QPen(colors.accent, 2) : Qt::NoPen);
    painter.setBrush(colors.hover);
    // The ring's pen is 2 wide and reaches 1 pixel to either side of its path, so the rectangle is
    // drawn in by 1 to keep the ring from being cut at the edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
}

AboutPage::AboutPage(ProviderContainer& container, Options options, QWidget* parent)
    : QWidget(parent), container_(container), options_(std::move(options)) {
    setObjectName(QStringLiteral("aboutPage"));
    AboutPageNotifier::Options notifierOptions;
    notifierOptions.notify = options_.notify;
    notifierOptions.dialogContext = [this] { return static_cast<QWidget*>(this); };
    // The update offers are optional here: if reading them throws, the page logs it and goes on
    // without them.
    try {
        notifierOptions.offers = container_.read(updateOfferProvider.notifier);
    } catch (const std::exception& error) {
        qDebug().noquote() << kTag << "no update offers:" << error.what();
    }
    notifier_ = std::make_shared<AboutPageNotifier>(container_.read(aboutControllerProvider), std::move(notifierOptions));
    build();
    // Subscribed after `build()`, because `render` writes to the tiles and the message label.
    subscription_ = notifier_->addListener([this](const AboutPageState& state) { render(state); });
    // The version read once at the start; until then the cached one shows.
    QTimer::singleShot(0, this, [this] {
        VersionChecker().getAppVersion();
        version_->setText(QStringLiteral("Sürüm ") + VersionChecker::displayVersion());
    });
}

// The subscription is cancelled first, so nothing the notifier does while being disposed can call
// `render` on a page that is going away. The child widgets still exist at this point, as the
// QWidget base deletes them later.
AboutPage::~AboutPage() {
    subscription_.cancel();
    notifier_->dispose();
}

void AboutPage::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    frame_ = new FullScreenSettingsPage(QStringLiteral("Uygulama Hakkında"), false, this);
    frame_->onBack = [this] { goBackFromSettingsPage(container_, options_.back, QStringLiteral("AboutPage")); };
    column->addWidget(frame_);

    const PosColorPalette& colors = posColors(this);
    auto* product = new QWidget;
    auto* productColumn = new QVBoxLayout(product);
    productColumn->setSpacing(10);
    auto* icon = new QLabel(QStringLiteral("⌂"), product);
    icon->setObjectName(QStringLiteral("aboutProductIcon"));
    icon->setFixedSize(72, 72);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 18px; font-size: 38px;")
                            .arg(colors.accentTint.name(), colors.accent.name()));
    auto* name = textLabel(QStringLiteral("Korvala OS"), product, "aboutProductName");
    name->setAlignment(Qt::AlignCenter);
    setWeight(name, QFont::Bold, 18);
    version_ = textLabel(QStringLiteral("Sürüm ") + VersionChecker::displayVersion(), product, "aboutVersion");
    version_->setAlignment(Qt::AlignCenter);
    version_->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textSecondary.name()));
    message_ = textLabel(QString(), product, "aboutUpdateMessage");
    message_->setAlignment(Qt::AlignCenter);
    setWeight(message_, QFont::DemiBold);
    message_->hide();
    productColumn->addWidget(icon, 0, Qt::AlignHCenter);
    productColumn->addWidget(name);
    productColumn->addWidget(version_);
    productColumn->addWidget(message_);
    productCard_ = new KorvalaSurface(product, 24);
    productCard_->setObjectName(QStringLiteral("aboutProductCard"));

    actions_ = new QWidget;
    actions_->setObjectName(QStringLiteral("aboutActions"));
    auto* tiles = new QVBoxLayout(actions_);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(16);
    checkTile_ = new AboutActionTile(QStringLiteral("Güncellemeleri denetle"),
                                     QStringLiteral("Kararlı kanaldaki en son sürümü kontrol eder."), QStringLiteral("›"),
                                     [this] { checkForUpdate(); });
    checkTile_->setObjectName(QStringLiteral("aboutCheckTile"));
    reportTile_ = new AboutActionTile(
        QStringLiteral("Sistem Teşhis Raporu Gönder"),
        QStringLiteral("Karşılaştığınız teknik sorunları ve sistem loglarını teknik ekibe iletir."), QStringLiteral("➤"),
        [this] { sendDiagnosticReport(); });
    reportTile_->setObjectName(QStringLiteral("aboutReportTile"));
    tiles->addWidget(new KorvalaSurface(checkTile_, 4));
    tiles->addWidget(new KorvalaSurface(reportTile_, 4));
    setTabOrder(checkTile_, reportTile_);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("aboutBody"));
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("aboutScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    auto* holder = new QVBoxLayout(content);
    holder->setContentsMargins(0, 8, 0, 16);
    // One box layout whose direction can be turned, so `arrange` switches between column and row
    // without moving the widgets to another parent.
    blocks_ = new QBoxLayout(QBoxLayout::TopToBottom);
    holder->addLayout(blocks_);
    // Takes up the spare height, so on a tall window the blocks stay at the top.
    holder->addStretch(1);
    // The order matters: `arrange` sets the stretch by index, 0 for the product card and 1 for the
    // actions.
    blocks_->addWidget(productCard_);
    blocks_->addWidget(actions_);
    frame_->setBody(scroll);
    frame_->setBodyFillsHeight();
    // Needed once here, because `resizeEvent` arranges only when the side-by-side state changes. A
    // page that starts narrow would otherwise keep the layout's default spacing.
    arrange();
}

// Measured from the frame, capped at the maximum body width, so a scroll bar appearing does not
// change the result. A frame 500 wide with margins of 16 on both sides gives 468, if the cap is
// not lower. A frame narrower than its margins gives 0.
int AboutPage::bodyWidth() const {
    const QMargins margins = frame_->bodyMargins();
    return std::max(0, std::min(frame_->width(), FullScreenSettingsPage::maxBodyWidth) - margins.left() - margins.right());
}

void AboutPage::arrange() {
    isSideBySide_ = bodyWidth() >= sideBySideWidth;
    blocks_->setDirection(isSideBySide_ ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    blocks_->setSpacing(isSideBySide_ ? 20 : 16);
    // Side by side the widths are shared 4 to 6: a row of 880 less the gap of 20 leaves 860, so
    // 344 and 516 where the contents allow it. Stacked, the stretch goes back to 0, since it would
    // then share out height.
    blocks_->setStretch(0, isSideBySide_ ? 4 : 0);
    blocks_->setStretch(1, isSideBySide_ ? 6 : 0);
    // Top alignment keeps the shorter block at its own height instead of stretching it to match
    // its neighbour.
    const Qt::Alignment alignment = isSideBySide_ ? Qt::AlignTop : Qt::Alignment();
    blocks_->setAlignment(productCard_, alignment);
    blocks_->setAlignment(actions_, alignment);
}

// Arranges only when the limit is crossed: going from 859 to 860 of body switches, from 860 to
// 1000 does not. The page's layout has already resized the frame when this event arrives, so
// `bodyWidth` sees the new width.
void AboutPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if ((bodyWidth() >= sideBySideWidth) != isSideBySide_) arrange();
}

// Sets everything from the state on each call, so no earlier value lingers. Without a message the
// label is both hidden and emptied.
void AboutPage::render(const AboutPageState& state) {
    checkTile_->setBusy(state.isChecking);
    reportTile_->setBusy(state.isSending);
    message_->setVisible(state.updateMessage.has_value());
    message_->setText(state.updateMessage.value_or(QString()));
    const PosColorPalette& colors = posColors(this);
    const QColor tone = state.isUpdateMessageError ? colors.danger.text : colors.accent;
    message_->setStyleSheet(QStringLiteral("color: %1;").arg(tone.name()));
}

// Shared by the tile and outside callers. Progress and result are not returned here; they reach
// the page through the state listener.
void AboutPage::checkForUpdate() { GuardedTaskRunner::start(this, notifier_->checkForUpdate(), kTag); }

void AboutPage::sendDiagnosticReport() { GuardedTaskRunner::start(this, notifier_->sendDiagnosticReport(), kTag); }

// The container is held by reference and must outlive the route. Pages built here get the default
// options for going back and for notices.
void registerAboutPage(Router& router, ProviderContainer& container) {
    router.registerPage(QStringLiteral("/settings/about"),
                        [&container](const RouteState&) -> QWidget* { return new AboutPage(container); });
}

}  // namespace korvala
