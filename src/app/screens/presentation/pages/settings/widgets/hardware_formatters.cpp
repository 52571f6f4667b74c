/*
 * Turns hardware devices into the texts, tones, badges, groups and menu entries that the settings
 * widgets show. The functions keep no state and create no widgets; they work from their arguments
 * alone. Most device details sit in a loosely typed JSON configuration, so the readers here accept
 * missing, null or oddly typed values and fall back to defaults. A few small rules, such as what
 * counts as a printer, as active or as a problem, are shared by badges, counts, filters and menus,
 * so changing one of them changes all of these together.
 */
#include "presentation/pages/settings/widgets/hardware_formatters.h"

#include <QDateTime>
#include <algorithm>

#include "domain/utils/turkish_text.h"

namespace korvala {

// Reads one entry as text whatever its JSON type: "9100" and 9100 both give 9100, and true gives
// "true". Missing keys, null and a configuration that is not an object give nullopt, while an
// empty string counts as present.
std::optional<QString> hardwareConfigText(const Json& configuration, const char* key) {
    if (!configuration.is_object()) return std::nullopt;
    const auto found = configuration.find(key);
    if (found == configuration.end() || found->is_null()) return std::nullopt;
    if (found->is_string()) return QString::fromStdString(found->get_ref<const std::string&>());
    return QString::fromStdString(found->dump());
}

// Muted has no colour of its own and yields an empty string, so code that puts the result into a
// style sheet should pass one of the other tones.
QString hardwareToneHex(HardwareTone tone) {
    switch (tone) {
        case HardwareTone::blue: return QStringLiteral("#2563EB");
        case HardwareTone::green: return QStringLiteral("#11875D");
        case HardwareTone::amber: return QStringLiteral("#E8BD3F");
        case HardwareTone::red: return QStringLiteral("#DC2626");
        case HardwareTone::teal: return QStringLiteral("#0D9488");
        case HardwareTone::muted: break;
    }
    return {};
}

QString hardwareTypeTitle(HardwareDeviceType type) {
    switch (type) {
        case HardwareDeviceType::receiptPrinter: return QStringLiteral("Fiş yazıcısı");
        case HardwareDeviceType::labelPrinter: return QStringLiteral("Etiket yazıcısı");
        case HardwareDeviceType::scale: return QStringLiteral("Terazi");
        case HardwareDeviceType::paymentTerminal: return QStringLiteral("Fiziksel POS");
        case HardwareDeviceType::barcodeScanner: break;
    }
    return QStringLiteral("Barkod okuyucu");
}

// Plural headings for groups; the payment terminal reads the same as in hardwareTypeTitle.
QString hardwareTypeGroupTitle(HardwareDeviceType type) {
    switch (type) {
        case HardwareDeviceType::receiptPrinter: return QStringLiteral("Fiş yazıcıları");
        case HardwareDeviceType::labelPrinter: return QStringLiteral("Etiket yazıcıları");
        case HardwareDeviceType::scale: return QStringLiteral("Teraziler");
        case HardwareDeviceType::paymentTerminal: return QStringLiteral("Fiziksel POS");
        case HardwareDeviceType::barcodeScanner: break;
    }
    return QStringLiteral("Barkod okuyucular");
}

QString hardwareTypeDescription(HardwareDeviceType type) {
    switch (type) {
        case HardwareDeviceType::receiptPrinter: return QStringLiteral("Fiş, mutfak çıktısı ve kasa çekmecesi");
        case HardwareDeviceType::labelPrinter: return QStringLiteral("Ürün, raf ve sipariş etiketi");
        case HardwareDeviceType::scale: return QStringLiteral("Canlı ağırlık bilgisini satışa aktarır");
        case HardwareDeviceType::paymentTerminal: return QStringLiteral("Banka veya ödeme terminali bağlantısı");
        case HardwareDeviceType::barcodeScanner: break;
    }
    return QStringLiteral("USB, dahili kamera veya el terminali");
}

// Four of these values equal the blue, teal, green and amber of hardwareToneHex, but they are
// separate literals, so a change there does not reach this function. The scanner's colour has no
// matching tone.
QString hardwareTypeColorHex(HardwareDeviceType type) {
    switch (type) {
        case HardwareDeviceType::receiptPrinter: return QStringLiteral("#2563EB");
        case HardwareDeviceType::labelPrinter: return QStringLiteral("#0D9488");
        case HardwareDeviceType::scale: return QStringLiteral("#11875D");
        case HardwareDeviceType::paymentTerminal: return QStringLiteral("#E8BD3F");
        case HardwareDeviceType::barcodeScanner: break;
    }
    return QStringLiteral("#8B5CF6");
}

QString hardwareConnectionLabel(HardwareConnectionType connection) {
    switch (connection) {
        case HardwareConnectionType::embedded: return QStringLiteral("Dahili");
        case HardwareConnectionType::windows: return QStringLiteral("Windows");
        case HardwareConnectionType::bluetooth: return QStringLiteral("Bluetooth");
        case HardwareConnectionType::serial: return QStringLiteral("COM / USB");
        case HardwareConnectionType::tcp: return QStringLiteral("TCP / Ağ");
        case HardwareConnectionType::keyboard: return QStringLiteral("USB klavye");
        case HardwareConnectionType::cloud: break;
    }
    return QStringLiteral("Ortak / Uzak");
}

QString hardwareConnectionDescription(HardwareConnectionType connection) {
    switch (connection) {
        case HardwareConnectionType::embedded: return QStringLiteral("Sunmi gibi cihazın kendi üzerindeki donanım");
        case HardwareConnectionType::windows: return QStringLiteral("Windows’a kurulmuş veya USB ile bağlı yazıcı");
        case HardwareConnectionType::bluetooth: return QStringLiteral("Kablosuz eşleştirilen yakın aygıt");
        case HardwareConnectionType::serial: return QStringLiteral("USB dönüştürücü veya COM portu kullanan aygıt");
        case HardwareConnectionType::tcp: return QStringLiteral("Aynı ağdaki Ethernet veya Wi-Fi aygıtı");
        case HardwareConnectionType::keyboard: return QStringLiteral("Okutunca klavye gibi veri gönderen USB aygıt");
        case HardwareConnectionType::cloud: break;
    }
    return QStringLiteral("Başka bir açık cihaz tarafından paylaşılan aygıt");
}

QString hardwareStatusText(HardwareDeviceStatus status) {
    switch (status) {
        case HardwareDeviceStatus::unverified: return QStringLiteral("Doğrulanmadı");
        case HardwareDeviceStatus::testing: return QStringLiteral("Test ediliyor");
        case HardwareDeviceStatus::ready: return QStringLiteral("Hazır");
        case HardwareDeviceStatus::offline: return QStringLiteral("Çevrimdışı");
        case HardwareDeviceStatus::error: return QStringLiteral("Hata");
        case HardwareDeviceStatus::disabled: break;
    }
    return QStringLiteral("Pasif");
}

// Unverified and disabled share the muted tone: neither is a success, and neither is counted as a
// problem by deviceHasProblem.
HardwareTone hardwareStatusTone(HardwareDeviceStatus status) {
    switch (status) {
        case HardwareDeviceStatus::testing: return HardwareTone::blue;
        case HardwareDeviceStatus::ready: return HardwareTone::green;
        case HardwareDeviceStatus::offline: return HardwareTone::amber;
        case HardwareDeviceStatus::error: return HardwareTone::red;
        case HardwareDeviceStatus::unverified:
        case HardwareDeviceStatus::disabled: break;
    }
    return HardwareTone::muted;
}

namespace {

// Missing, null and blank values all become an empty string, so callers need just one isEmpty()
// check.
QString trimmedConfig(const HardwareDevice& device, const char* key) {
    return hardwareConfigText(device.configuration, key).value_or(QString()).trimmed();
}

// The fallback replaces a missing or null entry, not an empty string, which is returned as it is.
QString configOr(const HardwareDevice& device, const char* key, const QString& fallback) {
    return hardwareConfigText(device.configuration, key).value_or(fallback);
}

// Prefers the concrete endpoint and falls back to the general connection label. TCP with host
// "kasa" and no port gives "kasa:9100"; TCP with a blank host gives "TCP / Ağ". Embedded, keyboard
// and cloud devices have no endpoint here and use the label.
QString connectionDetail(const HardwareDevice& device) {
    const QString host = trimmedConfig(device, "host");
    const QString serialPort = trimmedConfig(device, "serialPort");
    const QString printerName = trimmedConfig(device, "printerName");
    const auto connection = device.connectionType;
    if (connection == HardwareConnectionType::tcp && !host.isEmpty())
        return host + QLatin1Char(':') + configOr(device, "port", QStringLiteral("9100"));
    if (connection == HardwareConnectionType::serial && !serialPort.isEmpty()) return serialPort;
    if ((connection == HardwareConnectionType::windows || connection == HardwareConnectionType::bluetooth) &&
        !printerName.isEmpty())
        return printerName;
    return hardwareConnectionLabel(connection);
}

}  // namespace

// Joins type, connection, paper or label size, and last test time. A receipt printer on TCP host
// "kasa" with paperWidth 80 and no test reads "Fiş yazıcısı · kasa:9100 · 80 mm". Without stored
// sizes, 58 mm is shown for receipts and 50×30 mm for labels.
QString deviceSubtitle(const HardwareDevice& device) {
    QStringList parts{hardwareTypeTitle(device.type), connectionDetail(device)};
    if (device.type == HardwareDeviceType::receiptPrinter) {
        parts << configOr(device, "paperWidth", QStringLiteral("58")) + QStringLiteral(" mm");
    } else if (device.type == HardwareDeviceType::labelPrinter) {
        parts << configOr(device, "labelWidthMm", QStringLiteral("50")) + QStringLiteral("×") +
                     configOr(device, "labelHeightMm", QStringLiteral("30")) + QStringLiteral(" mm");
    }
    if (device.lastTestedAt) {
        // The stored time is milliseconds since the epoch; QDateTime converts it to the local time
        // zone of the machine. The pattern leaves out the year.
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(device.lastTestedAt->epochMilliseconds());
        parts << QStringLiteral("Son test ") + at.toString(QStringLiteral("dd.MM HH:mm"));
    }
    // Blank parts are dropped before joining, otherwise two separators would stand side by side.
    QStringList kept;
    for (const QString& part : parts)
        if (!part.trimmed().isEmpty()) kept << part;
    return kept.join(QStringLiteral(" · "));
}

QString deviceFriendlyIdentity(const HardwareDevice& device) {
    return hardwareTypeTitle(device.type) + QStringLiteral(" · ") + hardwareConnectionLabel(device.connectionType);
}

// Problems outrank everything else. With 5 devices, 3 ready and 1 problem, the result is red, "1
// aygıtta sorun var" and the badge "Kontrol et". Without the problem it is amber, "3 / 5 hazır"
// and "Bekliyor".
HardwareHeroSummary hardwareHeroSummary(int total, int ready, int problems) {
    HardwareHeroSummary hero;
    // The total >= 1 test matters for an empty list, where 0 == 0 would otherwise report that all
    // devices are ready.
    const bool allReady = total >= 1 && ready == total;
    hero.tone = problems > 0 ? HardwareTone::red : allReady ? HardwareTone::green : HardwareTone::amber;
    if (problems > 0)
        hero.title = QStringLiteral("%1 aygıtta sorun var").arg(problems);
    else if (total == 0)
        hero.title = QStringLiteral("Henüz aygıt eklenmedi");
    else if (allReady)
        hero.title = QStringLiteral("Tüm aygıtlar hazır");
    else
        hero.title = QStringLiteral("%1 / %2 hazır").arg(ready).arg(total);
    // With no devices countLine and badge stay unset, and hardwareHero then leaves those widgets
    // out.
    if (total > 0) {
        hero.countLine = QStringLiteral("%1 kayıtlı aygıt").arg(total);
        hero.badge = problems > 0 ? QStringLiteral("Kontrol et") : allReady ? QStringLiteral("Hazır") : QStringLiteral("Bekliyor");
    }
    return hero;
}

bool isDevicePrinter(const HardwareDevice& device) {
    return device.type == HardwareDeviceType::receiptPrinter || device.type == HardwareDeviceType::labelPrinter;
}

// Lists the document kinds this device is the default for, taken from the "activeFor" array.
// Anything but an array counts as no routes. Null items are skipped and other non-strings are
// written out as JSON, so ["receipt", null, 5] gives "receipt" and "5".
QStringList deviceRoutes(const HardwareDevice& device) {
    QStringList routes;
    if (!device.configuration.is_object()) return routes;
    const auto found = device.configuration.find("activeFor");
    if (found == device.configuration.end() || !found->is_array()) return routes;
    for (const auto& item : *found) {
        if (item.is_string()) routes << QString::fromStdString(item.get<std::string>());
        else if (!item.is_null()) routes << QString::fromStdString(item.dump());
    }
    return routes;
}

// Active has two meanings. A printer is active when it has at least one route, and its "isActive"
// entry is not looked at. Other devices are active unless "isActive" says otherwise: missing or
// null means true, while a value that is not a boolean, even the string "true", means false.
bool isDeviceActive(const HardwareDevice& device) {
    if (isDevicePrinter(device)) return !deviceRoutes(device).isEmpty();
    const auto found = device.configuration.is_object() ? device.configuration.find("isActive") : device.configuration.end();
    // The object check comes first, so for any other JSON type the function returns before found
    // is compared or read.
    if (!device.configuration.is_object() || found == device.configuration.end() || found->is_null()) return true;
    return found->is_boolean() && found->get<bool>();
}

// Disabled and unverified devices are not problems, yet they are not ready either. Two ready
// devices and one disabled therefore give the amber "2 / 3 hazır" in the summary.
bool deviceHasProblem(const HardwareDevice& device) {
    return device.status == HardwareDeviceStatus::error || device.status == HardwareDeviceStatus::offline;
}

// The status badge comes first and is always there. A shared scale that is ready and active shows
// "Hazır", "Ortak" and "Aktif".
std::vector<HardwareBadge> deviceCardBadges(const HardwareDevice& device) {
    std::vector<HardwareBadge> badges{{hardwareStatusText(device.status), hardwareStatusTone(device.status), {}}};
    if (device.connectionType == HardwareConnectionType::cloud)
        badges.push_back({QStringLiteral("Ortak"), HardwareTone::teal, QStringLiteral("cloud")});
    // Printers are left out because their active state depends on routes, which deviceRoutesLine
    // spells out instead.
    if (!isDevicePrinter(device) && isDeviceActive(device))
        badges.push_back({QStringLiteral("Aktif"), HardwareTone::green, QStringLiteral("check")});
    return badges;
}

// A label printer with both label routes gives "Varsayılan: Ürün etiketi, Sipariş etiketi". The
// order is that of the stored array, and a kind without a label appears under its raw name.
std::optional<QString> deviceRoutesLine(const HardwareDevice& device) {
    const QStringList routes = deviceRoutes(device);
    if (routes.isEmpty()) return std::nullopt;
    QStringList labels;
    for (const QString& route : routes) labels << documentKindLabel(route);
    return QStringLiteral("Varsayılan: ") + labels.join(QStringLiteral(", "));
}

// Limited to offline and error states, so an old message on a device that works again is not
// shown. lastMessage is consulted when lastError is unset.
std::optional<QString> deviceProblemNote(const HardwareDevice& device) {
    if (!deviceHasProblem(device)) return std::nullopt;
    const auto note = device.lastError ? device.lastError : device.lastMessage;
    if (!note || note->trimmed().isEmpty()) return std::nullopt;
    return note;
}

// Turkish pairs i with İ and ı with I, while QString::toUpper ignores the locale and maps i to I,
// so headings must go through turkishToUpper.
QString sectionCapitals(const QString& title) { return turkishToUpper(title); }

// Steps count from 0, and any value other than 0 or 1 gets the title of the last step.
QString editorStepTitle(int step) {
    switch (step) {
        case 0: return QStringLiteral("Cihaz türü");
        case 1: return QStringLiteral("Bağlantı yöntemi");
        default: break;
    }
    return QStringLiteral("Bağlantı bilgileri ve doğrulama");
}

QString editorProgressCaption(int step) {
    // Clamping covers both the number and the title: step 7 gives "3/3" with the last title, and
    // -1 gives "1/3 · Cihaz türü". Unclamped, -1 would pick the last title.
    const int clamped = std::clamp(step, 0, 2);
    return QStringLiteral("%1/3 · %2").arg(clamped + 1).arg(editorStepTitle(clamped));
}

// These strings are the same ones that "activeFor" holds and deviceMenuActions searches for, so
// all of them have to change together. The comparison is case-sensitive.
QString documentKindLabel(const QString& kind) {
    if (kind == QLatin1String("receipt")) return QStringLiteral("Fiş");
    if (kind == QLatin1String("productLabel")) return QStringLiteral("Ürün etiketi");
    if (kind == QLatin1String("orderLabel")) return QStringLiteral("Sipariş etiketi");
    return kind;
}

// The printer and sales filters are exact opposites, so each device falls under one of them and
// none is left out of both.
bool deviceMatchesFilter(const HardwareDevice& device, DeviceFilter filter) {
    switch (filter) {
        case DeviceFilter::printers: return isDevicePrinter(device);
        case DeviceFilter::salesHardware: return !isDevicePrinter(device);
        case DeviceFilter::all: break;
    }
    return true;
}

// Groups follow the fixed order of the list below, and devices keep their input order within a
// group. Given a scale, then receipt printers A and B, the result is receipt printers (A, B)
// followed by scales (the scale). The groups hold copies, so they do not depend on the input
// vector afterwards.
std::vector<DeviceGroup> deviceGroups(const std::vector<HardwareDevice>& devices, DeviceFilter filter) {
    std::vector<DeviceGroup> groups;
    // A type missing from this list would vanish from the result without an error, so a new device
    // type has to be added here.
    for (const auto type : {HardwareDeviceType::receiptPrinter, HardwareDeviceType::labelPrinter, HardwareDeviceType::scale,
                            HardwareDeviceType::paymentTerminal, HardwareDeviceType::barcodeScanner}) {
        DeviceGroup group{type, {}};
        for (const auto& device : devices)
            if (device.type == type && deviceMatchesFilter(device, filter)) group.devices.push_back(device);
        // Groups left empty by the filter are dropped, so no heading appears without devices below
        // it.
        if (!group.devices.empty()) groups.push_back(std::move(group));
    }
    return groups;
}

// Printers and sales add up to total, in line with deviceMatchesFilter. Ready and problems need
// not, since devices in other states count towards neither.
DeviceCounts deviceCounts(const std::vector<HardwareDevice>& devices) {
    DeviceCounts counts;
    for (const auto& device : devices) {
        ++counts.total;
        if (device.status == HardwareDeviceStatus::ready) ++counts.ready;
        if (deviceHasProblem(device)) ++counts.problems;
        if (isDevicePrinter(device)) ++counts.printers;
        else ++counts.sales;
    }
    return counts;
}

// Edit comes first and remove last for every device; in between stand just the actions that would
// change something. A receipt printer that already has the receipt route gets those two alone, and
// an inactive scale also gets activate.
std::vector<DeviceMenuAction> deviceMenuActions(const HardwareDevice& device) {
    std::vector<DeviceMenuAction> actions{DeviceMenuAction::edit};
    const QStringList routes = deviceRoutes(device);
    if (device.type == HardwareDeviceType::receiptPrinter && !routes.contains(QStringLiteral("receipt")))
        actions.push_back(DeviceMenuAction::routeReceipt);
    if (device.type == HardwareDeviceType::labelPrinter) {
        const bool product = routes.contains(QStringLiteral("productLabel"));
        const bool order = routes.contains(QStringLiteral("orderLabel"));
        if (!product) actions.push_back(DeviceMenuAction::routeProductLabel);
        if (!order) actions.push_back(DeviceMenuAction::routeOrderLabel);
        // Offered until both label routes are set. A printer holding just the product route sees
        // the order entry and this one; with both routes set, neither is left.
        if (int(product) + int(order) < 2) actions.push_back(DeviceMenuAction::routeAllLabels);
    }
    // Printers are excluded, as they become active through the routing entries above.
    if (!isDevicePrinter(device) && !isDeviceActive(device)) actions.push_back(DeviceMenuAction::activate);
    actions.push_back(DeviceMenuAction::remove);
    return actions;
}

// Gives the menu wording. The card stores the action itself with each entry, so these texts can
// change without affecting what an entry does.
QString deviceMenuText(DeviceMenuAction action) {
    switch (action) {
        case DeviceMenuAction::edit: return QStringLiteral("Düzenle");
        case DeviceMenuAction::activate: return QStringLiteral("Aktif yap");
        case DeviceMenuAction::routeReceipt: return QStringLiteral("Fiş için varsayılan yap");
        case DeviceMenuAction::routeProductLabel: return QStringLiteral("Ürün etiketi için varsayılan yap");
        case DeviceMenuAction::routeOrderLabel: return QStringLiteral("Sipariş etiketi için varsayılan yap");
        case DeviceMenuAction::routeAllLabels: return QStringLiteral("Tüm etiketler için varsayılan yap");
        case DeviceMenuAction::remove: break;
    }
    return QStringLiteral("Kaldır");
}

}  // namespace korvala
