#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "presentation/controllers/permissions_sheet_model.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace korvala {

class PosDialogFooter;

// "<ad> — Yetkiler": a sheet along the bottom edge of the window, 85 % of its height, with one
// card per permission group. Space turns the focused switch, Ctrl+S saves, Esc closes and
// forgets the changes. The save runs on under `taskOwner` (the users page). Main thread.
class PermissionsSheet final : public QDialog {
    Q_OBJECT
public:
    static constexpr double heightShare = 0.85;
    static constexpr int maximumWidth = 760;

    PermissionsSheet(std::shared_ptr<PermissionsSheetModel> model, std::function<void()> saved, QObject* taskOwner,
                     QWidget* parent = nullptr);

    const PermissionsSheetModel& model() const { return *model_; }
    QLabel* counter() const { return counter_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* groupHeader(int group) const { return groups_.at(group).header; }
    QCheckBox* switchFor(const QString& code) const;
    void save();
    // Shows the working list: counter, headers, switches.
    void refresh();
    void place();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Row {
        QString code;
        QLabel* label = nullptr;
        QCheckBox* toggle = nullptr;
    };
    struct Group {
        QPushButton* header = nullptr;
        std::vector<Row> rows;
    };
    QWidget* buildGroup(int index);

    const std::shared_ptr<PermissionsSheetModel> model_;
    const std::function<void()> saved_;
    const QPointer<QObject> taskOwner_;
    QLabel* counter_ = nullptr;
    QPushButton* save_ = nullptr;
    QWidget* spinner_ = nullptr;
    std::vector<Group> groups_;
};

}  // namespace korvala
