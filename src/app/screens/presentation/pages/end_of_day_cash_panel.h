#pragma once

#include <QDate>
#include <QWidget>
#include <functional>
#include <optional>

#include "infrastructure/repositories/end_of_day_records.h"
#include "platform/state/async_value.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/cash_count_model.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/deferred_rebuild.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace korvala {

class EndOfDayExpenses;
class PaintedLine;
struct PosColorPalette;

// "Kasa Özeti" of one day: the opening cash, the day's cash movements and expenses, the
// expected cash, the counted field with the banknote counter, the difference and the save
// button. A day with a stored count is read-only until an admin unlocks this panel. Follows
// the day's report (kept while it is read again); typed text survives every reload. Tab
// moves through the cash fields, Enter in the counted field saves. Main thread.
class EndOfDayCashPanel final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // Default: the application's notice host.
        std::function<void(AppNotice)> notify;
    };
    static inline const QColor darkGreen{0x08, 0x6B, 0x48};

    EndOfDayCashPanel(ProviderContainer& container, QDate day, Options options = {}, QWidget* parent = nullptr);

    QDate day() const { return day_; }
    CashCountModel& model() { return model_; }
    QPushButton* openingButton() const { return opening_; }
    QWidget* movementRows() const { return movements_; }
    EndOfDayExpenses* expenses() const { return expenses_; }
    QLabel* expectedLabel() const { return expected_; }
    QLineEdit* countedField() const { return counted_; }
    QPushButton* counterButton() const { return counter_; }
    QFrame* banner() const { return banner_; }
    QLabel* bannerText() const { return bannerText_; }
    QLabel* bannerAmount() const { return bannerAmount_; }
    QPushButton* saveButton() const { return save_; }
    QLabel* statusLabel() const { return status_; }

    // The button: unlock a locked day (admins), else store the count.
    void pressSave();
    void editOpeningBalance();
    void openDenominationSheet();
    void openAddExpenseDialog();
    void deleteExpense(const CashExpenseItem& item);
    void render();

protected:
    void changeEvent(QEvent* event) override;

private:
    void buildCard(QVBoxLayout* layout);
    void setReport(const std::shared_ptr<const AsyncValue<EndOfDayReport>>& value);
    void saveCount();
    void storeOpening(MoneyCents opening);
    void confirmedDelete(const CashExpenseItem& item);
    void renderMovements();
    void renderBanner();
    void notify(AppNotice notice) const;
    Timestamp dayStart() const;

    ProviderContainer& container_;
    const QDate day_;
    const Options options_;
    CashCountModel model_;
    std::vector<CashExpenseItem> expenseItems_;
    std::vector<CashCountModel::MovementRow> shownMovementRows_;
    bool hasShownMovements_ = false;
    std::vector<PaintedLine*> movementLines_;
    QLabel* noMovement_ = nullptr;
    QueuedRender themeRender_;
    ListenerSubscription reportSubscription_;
    QLabel* status_ = nullptr;
    QPushButton* opening_ = nullptr;
    QWidget* movements_ = nullptr;
    QVBoxLayout* movementLayout_ = nullptr;
    EndOfDayExpenses* expenses_ = nullptr;
    QLabel* expected_ = nullptr;
    QLineEdit* counted_ = nullptr;
    QPushButton* counter_ = nullptr;
    QFrame* banner_ = nullptr;
    QLabel* bannerIcon_ = nullptr;
    QLabel* bannerText_ = nullptr;
    QLabel* bannerAmount_ = nullptr;
    QPushButton* save_ = nullptr;
};

}  // namespace korvala
