#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;

namespace korvala {

// The selection mode's bar, scrolling sideways: "<n> Seçildi", then select all, the two direct
// status changes, cancel, delete and leave. Every button stays enabled; what an empty
// selection does is the handlers' business.
class OrdersQuickActionBar final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> selectAll;
        std::function<void(const QString& status)> changeStatus;
        std::function<void()> cancel;
        std::function<void()> remove;
        std::function<void()> leave;
    };

    OrdersQuickActionBar(Actions actions, QWidget* parent = nullptr);

    void setSelectedCount(int count);
    QLabel* countLabel() const { return count_; }
    // In the bar's order: "Tümünü Seç", "Hazırlanıyor", "Hazır", "İptal", "Sil", "Vazgeç".
    const std::vector<QPushButton*>& buttons() const { return buttons_; }

private:
    QPushButton* batchButton(const QColor& colour, const QString& icon, const QString& label, std::function<void()> action);

    const Actions actions_;
    QLabel* count_;
    std::vector<QPushButton*> buttons_;
};

}  // namespace korvala
