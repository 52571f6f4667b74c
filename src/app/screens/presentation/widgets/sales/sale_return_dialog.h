#pragma once

#include <QDialog>
#include <QPointer>
#include <vector>

#include "presentation/controllers/sale_return_form.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace korvala {

class ProviderContainer;

// The return of a recorded sale: a quantity per line, the reason and the refund method, the
// amount live. Opened over the sale's page, which may close meanwhile.
class SaleReturnDialog final : public QDialog {
    Q_OBJECT
public:
    SaleReturnDialog(QWidget* page, ProviderContainer& container, SaleEntity sale);

    // Opens it without waiting; it deletes itself when closed.
    static SaleReturnDialog* showFor(QWidget* page, ProviderContainer& container, const SaleEntity& sale);

    const SaleReturnForm& form() const { return form_; }
    QPushButton* confirmButton() const { return confirm_; }

protected:
    void reject() override;

private:
    struct LineRow {
        QToolButton* decrease = nullptr;
        QLabel* quantity = nullptr;
        QToolButton* increase = nullptr;
    };
    void render();
    void confirm();

    ProviderContainer& container_;
    QPointer<QWidget> page_;
    SaleReturnForm form_;
    std::vector<LineRow> rows_;
    QLabel* amount_ = nullptr;
    QLineEdit* reason_ = nullptr;
    QComboBox* method_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* confirm_ = nullptr;
};

}  // namespace korvala
