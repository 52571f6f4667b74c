/*
 * Builds the shared frame of the admin pages: dark style, top bar, busy and refusal panes, and the
 * access check. adminCentreRoot() prepares a page and returns a stack to be filled with panes, and
 * clearCentreRoot() empties that stack so that new content can be put in. The widgets belong to
 * their Qt parents, so callers do not delete them.
 */
#include "presentation/pages/admin/admin_centre_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "config/router.h"
#include "platform/state/provider_container.h"
#include "presentation/widgets/back_button.h"
#include "presentation/widgets/rbac_guard.h"

namespace korvala {

// Each rule starts with the page's object name, which confines the style to that page and its
// children. The arguments fill %1 to %6 by position, so their order has to follow the numbers in
// the text.
QString admin_dark::styleSheet(const QString& name) {
    return QStringLiteral(
               "#%1 { background: %2; }"
               "#%1 QLabel { color: %3; background: transparent; }"
               "#%1 QLineEdit, #%1 QComboBox { background: %4; color: %3; border: 1px solid %5; border-radius: 8px;"
               " padding: 6px 10px; }"
               "#%1 QComboBox QAbstractItemView { background: %4; color: %3; selection-background-color: %5; }"
               "#%1 QPushButton { background: %4; color: %3; border: 1px solid %5; border-radius: 8px; padding: 6px 12px; }"
               "#%1 QPushButton:focus { border: 1px solid #60A5FA; }"
               "#%1 QListWidget { background: transparent; border: none; outline: none; }"
               "#%1 QListWidget::item { border: none; margin: 0px; }"
               "#%1 QListWidget::item:selected { background: transparent; }"
               "#%1 QTabBar::tab { background: transparent; color: %6; padding: 8px 18px; border: none; }"
               "#%1 QTabBar::tab:selected { color: %3; border-bottom: 2px solid #60A5FA; }"
               "#%1 QScrollBar:vertical { background: %2; width: 8px; }"
               "#%1 QScrollBar::handle:vertical { background: %5; border-radius: 4px; }")
        .arg(name, admin_dark::background.name(), admin_dark::text.name(), admin_dark::card.name(),
             admin_dark::line.name(), admin_dark::muted.name());
}

// Returns a layout not yet attached to anything; the caller places it and may append buttons. The
// title label is handed out through titleLabel when that is not null, for pages that change their
// title later.
QHBoxLayout* adminTopBar(QWidget* page, ProviderContainer& container, const QString& title, QLabel** titleLabel,
                         const QString& fallback) {
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 10, 12, 10);
    bar->setSpacing(8);
    QPushButton* back = makeBackButton(page);
    // With the page as context the connection ends when the page does. The container is captured
    // by reference and has to outlive the page, while the fallback is copied.
    QObject::connect(back, &QPushButton::clicked, page, [&container, fallback] {
        const std::shared_ptr<Router> router = container.read(routerProvider);
        if (!router) return;
        // A page opened directly has nothing beneath it to return to, so it goes to the fallback
        // route instead.
        if (router->canPop()) {
            router->pop();
        } else {
            router->go(fallback);
        }
    });
    bar->addWidget(back);
    auto* label = new QLabel(title, page);
    label->setObjectName(QStringLiteral("centreTitle"));
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 1.3);
    font.setBold(true);
    label->setFont(font);
    // The stretch gives the title the spare width, which pushes buttons added later to the right
    // edge.
    bar->addWidget(label, 1);
    if (titleLabel) *titleLabel = label;
    return bar;
}

QPushButton* adminBarButton(QWidget* parent, const QString& symbol, const QString& toolTip, const QString& objectName) {
    auto* button = new QPushButton(symbol, parent);
    button->setObjectName(objectName);
    button->setToolTip(toolTip);
    // The visible text is just a symbol, so assistive tools get the tooltip's words as the name.
    button->setAccessibleName(toolTip);
    button->setFixedSize(40, 36);
    return button;
}

QWidget* adminRefusal(QWidget* parent, const QString& text) {
    auto* refusal = new QLabel(text, parent);
    refusal->setObjectName(QStringLiteral("refusalText"));
    refusal->setAlignment(Qt::AlignCenter);
    refusal->setWordWrap(true);
    return refusal;
}

QStackedWidget* adminCentreRoot(QWidget* page, const QString& name) {
    page->setObjectName(name);
    // Qt does not paint a style sheet background on a plain QWidget subclass without this
    // attribute.
    page->setAttribute(Qt::WA_StyledBackground);
    // The name has to equal the object name set above, or none of the rules would match.
    page->setStyleSheet(admin_dark::styleSheet(name));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* root = new QStackedWidget(page);
    layout->addWidget(root);
    return root;
}

void clearCentreRoot(QStackedWidget* root) {
    while (root->count() > 0) {
        // Removing a widget shifts the others down, so the next one is again at index 0.
        QWidget* old = root->widget(0);
        root->removeWidget(old);
        // removeWidget() does not delete the widget. Deletion waits for the event loop because the
        // call may come from a signal of a button inside that very pane.
        old->deleteLater();
    }
}

QWidget* adminBusyPane(QWidget* parent) {
    auto* pane = new QWidget(parent);
    auto* layout = new QVBoxLayout(pane);
    auto* busy = new QProgressBar(pane);
    busy->setObjectName(QStringLiteral("busyIndicator"));
    // An empty range makes the bar show ongoing activity instead of a percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setMaximumHeight(4);
    layout->addWidget(busy);
    layout->addStretch(1);
    return pane;
}

QWidget* adminListPane(QListWidget* list, QWidget* parent) {
    list->setSpacing(4);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    auto* pane = new QWidget(parent);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(16, 0, 16, 0);
    // The layout also makes the pane the list's parent, so the list is deleted with the pane.
    layout->addWidget(list);
    return pane;
}

bool mayEnterCentre(const AuthUser* user, Permission permission) {
    // Either grant is enough: an admin enters without holding the centre's own permission.
    return isAdminGranted(user) || isPermissionGranted(user, permission);
}

}  // namespace korvala
