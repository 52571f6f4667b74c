#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QToolButton;

namespace korvala {

// What the standing actions of every header reach. The frame sets them once: `open` checks
// the permission and opens the path; `makeConnectionLight` builds the connection light.
struct PosHeaderHooks {
    std::function<void(const QString& path, const QString& permission)> open;
    std::function<QWidget*(QWidget* parent)> makeConnectionLight;

    static PosHeaderHooks& instance();
};

struct PosHeaderConfig {
    QString title;
    bool hasSearch = false;
    QString searchHint = QStringLiteral("Ara");
    // None hides the refresh button.
    std::function<void()> onRefresh;
};

// The shared page header: the title, an optional search field and refresh button, the page's
// actions in the order added, then "Kasa & Raporlar", "Ayarlar" and the connection light.
class PosHeader final : public QWidget {
    Q_OBJECT

public:
    static constexpr int height = 64;
    static inline const QString reportsPath = QStringLiteral("/reports");
    static inline const QString settingsPath = QStringLiteral("/settings");

    explicit PosHeader(PosHeaderConfig config, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    // Appends one of the page's actions before the standing ones; the header takes it.
    void addAction(QWidget* action);
    // Places a widget right after the title (a search toggle and its field).
    void addLeadingWidget(QWidget* widget);

    QLabel* titleLabel() const { return title_; }
    QLineEdit* searchField() const { return search_; }
    QToolButton* refreshButton() const { return refresh_; }
    QToolButton* reportsButton() const { return reports_; }
    QToolButton* settingsButton() const { return settings_; }
    QWidget* connectionLight() const { return light_; }

signals:
    void searchChanged(const QString& text);

private:
    // Tab goes along the row as laid out, whatever order the widgets were made in.
    void orderTabs();

    QHBoxLayout* row_;
    QLabel* title_;
    QLineEdit* search_ = nullptr;
    QToolButton* refresh_ = nullptr;
    QToolButton* reports_;
    QToolButton* settings_;
    QWidget* light_ = nullptr;
    int actionIndex_;
    int leadingIndex_;
};

// A header button in the look of the standing actions.
QToolButton* makeHeaderButton(const QString& text, const QString& toolTip, QWidget* parent);

}  // namespace korvala
