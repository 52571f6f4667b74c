#pragma once

#include <QLayout>
#include <QList>

namespace korvala {

// Lays widgets in rows left to right and wraps to the next row when one is full.
class PosFlowLayout final : public QLayout {
public:
    explicit PosFlowLayout(QWidget* parent = nullptr, int spacing = 8);
    ~PosFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override { return minimumSize(); }
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool isApplied) const;

    QList<QLayoutItem*> items_;
    const int gap_;
};

}  // namespace korvala
