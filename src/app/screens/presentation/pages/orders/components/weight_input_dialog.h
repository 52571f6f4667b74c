#pragma once

#include <QDialog>
#include <QPointer>
#include <vector>

#include "presentation/controllers/order_barcode_entry.h"
#include "presentation/controllers/weight_input_model.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace korvala {

struct ProductEntity;

// Kilograms of one weighed product for the order: six preset chips and a typed quantity.
// Accepted only while the quantity is above 0; the answer is read from model() afterwards.
class WeightInputDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr int maxWidth = 380;

    WeightInputDialog(const ProductEntity& product, double currentQuantity, QWidget* parent = nullptr);

    const WeightInputModel& model() const { return model_; }
    QLineEdit* field() const { return field_; }
    QPushButton* chip(std::size_t index) const { return chips_.at(index); }
    QPushButton* addButton() const { return add_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* lineTotalLabel() const { return lineTotal_; }

private:
    void render();

    const double price_;
    WeightInputModel model_;
    QLineEdit* field_ = nullptr;
    std::vector<QPushButton*> chips_;
    QLabel* lineTotal_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// The order wizard's weight question, answered in the dialog opened with open() over `parent`.
class WeightInputPrompt final : public WeightPrompt {
public:
    explicit WeightInputPrompt(QWidget* parent) : parent_(parent) {}
    QCoro::Task<std::optional<double>> askWeight(ProductEntity entry, double currentQuantity) override;
    // The open dialog, for tests and the keyboard.
    WeightInputDialog* openDialog() const { return open_; }

private:
    const QPointer<QWidget> parent_;
    QPointer<WeightInputDialog> open_;
};

}  // namespace korvala
