#pragma once

#include <QString>

class QPushButton;
class QWidget;

namespace korvala {

// The "←" of a page's title bar: flat, reached with Tab, named "backButton" for the tests.
QPushButton* makeBackButton(QWidget* parent, const QString& toolTip = QStringLiteral("Geri"));

}  // namespace korvala
