#pragma once

#include <QDate>
#include <QDialog>
#include <QStringList>
#include <optional>
#include <QWidget>
#include <functional>
#include <vector>

#include "infrastructure/repositories/end_of_day_records.h"
#include "presentation/controllers/expense_form.h"
#include "presentation/widgets/app_notification_host.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace korvala {

class PosDialogFooter;
class ProviderContainer;

// The expense bar of the cash count panel ("Masraf Ekle" and the list's toggle) and, while
// shown, one row per expense of the day with its delete button. Shows; the panel acts.
class EndOfDayExpenses final : public QWidget {
    Q_OBJECT
public:
    explicit EndOfDayExpenses(QWidget* parent = nullptr);

    // `busy`: the ids whose deletion runs. Read-only hides the buttons that write.
    void render(const std::vector<CashExpenseItem>& items, bool isListShown, const std::function<bool(const QString&)>& isBusy,
                bool isReadOnly);

    QPushButton* addButton() const { return add_; }
    QPushButton* toggleButton() const { return toggle_; }
    QWidget* list() const { return list_; }
    // The delete button of the expense, null when it is not listed.
    QPushButton* deleteButton(const QString& expenseId) const;

signals:
    void addRequested();
    void toggleRequested();
    void deleteRequested(const CashExpenseItem& item);

private:
    // What the rows were last built from: a busy day's rows are built only while shown, and
    // again only when something they show changed.
    struct Built {
        std::vector<CashExpenseItem> items;
        QStringList busy;
        bool isReadOnly = false;
        bool isDark = false;
        bool operator==(const Built&) const = default;
    };
    void buildRows(const Built& next);

    std::optional<Built> built_;
    QPushButton* add_;
    QPushButton* toggle_;
    QWidget* list_;
    QVBoxLayout* rows_;
};

// "Kasadan Masraf / Gider Çıkışı": records one expense of `day` and closes itself once it is
// stored; a refusal or failure keeps it open with what was entered. Opened with open(); it
// deletes itself when closed. Enter saves, Esc closes.
class AddExpenseDialog final : public QDialog {
    Q_OBJECT
public:
    struct Options {
        std::function<void(AppNotice)> notify;
        // Passed to the write: an admin unlocked the panel's day.
        bool isUnlocked = false;
        // The drawer's expected cash: a larger payout asks first. None asks nothing.
        std::optional<MoneyCents> expectedCash;
    };

    static AddExpenseDialog* open(ProviderContainer& container, QDate day, QWidget* parent, Options options);

    QComboBox* categoryBox() const { return category_; }
    QLineEdit* amountField() const { return amount_; }
    QLineEdit* descriptionField() const { return description_; }
    PosDialogFooter* footer() const { return footer_; }
    const ExpenseForm& form() const { return form_; }

    void submit();

private:
    void store(MoneyCents amount);
    AddExpenseDialog(ProviderContainer& container, QDate day, QWidget* parent, Options options);

    ProviderContainer& container_;
    const QDate day_;
    const Options options_;
    ExpenseForm form_;
    bool isSaving_ = false;
    QComboBox* category_;
    QLineEdit* amount_;
    QLineEdit* description_;
    PosDialogFooter* footer_;
};

// "Masrafı Sil": a question a click outside does not close; accepted means "Sil".
QDialog* openDeleteExpenseQuestion(QWidget* parent, const CashExpenseItem& item);
// A yes-or-no question of the drawer (object name `name`); accepted means `confirmLabel`.
QDialog* openCashQuestion(QWidget* parent, const QString& name, const QString& title, const QString& text,
                          const QString& confirmLabel);

}  // namespace korvala
