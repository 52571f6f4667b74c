#pragma once

#include <QDate>
#include <QWidget>

namespace korvala {

class EndOfDayCashPanel;
class ProviderContainer;
class Router;

// "/reports" until the reports page is there: today's cash panel under "Kasa Özeti" in the
// standard page frame. Opens with the counted field focused.
class EndOfDayCashHost final : public QWidget {
public:
    EndOfDayCashHost(ProviderContainer& container, QDate day, QWidget* parent = nullptr);
    EndOfDayCashPanel* panel() const { return panel_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    EndOfDayCashPanel* panel_;
};

void registerEndOfDayCashHost(Router& router, ProviderContainer& container);

}  // namespace korvala
