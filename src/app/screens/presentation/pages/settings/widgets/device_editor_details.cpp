/*
 * Builds the details step of a device editor as a widget tree for one DeviceEditorState. The
 * connection type picks the middle section, with its address fields, search button and found
 * devices, and the device type then picks the hardware options. Nothing here listens to the state:
 * the tree is a snapshot, and a changed draft or scan shows up when the step is built again.
 * Choices flow back through the notifier, either as a chosen device or as an edit of the draft,
 * while text inputs come from the context by key and are only placed here.
 */
#include "presentation/pages/settings/widgets/device_editor_details.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "presentation/pages/settings/widgets/device_editor_widgets.h"
#include "presentation/pages/settings/widgets/hardware_formatters.h"
#include "presentation/widgets/drawn_icons.h"

namespace korvala {

namespace {

using Connection = HardwareConnectionType;
using Type = HardwareDeviceType;

// Puts a caption above, and optionally a hint below, an edit that was created elsewhere. The box
// becomes the edit's parent and so its owner: deleting the built step deletes the edit too, unless
// it has been moved out first.
QWidget* labelled(const QString& label, QLineEdit* edit, const QString& help, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* caption = new QLabel(label, box);
    caption->setStyleSheet(QStringLiteral("font-weight:600;"));
    column->addWidget(caption);
    edit->setParent(box);
    edit->setAccessibleName(label);
    edit->setMinimumHeight(34);
    // setParent() hides a widget, so an edit that was visible under an earlier parent would stay
    // hidden without this.
    edit->show();
    column->addWidget(edit);
    // Callers pass `{}` where the caption says enough, and then no empty line is left under the
    // edit.
    if (!help.isEmpty()) {
        auto* hint = new QLabel(help, box);
        hint->setWordWrap(true);
        hint->setStyleSheet(QStringLiteral("font-size:11px;color:%1;").arg(posColors(parent).textSecondary.name()));
        column->addWidget(hint);
    }
    return box;
}

// Makes a search button that looks either idle or busy, as decided by `isRunning` at build time. A
// busy one shows the running text and is disabled, which keeps a second search from being started
// by a click. The button does not follow the search, so it stays busy until the step is rebuilt.
QPushButton* discoveryButton(const QString& icon, const QString& idle, const QString& running, bool isRunning,
                             std::function<void()> run, QWidget* parent) {
    // Bluetooth is the one icon that is drawn as a picture; the others are text glyphs put in
    // front of the label. Hence the glyph stays empty here, or the button would show two symbols.
    const bool isDrawn = icon == QLatin1String("bluetooth");
    const QString glyph = isDrawn ? QString() : hardwareGlyph(icon) + QStringLiteral("  ");
    auto* button = new QPushButton(isRunning ? QStringLiteral("◌  ") + running : glyph + idle, parent);
    // The object name is set together with the icon, so a lookup by that name finds nothing while
    // the search is running.
    if (isDrawn && !isRunning) {
        button->setObjectName(QStringLiteral("bluetoothDiscovery"));
        button->setIcon(QIcon(bluetoothIcon(posColors(parent).textPrimary, 18)));
    }
    button->setEnabled(!isRunning);
    button->setMinimumHeight(36);
    QObject::connect(button, &QPushButton::clicked, parent, [run = std::move(run)] { run(); });
    return button;
}

// Offers a small set of options as a row of radio buttons and reports the position of the clicked
// one. The order of `labels` therefore defines the meaning of each number, and callers translate
// it back. A `chosen` outside the list leaves all of them unchecked.
QWidget* segment(const QStringList& labels, int chosen, std::function<void(int)> choose, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto* group = new QButtonGroup(box);
    for (int i = 0; i < labels.size(); ++i) {
        auto* option = new QRadioButton(labels[i], box);
        option->setChecked(i == chosen);
        group->addButton(option, i);
        row->addWidget(option);
    }
    row->addStretch(1);
    // idClicked comes from a click, not from setChecked(), so preselecting an option does not
    // write to the draft.
    QObject::connect(group, &QButtonGroup::idClicked, box, [choose = std::move(choose)](int id) { choose(id); });
    return box;
}

// Shows `current` if it is among the choices, otherwise `fallback`. A vendor key missing from the
// list, for instance, appears as "generic". If the fallback is missing too, findData() gives -1
// and the box shows no selection. Showing the fallback leaves the draft as it is: the unknown key
// stays there until the user picks an entry.
QComboBox* dropDown(const std::vector<DeviceEditorChoice>& choices, const QString& current, const QString& fallback,
                    std::function<void(QString)> choose, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    int shown = -1;
    for (const auto& choice : choices) {
        combo->addItem(choice.label, choice.key);
        if (choice.key == current) shown = combo->count() - 1;
    }
    if (shown < 0) shown = combo->findData(fallback);
    combo->setCurrentIndex(shown);
    // `activated` fires for a user's choice and not for setCurrentIndex(). With
    // currentIndexChanged, a later change from code would reach the draft as well.
    QObject::connect(combo, &QComboBox::activated, parent, [combo, choose = std::move(choose)](int index) {
        choose(combo->itemData(index).toString());
    });
    return combo;
}

// Returns an empty column that callers fill through layout(). With no devices found it stays in
// place without any cards.
QWidget* choiceList(QWidget* parent) {
    auto* list = new QWidget(parent);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    return list;
}

// Lists the Windows print queues among the found printers. `discoveredPrinters` also carries
// network finds, so the kind is filtered first. The system's default printer gets its own subtitle
// in place of the one passed in, and the card whose name equals the draft's printer name is
// marked.
QWidget* windowsQueues(const DeviceEditorState& state, const DeviceEditorDetailsContext& c, const QString& subtitle, QWidget* parent) {
    auto* list = choiceList(parent);
    const QColor green(hardwareToneHex(HardwareTone::green));
    for (const auto& printer : state.discoveredPrinters) {
        if (printer.kind != DiscoveredPrinterKind::windows) continue;
        // The cards outlive this call, so their callbacks hold a plain pointer to the notifier and
        // a copy of the printer instead of references to the parameters. The notifier itself has
        // to outlive the cards.
        DeviceEditorNotifier* notifier = &c.notifier;
        list->layout()->addWidget(new SelectionCard(printer.name == state.draft.printerName, QStringLiteral("printer"), green, printer.name,
                                                    printer.isDefault ? QStringLiteral("Varsayılan Windows yazıcısı") : subtitle,
                                                    [notifier, printer] { notifier->chooseWindowsPrinter(printer); }, list));
    }
    return list;
}

}  // namespace

// Assembles the step from top to bottom: heading, general data, connection, hardware options. Call
// it anew for each state to be shown. The callbacks keep copies or the notifier's address, so
// `state` need not live on after the call, but the notifier must.
QWidget* buildDeviceEditorDetails(const DeviceEditorState& state, const DeviceEditorDetailsContext& c, QWidget* parent) {
    auto* step = new QWidget(parent);
    auto* column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const DeviceEditorDraft& d = state.draft;
    DeviceEditorNotifier* notifier = &c.notifier;
    // Windows, Bluetooth and cloud connections offer their controls for these two types only. With
    // another type those cases add nothing, and the section title stands alone.
    const bool printer = d.type == Type::receiptPrinter || d.type == Type::labelPrinter;
    const QColor green(hardwareToneHex(HardwareTone::green));

    auto* heading = new QLabel(hardwareTypeTitle(d.type) + QStringLiteral(" ayarları"), step);
    heading->setStyleSheet(QStringLiteral("font-size:17px;font-weight:700;"));
    column->addWidget(heading);
    column->addWidget(new QLabel(hardwareConnectionLabel(d.connection) + QStringLiteral(" için gerekli alanları doldurun."), step));

    // A cloud device gets no name field here; its cards show the name that comes with the shared
    // device.
    if (d.connection != Connection::cloud) {
        column->addWidget(formSectionTitle(QStringLiteral("badge"), QStringLiteral("Genel bilgiler"), step));
        column->addWidget(labelled(QStringLiteral("Aygıt adı"), c.field(QStringLiteral("name")), QStringLiteral("Örn. Kasa 1 fiş yazıcısı"), step));
    }
    column->addWidget(formSectionTitle(QStringLiteral("cable"), QStringLiteral("Bağlantı"), step));
    switch (d.connection) {
        // The text tells a scanner from everything else, so each type other than barcodeScanner
        // gets the printer wording.
        case Connection::embedded:
            column->addWidget(connectionNotice(QStringLiteral("phone"),
                                               d.type == Type::barcodeScanner
                                                   ? QStringLiteral("Uygulama bu cihazdaki dahili barkod okuyucuyu otomatik olarak kullanır.")
                                                   : QStringLiteral("Uygulama bu cihazdaki dahili yazıcıyı otomatik olarak kullanır."),
                                               step));
            break;
        case Connection::keyboard:
            column->addWidget(connectionNotice(QStringLiteral("keyboard"),
                                               QStringLiteral("USB klavye modundaki barkod okuyucu ek port ayarı gerektirmez; okuttuğunuzda doğrudan aktif alana yazılır."),
                                               step));
            break;
        case Connection::tcp: {
            column->addWidget(new ResponsiveFieldRow({labelled(QStringLiteral("IP adresi"), c.field(QStringLiteral("host")), {}, step),
                                                      labelled(QStringLiteral("Port"), c.field(QStringLiteral("port")), {}, step)},
                                                     {3, 1}, step));
            // The context is captured by copy because `c` is a reference parameter and the click
            // comes after this function has returned. The notifier creates the search task and
            // `start` takes it over. The other search buttons work the same way.
            column->addWidget(discoveryButton(QStringLiteral("network"),
                                              QStringLiteral("Aynı ağdaki ") + networkDeviceLabel(d.type) + QStringLiteral(" bul"),
                                              QStringLiteral("Yerel ağ taranıyor…"), state.scanningNetwork,
                                              [c] { c.start(c.notifier.discoverNetworkPrinters()); }, step));
            auto* list = choiceList(step);
            for (const auto& candidate : state.discoveredPrinters) {
                if (candidate.kind != DiscoveredPrinterKind::network) continue;
                // For a network find, `port` carries the address and `tcpPort` the number. A
                // missing address appears as empty text and a missing number as 0.
                const QString ip = candidate.port.value_or(QString());
                // Only the address decides whether a card is marked; the port number is not
                // compared. The typed host is trimmed first, so a stray space around it does not
                // lose the mark.
                list->layout()->addWidget(new SelectionCard(
                    ip == d.host.trimmed(), QStringLiteral("network"), green,
                    networkCandidateLabel(d.type) + QLatin1Char(' ') + ip + QLatin1Char(':') + QString::number(candidate.tcpPort.value_or(0)),
                    QStringLiteral("Açık port bulundu · Bağlantı testiyle doğrulanacak"),
                    [notifier, candidate] { notifier->chooseNetworkCandidate(candidate); }, list));
            }
            column->addWidget(list);
            break;
        }
        case Connection::serial: {
            column->addWidget(new ResponsiveFieldRow({labelled(QStringLiteral("COM portu"), c.field(QStringLiteral("serialPort")), {}, step),
                                                      labelled(QStringLiteral("Baud"), c.field(QStringLiteral("baudRate")), {}, step)},
                                                     {2, 1}, step));
            column->addWidget(discoveryButton(QStringLiteral("usb"), QStringLiteral("USB / COM aygıtlarını bul"),
                                              QStringLiteral("USB / COM portları taranıyor…"), state.scanningSerial,
                                              [c] { c.start(c.notifier.discoverSerialPorts()); }, step));
            auto* list = choiceList(step);
            // The port name is compared exactly as it stands in the draft, without the trimming
            // that the host gets. With `COM3` in the draft, the card for `COM3` is marked and one
            // for `COM13` is not.
            for (const auto& device : state.serialDevices)
                list->layout()->addWidget(new SelectionCard(device.port == d.serialPort, QStringLiteral("usb"), green, device.name, device.port,
                                                            [notifier, device] { notifier->chooseSerialDevice(device); }, list));
            column->addWidget(list);
            break;
        }
        case Connection::windows:
            if (!printer) break;
            column->addWidget(discoveryButton(QStringLiteral("printer"), QStringLiteral("Windows yazıcılarını bul"),
                                              QStringLiteral("Windows yazıcıları okunuyor…"), state.scanningWindows,
                                              [c] { c.start(c.notifier.discoverWindowsPrinters()); }, step));
            column->addWidget(windowsQueues(state, c, QStringLiteral("Windows yazıcı kuyruğu"), step));
            column->addWidget(labelled(QStringLiteral("Windows yazıcı adı"), c.field(QStringLiteral("printerName")),
                                       QStringLiteral("Windows yazıcı listesindeki adla aynı olmalıdır."), step));
            break;
        // Paired Bluetooth printers are reached as Windows queues, so this case shares the search,
        // its running flag, the result list and the `printerName` field with the Windows case.
        // Only the wording differs: the list is not narrowed to Bluetooth devices, and a change to
        // that search affects both.
        case Connection::bluetooth:
            if (!printer) break;
            column->addWidget(discoveryButton(QStringLiteral("bluetooth"), QStringLiteral("Eşleştirilmiş Bluetooth yazıcılarını bul"),
                                              QStringLiteral("Windows yazıcıları okunuyor…"), state.scanningWindows,
                                              [c] { c.start(c.notifier.discoverWindowsPrinters()); }, step));
            column->addWidget(windowsQueues(state, c, QStringLiteral("Eşleştirilmiş Windows yazıcı kuyruğu"), step));
            column->addWidget(labelled(QStringLiteral("Seçilen Bluetooth yazıcı"), c.field(QStringLiteral("printerName")),
                                       QStringLiteral("Yazıcı önce Windows Bluetooth ayarlarından eşleştirilmiş olmalıdır."), step));
            break;
        case Connection::cloud: {
            if (!printer) break;
            column->addWidget(discoveryButton(QStringLiteral("cloud"), QStringLiteral("Ortak cihazları bul"),
                                              QStringLiteral("Ortak cihazlar aranıyor…"), state.loadingShared,
                                              [c] { c.start(c.notifier.discoverSharedDevices()); }, step));
            auto* list = choiceList(step);
            for (const auto& shared : state.sharedDevices) {
                // Matched by id, so two shared devices with the same name are not both marked. The
                // test of `selectedShared` comes first because there may be no selection yet.
                auto* card = new SelectionCard(state.selectedShared && state.selectedShared->id == shared.id, QStringLiteral("cloud"),
                                               QColor(hardwareToneHex(HardwareTone::teal)), shared.name,
                                               shared.online ? QStringLiteral("Çevrimiçi · ") + shared.connectionType
                                                             : QStringLiteral("Sahip cihaz çevrimdışı"),
                                               [notifier, shared] { notifier->selectShared(shared); }, list);
                // Offline devices stay listed, with a subtitle that gives the reason, but are
                // flagged as not available.
                card->setAvailable(shared.online);
                list->layout()->addWidget(card);
            }
            column->addWidget(list);
            auto* note = new QLabel(QStringLiteral("Aynı işletme hesabındaki açık bir cihazın paylaştığı yazıcı kullanılır."), step);
            note->setWordWrap(true);
            column->addWidget(note);
            break;
        }
    }

    // Ends the step early for shared devices of whatever type and for scanners on whatever
    // connection, so neither gets a hardware title with nothing under it. What follows can rely on
    // a connection other than cloud.
    if (d.connection == Connection::cloud || d.type == Type::barcodeScanner) return step;
    column->addWidget(formSectionTitle(QStringLiteral("tune"), QStringLiteral("Donanım özellikleri"), step));
    switch (d.type) {
        case Type::scale: {
            column->addWidget(new QLabel(QStringLiteral("Terazinin gönderdiği varsayılan birim"), step));
            // Static, so the two entries are built on first use and shared by later calls. The
            // keys are what the draft stores; the labels are just for display.
            static const std::vector<DeviceEditorChoice> units{{QStringLiteral("kg"), QStringLiteral("Kilogram (kg)")},
                                                               {QStringLiteral("g"), QStringLiteral("Gram (g)")}};
            // Each unit other than `g` is shown as kilograms. A draft holding `lb` would appear as
            // "Kilogram (kg)" and still keep `lb` until the user picks an entry.
            column->addWidget(dropDown(units, d.defaultUnit == QLatin1String("g") ? QStringLiteral("g") : QStringLiteral("kg"),
                                       QStringLiteral("kg"),
                                       [notifier](QString unit) { notifier->edit([&](DeviceEditorDraft& x) { x.defaultUnit = unit; }); }, step));
            break;
        }
        case Type::paymentTerminal: {
            column->addWidget(new QLabel(QStringLiteral("Üretici"), step));
            column->addWidget(dropDown(paymentTerminalVendors(), d.vendor, QStringLiteral("generic"),
                                       [notifier](QString key) { notifier->edit([&](DeviceEditorDraft& x) { x.vendor = key; }); }, step));
            column->addWidget(new QLabel(QStringLiteral("Protokol"), step));
            column->addWidget(dropDown(paymentTerminalProtocols(), d.protocol, QStringLiteral("vendor_sdk"),
                                       [notifier](QString key) { notifier->edit([&](DeviceEditorDraft& x) { x.protocol = key; }); }, step));
            // The hint follows the connection and not the vendor chosen above: serial gets the
            // direct wording, everything else the bridge wording.
            auto* note = new QLabel(d.connection == Connection::serial
                                        ? QStringLiteral("USB (COM) portuna bağlı PAX D230 cihazı ile doğrudan haberleşilir.")
                                        : QStringLiteral("POS cihazı doğrudan bağlanmaz; seçilen banka/üretici SDK’sını kullanan Korvala POS Bridge bu IP ve portta çalışmalıdır."),
                                    step);
            note->setWordWrap(true);
            column->addWidget(note);
            break;
        }
        case Type::receiptPrinter:
            // Position 1 means 80 and position 0 means 58, in both directions. A draft width of 76
            // would be shown as "58 mm" but is replaced only when the user clicks one of the two.
            column->addWidget(segment({QStringLiteral("58 mm"), QStringLiteral("80 mm")}, d.paperWidth == 80 ? 1 : 0,
                                      [notifier](int i) { notifier->edit([i](DeviceEditorDraft& x) { x.paperWidth = i == 1 ? 80 : 58; }); }, step));
            column->addWidget(new SettingsToggle(QStringLiteral("Fiş sonunda otomatik kes"), {}, d.autoCut,
                                                 [notifier](bool on) { notifier->edit([on](DeviceEditorDraft& x) { x.autoCut = on; }); }, step));
            column->addWidget(new SettingsToggle(QStringLiteral("Kasa çekmecesini aç"), {}, d.openDrawer,
                                                 [notifier](bool on) { notifier->edit([on](DeviceEditorDraft& x) { x.openDrawer = on; }); }, step));
            // Uses the same `labelCopies` field as the label printer below, so renaming the key or
            // changing its handling affects both types.
            column->addWidget(labelled(QStringLiteral("Yazdırılacak kopya sayısı"), c.field(QStringLiteral("labelCopies")),
                                       QStringLiteral("1-20 arasında bir değer girin."), step));
            break;
        case Type::labelPrinter: {
            column->addWidget(new ResponsiveFieldRow({labelled(QStringLiteral("Etiket eni (mm)"), c.field(QStringLiteral("labelWidth")), {}, step),
                                                      labelled(QStringLiteral("Etiket boyu (mm)"), c.field(QStringLiteral("labelHeight")), {}, step)},
                                                     {}, step));
            column->addWidget(labelled(QStringLiteral("Etiketler arası boşluk (mm)"), c.field(QStringLiteral("labelGap")),
                                       QStringLiteral("58 mm yazıcı genişliği ile etiketin gerçek en/boy ölçüsü aynı ayar değildir."), step));
            // The gap field above is added whatever this switch says, so a typed gap stays visible
            // and editable with automatic detection on.
            column->addWidget(new SettingsToggle(QStringLiteral("Gap boşluğunu otomatik algıla"),
                                                 QStringLiteral("Gaplı etiket kullanıldığında yazıcı sensörü etiket aralığını kalibre eder."),
                                                 d.autoDetectLabelGap,
                                                 [notifier](bool on) { notifier->edit([on](DeviceEditorDraft& x) { x.autoDetectLabelGap = on; }); }, step));
            column->addWidget(labelled(QStringLiteral("Her ürün için etiket adedi"), c.field(QStringLiteral("labelCopies")), {}, step));
            // Mapped like the paper width: 300 selects position 1, and each other value, 203
            // included, selects position 0.
            column->addWidget(segment({QStringLiteral("203 DPI"), QStringLiteral("300 DPI")}, d.dpi == 300 ? 1 : 0,
                                      [notifier](int i) { notifier->edit([i](DeviceEditorDraft& x) { x.dpi = i == 1 ? 300 : 203; }); }, step));
            // Here the draft stores the position itself, 0 for normal and 1 for reversed, with no
            // mapping in between. Reordering the labels would change the meaning of stored drafts,
            // and a value such as 2 would leave both options unchecked.
            column->addWidget(segment({QStringLiteral("Normal yön"), QStringLiteral("Ters yön")}, d.printDirection,
                                      [notifier](int i) { notifier->edit([i](DeviceEditorDraft& x) { x.printDirection = i; }); }, step));
            auto* note = new QLabel(QStringLiteral("Rulo üzerindeki tek etiketin gerçek en ve boy ölçüsünü girin. 58 mm cihaz, en fazla 58 mm medya kullanabildiğini belirtir; örneğin gerçek etiket 50×30 mm olabilir."), step);
            note->setWordWrap(true);
            column->addWidget(note);
            break;
        }
        // Scanners have already returned above; the case just keeps the type named in the switch.
        case Type::barcodeScanner: break;
    }
    return step;
}

}  // namespace korvala
