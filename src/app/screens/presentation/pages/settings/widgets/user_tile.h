#pragma once

#include <QWidget>

#include "presentation/controllers/user_management_forms.h"

namespace korvala {

// One account on the users page, drawn in one piece (a page of two hundred stays quick to
// open): avatar, name, role, the device-only note, and "Yetkiler" with a chevron or the
// "Salt Okunur" chip. A card in the grid, a plain row in the list. Focusable; the page moves
// the focus and reads Enter and Delete.
class UserTile final : public QWidget {
    Q_OBJECT
public:
    UserTile(UserTileView view, bool isCard, int height, QWidget* parent = nullptr);

    const UserTileView& view() const { return view_; }
    // Where "Yetkiler" is drawn; empty on a read-only tile.
    QRect permissionsRect() const;
    QSize sizeHint() const override;

signals:
    void pressed();
    void permissionsPressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QRect trailingRect() const;

    const UserTileView view_;
    const bool isCard_;
    bool isHovered_ = false;
};

}  // namespace korvala
