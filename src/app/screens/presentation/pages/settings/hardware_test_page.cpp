/*
 * Draws a list of registered devices from the registry's state and runs the user's actions on
 * them. A listener on the registry leads to render(), which shows a load error, a loading mark or
 * showDevices(), where the new list is compared with the shown widgets so that unchanged ones
 * stay. Actions run as coroutines handed to start(); they wait for the registry or a dialog, check
 * the shared alive_ flag before touching the page again, and report their outcome through
 * notify(). After a reload the page must call resubscribe(), because it still holds the notifier
 * it read earlier. The functions at the end supply the running app's dialogs and services and
 * register the page with the router.
 */
#include "presentation/pages/settings/hardware_test_page.h"

#include <QCoro/QCoroSignal>
#include <QDialog>
#include <QDebug>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "infrastructure/printing/printing_application_service.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/pages/settings/widgets/device_editor_sheet.h"
#include "presentation/pages/settings/widgets/device_editor_widgets.h"
#include "presentation/pages/settings/widgets/full_screen_settings_page.h"
#include "presentation/pages/settings/widgets/hardware_device_cards.h"
#include "presentation/pages/settings/widgets/hardware_filter_widgets.h"
#include "presentation/widgets/app_notification_host.h"
#include "providers/hardware_devices_connectivity.h"
#include "providers/hardware_devices_provider.h"
#include "providers/print_design_providers.h"
#include "providers/printing_providers.h"
#include "providers/shared_hardware_service_providers.h"

namespace korvala {

namespace {

QString hardwareErrorText(const std::exception& error) { return failureText(error); }

}  // namespace

// The frame and toolbar are built before resubscribe(), since a state that reaches the listener
// goes to render(), which puts its body into frame_. services.registry must be set, because it is
// called without a check.
HardwareTestPage::HardwareTestPage(Services services, QWidget* parent) : QWidget(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("hardwareTestPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    frame_ = new FullScreenSettingsPage(QStringLiteral("Aygıtlar"), true, this);
    frame_->onBack = [this] {
        // Calling an empty std::function throws, so optional services such as this one are tested
        // first.
        if (services_.back) services_.back();
    };
    toolbar_ = new DeviceManagerToolbar([this] { start(refreshDevices()); }, [this] { start(openSharedPrinters()); }, frame_);
    frame_->addAction(toolbar_);
    auto* add = new QToolButton(frame_);
    add->setObjectName(QStringLiteral("addDeviceButton"));
    add->setText(QStringLiteral("+"));
    add->setToolTip(QStringLiteral("Aygıt ekle"));
    add->setAutoRaise(true);
    // Neither a device nor a type is given, so the editor starts on a new device with no kind
    // chosen. The empty list passes a type instead.
    connect(add, &QToolButton::clicked, this, [this] { openEditor(std::nullopt, std::nullopt); });
    frame_->addAction(add);
    column->addWidget(frame_);
    resubscribe();
}

// Running actions hold their own shared_ptr to this flag, so it outlives the page and tells them
// on resuming that `this` is gone.
HardwareTestPage::~HardwareTestPage() { *alive_ = false; }

// The filter is part of the summary that showDevices() compares, so choosing another one rebuilds
// the filter bar, while choosing the same one leaves it standing.
void HardwareTestPage::setFilter(DeviceFilter filter) {
    filter_ = filter;
    render();
}

void HardwareTestPage::start(QCoro::Task<void> task) { GuardedTaskRunner::start(this, std::move(task), QStringLiteral("HardwareTestPage")); }

void HardwareTestPage::notify(const QString& text, HardwareTone tone) {
    if (services_.notify) services_.notify(text, QColor(hardwareToneHex(tone)));
}

void HardwareTestPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The toolbar gets the width of the whole page rather than its own.
    toolbar_->setWindowWidth(event->size().width());
}

namespace {

// Lays the new widgets where the old ones stood when only some of them changed, so that the
// rest keep their layout items and the sizes computed for them. False when the order changed.
bool replaceInPlace(QLayout* layout, const std::vector<QWidget*>& shown, const std::vector<QWidget*>& next) {
    // A different number of widgets needs a new layout. Two empty lists pass through and return
    // true with nothing touched.
    if (shown.size() != next.size()) return false;
    // This check runs before anything is changed. With A, B, C shown, a next list of A, D, C
    // passes and only B is swapped for D; B, A, C fails, because B already stands at another
    // position.
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (shown[i] != next[i] && std::find(shown.begin(), shown.end(), next[i]) != shown.end()) return false;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == next[i]) continue;
        // replaceWidget() hands back the layout item of the old widget, which the caller must
        // delete. The old widget itself is not deleted and stays with its parent.
        QLayoutItem* replaced = layout->replaceWidget(shown[i], next[i]);
        // Null means the old widget is no longer in this layout. Swaps already made remain, so the
        // caller must lay out the full list again after a false result.
        if (!replaced) return false;
        delete replaced;
        // A widget that has meanwhile been moved under another parent is in use there and must
        // stay visible, so only those still belonging to this layout's widget are hidden.
        if (shown[i]->parentWidget() == layout->parentWidget()) shown[i]->hide();
        next[i]->show();
    }
    return true;
}

}  // namespace

