/*
 * Starts the app inside a widget supplied by its host. The entry point checks the host, gathers
 * options from it and from the environment, then builds the composition root under that widget and
 * starts it. It returns 0 once started and 1 on failure.
 */
#include <QDebug>
#include <QWidget>

#include "platform/app_host.h"
#include "providers/app_composition_root.h"

// The C name and default visibility let a host find this symbol; both catch blocks keep exceptions
// from crossing that boundary.
extern "C" __attribute__((visibility("default"))) int korvala_app_main(const korvala::AppHost* host) {
    try {
        if (!host || !host->hostWidget) return 1;
        korvala::AppRootOptions options;
        options.isReporting = qEnvironmentVariableIsSet("KORVALA_RUNNER_REPORT");
        options.messenger = host->messenger;
#ifdef KORVALA_DEV_PRINTER_SETUP
        // Development builds only (scripts/run-app.sh): the printer stand-ins.
        options.bootstrap.developmentReceiptPrinter = qEnvironmentVariable("KORVALA_DEV_RECEIPT_PRINTER");
        options.bootstrap.developmentLabelPrinter = qEnvironmentVariable("KORVALA_DEV_LABEL_PRINTER");
#endif
        // Owned by the host widget: it ends with the window.
        auto* root = new korvala::AppCompositionRoot(host->hostWidget, std::move(options));
        root->start();
        return 0;
    } catch (const std::exception& error) {
        qDebug().noquote() << "[korvala_app_main] start failed:" << error.what();
        return 1;
    } catch (...) {
        qDebug().noquote() << "[korvala_app_main] start failed";
        return 1;
    }
}
