/*
 * Puts the cash panel for one day into a scrollable page frame and registers that page as a route.
 * The panel does the work; the host lays it out and moves the focus to its counted field whenever
 * the page is shown.
 */
#include "presentation/pages/end_of_day_cash_host.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "config/router.h"
#include "presentation/pages/end_of_day_cash_panel.h"
#include "presentation/widgets/pos_page_layout.h"

namespace korvala {

EndOfDayCashHost::EndOfDayCashHost(ProviderContainer& container, QDate day, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("endOfDayCashHost"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(10);
    auto* heading = new QLabel(QStringLiteral("Kasa Özeti"), body);
    heading->setProperty("posRole", QStringLiteral("sectionTitle"));
    column->addWidget(heading);
    panel_ = new EndOfDayCashPanel(container, day, {}, body);
    column->addWidget(panel_);
    column->addStretch(1);
    // The panel keeps a readable width on a wide window.
    body->setMaximumWidth(720);
    auto* scroll = new QScrollArea;
    scroll->setWidget(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    PosPageLayoutConfig config;
    config.title = QStringLiteral("Günlük Kasa");
    config.body = scroll;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PosPageLayout(std::move(config), this));
}

// The panel is the timer's context, so the focus call is dropped if the panel is destroyed before
// it runs.
void EndOfDayCashHost::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // After the frame has placed its own focus.
    QTimer::singleShot(0, panel_, [field = panel_->countedField()] { field->setFocus(); });
}

void registerEndOfDayCashHost(Router& router, ProviderContainer& container) {
    router.registerPage(QStringLiteral("/reports"), [&container](const RouteState&) -> QWidget* {
        // The day is taken when the route is opened, and a page left open past midnight keeps it.
        return new EndOfDayCashHost(container, QDate::currentDate());
    });
}

}  // namespace korvala