// Reads the registry again and listens to what it returns. registry_ shares ownership, so without
// this call after a reload the page would go on showing the notifier it held before.
void HardwareTestPage::resubscribe() {
    registry_ = services_.registry();
    subscription_ = registry_->addListener([this](const HardwareDevicesState&) { render(); });
}

// An error wins over a value: if the state carries both, the error body is shown. With neither,
// the loading mark stands until the listener reports a new state.
void HardwareTestPage::render() {
    const HardwareDevicesState& state = registry_->state();
    if (!state.hasError() && state.value()) {
        showDevices(*state.value());
        return;
    }
    QWidget* body = nullptr;
    if (state.hasError()) {
        // Retrying first discards the registry's value and then subscribes again; in the other
        // order the page would listen to the notifier about to be discarded.
        body = loadError(state.errorMessage(), [this] {
            if (services_.reload) services_.reload();
            resubscribe();
        }, frame_);
    } else {
        body = new QLabel(QStringLiteral("◌"), frame_);
        static_cast<QLabel*>(body)->setAlignment(Qt::AlignCenter);
        body->setObjectName(QStringLiteral("loadingIndicator"));
    }
    // The list goes with the old body.
    forgetList();
    frame_->setBody(body);
}

// Only the pointers are dropped here; no widget is deleted. shownHero_ and shownBar_ keep their
// old numbers, which is why showDevices() also tests the widget pointers before it trusts an equal
// summary.
void HardwareTestPage::forgetList() {
    list_ = nullptr;
    listColumn_ = nullptr;
    hero_ = filterBar_ = emptyView_ = emptyFilter_ = othersHeader_ = othersCard_ = failedHeader_ = failedCard_ = nullptr;
    shownFailed_.clear();
    shownParts_.clear();
    groups_.clear();
    cards_.clear();
}

// Out of the page now, deleted later: the widget may be running the slot that led here.
void HardwareTestPage::retire(QWidget* widget) {
    // Null is expected: showDevices() puts the previous part into its leaving list even when there
    // was none, as on the first build.
    if (!widget) return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

// Takes the card for this key out of cards_ and into kept, or makes a new one. After all devices
// have passed through, cards_ holds just the cards that nobody claimed, which showDevices() then
// retires.
DeviceCard* HardwareTestPage::card(const HardwareDevice& device, const QString& key, std::map<QString, DeviceCard*>& kept) {
    const auto found = cards_.find(key);
    // The whole device is compared, not just its id, because the card's actions hold a copy of the
    // device. Reusing a card after a change would run them with outdated data.
    if (found != cards_.end() && found->second->device() == device) {
        kept.emplace(key, found->second);
        cards_.erase(found);
        return kept.at(key);
    }
    DeviceCardActions actions;
    // Device and page are captured separately: the device by value, so that a click long after
    // this render does not depend on the registry's list still existing.
    actions.edit = [this, device] { openEditor(device, std::nullopt); };
    actions.activate = [this, device] { start(activateDevice(device)); };
    actions.route = [this, device](PrintDocumentKind kind) { start(setRoute(device, kind)); };
    actions.test = [this, device] { start(testDevice(device)); };
    actions.remove = [this, device] { start(deleteDevice(device)); };
    auto* made = new DeviceCard(device, std::move(actions), list_);
    kept.emplace(key, made);
    return made;
}

// Draws again only when the palette change crosses between light and dark. list_ is tested before
// frame_ is used, so events that arrive before a list exists, or while the error or loading body
// is shown, do nothing here.
void HardwareTestPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Kept cards carry the colours they were made with.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) && list_ && isDarkMode(frame_) != isListDark_) render();
}

