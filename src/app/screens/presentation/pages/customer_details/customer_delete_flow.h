#pragma once

#include <QDialog>
#include <functional>

#include "domain/repositories/customer_entity.h"

class QLabel;
class QPushButton;

namespace korvala {

class PosSpinner;
class ProviderContainer;

// "Müşteriyi Sil": the question with "İptal" and the red "Sil". While deleting, both buttons
// are off, a spinner stands in for "Sil" and nothing closes it.
class CustomerDeleteDialog final : public QDialog {
    Q_OBJECT
public:
    CustomerDeleteDialog(const QString& customerName, QWidget* parent);

    void setDeleting(bool isDeleting);
    bool isDeleting() const { return isDeleting_; }
    // Closes it even while deleting: the delete went through.
    void finish();

    QLabel* question() const { return question_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* deleteButton() const { return delete_; }

signals:
    void deleteRequested();

public slots:
    void reject() override;

private:
    bool isDeleting_ = false;
    QLabel* question_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* delete_ = nullptr;
    PosSpinner* spinner_ = nullptr;
};

// The delete of a customer after the page's right check: the stored balance must be settled,
// an administrator must pass, the question must be answered; then the list's delete runs to its
// end on the container's anchor. `leave` runs once it went through, while `page` still lives.
// Refusals are red notices; the question stays open after a refused delete.
void confirmCustomerDelete(QWidget* page, ProviderContainer& container, const CustomerEntity& customer,
                           std::function<void()> leave);

}  // namespace korvala
