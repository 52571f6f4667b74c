#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

namespace korvala {

// Meaning of a colour on screens.
enum class PosTone { success, info, warning, danger, neutral, lightOrange };

// A one-line pill on the faint tint of its tone; a label too long for its place ends in "…".
class KorvalaStatusBadge final : public QWidget {
public:
    explicit KorvalaStatusBadge(QString label, PosTone tone = PosTone::neutral, QIcon icon = {},
                                QWidget* parent = nullptr);

    void setLabel(QString label);
    void setTone(PosTone tone);
    const QString& label() const { return label_; }
    PosTone tone() const { return tone_; }
    // What is drawn: the label, elided to the width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont badgeFont() const;
    int iconSpace() const;

    QString label_;
    PosTone tone_;
    const QIcon icon_;
};

}  // namespace korvala