// Works in steps that must keep their order: update the hero and bar, fill the groups while
// claiming old cards, retire what was not claimed, decide on the optional sections, then place all
// parts in the column. Replaced parts are collected in leaving and retired last.
void HardwareTestPage::showDevices(const std::vector<HardwareDevice>& devices) {
    // A missing list or a switch between light and dark starts from nothing. forgetList() empties
    // cards_ too, so no card with the old colours can be claimed again.
    if (!list_ || isDarkMode(frame_) != isListDark_) {
        forgetList();
        isListDark_ = isDarkMode(frame_);
        list_ = new QWidget(frame_);
        list_->setObjectName(QStringLiteral("deviceList"));
        listColumn_ = new QVBoxLayout(list_);
        listColumn_->setContentsMargins(0, 0, 0, 0);
        listColumn_->setSpacing(8);
        frame_->setBody(list_);
    }
    // Parts replaced go once the new ones stand in their places.
    std::vector<QWidget*> leaving;
    const DeviceCounts counts = deviceCounts(devices);
    // The hero follows the states, the filter bar only the counts by kind.
    const std::array<int, 3> heroSummary{counts.total, counts.ready, counts.problems};
    // The null test matters after forgetList(): the numbers may equal the last ones although the
    // widget is gone.
    if (heroSummary != shownHero_ || !hero_) {
        QWidget* hero = hardwareHero(counts.total, counts.ready, counts.problems, list_);
        leaving.push_back(hero_);
        hero_ = hero;
        shownHero_ = heroSummary;
    }
    // With 5 devices, of which 3 count as printers and 2 as sales hardware, this holds the
    // filter's number, 5, 3, 2 and 0. If one device then merely stops being ready, the hero is
    // rebuilt but this array is equal and the bar stays.
    const std::array<int, 5> barSummary{int(filter_), counts.total, counts.printers, counts.sales, devices.empty() ? 1 : 0};
    // One of the two widgets stands at a time: the empty view without devices, the filter bar with
    // them. Both being null means that neither has been built for this list.
    if (barSummary != shownBar_ || (!filterBar_ && !emptyView_)) {
        leaving.push_back(filterBar_);
        leaving.push_back(emptyView_);
        filterBar_ = emptyView_ = nullptr;
        if (devices.empty())
            emptyView_ = emptyDevices([this](HardwareDeviceType type) { openEditor(std::nullopt, type); }, list_);
        else
            filterBar_ = deviceFilterBar(filter_, counts.total, counts.printers, counts.sales,
                                         [this](DeviceFilter f) {
                                             // Rebuilding deletes the chip that called us.
                                             QMetaObject::invokeMethod(this, [this, f] { setFilter(f); }, Qt::QueuedConnection);
                                         },
                                         list_);
        shownBar_ = barSummary;
    }

    const auto groups = devices.empty() ? std::vector<DeviceGroup>{} : deviceGroups(devices, filter_);
    std::map<HardwareDeviceType, GroupView> shown;
    // Cards go by device id; a repeated id gets its own card under a numbered key.
    std::map<QString, DeviceCard*> kept;
    std::map<QString, int> seen;
    for (const auto& group : groups) {
        GroupView view;
        // A group that was already shown keeps its header and card, so only its rows need
        // comparing.
        const auto before = groups_.find(group.type);
        if (before != groups_.end()) {
            view.header = before->second.header;
            view.card = before->second.card;
        } else {
            view.header = sectionHeader(hardwareTypeGroupTitle(group.type), list_);
            view.card = groupCard({}, list_);
        }
        for (const auto& device : group.devices) {
            const int repeat = seen[device.id]++;
            // The first device with id "a" gets the key "a", the second "a", a null character and
            // "1". The null character keeps that key apart from a device whose real id is "a1".
            const QString key = repeat == 0 ? device.id : device.id + QChar(0) + QString::number(repeat);
            view.rows.push_back(card(device, key, kept));
        }
        // Copied before the groups change hands. A new group has no old rows, so the size check in
        // replaceInPlace() fails and the card is filled in full.
        const std::vector<DeviceCard*> old = before != groups_.end() ? before->second.rows : std::vector<DeviceCard*>{};
        std::vector<QWidget*> rows(view.rows.begin(), view.rows.end());
        // The old rows must still be in the card's layout at this point, since they are swapped by
        // pointer. Unclaimed cards are therefore retired after this loop.
        if (!replaceInPlace(view.card->layout(), {old.begin(), old.end()}, rows)) setGroupCardRows(view.card, rows);
        shown.emplace(group.type, std::move(view));
    }
    // What is left was changed, removed or filtered out.
    for (const auto& [key, gone] : cards_) retire(gone);
    cards_ = std::move(kept);
    for (auto& [type, view] : groups_) {
        // For a type that is still shown, the new view holds the same header and card, so retiring
        // them here would delete widgets in use.
        if (shown.contains(type)) continue;
        retire(view.header);
        retire(view.card);
    }
    groups_ = std::move(shown);

    // Devices exist but the filter matches none. A list with no devices at all has its own empty
    // view instead.
    const bool isFilteredEmpty = !devices.empty() && groups.empty();
    if (isFilteredEmpty && !emptyFilter_) {
        auto* none = new QLabel(QStringLiteral("Bu grupta kayıtlı aygıt yok."), list_);
        none->setObjectName(QStringLiteral("emptyFilter"));
        none->setAlignment(Qt::AlignCenter);
        emptyFilter_ = none;
    } else if (!isFilteredEmpty && emptyFilter_) {
        leaving.push_back(emptyFilter_);
        emptyFilter_ = nullptr;
    }
    // The sales hardware filter hides this section, except when there are no devices: the filter
    // bar is then absent too, so the user could not change the filter to get it back.
    const bool isOthersShown = filter_ != DeviceFilter::salesHardware || devices.empty();
    if (isOthersShown && !othersHeader_) {
        othersHeader_ = sectionHeader(QStringLiteral("Diğer terminaller"), list_);
        othersCard_ = groupCard({navRow(QStringLiteral("cloud"), QStringLiteral("Ortak yazıcı bağla"),
                                        QStringLiteral("Başka bir açık terminalin paylaştığı yazıcıyı kullan"),
                                        [this] { start(openSharedPrinters()); }, list_)},
                                list_);
    } else if (!isOthersShown && othersHeader_) {
        leaving.push_back(othersHeader_);
        leaving.push_back(othersCard_);
        othersHeader_ = othersCard_ = nullptr;
    }

    // Must come before the parts are gathered, because it may replace failedHeader_ and
    // failedCard_ and adds the old pair to leaving.
    showFailedReceipts(leaving);

    std::vector<QWidget*> parts;
    // This order is the order on screen: hero, failed receipts, filter bar or empty view, then the
    // groups and the other terminals. Parts that do not exist are skipped.
    for (QWidget* part : {hero_, failedHeader_, failedCard_, filterBar_, emptyView_, emptyFilter_})
        if (part) parts.push_back(part);
    for (const auto& group : groups) {
        const GroupView& view = groups_.at(group.type);
        parts.push_back(view.header);
        parts.push_back(view.card);
    }
    for (QWidget* part : {othersHeader_, othersCard_})
        if (part) parts.push_back(part);
    // When the parts differ in number or order, the column is emptied and filled again. Deleting
    // the taken items leaves their widgets alive. The stretch was among those items and is added
    // back; a swap in place leaves it where it is.
    if (!replaceInPlace(listColumn_, shownParts_, parts)) {
        while (QLayoutItem* item = listColumn_->takeAt(0)) delete item;
        for (QWidget* part : parts) listColumn_->addWidget(part);
        listColumn_->addStretch(1);
    }
    shownParts_ = std::move(parts);
    for (QWidget* part : leaving) retire(part);
    // Laid out now, so that new parts are not painted once at their first size.
    listColumn_->activate();
}

