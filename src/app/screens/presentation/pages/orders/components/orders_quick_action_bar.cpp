#include "presentation/pages/orders/components/orders_quick_action_bar.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include "config/theme/pos_color_palette.h"

namespace korvala {

OrdersQuickActionBar::OrdersQuickActionBar(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("ordersQuickActionBar"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Scrolled by wheel and by the focus moving along it; a bar under the buttons would crowd the chips.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(46);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(2, 4, 2, 6);
    row->setSpacing(8);
    count_ = new QLabel(content);
    count_->setObjectName(QStringLiteral("ordersSelectedCount"));
    QFont bold = count_->font();
    bold.setBold(true);
    count_->setFont(bold);
    row->addWidget(count_);
    const PosColorPalette& colors = posColors(this);
    const auto status = [this](const QString& value) {
        return [this, value] {
            if (actions_.changeStatus) actions_.changeStatus(value);
        };
    };
    const auto call = [](const std::function<void()>& action) {
        return [action] {
            if (action) action();
        };
    };
    row->addWidget(batchButton(QColor(0x3B, 0x82, 0xF6), QStringLiteral("☑"), QStringLiteral("Tümünü Seç"), call(actions_.selectAll)));
    row->addWidget(batchButton(QColor(0xFF, 0x95, 0x00), QStringLiteral("♨"), QStringLiteral("Hazırlanıyor"),
                               status(QStringLiteral("preparing"))));
    row->addWidget(batchButton(QColor(0x16, 0xA3, 0x4A), QStringLiteral("✔"), QStringLiteral("Hazır"), status(QStringLiteral("ready"))));
    row->addWidget(batchButton(QColor(0xEF, 0x44, 0x44), QStringLiteral("✕"), QStringLiteral("İptal"), call(actions_.cancel)));
    row->addWidget(batchButton(QColor(0xEF, 0x44, 0x44), QStringLiteral("⌫"), QStringLiteral("Sil"), call(actions_.remove)));
    row->addWidget(batchButton(colors.textSecondary, QStringLiteral("↺"), QStringLiteral("Vazgeç"), call(actions_.leave)));
    row->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    setSelectedCount(0);
}

void OrdersQuickActionBar::setSelectedCount(int count) { count_->setText(QStringLiteral("%1 Seçildi").arg(count)); }

QPushButton* OrdersQuickActionBar::batchButton(const QColor& colour, const QString& icon, const QString& label,
                                               std::function<void()> action) {
    const PosColorPalette& colors = posColors(this);
    // The secondary text colour reads poorly on the bar: such a label takes the primary one.
    const QColor text = colour == colors.textSecondary ? colors.textPrimary : colour;
    auto* button = new QPushButton(icon + QStringLiteral("  ") + label);
    button->setObjectName(QStringLiteral("ordersBatchButton"));
    button->setAccessibleName(label);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 10px;"
                                         " padding: 6px 12px; font-size: 12px; font-weight: bold; }"
                                         "QPushButton:focus { border: 2px solid %4; }")
                              .arg(text.name(), colors.card.name(), colors.border.name(), colour.name()));
    auto* shadow = new QGraphicsDropShadowEffect(button);
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 1);
    shadow->setColor(colors.shadow);
    button->setGraphicsEffect(shadow);
    connect(button, &QPushButton::clicked, this, std::move(action));
    buttons_.push_back(button);
    return button;
}

}  // namespace korvala
