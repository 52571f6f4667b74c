// Printer settings and print jobs of HazelnutController.

#include <algorithm>
#include <exception>

#include "domain/printing/printing_repository.h"
#include "platform/errors.h"
#include "presentation/controllers/hazelnut_controller.h"

namespace korvala {

namespace {

// Shared by the four print methods through `queueLogged`, so their failures are logged under one
// context.
const QString kPrintContext = QStringLiteral("hazelnut_print_queue");

// The print queue keeps 1 to 20 copies of a job and refuses others.
int copiesWithinQueue(int copies) { return std::clamp(copies, 1, 20); }

// A config that is no object, a missing key and a value of another type all come back as empty
// text, which callers treat as "not set". A host stored as a number is therefore read as no host.
QString textSetting(const Json& map, const char* key) {
    if (!map.is_object()) return {};
    const auto found = map.find(key);
    if (found == map.end() || !found->is_string()) return {};
    return fromStd(found->get<std::string>());
}

// A number kept as a number or as its text; anything else is `fallback`.
int intSetting(const Json& map, const char* key, int fallback) {
    // For a port with fallback 9100: 9101 and " 9101 " both give 9101, 9101.7 is cut to 9101,
    // while "9101.7", "abc", true and a missing key give 9100. Text has to be a whole number once
    // trimmed.
    if (!map.is_object()) return fallback;
    const auto found = map.find(key);
    if (found == map.end()) return fallback;
    if (found->is_number_integer()) return static_cast<int>(found->get<std::int64_t>());
    if (found->is_number()) return static_cast<int>(found->get<double>());
    if (found->is_string()) {
        bool isNumber = false;
        const int value = fromStd(found->get<std::string>()).trimmed().toInt(&isNumber);
        if (isNumber) return value;
    }
    return fallback;
}

// Text of spaces only counts as blank, so it does not stop a printer from being looked up in the
// routes.
bool printingIsBlank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

}  // namespace

// Works on its own copy, so the caller's settings stay as they were. Settings passed in skip the
// stored ones but still go through both printer lookups and the copy limits below.
Settings HazelnutController::resolvePrinterSettings(const std::optional<Settings>& given) const {
    std::optional<Settings> settings = given;
    if (!settings) {
        try {
            if (parts_.storedSettings) settings = parts_.storedSettings();
        } catch (const std::exception& error) {
            logHazelnutWarning(QStringLiteral("hazelnut_settings_fetch_warning"), error);
            // The held record is asked for only when reading the stored one threw. If it gives
            // none, or there is no getter, `settings` stays empty and the defaults below apply.
            if (parts_.heldSettings) settings = parts_.heldSettings();
        }
    }
    if (!settings) {
        // Last resort, so that a document can still be made without any settings. Phone and
        // address are emptied, so nothing `Settings()` may start with is taken for the shop's own.
        settings = Settings();
        settings->businessName = QStringLiteral("Korvala Fındık");
        settings->businessPhone.clear();
        settings->businessAddress.clear();
    }
    resolveReceiptPrinter(*settings);
    resolveLabelPrinter(*settings);
    // Applied to settings from every source, including the caller's: 0 copies become 1 and 50
    // become 20, so the queue does not refuse the job over its copy count.
    settings->printCopies = copiesWithinQueue(settings->printCopies);
    settings->labelPrinterCopies = copiesWithinQueue(settings->labelPrinterCopies);
    return *settings;
}

// A name or an address alone is enough to keep the configured printer; the route is used only when
// both are blank. A missing repository, route or device leaves the settings unchanged.
void HazelnutController::resolveReceiptPrinter(Settings& settings) const {
    if (!printingIsBlank(settings.printerName) || !printingIsBlank(settings.printerIp)) return;
    try {
        const std::shared_ptr<PrintingRepository> printing = parts_.printing ? parts_.printing() : nullptr;
        if (!printing) return;
        const std::optional<PrinterRoute> route = printing->getRoute(PrintDocumentKind::receipt);
        if (!route) return;
        const std::optional<PrinterDeviceProfile> device = printing->getDevice(route->deviceId);
        if (!device) return;
        // Copied whole, so that a failure half-way keeps the settings as they were.
        Settings resolved = settings;
        const QString name = textSetting(device->transportConfig, "printerName");
        // The device's own name stands in when its transport config names no printer. Without a
        // "host" the address becomes empty; port and paper width fall back to 9100 and 80.
        resolved.printerName = name.isEmpty() ? device->name : name;
        resolved.printerIp = textSetting(device->transportConfig, "host");
        resolved.printerPort = intSetting(device->transportConfig, "port", 9100);
        resolved.paperWidth = intSetting(device->capabilities, "paperWidthMm", 80);
        settings = resolved;
    } catch (const std::exception& error) {
        // Only a warning: a failed lookup must not stop the caller, which continues with the
        // settings it had.
        logHazelnutWarning(QStringLiteral("hazelnut_receipt_route_resolve_warning"), error);
    }
}

// Follows the same steps as `resolveReceiptPrinter` for the label fields, independently of it: a
// failure in one lookup does not keep the other from running.
void HazelnutController::resolveLabelPrinter(Settings& settings) const {
    if (!printingIsBlank(settings.labelPrinterName) || !printingIsBlank(settings.labelPrinterIp)) return;
    try {
        const std::shared_ptr<PrintingRepository> printing = parts_.printing ? parts_.printing() : nullptr;
        if (!printing) return;
        std::optional<PrinterRoute> route = printing->getRoute(PrintDocumentKind::orderLabel);
        // The product label route is tried only when no order label route exists. An order label
        // route whose device cannot be found ends the lookup and does not lead here.
        if (!route) route = printing->getRoute(PrintDocumentKind::productLabel);
        if (!route) return;
        const std::optional<PrinterDeviceProfile> device = printing->getDevice(route->deviceId);
        if (!device) return;
        // Copied whole, so that a failure half-way keeps the settings as they were.
        Settings resolved = settings;
        // Switched on only together with a device found through a route. A label printer
        // configured by name or address returns earlier and keeps its own flag.
        resolved.labelPrinterEnabled = true;
        const QString name = textSetting(device->transportConfig, "printerName");
        resolved.labelPrinterName = name.isEmpty() ? device->name : name;
        resolved.labelPrinterIp = textSetting(device->transportConfig, "host");
        resolved.labelPrinterPort = intSetting(device->transportConfig, "port", 9100);
        const QString language = textSetting(device->transportConfig, "language");
        // Without a stored language the label printer gets "tspl", and without media sizes a label
        // of 50 by 30 mm.
        resolved.labelPrinterLanguage = language.isEmpty() ? QStringLiteral("tspl") : language;
        resolved.labelWidthMm = intSetting(device->capabilities, "mediaWidthMm", 50);
        resolved.labelHeightMm = intSetting(device->capabilities, "mediaHeightMm", 30);
        settings = resolved;
    } catch (const std::exception& error) {
        logHazelnutWarning(QStringLiteral("hazelnut_label_route_resolve_warning"), error);
    }
}

namespace {

// The queueing service, or the refusal the screen lists among its output problems.
std::shared_ptr<PrintingApplicationService> serviceOf(const HazelnutControllerParts& parts) {
    // Called inside the queue lambdas, so a missing service is logged by `queueLogged` like any
    // other print failure.
    std::shared_ptr<PrintingApplicationService> service = parts.printService ? parts.printService() : nullptr;
    if (!service) throw StateError(QStringLiteral("Yazdırma servisi hazır değil."));
    return service;
}

// Runs `queue` (which resolves the settings and starts the job) to its end; any failure is
// logged under the print context and passed on to the screen. `queue` keeps the service it
// used alive for as long as the job's task runs.
template <class T, class Queue>
QCoro::Task<T> queueLogged(Queue queue) {
    // Success leaves through `co_return`, so the code after the `try` runs only on failure and
    // rethrows the same exception to whoever awaits the task.
    std::exception_ptr failure;
    try {
        // `queue()` is called inside the `try`, so errors thrown before a task exists are caught
        // too. `queue` is a parameter and lives in the coroutine's frame, which keeps its
        // captures, the service among them, until the awaited job ends.
        QCoro::Task<T> task = queue();
        co_return co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    logHazelnutFailure(failure, kPrintContext);
    std::rethrow_exception(failure);
}

}  // namespace

QCoro::Task<PrintJobRecord> HazelnutController::printEscrow(CustomerEntity customer,
                                                            CustomerHazelnutEscrowEntity escrow,
                                                            double totalRemainingKg, std::optional<double> returnKg,
                                                            std::optional<Settings> settings) {
    // The lambda is `mutable` because it fills `service` and moves its captures out, so it can run
    // only once. `service` starts empty and is set when the lambda runs. `this` is used only
    // inside the lambda, not after the job's task has been started.
    return queueLogged<PrintJobRecord>([this, customer = std::move(customer), escrow = std::move(escrow),
                                        totalRemainingKg, returnKg, settings = std::move(settings),
                                        service = std::shared_ptr<PrintingApplicationService>()]() mutable {
        const Settings resolved = resolvePrinterSettings(settings);
        double total = totalRemainingKg;
        // A total of practically zero with no return is taken as not given, and the customer's
        // escrows are added up: 120.5 and 79.5 kg give 200. With `returnKg` set, a total of 0 is
        // passed on as it is.
        if (total <= 0.001 && !returnKg) {
            try {
                // Clears a leftover such as 0.0005 before adding.
                total = 0;
                for (const CustomerHazelnutEscrowEntity& each : parts_.repository->getCustomerEscrows(customer.id)) {
                    total += each.remainingKg;
                }
            } catch (const std::exception& error) {
                logHazelnutWarning(QStringLiteral("hazelnut_customer_escrows_warning"), error);
                // If the escrows cannot be read, the receipt still goes out, with the remaining
                // weight of this one escrow as its total.
                total = escrow.remainingKg;
            }
        }
        service = serviceOf(parts_);
        // `customer` is moved only here, after its id has served the lookup above.
        return service->queueHazelnutEscrowReceipt(std::move(customer), std::move(escrow), returnKg, resolved, total);
    });
}

// One call queues the labels and gives back several records. `customSackCount` goes to the service
// as received, none included; no range is checked here.
QCoro::Task<std::vector<PrintJobRecord>> HazelnutController::printSackLabels(CustomerEntity customer,
                                                                             CustomerHazelnutEscrowEntity escrow,
                                                                             std::optional<int> customSackCount,
                                                                             std::optional<Settings> settings) {
    return queueLogged<std::vector<PrintJobRecord>>(
        [this, customer = std::move(customer), escrow = std::move(escrow), customSackCount,
         settings = std::move(settings), service = std::shared_ptr<PrintingApplicationService>()]() mutable {
            const Settings resolved = resolvePrinterSettings(settings);
            service = serviceOf(parts_);
            return service->queueHazelnutSackLabels(customSackCount, std::move(customer), std::move(escrow), resolved);
        });
}

// Unlike `printEscrow`, the remaining total is passed on as given, even when it is 0.
QCoro::Task<PrintJobRecord> HazelnutController::printPriceCut(CustomerEntity customer,
                                                              CustomerHazelnutEscrowEntity escrow,
                                                              HazelnutPriceCutEntity cut, double totalRemainingKg,
                                                              std::optional<double> cashPaidAmount,
                                                              std::optional<double> debtOffsetAmount,
                                                              std::optional<Settings> settings) {
    return queueLogged<PrintJobRecord>([this, customer = std::move(customer), escrow = std::move(escrow),
                                        cut = std::move(cut), totalRemainingKg, cashPaidAmount, debtOffsetAmount,
                                        settings = std::move(settings),
                                        service = std::shared_ptr<PrintingApplicationService>()]() mutable {
        const Settings resolved = resolvePrinterSettings(settings);
        service = serviceOf(parts_);
        // Cash and debt offset are both optional doubles and stand in different places here than
        // in the method's own parameters; swapping them would still compile.
        return service->queueHazelnutPriceCutReceipt(cashPaidAmount, std::move(customer), debtOffsetAmount,
                                                     std::move(escrow), std::move(cut), totalRemainingKg, resolved);
    });
}

// Takes the same path as the other prints: settings first, then the service, so a missing service
// is reported only after the settings were resolved.
QCoro::Task<PrintJobRecord> HazelnutController::printAdvance(HazelnutAdvance advance, CustomerEntity customer,
                                                             std::optional<Settings> settings) {
    return queueLogged<PrintJobRecord>([this, advance = std::move(advance), customer = std::move(customer),
                                        settings = std::move(settings),
                                        service = std::shared_ptr<PrintingApplicationService>()]() mutable {
        const Settings resolved = resolvePrinterSettings(settings);
        service = serviceOf(parts_);
        return service->queueHazelnutAdvanceReceipt(std::move(advance), std::move(customer), resolved);
    });
}

}  // namespace korvala