namespace {

// One failed receipt with the button that sends it again.
QWidget* failedReceiptRow(const FailedPrintJobRow& job, std::function<void()> onResend, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("failedReceiptRow"));
    row->setAccessibleName(job.title);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(iconBadge(QStringLiteral("printer"), row));
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(job.title, row);
    title->setStyleSheet(QStringLiteral("font-weight:600;"));
    auto* detail = new QLabel(job.detail, row);
    detail->setObjectName(QStringLiteral("failedReceiptDetail"));
    detail->setWordWrap(true);
    detail->setStyleSheet(QStringLiteral("font-size:11px;color:%1;").arg(posColors(parent).textSecondary.name()));
    texts->addWidget(title);
    texts->addWidget(detail);
    layout->addLayout(texts, 1);
    auto* resend = new QPushButton(QStringLiteral("Yeniden Gönder"), row);
    resend->setObjectName(QStringLiteral("resendJobButton"));
    resend->setCursor(Qt::PointingHandCursor);
    // The row is the context object, so the connection ends with it.
    QObject::connect(resend, &QPushButton::clicked, row, [onResend = std::move(onResend), resend] {
        // One press sends once: the row goes when the list is shown again.
        resend->setEnabled(false);
        onResend();
    });
    layout->addWidget(resend, 0, Qt::AlignVCenter);
    return row;
}

}  // namespace

