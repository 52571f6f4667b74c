#include "presentation/pages/orders/components/orders_state_views.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "presentation/pages/orders_page_model.h"

namespace korvala {

namespace {

QLabel* centredLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

OrdersErrorView::OrdersErrorView(std::function<void()> retry, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ordersErrorView"));
    auto* column = new QVBoxLayout(this);
    column->addStretch(1);
    QLabel* icon = centredLabel(QStringLiteral("⚠"), this);
    icon->setStyleSheet(QStringLiteral("color: %1; font-size: 44px;").arg(PosFixedColors::dangerRed.name()));
    column->addWidget(icon);
    QLabel* title = centredLabel(QStringLiteral("Siparişler yüklenemedi"), this);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    title->setFont(bold);
    column->addWidget(title);
    QLabel* message = centredLabel(orders_page::kLoadFailedText, this);
    message->setObjectName(QStringLiteral("ordersErrorMessage"));
    message->setProperty("posRole", QStringLiteral("secondaryText"));
    column->addWidget(message);
    retry_ = new QPushButton(QStringLiteral("↻  Tekrar Dene"), this);
    retry_->setObjectName(QStringLiteral("ordersRetryButton"));
    retry_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 10px; padding: 8px 18px;"
                                         " font-weight: bold; }")
                              .arg(PosFixedColors::brandGreen.name()));
    connect(retry_, &QPushButton::clicked, this, [retry = std::move(retry)] {
        if (retry) retry();
    });
    column->addWidget(retry_, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

OrdersEmptyView::OrdersEmptyView(QWidget* action, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ordersEmptyView"));
    auto* column = new QVBoxLayout(this);
    column->addStretch(1);
    QLabel* icon = centredLabel(QStringLiteral("▤"), this);
    icon->setStyleSheet(QStringLiteral("color: %1; font-size: 44px;").arg(posColors(this).textMuted.name()));
    column->addWidget(icon);
    message_ = centredLabel(QString(), this);
    message_->setObjectName(QStringLiteral("ordersEmptyMessage"));
    column->addWidget(message_);
    if (action) column->addWidget(action, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void OrdersEmptyView::setMessage(const QString& message) { message_->setText(message); }

}  // namespace korvala
