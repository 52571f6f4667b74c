#pragma once

#include <QColor>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "infrastructure/repositories/end_of_day_records.h"
#include "presentation/controllers/movement_filter.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace korvala {

// One movement as its card shows it.
struct EndOfDayMovementCard {
    explicit EndOfDayMovementCard(const DailyMovementLine& line);

    MovementFilter::Style style;
    QString titleText;
    std::optional<QString> methodText;
    QString nameText;
    std::optional<QString> detailText;
    QString amountText;
    QString timeText;
};

// The cards of the list, painted by one widget: a day can hold thousands of them, and only
// those in view are drawn.
class EndOfDayMovementList final : public QWidget {
public:
    static constexpr int spacing = 6;

    explicit EndOfDayMovementList(QWidget* parent = nullptr);

    void setCards(std::vector<EndOfDayMovementCard> cards);
    const std::vector<EndOfDayMovementCard>& cards() const { return cards_; }
    QColor colorOf(const EndOfDayMovementCard& card) const;

    QSize sizeHint() const override { return QSize(320, heightForWidth(std::max(width(), 320))); }
    QSize minimumSizeHint() const override { return QSize(200, 0); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int cardHeight(std::size_t index, int width) const;
    void paintCard(QPainter& painter, const EndOfDayMovementCard& card, const QRect& box) const;
    // The top of each card at `width`, and the total height last.
    const std::vector<int>& offsetsFor(int width) const;

    std::vector<EndOfDayMovementCard> cards_;
    mutable int offsetsWidth_ = -1;
    mutable std::vector<int> offsets_;
    // Each card's detail text width, measured once: the layout asks for heights at several widths.
    mutable std::vector<int> detailAdvances_;
};

// The day's movements: the five filter chips, the first 20 cards of the chosen one and
// "Tümünü Göster" for the rest. A new list shows its first 20 again; the chip stays. The chips
// and the button take Space. Main thread.
class EndOfDayMovementsPanel final : public QWidget {
    Q_OBJECT

public:
    // `ground`: the panel's fill, with the card's bottom corners; none when invalid.
    explicit EndOfDayMovementsPanel(QWidget* parent = nullptr, const QColor& ground = {});

    void setMovements(std::vector<DailyMovementLine> movements);
    // The same list, shared with its report rather than copied.
    void setMovements(std::shared_ptr<const std::vector<DailyMovementLine>> movements);
    void choose(MovementFilter::Key key);
    void showAll();

    MovementFilter::Key filter() const { return filter_; }
    bool isShowingAll() const { return isShowingAll_; }
    QPushButton* chip(MovementFilter::Key key) const;
    QPushButton* showAllButton() const { return showAllButton_; }
    QLabel* notice() const { return notice_; }
    const std::vector<EndOfDayMovementCard>& cards() const { return list_->cards(); }
    EndOfDayMovementList* list() const { return list_; }

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void render();
    void styleChips();

    QColor ground_;
    std::shared_ptr<const std::vector<DailyMovementLine>> movements_ =
        std::make_shared<const std::vector<DailyMovementLine>>();
    MovementFilter::Key filter_ = MovementFilter::Key::all;
    bool isShowingAll_ = false;
    QWidget* chipRow_;
    QWidget* chipScroll_;
    std::vector<QPushButton*> chips_;
    QLabel* notice_;
    EndOfDayMovementList* list_;
    QPushButton* showAllButton_;
};

}  // namespace korvala
