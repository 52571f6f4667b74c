// The application library reduced to one label: what the runner costs on its own, so the
// start-up benchmark can give the application's start as a ratio to it.
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/app_host.h"

extern "C" __attribute__((visibility("default"))) int korvala_app_main(const korvala::AppHost* host) {
    if (!host || !host->hostWidget) return 1;
    auto* layout = new QVBoxLayout(host->hostWidget);
    layout->addWidget(new QLabel(QStringLiteral("Korvala"), host->hostWidget));
    return 0;
}
