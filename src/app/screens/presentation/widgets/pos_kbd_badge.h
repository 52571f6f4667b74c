#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

namespace korvala {

// A keyboard key's label ("F2", "Enter") beside the action it triggers. Without colours it
// takes the muted surface and the secondary text of the theme.
class PosKbdBadge final : public QWidget {
public:
    explicit PosKbdBadge(QString text, std::optional<QColor> background = std::nullopt,
                         std::optional<QColor> textColor = std::nullopt, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont badgeFont() const;

    const QString text_;
    const std::optional<QColor> background_;
    const std::optional<QColor> textColor_;
};

}  // namespace korvala
