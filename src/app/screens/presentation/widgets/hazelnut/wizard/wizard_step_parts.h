#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <QString>
#include <functional>
#include <map>
#include <optional>

#include "platform/state/state_notifier.h"
#include "presentation/controllers/hazelnut_settlement_views.h"
#include "presentation/controllers/hazelnut_wizard_state.h"

class QBoxLayout;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;

namespace korvala {

class ElidedLabel;
class HazelnutWizardView;

// A text field of the wizard: the label above, the hint inside, the unit at the right end and
// the refusal under it. Focus selects the whole text; Enter runs `onEnter` and goes no further,
// so it never reaches the wizard's own Enter.
class HazelnutStepField final : public QWidget {
    Q_OBJECT
public:
    HazelnutStepField(const QString& label, const QString& hint, const QString& suffix, QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return edit_; }
    QLabel* errorLabel() const { return error_; }
    void setLabel(const QString& label);
    // Only when it differs, so that a render while typing keeps the cursor.
    void showText(const QString& text);
    void setError(const std::optional<QString>& message);

    std::function<void(const QString&)> onEdited;
    std::function<void()> onEnter;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* label_;
    QLineEdit* edit_;
    QLabel* error_;
};

// A label at the left and its value at the right, cut with an ellipsis when too long.
class HazelnutFigureRowWidget final : public QWidget {
public:
    enum class Size { plain, large };
    explicit HazelnutFigureRowWidget(QWidget* parent = nullptr, Size size = Size::plain);
    void show(const HazelnutFigureRow& row);
    QString labelText() const;
    QString valueText() const;

private:
    QLabel* label_;
    ElidedLabel* value_;
    const Size size_;
};

// Several figure rows one under the other, redrawn from a list.
class HazelnutFigureRows final : public QWidget {
public:
    explicit HazelnutFigureRows(QWidget* parent = nullptr, HazelnutFigureRowWidget::Size size = HazelnutFigureRowWidget::Size::plain);
    void show(const std::vector<HazelnutFigureRow>& rows);
    const std::vector<HazelnutFigureRowWidget*>& rows() const { return widgets_; }

private:
    QVBoxLayout* column_;
    std::vector<HazelnutFigureRowWidget*> widgets_;
    const HazelnutFigureRowWidget::Size size_;
};

// A section folded at first; its header is a button (Tab, Space) with a title and a label at
// its right. Folding is only how it is shown, never data of the wizard.
class HazelnutCollapsible final : public QWidget {
    Q_OBJECT
public:
    HazelnutCollapsible(const QString& title, QWidget* parent = nullptr);
    QToolButton* header() const { return header_; }
    QVBoxLayout* body() const { return body_; }
    void setTitle(const QString& title);
    void setTrailing(const QString& text);
    QString trailing() const;
    bool isExpanded() const;
    void setExpanded(bool isExpanded);

private:
    QToolButton* header_;
    QLabel* trailing_;
    QWidget* content_;
    QVBoxLayout* body_;
    QString title_;
};

// A main column and a side column that stand side by side from `breakpoint` pixels of width
// (in `mainShare` : `sideShare`), else the side below the main.
class HazelnutSideBySide final : public QWidget {
public:
    HazelnutSideBySide(int breakpoint, int mainShare, int sideShare, QWidget* parent = nullptr);
    QVBoxLayout* main() const { return main_; }
    QVBoxLayout* side() const { return side_; }
    bool isSideBySide() const;
    // A widget that heads the side column side by side, and the main column stacked.
    void setLead(QWidget* lead);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int width);
    void placeLead();

    QBoxLayout* row_;
    QVBoxLayout* main_;
    QVBoxLayout* side_;
    QWidget* lead_ = nullptr;
    const int breakpoint_;
    const int mainShare_;
    const int sideShare_;
};

