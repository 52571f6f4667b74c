#pragma once

#include <QString>
#include <functional>
#include <optional>

class QBoxLayout;
class QColor;
class QPixmap;
class QPushButton;
class QScrollArea;
class QLabel;
class QLineEdit;
class QWidget;

// The pieces both e-Arşiv dialogs are built of, so they look alike.
namespace korvala::gib_parts {

// A receipt mark, the title and subtitle (object names "gibTitle", "gibSubtitle") and a close
// button ("gibClose", tooltip "Kapat") calling `onClose`.
QWidget* header(QWidget* parent, const QString& title, const QString& subtitle, std::function<void()> onClose);
QLabel* infoBox(QWidget* parent, const QString& text);
QLabel* caption(QWidget* parent, const QString& text);
QLabel* muted(QWidget* parent, const QString& text);
// A red line under a field, hidden while empty.
QLabel* errorLine(QWidget* parent);
void setError(QLabel* line, const std::optional<QString>& text);
// Caption, field and (when `error` is given) error line added to `layout`; the field.
QLineEdit* field(QWidget* parent, QBoxLayout* layout, const QString& label, const QString& hint, QLabel** error);

// A filled button, 46 high, greyed while disabled.
QPushButton* actionButton(QWidget* parent, const QString& text, const QString& name, const QColor& fill);
// Digits only, at most `maxDigits`, the numeric keyboard.
QLineEdit* digitsField(QWidget* parent, int maxDigits);
// The red box of an operation's failure, hidden until it has a text.
QLabel* errorBox(QWidget* parent);

// A receipt with a torn foot: the bundled fonts have no glyph for it.
QPixmap receiptIcon(const QColor& colour, int size);
// Makes `scroll` as tall as `shown` (its content when none) at the width it has, or
// `available` when that is less.
void fitHeight(QScrollArea* scroll, int available, QWidget* shown = nullptr);

// `content` in a frameless scroll area as tall as the content, or `available` when that is less.
QScrollArea* scrolling(QWidget* content, int available);
// The height a dialog over `parent` may take: its window's, less a margin; none without one.
int availableHeight(const QWidget* parent);

}  // namespace korvala::gib_parts
