#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QDialog;
class QWidget;

namespace korvala {

class ProviderContainer;

// What the orders page hands its bulk actions.
struct OrdersBulkSelection {
    std::function<std::vector<QString>()> selectedIds;
    // Empties the selection and leaves selection mode.
    std::function<void()> clearSelection;
    // The status chips' counts read again.
    std::function<QCoro::Task<>()> refreshCounts;
};

// The quick action bar's three bulk actions over the page's selection, each behind its
// permission (and the admin roles for deletion) and, for cancel and delete, a confirmation
// that only its buttons close. Success and failure end in a notice; the selection is kept on
// failure and on "Vazgeç". The page outlives none of it: each step checks it is still shown.
class OrdersBulkActions {
public:
    OrdersBulkActions(QWidget* page, ProviderContainer& container, OrdersBulkSelection selection);

    QCoro::Task<> handleBulkDirectStatusChange(QString status);
    QCoro::Task<> handleBulkCancel();
    QCoro::Task<> handleBulkDelete();

    // The confirmation on screen, for the keyboard and for tests.
    QDialog* openConfirmation() const { return confirmation_; }

private:
    bool isGranted(int permission, const QString& label, bool needsAdmin, const QString& adminLabel);
    QCoro::Task<bool> confirm(QString title, QString text, QString yes, bool isFilled);
    QCoro::Task<> succeed(QString text);

    QPointer<QWidget> page_;
    ProviderContainer& container_;
    OrdersBulkSelection selection_;
    QPointer<QDialog> confirmation_;
};

}  // namespace korvala
