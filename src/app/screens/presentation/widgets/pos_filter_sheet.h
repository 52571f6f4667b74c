#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QString>
#include <functional>

namespace korvala {

class PosDialogFooter;

struct PosFilterSheetOptions {
    QString clearLabel = QStringLiteral("Tümünü Temizle");
    // Clearing closes the sheet too; off leaves it open to choose again.
    bool autoCloseOnClear = true;
};

// "Sıralama ve Filtreleme": a page's sort and filter choices with "Uygula" and a clear
// button. On a window at least 720 wide it is a dialog of at most 520 × 680; on a narrower
// one a sheet along the bottom, at most 85 % of the height. Enter applies, Esc closes.
class PosFilterSheet final : public QDialog {
    Q_OBJECT

public:
    static constexpr int wideWindowWidth = 720;
    static constexpr int dialogMaxWidth = 520;
    static constexpr int dialogMaxHeight = 680;
    static constexpr double sheetMaxHeightShare = 0.85;
    static inline const QString title = QStringLiteral("Sıralama ve Filtreleme");

    // Opens the sheet over `parent`'s window and returns it at once; it deletes itself when
    // closed. Apply runs and closes; clear runs and closes only with autoCloseOnClear.
    static PosFilterSheet* open(QWidget* content, QWidget* parent, std::function<void()> onApply,
                                std::function<void()> onClear, PosFilterSheetOptions options = {});
    // The same, ending when the sheet has closed (also when its window went first).
    static QCoro::Task<> show(QWidget* content, QWidget* parent, std::function<void()> onApply,
                              std::function<void()> onClear, PosFilterSheetOptions options = {});

    bool isBottomSheet() const { return isBottomSheet_; }
    PosDialogFooter* footer() const { return footer_; }
    QWidget* closeControl() const { return close_; }

private:
    PosFilterSheet(QWidget* content, QWidget* parent, std::function<void()> onApply, std::function<void()> onClear,
                   PosFilterSheetOptions options);
    void place();

    const std::function<void()> onApply_;
    const std::function<void()> onClear_;
    const PosFilterSheetOptions options_;
    PosDialogFooter* footer_;
    QWidget* close_;
    bool isBottomSheet_ = false;
};

}  // namespace korvala
