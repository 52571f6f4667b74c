#pragma once

#include <QColor>
#include <QWidget>
#include <optional>
#include <vector>

#include "infrastructure/repositories/end_of_day_records.h"
#include "presentation/controllers/movement_filter.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace korvala {

// One movement as a card, painted in one go: a day can hold thousands of them.
class EndOfDayMovementCard final : public QWidget {
    Q_OBJECT

public:
    EndOfDayMovementCard(const DailyMovementLine& line, QWidget* parent = nullptr);

    QColor color() const;
    MovementIcon icon() const { return style_.icon; }
    const QString& titleText() const { return title_; }
    const std::optional<QString>& methodText() const { return method_; }
    const QString& nameText() const { return name_; }
    const std::optional<QString>& detailText() const { return detail_; }
    const QString& amountText() const { return amount_; }
    const QString& timeText() const { return time_; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSizeHint() const override { return QSize(200, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const MovementFilter::Style style_;
    const QString title_;
    const std::optional<QString> method_;
    const QString name_;
    const std::optional<QString> detail_;
    const QString amount_;
    const QString time_;
};

// The day's movements: the five filter chips, the first 20 cards of the chosen one and
// "Tümünü Göster" for the rest. A new list shows its first 20 again; the chip stays. The chips
// and the button take Space. Main thread.
class EndOfDayMovementsPanel final : public QWidget {
    Q_OBJECT

public:
    explicit EndOfDayMovementsPanel(QWidget* parent = nullptr);

    void setMovements(std::vector<DailyMovementLine> movements);
    void choose(MovementFilter::Key key);
    void showAll();

    MovementFilter::Key filter() const { return filter_; }
    bool isShowingAll() const { return isShowingAll_; }
    QPushButton* chip(MovementFilter::Key key) const;
    QPushButton* showAllButton() const { return showAllButton_; }
    QLabel* notice() const { return notice_; }
    std::vector<EndOfDayMovementCard*> cards() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();
    void styleChips();

    std::vector<DailyMovementLine> movements_;
    MovementFilter::Key filter_ = MovementFilter::Key::all;
    bool isShowingAll_ = false;
    QWidget* chipRow_;
    QWidget* chipScroll_;
    std::vector<QPushButton*> chips_;
    QLabel* notice_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
    QPushButton* showAllButton_;
};

}  // namespace korvala
