#pragma once

#include <QColor>
#include <QString>

#include "domain/models/permission.h"

class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace korvala {

class ProviderContainer;
struct AuthUser;

// The centres' dark look, whatever the shop's theme.
namespace admin_dark {
inline const QColor background{0x0F, 0x17, 0x2A};
inline const QColor card{0x1E, 0x29, 0x3B};
inline const QColor line{0x33, 0x41, 0x55};
inline const QColor text{0xE2, 0xE8, 0xF0};
inline const QColor muted{0x94, 0xA3, 0xB8};
inline const QColor green{0x16, 0xA3, 0x4A};
inline const QColor red{0xDC, 0x26, 0x26};
inline const QColor darkRed{0x7F, 0x1D, 0x1D};
inline const QColor orange{0xEA, 0x58, 0x0C};
inline const QColor blue{0x25, 0x63, 0xEB};
inline const QColor purple{0x7C, 0x3A, 0xED};
// The style sheet of a centre's root widget (object name `name`) and its children.
QString styleSheet(const QString& name);
}  // namespace admin_dark

// Back arrow, title and room for buttons at the right; the arrow pops the router, or goes to
// `fallback` when there is nothing to pop.
QHBoxLayout* adminTopBar(QWidget* page, ProviderContainer& container, const QString& title, QLabel** titleLabel = nullptr,
                         const QString& fallback = QStringLiteral("/admin"));
// A flat square button of the top bar.
QPushButton* adminBarButton(QWidget* parent, const QString& symbol, const QString& toolTip, const QString& objectName);
// The centred refusal line on the dark background, filling `page`.
QWidget* adminRefusal(QWidget* parent, const QString& text);
// Gives `page` the dark look under the object name `name` and returns the stack that holds
// either its content or its refusal.
QStackedWidget* adminCentreRoot(QWidget* page, const QString& name);
// Removes what the stack shows (deleted later, as a slot of it may be running).
void clearCentreRoot(QStackedWidget* root);
// A thin running bar at the top, for while a list loads.
QWidget* adminBusyPane(QWidget* parent);
// The list of cards, kept clear of the window's edges.
QWidget* adminListPane(QListWidget* list, QWidget* parent);
// Admin, owner and sysadmin, or a user who holds `permission`.
bool mayEnterCentre(const AuthUser* user, Permission permission);

}  // namespace korvala
