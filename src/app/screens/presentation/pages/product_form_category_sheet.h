#pragma once

#include <QDialog>
#include <QString>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace korvala {

// The sheet that finds a category of the pool or adds a new one: a search field, the matches
// and, when no match is the query itself, the add button. Rises from the bottom of its
// window, at most 65 % of its height; opened with open(), it ends accepted with a name.
class ProductFormCategorySheet final : public QDialog {
    Q_OBJECT
public:
    static constexpr double maximumHeightShare = 0.65;

    ProductFormCategorySheet(std::vector<QString> pool, std::optional<QString> selected, QWidget* parent);

    QLineEdit* searchField() const { return search_; }
    QListWidget* matches() const { return matches_; }
    QPushButton* addButton() const { return add_; }
    // The answer once accepted: a listed name, or the canonical form of the query.
    const QString& chosenName() const { return chosen_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void place();

    const std::vector<QString> pool_;
    const std::optional<QString> selected_;
    QLineEdit* search_;
    QListWidget* matches_;
    QPushButton* add_;
    QString chosen_;
};

}  // namespace korvala