// Asks for the failed receipts at each render and keeps the old section if they are equal.
// Otherwise the old pair goes to leaving and a new one is built unless the list is empty.
void HardwareTestPage::showFailedReceipts(std::vector<QWidget*>& leaving) {
    std::vector<FailedPrintJobRow> jobs;
    if (services_.failedReceipts) {
        try {
            jobs = services_.failedReceipts();
        } catch (const std::exception& error) {
            // A failing query counts as no failed receipts, so the device list is still shown.
            qWarning().noquote() << "[HardwareTestPage] failed receipts unavailable:" << error.what();
        }
    }
    // The second test covers a cleared shownFailed_. If resendJob() cleared it and the queue is
    // now empty, both lists are equal, yet the old card still stands; true against false does not
    // match, so the card is removed.
    if (jobs == shownFailed_ && (failedCard_ != nullptr) == !jobs.empty()) return;
    leaving.push_back(failedHeader_);
    leaving.push_back(failedCard_);
    failedHeader_ = failedCard_ = nullptr;
    shownFailed_ = jobs;
    if (jobs.empty()) return;
    failedHeader_ = sectionHeader(QStringLiteral("Yazdırılamayan fişler"), list_);
    std::vector<QWidget*> rows;
    for (const FailedPrintJobRow& job : jobs)
        rows.push_back(failedReceiptRow(job, [this, id = job.jobId] { start(resendJob(id)); }, list_));
    failedCard_ = groupCard(rows, list_);
}

QCoro::Task<void> HardwareTestPage::resendJob(QString jobId) {
    // Copied before the first wait, because members may not be read after one until the flag says
    // that the page still exists.
    const auto alive = alive_;
    try {
        if (!services_.resendJob) co_return;
        // The call stands inside the try block, so a service that throws at once, before returning
        // a task, is reported like one that fails later.
        co_await services_.resendJob(jobId);
        if (!*alive) co_return;
        notify(QStringLiteral("Fiş yeniden yazdırma kuyruğuna alındı."), HardwareTone::green);
    } catch (const std::exception& error) {
        if (*alive) notify(QStringLiteral("Fiş yeniden gönderilemedi: ") + hardwareErrorText(error), HardwareTone::red);
    }
    if (!*alive) co_return;
    // Shown anew even when unchanged: the pressed button is enabled again.
    shownFailed_.clear();
    render();
}

QCoro::Task<void> HardwareTestPage::refreshDevices() {
    const auto alive = alive_;
    // A local share keeps this notifier alive during the wait, even if the page is destroyed or
    // resubscribe() puts another one into registry_. The other actions do the same.
    const auto registry = registry_;
    try {
        co_await registry->refreshConnections();
        if (!*alive) co_return;
        notify(QStringLiteral("Cihaz bağlantıları yenilendi."), HardwareTone::green);
    } catch (const std::exception& error) {
        if (*alive) notify(QStringLiteral("Bağlantılar yenilenemedi: ") + hardwareErrorText(error), HardwareTone::red);
    }
}

