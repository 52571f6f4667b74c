#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QToolButton;

namespace korvala {

class PosHeader;

struct PosPageLayoutConfig {
    QString title;
    bool hasSearch = false;
    QString searchHint = QStringLiteral("Ara");
    std::function<void(const QString& text)> onSearchChanged;
    // Told each time the search opens (true) or closes (false).
    std::function<void(bool isOpen)> onSearchToggled;
    // The page's own actions, in order; the layout takes them.
    std::vector<QWidget*> actions;
    // "Filtrele": shown when set, with whether the filter panel is open.
    std::optional<bool> isFilterOpen;
    std::function<void(bool isOpen)> onFilterToggled;
    // "Yenile": shown when set.
    std::function<void()> onRefresh;
    // The layout takes both.
    QWidget* body = nullptr;
    QWidget* floatingButton = nullptr;
};

// The frame of a list screen: the shared header (title, a search toggle with its field, the
// page's actions, "Filtrele", "Yenile", then the standing actions), a divider, the body on
// the page background and a floating button at the bottom right. Esc in the open search
// field clears and closes it.
class PosPageLayout final : public QWidget {
    Q_OBJECT

public:
    static constexpr int floatingMargin = 24;
    static inline const QString searchClosedTip = QStringLiteral("Ara");
    static inline const QString searchOpenTip = QStringLiteral("Aramayı temizle ve kapat");

    explicit PosPageLayout(PosPageLayoutConfig config, QWidget* parent = nullptr);

    void setSearchOpen(bool isOpen);
    bool isSearchOpen() const { return isSearchOpen_; }
    void setFilterOpen(bool isOpen);

    PosHeader* header() const { return header_; }
    QToolButton* searchToggle() const { return searchToggle_; }
    // None without a search.
    QLineEdit* searchField();
    QToolButton* filterToggle() const { return filterToggle_; }
    QWidget* body() const { return body_; }
    QWidget* floatingButton() const { return floating_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeFloating();
    void moveFloatingToCorner();

    const PosPageLayoutConfig config_;
    PosHeader* header_;
    QToolButton* searchToggle_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QToolButton* filterToggle_ = nullptr;
    QWidget* body_;
    QWidget* floating_;
    bool isSearchOpen_ = false;
};

}  // namespace korvala
