#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QCheckBox;
class QLabel;

namespace korvala {

struct PosColorPalette;

// The two colours of an icon badge for an accent: red (the palette's or #DC2626) the danger
// pair, #11875D success, #E8BD3F warning, #2563EB blue, #0D9488 teal, any other the neutral
// pair. Pure.
struct IconBadgeColors {
    QColor background;
    QColor symbol;
    bool operator==(const IconBadgeColors&) const = default;
};
IconBadgeColors iconBadgeColors(const QColor& accent, const PosColorPalette& palette);

// A 34 × 34 rounded square with the symbol in the accent's pair.
class SettingsIconBadge final : public QWidget {
    Q_OBJECT

public:
    static constexpr int side = 34;
    SettingsIconBadge(QColor accent, QString symbol, QWidget* parent = nullptr);
    IconBadgeColors colors() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QColor accent_;
    const QString symbol_;
};

// Badge, title over a muted subtitle (left out when blank), chevron. The whole row is the
// target: a click, Enter or Space runs `onTap`; a tint under the pointer and on focus.
class SettingsCategoryRow final : public QWidget {
    Q_OBJECT

public:
    SettingsCategoryRow(QColor accent, QString symbol, QString title, QString subtitle, std::function<void()> onTap,
                        QWidget* parent = nullptr);
    void activate();
    QLabel* titleLabel() const { return title_; }
    // None when the subtitle is blank.
    QLabel* subtitleLabel() const { return subtitle_; }
    void setTitleColor(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    const std::function<void()> onTap_;
    QLabel* title_;
    QLabel* subtitle_ = nullptr;
};

// "Satışta Sesli Bildirim" with its switch. A change (click, Space) is reported and the
// switch goes back to the shown value until setValue says otherwise.
class SettingsSwitchRow final : public QWidget {
    Q_OBJECT

public:
    SettingsSwitchRow(bool value, std::function<void(bool)> onChange, QWidget* parent = nullptr);
    void setValue(bool value);
    bool value() const;
    QCheckBox* control() const { return switch_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void report(bool wanted);
    const std::function<void(bool)> onChange_;
    QCheckBox* switch_;
    bool value_;
};

// Rounded corners, a one-pixel border and a soft shadow; the rows fill its width.
QWidget* settingsRoundedCard(const std::vector<QWidget*>& rows, QWidget* parent = nullptr);
// The caption in small bold muted letters (callers pass upper case) over a rounded card.
QWidget* settingsSectionBlock(const QString& caption, const std::vector<QWidget*>& rows, QWidget* parent = nullptr);

// The admin page's line: 1 high, 68 in from the left and 16 from the right.
class AdminPanelDivider final : public QWidget {
    Q_OBJECT

public:
    explicit AdminPanelDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The data transfer page's hairline, from 54 on the left.
class DataTransferDivider final : public QWidget {
    Q_OBJECT

public:
    explicit DataTransferDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace korvala