QCoro::Task<void> HardwareTestPage::testDevice(HardwareDevice device) {
    const auto alive = alive_;
    const auto registry = registry_;
    try {
        std::optional<PrintDocumentKind> kind;
        // Label printers are tested with a product label; other types leave the kind unset.
        if (device.type == HardwareDeviceType::labelPrinter) kind = PrintDocumentKind::productLabel;
        // The copy is moved into the call, so `device` stays whole for the dialog and the notices
        // that follow.
        HardwareDevice tested = device;
        const HardwareTestResult result = co_await registry->test(std::move(tested), kind);
        if (!*alive) co_return;
        // A successful send does not prove that paper came out, so some results need the user's
        // answer before they are recorded.
        if (result.success && result.requiresPhysicalConfirmation) {
            const std::optional<bool> answer = co_await services_.askPrintOutcome(this, device);
            // No answer means that the user postponed the check: nothing is confirmed and no
            // notice appears.
            if (!*alive || !answer) co_return;
            co_await registry->confirmPhysicalPrintTest(result, *answer);
            if (!*alive) co_return;
            if (*answer) notify(device.name + QStringLiteral(" çıktısı doğrulandı."), HardwareTone::green);
            else notify(device.name + QStringLiteral(" çıktısı hatalı işaretlendi. Kâğıt, sürücü ve ayarları kontrol edin."), HardwareTone::red);
            co_return;
        }
        if (result.success)
            notify(QStringLiteral("%1 bağlantısı başarılı (%2 ms).").arg(device.name).arg(qint64(result.latency.count() / 1000)),
                   HardwareTone::green);
        else
            notify(QStringLiteral("Test başarısız: ") + result.message, HardwareTone::red);
    } catch (const std::exception& error) {
        // A failed write of the test's own record must not end the program.
        if (*alive) notify(QStringLiteral("Test başarısız: ") + hardwareErrorText(error), HardwareTone::red);
    }
}

// Like the other registry actions, this does not redraw the page itself; a changed state comes
// back through the listener.
QCoro::Task<void> HardwareTestPage::setRoute(HardwareDevice device, PrintDocumentKind kind) {
    const auto alive = alive_;
    const auto registry = registry_;
    try {
        HardwareDevice routed = device;
        co_await registry->setPrinterRoute(std::move(routed), kind);
        if (*alive)
            notify(device.name + QStringLiteral(", ") + documentKindLabel(printingName(kind)) + QStringLiteral(" için varsayılan oldu."),
                   HardwareTone::green);
    } catch (const std::exception& error) {
        if (*alive) notify(QStringLiteral("Varsayılan yazıcı ayarlanamadı: ") + hardwareErrorText(error), HardwareTone::red);
    }
}

QCoro::Task<void> HardwareTestPage::activateDevice(HardwareDevice device) {
    const auto alive = alive_;
    const auto registry = registry_;
    try {
        HardwareDevice active = device;
        co_await registry->activate(std::move(active));
        if (*alive) notify(device.name + QStringLiteral(" aktif cihaz oldu."), HardwareTone::green);
    } catch (const std::exception& error) {
        if (*alive) notify(QStringLiteral("Cihaz aktifleştirilemedi: ") + hardwareErrorText(error), HardwareTone::red);
    }
}

QCoro::Task<void> HardwareTestPage::deleteDevice(HardwareDevice device) {
    const auto alive = alive_;
    const auto registry = registry_;
    try {
        const bool confirmed = co_await services_.confirmDelete(this, device);
        // Declining ends the action without a notice, before the registry is touched.
        if (!*alive || !confirmed) co_return;
        HardwareDevice removed = device;
        co_await registry->remove(std::move(removed));
        if (*alive) notify(device.name + QStringLiteral(" kaldırıldı."), HardwareTone::green);
    } catch (const std::exception& error) {
        if (*alive) notify(QStringLiteral("Cihaz kaldırılamadı: ") + hardwareErrorText(error), HardwareTone::red);
    }
}

QCoro::Task<void> HardwareTestPage::openSharedPrinters() {
    const auto alive = alive_;
    const auto registry = registry_;
    try {
        std::vector<SharedHardwareDevice> printers;
        // A coroutine cannot wait inside a catch block, so the failure is stored here and the
        // dialog is opened after the block, with either the printers or the error text.
        std::optional<QString> loadFailure;
        try {
            const std::vector<SharedHardwareDevice> listed = co_await services_.sharedDevices();
            // Keeps receipt and label printers of other terminals; this terminal's own devices are
            // left out.
            for (const auto& device : listed)
                if (!device.isLocal && (device.type == HardwareDeviceType::receiptPrinter || device.type == HardwareDeviceType::labelPrinter))
                    printers.push_back(device);
        } catch (const std::exception& error) {
            loadFailure = hardwareErrorText(error);
        }
        if (!*alive) co_return;
        const std::optional<SharedHardwareDevice> chosen = co_await services_.chooseShared(this, printers, loadFailure);
        if (!*alive || !chosen) co_return;
        co_await registry->activateSharedPrinter(*chosen);
        if (*alive) notify(chosen->name + QStringLiteral(" varsayılan ortak yazıcı oldu."), HardwareTone::green);
    } catch (const std::exception& error) {
        if (*alive) notify(hardwareErrorText(error), HardwareTone::red);
    }
}

