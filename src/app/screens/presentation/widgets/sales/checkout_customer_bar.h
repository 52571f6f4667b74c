#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "config/theme/pos_color_palette.h"
#include "domain/repositories/customer_entity.h"

class QDialog;
class QLabel;
class QPushButton;

namespace korvala {

class ProviderContainer;

// What the checkout's customer row shows for the sale's customer.
struct CheckoutCustomerView {
    enum class Tone { alert, accent, muted };

    bool hasCustomer = false;
    QString avatar;
    QString name;
    QString phone;
    QString balanceLabel;
    double amount = 0.0;
    Tone tone = Tone::muted;

    static CheckoutCustomerView of(const std::optional<CustomerEntity>& customer);
    // The balance line's colour: read at the counter at a glance, so no faint grey.
    static QColor toneColour(Tone tone, const PosColorPalette& colors);
    // At this window width the picker opens as a dialog; below it as a bottom sheet.
    static constexpr int dialogMinWidth = 600;
};

// The sale's customer with its balance; opens the shared customer picker to choose or change
// it and reports the choice only. The container must outlive the bar.
class CheckoutCustomerBar final : public QWidget {
public:
    CheckoutCustomerBar(ProviderContainer& container, std::function<void(std::optional<CustomerEntity>)> onCustomerSelected,
                        QWidget* parent = nullptr);

    void setCustomer(std::optional<CustomerEntity> customer);
    void openPicker();

    // The open picker (dialog or sheet), if any.
    QDialog* picker() const { return picker_.data(); }
    bool isPickerSheet() const { return isSheet_; }
    QPushButton* chooseButton() const { return choose_; }
    QPushButton* clearButton() const { return clear_; }
    QLabel* avatarLabel() const { return avatar_; }
    QLabel* balanceLabel() const { return balance_; }

private:
    void render();

    ProviderContainer& container_;
    const std::function<void(std::optional<CustomerEntity>)> onCustomerSelected_;
    std::optional<CustomerEntity> customer_;
    QPushButton* choose_ = nullptr;
    QWidget* selectedRow_ = nullptr;
    QPushButton* open_ = nullptr;
    QLabel* avatar_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* phone_ = nullptr;
    QLabel* balance_ = nullptr;
    QPushButton* clear_ = nullptr;
    QPointer<QDialog> picker_;
    bool isSheet_ = false;
};

}  // namespace korvala
