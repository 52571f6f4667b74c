/*
 * Builds a flat, fixed-size button owned by the given parent and leaves its click handling to the
 * caller.
 */
#include "presentation/widgets/back_button.h"

#include <QPushButton>

namespace korvala {

QPushButton* makeBackButton(QWidget* parent, const QString& toolTip) {
    auto* back = new QPushButton(QStringLiteral("←"), parent);
    back->setObjectName(QStringLiteral("backButton"));
    back->setToolTip(toolTip);
    back->setFlat(true);
    back->setFixedSize(40, 40);
    // A mouse click leaves the keyboard focus where it was.
    back->setFocusPolicy(Qt::TabFocus);
    return back;
}

}  // namespace korvala