// No device means that a new one is created, and type can preset its kind. The editor belongs to
// the top-level window, not to this page, so its callback may come after the page is gone and
// checks the flag first.
void HardwareTestPage::openEditor(std::optional<HardwareDevice> device, std::optional<HardwareDeviceType> type) {
    QWidget* window = this->window();
    const auto alive = alive_;
    openDeviceEditor(window, services_.editorServices(), std::move(device), type, [this, alive](bool saved) {
        // Closing without saving leaves the list as it is.
        if (!saved || !*alive || !services_.reload) return;
        services_.reload();
        resubscribe();
    });
}

// ---- the running app's dialogs and services ----

namespace {

// Opens the dialog without blocking and waits for its finished signal. The guard turns null if the
// dialog was deleted meanwhile, for example with its parent. deleteLater() is used because the
// dialog may still be sending that signal.
QCoro::Task<int> runDialog(QDialog* dialog) {
    QPointer<QDialog> guard(dialog);
    dialog->open();
    const int code = co_await qCoro(dialog, &QDialog::finished);
    if (guard) guard->deleteLater();
    co_return code;
}

// The result code carries three answers: 1 is correct, 2 is faulty, and anything else is no
// answer. Escape or closing the window rejects the dialog with 0, the same as postponing.
QCoro::Task<std::optional<bool>> askPrintOutcomeDialog(QWidget* parent, HardwareDevice device) {
    auto* dialog = new QDialog(parent);
    dialog->setWindowTitle(QStringLiteral("Test çıktısı alındı mı?"));
    auto* column = new QVBoxLayout(dialog);
    auto* text = new QLabel(device.name + QStringLiteral(" için test işi yazıcıya gönderildi. Kâğıttaki çıktıyı kontrol edip sonucu seçin."), dialog);
    text->setWordWrap(true);
    column->addWidget(text);
    auto* buttons = new QDialogButtonBox(dialog);
    auto* later = buttons->addButton(QStringLiteral("Sonra doğrularım"), QDialogButtonBox::RejectRole);
    auto* wrong = buttons->addButton(QStringLiteral("Çıktı hatalı"), QDialogButtonBox::ActionRole);
    auto* right = buttons->addButton(QStringLiteral("Çıktı doğru"), QDialogButtonBox::AcceptRole);
    right->setDefault(true);
    QObject::connect(later, &QPushButton::clicked, dialog, [dialog] { dialog->done(0); });
    QObject::connect(wrong, &QPushButton::clicked, dialog, [dialog] { dialog->done(2); });
    QObject::connect(right, &QPushButton::clicked, dialog, [dialog] { dialog->done(1); });
    column->addWidget(buttons);
    const int code = co_await runDialog(dialog);
    if (code == 1) co_return true;
    if (code == 2) co_return false;
    co_return std::nullopt;
}

QCoro::Task<bool> confirmDeleteDialog(QWidget* parent, HardwareDevice device) {
    auto* dialog = new QDialog(parent);
    dialog->setWindowTitle(QStringLiteral("Cihaz kaldırılsın mı?"));
    auto* column = new QVBoxLayout(dialog);
    auto* text = new QLabel(device.name + QStringLiteral(" kayıtlı cihazlardan kaldırılacak. Bu işlem fiziksel cihazı etkilemez."), dialog);
    text->setWordWrap(true);
    column->addWidget(text);
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QStringLiteral("Vazgeç"), QDialogButtonBox::RejectRole);
    // As the default button, this one answers the Enter key, so Enter confirms the removal.
    buttons->addButton(QStringLiteral("Kaldır"), QDialogButtonBox::AcceptRole)->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(buttons);
    // Escape and closing the window give the rejected code, so they count as a no.
    co_return co_await runDialog(dialog) == QDialog::Accepted;
}