// Widgets in a grid of `wideColumns` columns of equal width from `breakpoint` pixels, else of
// `narrowColumns`.
class HazelnutResponsiveGrid final : public QWidget {
public:
    HazelnutResponsiveGrid(int breakpoint, int wideColumns, int narrowColumns, QWidget* parent = nullptr);
    // The widgets, in order; earlier ones go.
    void setItems(std::vector<QWidget*> items);
    void setWideColumns(int columns);
    const std::vector<QWidget*>& items() const { return items_; }
    int columns() const { return columns_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(bool isForced);

    QGridLayout* grid_;
    std::vector<QWidget*> items_;
    const int breakpoint_;
    int wideColumns_;
    const int narrowColumns_;
    int columns_ = 0;
};

// A tappable card of one choice: a title, a small subtitle, an optional badge and a mark (a
// check when taken, or a radio). Taken: tinted at 10 % and framed 2 px in its colour; the look
// moves over 180 ms. Space, Enter and a click anywhere emit clicked().
class HazelnutChoiceCard final : public QAbstractButton {
    Q_OBJECT
public:
    enum class Mark { check, radio };
    HazelnutChoiceCard(QColor colour, Mark mark, QWidget* parent = nullptr);
    void show(const QString& title, const QString& subtitle, bool isSelected, const std::optional<QString>& badge = std::nullopt);
    bool isSelected() const { return isSelected_; }
    QString subtitle() const { return subtitle_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QColor colour_;
    Mark mark_;
    QString subtitle_;
    std::optional<QString> badge_;
    bool isSelected_ = false;
    double progress_ = 0.0;
    QVariantAnimation* animation_;
};

// A keystroke renders a step again; a style sheet set again would restyle its widget.
void setStyleSheetIfChanged(QWidget* widget, const QString& styleSheet);

// A framed card of figures; tinted and framed in green while `isActive`.
QFrame* hazelnutCard(QWidget* parent, const QString& objectName);
void setHazelnutCardActive(QFrame* card, bool isActive);
// A boxed notice with an amber frame.
QFrame* hazelnutNotice(QWidget* parent, const QString& objectName);

// A live summary card: its title, figure rows, a divider and the large result row; the owner
// adds more under it. Tinted, framed and titled in the accent while active.
class HazelnutLiveSummaryCard final : public QFrame {
public:
    HazelnutLiveSummaryCard(const QString& title, const QString& objectName, QWidget* parent);
    HazelnutFigureRows* rows() const { return rows_; }
    HazelnutFigureRowWidget* result() const { return result_; }
    QVBoxLayout* column() const { return column_; }
    void setActive(bool isActive);

private:
    QLabel* title_;
    HazelnutFigureRows* rows_;
    HazelnutFigureRowWidget* result_;
    QVBoxLayout* column_;
};

class HazelnutStepBody;

// The day's price for yield 50, a line under it for the owner, and "Son Fiyat" while a last
// price is known and none is typed. Enter is Next when it is enabled.
class HazelnutBasePriceInput final : public QWidget {
public:
    HazelnutBasePriceInput(HazelnutStepBody& owner, QWidget* parent);
    HazelnutStepField* field() const { return field_; }
    QLabel* line() const { return line_; }
    QPushButton* lastPriceButton() const { return lastPrice_; }
    // `line` none hides the line.
    void render(const HazelnutWizardDialogState& state, const std::optional<QString>& line = std::nullopt);

private:
    HazelnutStepField* field_;
    QLabel* line_;
    QPushButton* lastPrice_;
};

// The body of one step: a scrolling page that renders from the wizard's state at every change
// and shows Next's refusals under the fields registered by name. Keeps nothing of its own.
class HazelnutStepBody : public QWidget {
    Q_OBJECT
public:
    HazelnutStepBody(HazelnutWizardView& wizard, const QString& objectName, QWidget* parent);
    ~HazelnutStepBody() override;

    HazelnutWizardView& wizard() const { return wizard_; }
    const HazelnutWizardDialogState& state() const;
    void edit(const std::function<void(HazelnutWizardDialogState&)>& change);
    // Next through the wizard, when it is enabled.
    void goNextIfEnabled();
    // A body taken out of the wizard draws nothing more, though Qt deletes it only later.
    void stopRendering();

protected:
    // Called by the subclass once its widgets exist, then at every change of the state.
    void startRendering();
    virtual void render(const HazelnutWizardDialogState& state) = 0;
    QVBoxLayout* page() const { return page_; }
    void registerField(const QString& name, HazelnutStepField* field);
    // The field that takes the keys when the step opens and again after the producer's
    // context has loaded (the step is disabled meanwhile).
    void setPrimaryField(HazelnutStepField* field);

private:
    void showFieldErrors();
    void focusPrimary();

    HazelnutWizardView& wizard_;
    QScrollArea* scroll_;
    QVBoxLayout* page_;
    ListenerSubscription subscription_;
    std::map<QString, HazelnutStepField*> fields_;
    HazelnutStepField* primary_ = nullptr;
    bool wasLoading_ = false;
};

}  // namespace korvala
