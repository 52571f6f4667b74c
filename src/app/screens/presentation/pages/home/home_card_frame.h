#pragma once

#include <QColor>
#include <QFrame>
#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace korvala {

class ElidedLabel;

// The home page's bordered surface card; with a title, a small bar in `accent` before it.
class HomeCardFrame : public QFrame {
    Q_OBJECT
public:
    explicit HomeCardFrame(QWidget* parent = nullptr, int radius = 16);
    // Adds the title row to the card's column.
    ElidedLabel* addTitle(const QString& title, const QColor& accent);
    QVBoxLayout* column() const { return column_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const int radius_;
    QVBoxLayout* column_;
};

// Something the user opens: by mouse, or with Enter or Space when focused. Hovered and
// focused it is highlighted. Without an action it is disabled and says why in its tooltip.
class HomeTapArea : public QWidget {
    Q_OBJECT
public:
    HomeTapArea(std::function<void()> onTap, QWidget* parent = nullptr, int radius = 12);
    void tap();
    void setFill(const QColor& fill, const QColor& border) {
        fill_ = fill;
        border_ = border;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    const std::function<void()> onTap_;
    const int radius_;
    QColor fill_;
    QColor border_;
    bool isHovered_ = false;
};

// A one-line label in `colour`, bold when asked, its font scaled by `scale`.
ElidedLabel* homeLabel(QWidget* parent, const QString& text, const QColor& colour, bool isBold = false, double scale = 1.0);
// A round or rounded badge holding a glyph: the tint of `accent` behind it.
QWidget* homeGlyphBadge(QWidget* parent, const QString& glyph, const QColor& accent, int side, bool isRound = false);

}  // namespace korvala
