#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "domain/repositories/customer_entity.h"
#include "presentation/controllers/cash_out_controller.h"

namespace korvala {

// What the cash-out sheet shows of its controller and the order's customer, as texts and flags;
// the sheet only binds them. No widget.
class CashOutSheetModel {
public:
    struct Tile {
        QString method;
        QString label;
    };
    struct Balance {
        QString text;
        bool isDebtor = false;
    };

    static inline const QString title = QStringLiteral("Teslim Et & Ödeme Al");
    static inline const QString closedAccountNote = QStringLiteral(
        "Müşterinin cari hesabı kapalıdır (kalan borcu bulunmamaktadır). Ek ödeme almadan siparişi teslim edebilirsiniz.");

    // `customer`: the order's customer as loaded; none while loading, without a customer id or
    // when not found.
    CashOutSheetModel(const CashOutController& controller, std::optional<CustomerEntity> customer);

    QString subtitle() const;
    QString customerName() const;
    std::optional<Balance> balance() const;
    QString deliveryDate() const;
    std::optional<QString> note() const;
    QString remainingText() const;
    // "Kalan: …" beside the amount, only while a split is chosen and holds something.
    std::optional<QString> splitRemainder() const;
    bool isSplitValid() const;
    std::optional<QString> changeText() const;
    bool isAccountClosed() const;
    std::optional<QString> infoNote() const;
    static const std::vector<Tile>& tiles();
    QString printLabel() const;
    QString printTooltip() const;
    QString confirmLabel() const;
    bool isConfirmEnabled() const { return controller_.canSubmit(); }
    bool isCloseEnabled() const { return !controller_.isSubmitting(); }

private:
    const CashOutController& controller_;
    const std::optional<CustomerEntity> customer_;
};

}  // namespace korvala
