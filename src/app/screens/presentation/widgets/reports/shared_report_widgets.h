#pragma once

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

#include "presentation/widgets/painted_box.h"

class QBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace korvala {

class ElidedLabel;

// The report tabs' body: a vertical scroll over full-width children whose refresh runs on F5
// or `refresh()`; side margins 24, 12 below a width of 720.
class ReportScrollView final : public QScrollArea {
    Q_OBJECT

public:
    ReportScrollView(std::vector<QWidget*> children, std::function<void()> refreshAction, QWidget* parent = nullptr);

    void refresh();
    int sideMargin() const;
    QVBoxLayout* column() const { return column_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    std::function<void()> refreshAction_;
    QWidget* body_ = nullptr;
    QVBoxLayout* column_ = nullptr;
};

// A panel on the surface colour with its border, `padding` inside.
class ReportPanel final : public QFrame {
public:
    explicit ReportPanel(QWidget* child, int padding = 16, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// An icon tile and the title; a trailing piece beside it from a width of 560, else under it on
// the right.
class ReportSectionHeader final : public QWidget {
public:
    ReportSectionHeader(const QString& title, const QString& icon, QWidget* trailing = nullptr,
                        QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QLabel* iconLabel() const { return icon_; }
    QWidget* trailing() const { return trailing_; }
    void setHeading(const QString& title, const QString& icon);
    bool isTrailingBeside() const { return isBeside_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    QLabel* title_ = nullptr;
    QLabel* icon_ = nullptr;
    QWidget* trailing_ = nullptr;
    QBoxLayout* layout_ = nullptr;
    bool isBeside_ = true;
};

// The icon in a tint of `colour`, the title, the value and the subtitle, each one line.
class ReportMetricCard final : public QFrame {
public:
    ReportMetricCard(const QString& title, const QString& value, const QString& icon, const QColor& colour,
                     const QString& subtitle, QWidget* parent = nullptr);

    ElidedLabel* titleLabel() const { return title_; }
    ElidedLabel* valueLabel() const { return value_; }
    ElidedLabel* subtitleLabel() const { return subtitle_; }
    const QColor& colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_;
    ElidedLabel* title_ = nullptr;
    ElidedLabel* value_ = nullptr;
    ElidedLabel* subtitle_ = nullptr;
};

// A rounded pill on a tint of `colour`, icon and label in `colour`, bold.
class ReportPill final : public PaintedBox {
public:
    ReportPill(const QString& label, const QString& icon, const QColor& colour, QWidget* parent = nullptr);
};

// A short bar in `colour` and the label.
class ReportLegend final : public QWidget {
public:
    ReportLegend(const QString& label, const QColor& colour, QWidget* parent = nullptr);
};

// A panel of `height` with a spinner in the middle.
class ReportLoadingCard final : public QFrame {
public:
    explicit ReportLoadingCard(int height, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class ReportEmptyState final : public QFrame {
public:
    ReportEmptyState(const QString& icon, const QString& title, const QString& message, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QLabel* messageLabel() const { return message_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* title_ = nullptr;
    QLabel* message_ = nullptr;
};

// Red on the danger background, with "Tekrar dene".
class ReportErrorCard final : public QFrame {
public:
    ReportErrorCard(const QString& message, std::function<void()> retry, QWidget* parent = nullptr);

    QLabel* messageLabel() const { return message_; }
    QPushButton* retryButton() const { return retry_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* message_ = nullptr;
    QPushButton* retry_ = nullptr;
};

// A thin rounded bar on the muted fill, filled to `fraction` (0 to 1) in `colour`.
class ReportFractionBar final : public QWidget {
public:
    ReportFractionBar(double fraction, const QColor& colour, QWidget* parent = nullptr);

    double fraction() const { return fraction_; }
    const QColor& colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const double fraction_;
    const QColor colour_;
};

// Two segments in a rounded frame, one selected; a press on either reports its index, also
// when it is selected already. Each segment is reached by Tab.
class ReportSegmentedToggle final : public QFrame {
    Q_OBJECT

public:
    ReportSegmentedToggle(const QStringList& labels, int selected, QWidget* parent = nullptr);

    int selected() const { return selected_; }
    void setSelected(int index);
    QPushButton* segment(int index) const;

signals:
    void pressed(int index);

private:
    void restyle();

    std::vector<QPushButton*> segments_;
    int selected_ = 0;
};

// An empty holder of one area of a tab (named `name`), whose one shown piece is replaced.
QWidget* reportAreaHolder(const char* name, QWidget* parent);
// The replaced piece goes once the event that replaced it is over: a retry pressed on it
// replaces its own card.
void replaceReportArea(QWidget* area, QWidget* next);
// A line of 1 in the palette's divider colour.
QFrame* reportDivider(QWidget* parent);

// The icon glyphs of the report tabs, by name ("bar", "trend", "donut", "trophy", ...).
QString reportIconGlyph(const QString& name);
// `colour` at `alpha` of 255.
QColor reportTint(const QColor& colour, int alpha);

}  // namespace korvala
