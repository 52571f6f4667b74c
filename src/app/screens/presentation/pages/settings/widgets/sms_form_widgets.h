#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTimeEdit;

namespace korvala {

class SmsSettingsController;

// "Müşteri Bakiye İletişimi": the automatic reminder switch and, while it is on, the minimum,
// the debt age, the repeat interval and the daily window. Edits go to the controller at once;
// the fields' messages show after a save was refused.
class SmsReminderSection final : public QWidget {
    Q_OBJECT

public:
    SmsReminderSection(SmsSettingsController& controller, const QString& currency, QWidget* parent = nullptr);

    void render();
    void showErrors();

    QCheckBox* reminderSwitch() const { return switch_; }
    QWidget* fields() const { return fields_; }
    QLabel* minAmountCaption() const { return minCaption_; }
    QLineEdit* minAmountField() const { return minAmount_; }
    QLineEdit* ageDaysField() const { return ageDays_; }
    QLineEdit* repeatDaysField() const { return repeatDays_; }
    QTimeEdit* startField() const { return start_; }
    QTimeEdit* endField() const { return end_; }
    QLabel* minAmountError() const { return minError_; }
    QLabel* ageDaysError() const { return ageError_; }
    QLabel* repeatDaysError() const { return repeatError_; }

private:
    SmsSettingsController& controller_;
    QCheckBox* switch_;
    QWidget* fields_;
    QLabel* minCaption_ = nullptr;
    QLineEdit* minAmount_ = nullptr;
    QLineEdit* ageDays_ = nullptr;
    QLineEdit* repeatDays_ = nullptr;
    QLabel* minError_ = nullptr;
    QLabel* ageError_ = nullptr;
    QLabel* repeatError_ = nullptr;
    QTimeEdit* start_ = nullptr;
    QTimeEdit* end_ = nullptr;
    bool areErrorsShown_ = false;
};

// A section heading over a thin line.
QWidget* smsSectionHeading(const QString& symbol, const QString& title, QWidget* parent);

}  // namespace korvala
