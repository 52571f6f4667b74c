#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <memory>

#include "presentation/controllers/escrow_return_form.h"

class QLabel;
class QLineEdit;

namespace korvala {

class PosDialogFooter;
class PosFormGuard;
class PosOutputToggles;
class ProviderContainer;

// Gives escrowed hazelnuts of one escrow back to the producer: kg and reason, the record and
// the text as chosen. About 420 wide; a press outside does not close it; Esc and "Vazgeç"
// leave through the guard while the form holds input. Opened with open(); deletes itself when
// closed.
class EscrowReturnDialog final : public QDialog {
    Q_OBJECT

public:
    EscrowReturnDialog(EscrowReturnForm form, EscrowReturnPorts ports, QWidget* parent);
    ~EscrowReturnDialog() override;

    EscrowReturnForm& form() { return form_; }
    QLineEdit* kgField() const { return kg_; }
    QLineEdit* reasonField() const { return reason_; }
    QLabel* kgError() const { return kgError_; }
    PosOutputToggles* outputs() const { return outputs_; }
    PosDialogFooter* footer() const { return footer_; }
    PosFormGuard* guard() const { return guard_; }
    void confirm();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();

    EscrowReturnForm form_;
    std::unique_ptr<EscrowReturnSubmission> submission_;
    QLineEdit* kg_;
    QLineEdit* reason_;
    QLabel* kgError_;
    PosOutputToggles* outputs_;
    PosDialogFooter* footer_;
    PosFormGuard* guard_;
    bool isFinished_ = false;
};

// Opens the return dialog for `escrow` over `context` once the signed-in user may adjust stock
// ("Emanet İadesi"); else the refusal. Returns at once. `otherEscrowsKg`: the producer's kg in
// his other open escrows as the tab shows them.
void showReturnEscrowDialog(QWidget* context, ProviderContainer& container, const CustomerEntity& customer,
                            const CustomerHazelnutEscrowEntity& escrow, double otherEscrowsKg);

// The return's ports over the container, the dialog as their screen.
EscrowReturnPorts escrowReturnPortsOf(ProviderContainer& container);

}  // namespace korvala
