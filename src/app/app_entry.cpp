#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/app_host.h"

extern "C" __attribute__((visibility("default"))) int korvala_app_main(const korvala::AppHost* host) {
    try {
        if (!host || !host->hostWidget) return 1;
        auto* layout = new QVBoxLayout(host->hostWidget);
        auto* title = new QLabel(QStringLiteral("Korvala"), host->hostWidget);
        title->setObjectName(QStringLiteral("startScreenTitle"));
        title->setAlignment(Qt::AlignCenter);
        layout->addWidget(title);
        return 0;
    } catch (...) {
        return 1;
    }
}
