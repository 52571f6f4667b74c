#pragma once

#include <QWidget>
#include <functional>

#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/sales/mixed_payment_split.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QGridLayout;

namespace korvala {

class KarmaPaymentSummaryBar;

// The mixed payment's split panel with its confirm and cancel buttons. It keeps only the three
// texts; everything shown is read again from them and the total.
class MixedPaymentEditor final : public QWidget {
public:
    using Field = MixedPaymentSplit::Field;
    struct Callbacks {
        // Cash tendered, card, debt.
        // Cash handed over, card and debt.
        std::function<void(MoneyCents, MoneyCents, MoneyCents)> onMixedPaymentChanged;
        // Queued after the split was stored.
        std::function<void()> onSubmit;
        std::function<void()> onCancel;
        std::function<void(AppNotice)> notify;
    };

    MixedPaymentEditor(Callbacks callbacks, QWidget* parent = nullptr);

    void setInputs(MoneyCents total, bool hasCustomer, bool isBlocked);
    void clearFields();
    MixedPaymentSplit split() const;

    QLineEdit* field(Field which) const;
    QPushButton* quickFill(Field which) const;
    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* cancelButton() const { return cancel_; }
    KarmaPaymentSummaryBar* summary() const { return summary_; }
    QLabel* validBadge() const { return validBadge_; }

    // The narrowest an amount field is laid out; narrower, its box goes to the next row.
    int minimumFieldWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void changed();
    void refresh();
    void submit();
    void arrange();
    // How many of the shown boxes stand side by side at this panel width.
    int columnsFor(int width) const;
    int shownBoxes() const { return hasCustomer_ ? 3 : 2; }

    Callbacks callbacks_;
    MoneyCents total_;
    bool hasCustomer_ = false;
    bool isBlocked_ = false;
    QLabel* validBadge_ = nullptr;
    KarmaPaymentSummaryBar* summary_ = nullptr;
    QWidget* fieldBoxes_[3]{};
    QLineEdit* fields_[3]{};
    QPushButton* chips_[3]{};
    QGridLayout* grid_ = nullptr;
    int arrangedColumns_ = 1;
    QPushButton* confirm_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace korvala
