#pragma once

#include <QFrame>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;

namespace korvala {

// The frame of a full-screen settings page: back (or close) arrow, the title behind an accent
// bar, actions at the right; the body centred, at most 1180 wide, scrolling when asked.
class FullScreenSettingsPage final : public QWidget {
public:
    static constexpr int maxBodyWidth = 1180;
    static constexpr int wideWidth = 960;

    FullScreenSettingsPage(const QString& title, bool scrollable, QWidget* parent = nullptr);

    void setBody(QWidget* body);
    void addAction(QWidget* action);
    // Run by the back arrow; the router's pop by default.
    std::function<void()> onBack;
    // Opened as a full-screen dialog: a close mark instead of the arrow.
    void setShownAsDialog(bool dialog);
    QToolButton* backButton() const { return back_; }
    QWidget* body() const { return body_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyMargins();
    QToolButton* back_;
    QHBoxLayout* actions_;
    QWidget* holder_;
    QScrollArea* scroll_ = nullptr;
    QWidget* body_ = nullptr;
};

// The thin separator of settings lists, indented 56 from the left.
class IOSDivider final : public QWidget {
public:
    explicit IOSDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace korvala
