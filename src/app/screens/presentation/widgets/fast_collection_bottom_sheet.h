#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "domain/repositories/customer_entity.h"
#include "platform/state/state_notifier.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;
class QToolButton;

namespace korvala {

class CustomersController;
class ProviderContainer;

struct FastCollectionSheetOptions {
    // Opens the collect route of the picked customer. Default: the router's push.
    std::function<void(const QString& location)> openRoute;
};

// "Hızlı Cari Tahsilat": picks a customer from the collection list (its first page) and hands
// over to that customer's collection page. A sheet along the bottom edge of the window; the
// search field keeps the focus, the arrow keys move through the rows and Enter takes the
// chosen one (the first when none is). Records nothing itself. Main thread.
class FastCollectionBottomSheet final : public QDialog {
    Q_OBJECT
public:
    using Options = FastCollectionSheetOptions;
    static constexpr int maximumWidth = 640;
    static constexpr double resultHeightShare = 0.6;
    static inline const QString title = QStringLiteral("Hızlı Cari Tahsilat");
    static inline const QString emptyText = QStringLiteral("Uyumlu müşteri bulunamadı.");
    static inline const QString failurePrefix = QStringLiteral("Müşteriler yüklenemedi: ");

    // Opens the sheet over `parent`'s window and returns it at once; it deletes itself when
    // closed.
    static FastCollectionBottomSheet* open(ProviderContainer& container, QWidget* parent, Options options = {});
    // The same, ending once the sheet has closed.
    static QCoro::Task<> show(ProviderContainer& container, QWidget* parent, Options options = {});

    QLineEdit* searchField() const { return search_; }
    QToolButton* clearButton() const { return clear_; }
    QListWidget* rowList() const { return rows_; }
    QLabel* statusText() const { return status_; }
    // The customers shown, in their order.
    const std::vector<CustomerEntity>& shownCustomers() const { return shown_; }
    void pick(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    FastCollectionBottomSheet(ProviderContainer& container, QWidget* parent, Options options);
    void place();
    void bindList();
    void updateSearch(const QString& text);
    void render();
    void fillResults();

    ProviderContainer& container_;
    Options options_;
    QPointer<QObject> anchor_;
    QString localQuery_;
    std::shared_ptr<CustomersController> controller_;
    ListenerSubscription stateSubscription_;
    ListenerSubscription replacedSubscription_;
    std::vector<CustomerEntity> shown_;
    QLineEdit* search_ = nullptr;
    QToolButton* clear_ = nullptr;
    QStackedWidget* results_ = nullptr;
    QListWidget* rows_ = nullptr;
    QLabel* status_ = nullptr;
    QWidget* spinner_ = nullptr;
};

}  // namespace korvala