QCoro::Task<std::optional<SharedHardwareDevice>> chooseSharedDialog(QWidget* parent, std::vector<SharedHardwareDevice> printers,
                                                                   std::optional<QString> error) {
    auto* dialog = new QDialog(parent);
    dialog->setWindowTitle(QStringLiteral("Ortak yazıcılar"));
    auto* column = new QVBoxLayout(dialog);
    // Shared between the row callbacks and this coroutine. It stays empty unless an online printer
    // is picked.
    auto chosen = std::make_shared<std::optional<SharedHardwareDevice>>();
    // The error is tested first, because a failed load also leaves the printer list empty and
    // would otherwise read as "none found".
    if (error) {
        auto* text = new QLabel(QStringLiteral("Ortak donanımlar alınamadı. Bağlantınızı kontrol edip yeniden deneyin.\n") + *error, dialog);
        text->setWordWrap(true);
        column->addWidget(text);
    } else if (printers.empty()) {
        column->addWidget(new QLabel(QStringLiteral("Başka bir açık cihaz tarafından paylaşılan yazıcı bulunamadı."), dialog));
    } else {
        std::vector<QWidget*> rows;
        for (const auto& printer : printers) {
            QWidget* row = navRow(printer.type == HardwareDeviceType::receiptPrinter ? QStringLiteral("printer") : QStringLiteral("label"),
                                  printer.name,
                                  printer.online ? QStringLiteral("Çevrimiçi · ") + printer.connectionType : QStringLiteral("Sahip cihaz çevrimdışı"),
                                  [dialog, chosen, printer] {
                                      if (!printer.online) return;
                                      *chosen = printer;
                                      dialog->accept();
                                  },
                                  dialog);
            // Offline printers are listed but disabled, so the user sees that they exist and that
            // their owner is offline.
            row->setEnabled(printer.online);
            rows.push_back(row);
        }
        column->addWidget(groupCard(rows, dialog));
    }
    auto* close = new QPushButton(QStringLiteral("Kapat"), dialog);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    column->addWidget(close, 0, Qt::AlignRight);
    co_await runDialog(dialog);
    // Reads the shared value rather than the dialog, which is already marked for deletion here.
    co_return *chosen;
}

}  // namespace

// The functions keep a reference to the container and the bare router pointer, so both must
// outlive the page that receives them. A null router is accepted; going back then does nothing.
HardwareTestPage::Services hardwareTestPageServices(ProviderContainer& container, Router* router) {
    HardwareTestPage::Services services;
    services.registry = [&container] { return container.read(hardwareDevicesProvider.notifier); };
    services.reload = [&container] { container.invalidate(hardwareDevicesProvider.notifier); };
    services.editorServices = [&container] { return deviceEditorServices(container); };
    services.sharedDevices = [&container] { return loadSharedHardwareDevices(container); };
    services.notify = [](QString text, QColor colour) {
        AppNotice notice;
        notice.text = std::move(text);
        notice.backgroundColor = colour;
        AppNotificationHost::show(std::move(notice));
    };
    services.askPrintOutcome = askPrintOutcomeDialog;
    services.confirmDelete = confirmDeleteDialog;
    services.chooseShared = chooseSharedDialog;
    services.failedReceipts = [&container] {
        const std::shared_ptr<PrintingController> controller = container.read(printingControllerProvider);
        // Without a controller the page gets an empty list and shows no section for failed
        // receipts.
        return controller ? controller->failedReceipts() : std::vector<FailedPrintJobRow>{};
    };
    services.resendJob = [&container](QString jobId) {
        const std::shared_ptr<PrintingRepository> repository = container.read(printingRepositoryProvider);
        // This is thrown directly from the call, since the lambda is not a coroutine; resendJob()
        // on the page catches it and shows the text.
        if (!repository) throw PrintingConfigurationException(QStringLiteral("Yazdırma kuyruğu kullanılamıyor."));
        return resendFailedPrintJob(repository, container.read(printingRuntimeProvider), std::move(jobId));
    };
    services.back = [router] {
        if (router && router->canPop()) router->pop();
    };
    return services;
}

// Each visit to the route builds a new page with its own services. The page has no parent here,
// and the pointer goes to the router.
void registerHardwareTestPage(Router& router, ProviderContainer& container) {
    Router* const routerPointer = &router;
    router.registerPage(QStringLiteral("/hardware"), [&container, routerPointer](const RouteState&) -> QWidget* {
        return new HardwareTestPage(hardwareTestPageServices(container, routerPointer));
    });
}

}  // namespace korvala
