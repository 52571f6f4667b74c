#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace korvala {

// A rounded card on the surface colour holding one column.
class OnboardingCard final : public QFrame {
public:
    // `radius` 16 in the business step; the administrator step's cards use 12 and a shadow.
    explicit OnboardingCard(QWidget* parent = nullptr, int radius = 16, bool hasShadow = false);
    QVBoxLayout* column() const { return column_; }

private:
    QVBoxLayout* column_;
};

// A 32 x 32 green-tinted box with the icon, then the title.
QWidget* onboardingSectionTitle(const QString& glyph, const QString& title, QWidget* parent);

// A labelled text input with its prefix icon and the check message under it.
class OnboardingField final : public QWidget {
public:
    OnboardingField(const QString& label, const QString& hint, const QString& glyph, bool isRequired, QWidget* parent = nullptr);
    QLineEdit* edit() const { return edit_; }
    // None hides the message.
    void setError(const std::optional<QString>& message);
    QString error() const;
    bool hasError() const;

private:
    QLineEdit* edit_;
    QLabel* error_;
};

// A labelled drop-down: shows `current` when it is one of the items, else the hint; disabled
// without a change action.
class OnboardingDropdownField final : public QWidget {
public:
    struct Item {
        QString label;
        QString value;
    };
    OnboardingDropdownField(const QString& label, const QString& glyph, QWidget* parent = nullptr);
    void setItems(const QList<Item>& items, const std::optional<QString>& current, const QString& hint);
    void setChangeAction(std::function<void(const QString& value)> onChange);
    QComboBox* combo() const { return combo_; }
    // The shown text: the current item's label or the hint.
    QString shownText() const;

private:
    QComboBox* combo_;
    std::function<void(const QString&)> onChange_;
    bool isFilling_ = false;
};

// Icon, title over subtitle, a switch at the end.
class OnboardingSwitchTile final : public QWidget {
public:
    OnboardingSwitchTile(const QString& glyph, const QString& title, const QString& subtitle, QWidget* parent = nullptr);
    QCheckBox* toggle() const { return switch_; }

private:
    QCheckBox* switch_;
};

// The wizard's filled green action button.
QPushButton* onboardingGreenButton(const QString& label, int height, int pointSize, QWidget* parent);
// Full width, brand green, rounded; on its own bar at the bottom.
QWidget* onboardingBottomBar(const QString& label, std::function<void()> onPressed, QAbstractButton** button, QWidget* parent,
                             int height = 52);

// Drawn tiles: a focused tile takes Space like any button.
class BusinessTypeCard final : public QAbstractButton {
public:
    BusinessTypeCard(const QString& glyph, const QString& label, QWidget* parent = nullptr);
    void setSelected(bool isSelected);
    bool isSelected() const { return isSelected_; }
    QSize sizeHint() const override { return {110, 100}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QString glyph_;
    bool isSelected_ = false;
};

class SetupModeCard final : public QAbstractButton {
public:
    SetupModeCard(const QString& glyph, const QString& title, const QString& subtitle, QWidget* parent = nullptr);
    void setSelected(bool isSelected);
    bool isSelected() const { return isSelected_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {200, 64}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect subtitleRect(int width) const;

    const QString glyph_;
    const QString subtitle_;
    bool isSelected_ = false;
};

}  // namespace korvala
