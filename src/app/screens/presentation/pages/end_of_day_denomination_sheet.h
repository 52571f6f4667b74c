#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <memory>
#include <optional>
#include <vector>

#include "domain/models/money_cents.h"
#include "presentation/controllers/denomination_count.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace korvala {

// "Banknot & Para Sayma Sihirbazı": counts the drawer piece by piece and hands the total back.
// A sheet along the bottom edge of the window, starting from zero at every opening. Tab moves
// through the count fields, + and − change the focused row, Enter hands the total over, Esc
// closes without one. Stores nothing. Main thread.
class EndOfDayDenominationSheet final : public QDialog {
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Banknot & Para Sayma Sihirbazı");
    static inline const QString transferLabel = QStringLiteral("Sayımı Kasa Ekranına Aktar");

    // Opens over `parent`'s window and returns at once; it deletes itself when closed.
    static EndOfDayDenominationSheet* open(QWidget* parent);
    // The same, ending with the total once the sheet has closed; none when it was dismissed.
    static QCoro::Task<std::optional<MoneyCents>> ask(QWidget* parent);

    QLineEdit* countField(int index) const { return fields_.at(static_cast<std::size_t>(index)); }
    QToolButton* minusButton(int index) const { return minus_.at(static_cast<std::size_t>(index)); }
    QToolButton* plusButton(int index) const { return plus_.at(static_cast<std::size_t>(index)); }
    QLineEdit* otherCoinsField() const { return otherCoins_; }
    QLabel* totalLabel() const { return total_; }
    QPushButton* transferButton() const { return transfer_; }
    const DenominationCount& count() const { return count_; }
    // What the sheet handed over; none until the transfer.
    std::optional<MoneyCents> result() const { return *result_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit EndOfDayDenominationSheet(QWidget* parent);
    QWidget* buildRow(int index);
    void place();
    void step(int index, bool isUp);
    void syncField(int index);
    void render();
    void transfer();

    DenominationCount count_;
    const std::shared_ptr<std::optional<MoneyCents>> result_ = std::make_shared<std::optional<MoneyCents>>();
    std::vector<QLineEdit*> fields_;
    std::vector<QToolButton*> minus_;
    std::vector<QToolButton*> plus_;
    std::vector<QLabel*> values_;
    QLineEdit* otherCoins_ = nullptr;
    QLabel* total_ = nullptr;
    QPushButton* transfer_ = nullptr;
};

}  // namespace korvala
