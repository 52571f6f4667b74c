/*
 * Frames a settings page with a top bar and a body holder, and decides what happens when the user
 * goes back. The holder sits in a scroll area or directly in the page, and its layout keeps the
 * body's row first and a stretch second, an order setBody and setBodyFillsHeight share. A back
 * press goes through requestBack, which lets an enclosing PosFormGuard decide first, and ends in
 * leave, which calls onBack or closes the dialog around the page. A thin list divider is painted
 * here too.
 */
#include "presentation/pages/settings/widgets/full_screen_settings_page.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "presentation/widgets/back_button.h"
#include "presentation/widgets/elided_label.h"
#include "presentation/widgets/pos_form_guard.h"

namespace korvala {

namespace {

// The nearest guard above the widget wins, and null means there is none. The walk follows parents
// past a window's edge, so a guard around a dialog's parent is found as well.
PosFormGuard* enclosingGuard(QWidget* widget) {
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (auto* guard = qobject_cast<PosFormGuard*>(up)) return guard;
    }
    return nullptr;
}

}  // namespace

FullScreenSettingsPage::FullScreenSettingsPage(const QString& title, bool scrollable, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("fullScreenSettingsPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("settingsTopBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 12, 8);
    back_ = makeBackButton(bar);
    connect(back_, &QPushButton::clicked, this, [this] { requestBack(); });
    row->addWidget(back_);
    auto* accent = new QFrame(bar);
    accent->setFixedSize(4, 20);
    accent->setStyleSheet(QStringLiteral("background:%1;border-radius:2px;").arg(posColors(this).accent.name()));
    row->addWidget(accent);
    title_ = new ElidedLabel(bar);
    title_->setObjectName(QStringLiteral("pageTitle"));
    // The style sheet's page title, which follows the chosen text size.
    title_->setProperty("posRole", QStringLiteral("pageTitle"));
    title_->setFullText(title);
    row->addWidget(title_, 1);
    actions_ = new QHBoxLayout;
    actions_->setSpacing(4);
    row->addLayout(actions_);
    column->addWidget(bar);
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("settingsTopBarLine"));
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background:%1;border:none;").arg(posColors(this).divider.name()));
    column->addWidget(line);

    // Created without a parent because its place depends on the flag: the scroll area takes
    // ownership in setWidget, otherwise the page does through setParent.
    holder_ = new QWidget;
    new QVBoxLayout(holder_);
    if (scrollable) {
        scroll_ = new QScrollArea(this);
        scroll_->setWidgetResizable(true);
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->setWidget(holder_);
        column->addWidget(scroll_, 1);
    } else {
        holder_->setParent(this);
        column->addWidget(holder_, 1);
    }
    // Needs the holder and its layout, so it comes last.
    applyMargins();
}

// Takes a new, non-null widget. Handing in the current body again would schedule that very widget
// for deletion.
void FullScreenSettingsPage::setBody(QWidget* body) {
    if (body_) {
        // The old body may be running the slot that asked for this: delete it later, but
        // take it out of the page now.
        body_->hide();
        body_->setParent(nullptr);
        body_->deleteLater();
    }
    body_ = body;
    body->setMaximumWidth(maxBodyWidth);
    body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Centred: the side stretches take what the body leaves past its maximum width.
    auto* row = new QHBoxLayout;
    row->addStretch(0);
    row->addWidget(body, 1);
    row->addStretch(0);
    // Clears the former row and stretch; deleting layout items does not delete widgets. The new
    // row must land at index 0 and the stretch at index 1, where setBodyFillsHeight looks for
    // them.
    auto* column = static_cast<QVBoxLayout*>(holder_->layout());
    while (QLayoutItem* item = column->takeAt(0)) delete item;
    column->addLayout(row);
    column->addStretch(1);
}

// Does nothing without a body. It moves the spare height from the trailing stretch to the body's
// row. setBody puts back the top-aligned arrangement, so call this again after each new body.
void FullScreenSettingsPage::setBodyFillsHeight() {
    if (!body_) return;
    body_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* column = static_cast<QVBoxLayout*>(holder_->layout());
    column->setStretch(0, 1);
    column->setStretch(1, 0);
}

void FullScreenSettingsPage::addAction(QWidget* action) { actions_->addWidget(action); }

void FullScreenSettingsPage::setShownAsDialog(bool dialog) {
    back_->setText(dialog ? QStringLiteral("✕") : QStringLiteral("←"));
    back_->setToolTip(dialog ? QStringLiteral("Kapat") : QStringLiteral("Geri"));
}

// The guard is looked up on each request, so the page may be placed inside one after it was built.
void FullScreenSettingsPage::requestBack() {
    if (PosFormGuard* guard = enclosingGuard(this)) {
        // The guard decides; its leave (asked or not) is where the page goes.
        if (heardGuard_ != guard) {
            // Remembered so that each further press does not connect again; two connections would
            // run leave() twice for one confirmation. The connection is made before the guard is
            // asked, since it may answer at once.
            heardGuard_ = guard;
            connect(guard, &PosFormGuard::leaveConfirmed, this, [this] { leave(); });
        }
        guard->requestBack();
        return;
    }
    leave();
}

// onBack takes precedence over closing the dialog. With neither an onBack nor a visible dialog as
// the window, nothing happens.
void FullScreenSettingsPage::leave() {
    if (onBack) {
        onBack();
        return;
    }
    if (auto* dialog = qobject_cast<QDialog*>(window()); dialog && dialog->isVisible()) dialog->reject();
}

QMargins FullScreenSettingsPage::bodyMargins() const { return holder_->layout()->contentsMargins(); }

void FullScreenSettingsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyMargins();
}

// Goes by the page's width, not the holder's: at 959 px the margins are 16 all round, from 960 px
// they are 24 at the sides and 20 above and below.
void FullScreenSettingsPage::applyMargins() {
    const bool wide = width() >= wideWidth;
    holder_->layout()->setContentsMargins(wide ? 24 : 16, wide ? 20 : 16, wide ? 24 : 16, wide ? 20 : 16);
}

IOSDivider::IOSDivider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void IOSDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QPen pen(posColors(this).divider);
    pen.setWidthF(0.5);
    painter.setPen(pen);
    // A 0.5 wide pen centred on 0.25 covers 0 to 0.5, so the whole stroke lies inside the
    // one-pixel-high widget.
    painter.drawLine(QPointF(56, 0.25), QPointF(width(), 0.25));
}

}  // namespace korvala
