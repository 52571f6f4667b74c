#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace korvala {

// Shown when the orders could not be loaded and nothing was shown before.
class OrdersErrorView final : public QWidget {
    Q_OBJECT
public:
    explicit OrdersErrorView(std::function<void()> retry, QWidget* parent = nullptr);
    QPushButton* retryButton() const { return retry_; }

private:
    QPushButton* retry_;
};

// A receipt icon, the message and the owner's action under it.
class OrdersEmptyView final : public QWidget {
    Q_OBJECT
public:
    OrdersEmptyView(QWidget* action, QWidget* parent = nullptr);
    void setMessage(const QString& message);
    QLabel* messageLabel() const { return message_; }

private:
    QLabel* message_;
};

}  // namespace korvala
