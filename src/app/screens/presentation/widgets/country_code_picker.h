#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "domain/utils/phone_numbers.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;

namespace korvala {

// The phone countries a sheet search shows, in list order: the text lower-cased and trimmed,
// found in the lower-cased name, the dial code or the lower-cased ISO code. QString::toLower
// turns "İ" into "i" and a combining dot, so "isviçre" does not find "İsviçre"; "sviç" does.
std::vector<CountryCode> matchingCountries(const QString& searchText);

// The modal country sheet on the window's bottom edge, at most 75 % of its height.
class CountryPickerSheet : public QDialog {
    Q_OBJECT

public:
    CountryPickerSheet(const CountryCode& selected, QWidget* parent);

    std::optional<CountryCode> chosen() const { return chosen_; }
    QLineEdit* searchField() const { return search_; }
    QListWidget* list() const { return list_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fill();

    const CountryCode selected_;
    std::optional<CountryCode> chosen_;
    QLineEdit* search_ = nullptr;
    QToolButton* clear_ = nullptr;
    QListWidget* list_ = nullptr;
    QLabel* empty_ = nullptr;
};

// Opens the sheet over `parent`'s window without a nested event loop; none when it is closed
// without a choice or goes with its parent.
QCoro::Task<std::optional<CountryCode>> showCountryPickerModal(QWidget* parent, CountryCode selected);

// The flag, dial code and arrow before a phone field; a tap opens the sheet.
class CountryCodePrefixWidget : public QWidget {
    Q_OBJECT

public:
    using Picker = std::function<QCoro::Task<std::optional<CountryCode>>(QWidget*, CountryCode)>;

    CountryCodePrefixWidget(CountryCode selected, std::function<void(const CountryCode&)> onChanged,
                            QWidget* parent = nullptr);

    void setSelected(const CountryCode& country);
    const CountryCode& selected() const { return selected_; }
    // Tests answer in place of the sheet.
    void setPicker(Picker picker) { picker_ = std::move(picker); }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void pick();
    QCoro::Task<> pickAndApply();

    CountryCode selected_;
    std::function<void(const CountryCode&)> onChanged_;
    Picker picker_ = showCountryPickerModal;
    QLabel* flag_ = nullptr;
    QLabel* label_ = nullptr;
    // One sheet at a time: taps while it is open do nothing.
    bool isPicking_ = false;
};

}  // namespace korvala
