#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QPushButton;
class QSpinBox;
class QLabel;

namespace korvala {

// Which outputs a sale or order makes; each chip is there only when its part is given.
struct PosOutputTogglesConfig {
    struct Receipt {
        bool isOn = true;
        std::function<void(bool)> onChanged;
        // The copy-count box beside the chip while on; none hides it.
        std::optional<int> copies;
        std::function<void(int)> onCopiesChanged;
    };
    struct Label {
        bool isOn = false;
        // None disables the chip.
        std::function<void(bool)> onChanged;
        // Shown as a badge while on.
        int count = 0;
    };
    struct Whatsapp {
        bool isOn = false;
        std::function<void(bool)> onChanged;
        bool canMessageCustomer = false;
        // Why the customer cannot be messaged; empty: the general reason.
        QString unavailableReason;
    };
    std::optional<Receipt> receipt;
    std::optional<Label> label;
    std::optional<Whatsapp> whatsapp;
};

// A wrapping row of output chips ("Fiş", "Etiket", "WhatsApp"). A press calls the chip's
// callback with the negated value; the owner sets the new config.
class PosOutputToggles final : public QWidget {
    Q_OBJECT

public:
    static constexpr int maxCopies = 5;
    static inline const QString whatsappGeneralReason =
        QStringLiteral("WhatsApp bildirimi için müşteri telefonu ve bağlantı gereklidir");

    explicit PosOutputToggles(PosOutputTogglesConfig config = {}, QWidget* parent = nullptr);

    void setConfig(PosOutputTogglesConfig config);

    QPushButton* receiptChip() const { return receipt_; }
    QSpinBox* copiesBox() const { return copies_; }
    QPushButton* labelChip() const { return label_; }
    QLabel* labelCountBadge() const { return labelCount_; }
    QPushButton* whatsappChip() const { return whatsapp_; }

private:
    void render();

    PosOutputTogglesConfig config_;
    QPushButton* receipt_;
    QSpinBox* copies_;
    QPushButton* label_;
    QLabel* labelCount_;
    QPushButton* whatsapp_;
};

}  // namespace korvala
