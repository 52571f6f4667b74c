#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QPushButton;
class QScrollArea;

namespace korvala {

class ElidedLabel;
class PosFormGuard;

// The frame of a full-screen settings page: back arrow (or close mark), the title behind an
// accent bar cut with "…", actions at the right, a one-pixel line; the body centred, at most
// 1180 wide, scrolling when asked.
class FullScreenSettingsPage final : public QWidget {
public:
    static constexpr int maxBodyWidth = 1180;
    static constexpr int wideWidth = 960;

    FullScreenSettingsPage(const QString& title, bool scrollable, QWidget* parent = nullptr);

    void setBody(QWidget* body);
    // The body takes the whole height instead of sitting on top (a body with its own scrolled
    // area and a footer). Call after setBody.
    void setBodyFillsHeight();
    void addAction(QWidget* action);
    // Where the page goes once it may leave (the router's pop, say). Unset inside a dialog:
    // the dialog is closed.
    std::function<void()> onBack;
    // Opened as a full-screen dialog: a close mark instead of the arrow.
    void setShownAsDialog(bool dialog);
    // The back button's request: an enclosing unsaved-changes guard asks first.
    void requestBack();

    QPushButton* backButton() const { return back_; }
    ElidedLabel* titleLabel() const { return title_; }
    QWidget* body() const { return body_; }
    QMargins bodyMargins() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyMargins();
    void leave();

    QPushButton* back_;
    ElidedLabel* title_;
    QHBoxLayout* actions_;
    QWidget* holder_;
    QScrollArea* scroll_ = nullptr;
    QWidget* body_ = nullptr;
    QPointer<PosFormGuard> heardGuard_;
};

// The thin separator of settings lists, indented 56 from the left.
class IOSDivider final : public QWidget {
public:
    explicit IOSDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace korvala
