/*
 * Runs an action for a permitted user or shows a refusal dialog. Both entry points read the
 * signed-in user once, turn it into a yes or no with a pure check and pass the result to `decide`,
 * which calls the action or opens the dialog. The entry point holds the user until `decide`
 * returns, so the id and name given to the action by reference stay valid even if the action signs
 * the user out.
 */
#include "presentation/widgets/rbac_guard.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QtGlobal>
#include <algorithm>
#include <exception>
#include <memory>

#include "config/theme/pos_color_palette.h"
#include "domain/models/auth_user.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/route_redirect.h"
#include "providers/auth_providers.h"

namespace korvala {

namespace {

// A failed read counts as nobody signed in, so the check refuses and the exception does not reach
// the caller.
std::shared_ptr<const AuthUser> signedInUser(ProviderContainer& container) {
    try {
        return container.read(currentUserProvider);
    } catch (const std::exception& error) {
        qWarning("rbac guard: the signed-in user could not be read: %s", error.what());
        return nullptr;
    }
}

void decide(QWidget* context, const AuthUser* user, bool isGranted, const GuardedAction& action,
            const QString& actionLabel) {
    if (isGranted && user) {
        // The action's own errors are its screen's; the guard only hands over.
        try {
            // An empty action is skipped without a dialog, since access was granted.
            if (action) action(user->id, user->name);
        } catch (const std::exception& error) {
            qWarning("rbac guard: the action failed: %s", error.what());
        } catch (...) {
            qWarning("rbac guard: the action failed");
        }
        return;
    }
    // A granted action runs even when the window is gone; just the refusal needs one.
    if (!context) return;
    openAccessDeniedDialog(context, actionLabel);
}

}  // namespace

bool isPermissionGranted(const AuthUser* user, Permission permission,
                         const std::optional<std::vector<UserRole>>& allowedRoles) {
    if (!user) return false;
    if (!passesPermissionRule(*user, Permissions::code(permission))) return false;
    // This narrows a permission already passed. No list means no limit, but a list that is given
    // and empty matches no role and refuses everybody.
    return !allowedRoles || std::ranges::find(*allowedRoles, user->role) != allowedRoles->end();
}

bool isAdminGranted(const AuthUser* user) { return user && hasAdministrativeRole(*user); }

void requirePermissionAccess(QWidget* context, ProviderContainer& container, const GuardedAction& action,
                             Permission permission, const QString& actionLabel,
                             std::optional<std::vector<UserRole>> allowedRoles) {
    // Reading the user can run provider code. Should that destroy the window, the guard turns null
    // and `decide` skips the dialog instead of using a dangling parent.
    const QPointer<QWidget> guard(context);
    const std::shared_ptr<const AuthUser> user = signedInUser(container);
    decide(guard.data(), user.get(), isPermissionGranted(user.get(), permission, allowedRoles), action, actionLabel);
}

void requireAdminAccess(QWidget* context, ProviderContainer& container, const GuardedAction& action,
                        const QString& actionLabel) {
    const QPointer<QWidget> guard(context);
    const std::shared_ptr<const AuthUser> user = signedInUser(container);
    decide(guard.data(), user.get(), isAdminGranted(user.get()), action, actionLabel);
}

QString accessDeniedText(const QString& actionLabel) {
    return QStringLiteral("Bu işlem için gerekli yetkiye sahip değilsiniz.\n(İşlem: ") + actionLabel +
           QLatin1Char(')');
}

QDialog* openAccessDeniedDialog(QWidget* parent, const QString& actionLabel) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("accessDeniedDialog"));
    // The dialog frees itself after closing, so a caller that keeps the returned pointer needs a
    // QPointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setWindowTitle(QStringLiteral("Yetki Hatası"));
    auto* layout = new QVBoxLayout(dialog);

    auto* titleRow = new QHBoxLayout;
    auto* icon = new QLabel(dialog);
    icon->setPixmap(dialog->style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(24, 24));
    auto* title = new QLabel(QStringLiteral("Yetki Hatası"), dialog);
    title->setObjectName(QStringLiteral("accessDeniedTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    // Relative to the label's own font: 10 points become 12.
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    title->setFont(bold);
    titleRow->addWidget(icon);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    auto* body = new QLabel(accessDeniedText(actionLabel), dialog);
    body->setObjectName(QStringLiteral("accessDeniedBody"));
    body->setWordWrap(true);
    layout->addWidget(body);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Kapat"), dialog);
    close->setObjectName(QStringLiteral("accessDeniedClose"));
    close->setFlat(true);
    close->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(PosFixedColors::dangerRed.name()));
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // `open` returns at once, where `exec` would hold the caller in a nested event loop until the
    // dialog closed.
    dialog->open();
    return dialog;
}

}  // namespace korvala
