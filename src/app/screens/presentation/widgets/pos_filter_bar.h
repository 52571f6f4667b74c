#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QButtonGroup;
class QHBoxLayout;
class QPushButton;
class QScrollArea;

namespace korvala {

struct PosFilterChipData {
    QString value;
    QString label;
    // Shown after the label, "Borçlu (12)".
    std::optional<int> count;
    // The chip's colour while chosen; none: the theme's accent.
    std::optional<QColor> color;
    QIcon icon;
};

// A sideways-scrolling row of chips of which one is chosen; choosing one reports its value.
class PosFilterBar final : public QWidget {
    Q_OBJECT

public:
    explicit PosFilterBar(QWidget* parent = nullptr);

    void setChips(std::vector<PosFilterChipData> chips, const QString& selectedValue);
    void setOnSelected(std::function<void(const QString& value)> onSelected) { onSelected_ = std::move(onSelected); }
    QString selectedValue() const;
    std::vector<QPushButton*> chipButtons() const { return buttons_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showChosenColours();
    void fitStrip();

    QHBoxLayout* row_ = nullptr;
    QWidget* strip_;
    QScrollArea* scroll_ = nullptr;
    int height_ = 0;
    int minimumWidth_ = 0;
    bool isPlaced_ = false;
    QButtonGroup* group_;
    std::vector<PosFilterChipData> chips_;
    std::vector<QPushButton*> buttons_;
    std::function<void(const QString&)> onSelected_;
};

struct PosActiveFilter {
    QString label;
    std::function<void()> onRemove;
};

// The filters in force as removable chips ("Filtreyi kaldır") in a sideways-scrolling row,
// with "Temizle" for all; hidden while none is in force.
class PosActiveFilterBar final : public QWidget {
    Q_OBJECT

public:
    explicit PosActiveFilterBar(QWidget* parent = nullptr);

    void setFilters(std::vector<PosActiveFilter> filters, std::function<void()> onClearAll);
    std::vector<QPushButton*> removeButtons() const { return removeButtons_; }
    QPushButton* clearAllButton() const { return clearAll_; }

private:
    QHBoxLayout* row_;
    QScrollArea* scroll_;
    QPushButton* clearAll_;
    std::vector<PosActiveFilter> filters_;
    std::vector<QPushButton*> removeButtons_;
    std::function<void()> onClearAll_;
};

}  // namespace korvala
