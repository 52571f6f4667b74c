// The WhatsApp linking dialog's first code on screen after the cloud's answer, beside the bare
// client request and picture decode of the same answer (goal: at most 1.3 times the bare
// figure, and at most 50 ms of the dialog's own work); and the master switch to redrawn tiles
// for 200 templates (goal: at most 30 ms). Figures and ratios are printed; a goal missed is
// printed too, never a failing exit.
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QTest>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

#include "bench_median_reporter.h"
#include "infrastructure/network/api_client.h"
#include "presentation/controllers/evolution_qr_flow.h"
#include "presentation/controllers/sms_settings_controller.h"
#include "presentation/controllers/sms_templates_model.h"
#include "presentation/pages/settings/widgets/sms_templates_section.h"
#include "presentation/widgets/whatsapp/evolution_qr_dialog.h"
#include "providers/notification_settings_providers.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/run_task.h"

namespace korvala {
namespace {

constexpr int kTemplates = 200;

// Builds the JSON answer the fake cloud gives: a real PNG, so both the dialog and the bare figure
// pay for a true picture decode. The pattern only looks like a code and is made of 33 by 33
// squares, each 8 pixels wide.
QByteArray qrAnswer() {
    QImage image(264, 264, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < 264; ++y) {
        for (int x = 0; x < 264; ++x) {
            // With column and row counted in squares, (0,0) gives 0 and is black, (1,0) gives 7 %
            // 5 = 2 and stays white, (1,1) gives 10 % 5 = 0 and is black.
            if (((x / 8) * 7 + (y / 8) * 3) % 5 == 0) image.setPixel(x, y, qRgb(0, 0, 0));
        }
    }
    QByteArray bytes;
    // The buffer writes straight into bytes and has to be open before the image is saved to it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return dumpJsonBytes(Json{{"qrcode", "data:image/png;base64," + bytes.toBase64().toStdString()}, {"expiresInMs", 0}});
}

// The fake cloud and one client for it, shared by the dialog and the bare benchmarks so that they
// fetch the same answer. The client is made last because it takes its address from the cloud. It
// is given no token, hence the switched-off authentication.
struct LinkShop {
    testing::FakeCloud cloud;
    std::shared_ptr<ApiClient> client;
    LinkShop() {
        cloud.listen();
        cloud.setRequireAuth(false);
        cloud.setWhatsAppQrAnswers({testing::ScriptedResponse::json(200, qrAnswer())});
        client = std::make_shared<ApiClient>(cloud.baseUrl(), std::chrono::seconds(10));
    }
};

// Built on first use, when QApplication already exists, and never deleted, so its destructor does
// not run during static teardown after QApplication is gone.
LinkShop& shop() {
    static auto* held = new LinkShop;
    return *held;
}

// The open dialog's next code: from the request to the picture drawn ("QR'ı Yenile").
void BM_LinkDialog_CodeShown(benchmark::State& state) {
    LinkShop& link = shop();
    QWidget window;
    window.resize(1280, 720);
    window.show();
    EvolutionQrTimings timings;
    // With an hour between status polls, no poll should fall into a round and add its request to
    // the figure.
    timings.statusPoll = std::chrono::hours(1);
    auto* dialog = new EvolutionQRDialog(evolutionQrServices(link.client, [] {}), nullptr, &window, timings);
    dialog->open();
    while (dialog->flow().state() != EvolutionQrState::waitingForScan) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    for (auto _ : state) {
        // The wait below ends as soon as the state is waitingForScan, so it measures the request
        // only because reload() is expected to leave that state before it returns.
        dialog->flow().reload();
        while (dialog->flow().state() != EvolutionQrState::waitingForScan) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The state may change before the label is painted; this pass handles the paint events
        // still queued.
        QCoreApplication::processEvents();
        if (dialog->qrLabel()->pixmap().isNull()) state.SkipWithError("no code shown");
    }
    // The flow is disposed before its dialog goes. Deleting the dialog also takes it out of the
    // window's children, so the window does not delete it a second time.
    dialog->flow().dispose();
    delete dialog;
}

// Opening the dialog to its first code, the widgets built included.
void BM_LinkDialog_OpenToFirstCode(benchmark::State& state) {
    LinkShop& link = shop();
    QWidget window;
    window.resize(1280, 720);
    window.show();
    for (auto _ : state) {
        EvolutionQrTimings timings;
        timings.statusPoll = std::chrono::hours(1);
        auto* dialog = new EvolutionQRDialog(evolutionQrServices(link.client, [] {}), nullptr, &window, timings);
        dialog->open();
        while (dialog->flow().state() != EvolutionQrState::waitingForScan) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (dialog->qrLabel()->pixmap().isNull()) state.SkipWithError("no code shown");
        dialog->flow().dispose();
        delete dialog;
    }
}

// The client is taken by value: the coroutine frame then holds its own reference while the request
// is suspended.
QCoro::Task<QImage> bareFetch(std::shared_ptr<ApiClient> client) {
    const ApiResponse answer = co_await client->get(QStringLiteral("/whatsapp/evolution/qr"));
    // From here on it is the work any reader of this answer must do: parse the JSON, take the data
    // URL and decode the picture. No widget is involved.
    const Json body = parseJson(answer.body.toUtf8());
    co_return decodeEvolutionQr(jsonToQString(body["qrcode"])).image;
}

void BM_Bare_GetAndDecode(benchmark::State& state) {
    LinkShop& link = shop();
    for (auto _ : state) {
        const QImage image = testing::runTask(bareFetch(link.client));
        if (image.isNull()) state.SkipWithError("no picture");
    }
}

// A round flips the switch and handles the events that follow. The list, the page and the first
// drawing are prepared before the loop.
void BM_MasterSwitch_RedrawnTiles(benchmark::State& state) {
    Json list = builtInSmsTemplateList();
    const QStringList& events = smsTemplateEventIds();
    // Tops the built-in list up to kTemplates, reusing the event ids in turn. It starts at the
    // present size, so a list already long enough gets nothing added. Every third added entry is
    // enabled, which makes the tiles differ at the start.
    for (int index = static_cast<int>(list.size()); index < kTemplates; ++index) {
        list.push_back(Json{{"id", toStd(events.at(index % events.size()))},
                            {"name", toStd(QStringLiteral("Şablon %1").arg(index))},
                            {"whatsapp_template", "Merhaba {customer}"},
                            {"whatsapp_custom", true},
                            {"whatsapp_enabled", index % 3 == 0}});
    }
    Settings settings;
    settings.smsTemplate = dumpJson(list);
    SmsSettingsController::Services services;
    // Both services answer at once without a network, so the figure holds no request time.
    services.fetchStatus = []() -> QCoro::Task<QByteArray> { co_return QByteArray(R"({"status":"open"})"); };
    services.updateSettings = [](Settings) -> QCoro::Task<bool> { co_return true; };
    SmsSettingsController controller(settings, services);
    // Finished before the section exists, so the status is not still loading when the first tiles
    // are drawn.
    testing::runTask(controller.loadWhatsAppStatus());
    QWidget page;
    page.resize(1280, 720);
    auto* section = new SmsTemplatesSection(controller, SmsTemplatesSectionActions{}, &page);
    page.show();
    // The section is the context object, so the connection ends with it. The page is declared
    // after the controller and therefore destroyed first, taking the section with it while the
    // controller it refers to is still alive.
    QObject::connect(&controller, &SmsSettingsController::changed, section, [section] { section->render(); });
    section->render();
    QCoreApplication::processEvents();
    bool isOn = controller.isWhatsAppMasterOn();
    for (auto _ : state) {
        // Starting from the controller's own value and flipping each time makes every round a real
        // change.
        isOn = !isOn;
        controller.applyWhatsAppMasterSwitch(isOn);
        QCoreApplication::processEvents();
    }
    if (static_cast<int>(controller.templates().size()) < kTemplates) state.SkipWithError("list too short");
}

// Five repetitions are reported as aggregates only. The unit matches the "ms" that printRatios
// prints.
BENCHMARK(BM_LinkDialog_CodeShown)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LinkDialog_OpenToFirstCode)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Bare_GetAndDecode)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MasterSwitch_RedrawnTiles)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Prints a group only when its figures were measured, so a filtered run gives no made-up ratios.
void printRatios() {
    const auto& figures = bench::medians();
    // Repeated runs are named "<name>/repeats:N"; their median is the figure.
    const auto find = [&figures](const std::string& name) {
        for (const auto& [key, value] : figures) {
            if (key == name || key.rfind(name + "/", 0) == 0) return value;
        }
        return -1.0;
    };
    const double shown = find("BM_LinkDialog_CodeShown");
    const double opened = find("BM_LinkDialog_OpenToFirstCode");
    const double bare = find("BM_Bare_GetAndDecode");
    if (shown > 0 && opened > 0 && bare > 0) {
        const double ratio = shown / bare;
        std::printf("code shown %.3f ms, bare get+decode %.3f ms, ratio %.2f (goal <= 1.30)\n", shown, bare, ratio);
        // The dialog's own work is the opening time less the bare request: 62 ms opened and 4 ms
        // bare leave 58 ms, which misses the goal.
        std::printf("open to first code %.3f ms, UI work %.3f ms (goal <= 50)\n", opened, opened - bare);
        if (ratio > 1.3) std::printf("GOAL MISSED: the code takes %.2f times the bare request\n", ratio);
        if (opened - bare > 50.0) std::printf("GOAL MISSED: %.3f ms of UI work\n", opened - bare);
    }
    const double master = find("BM_MasterSwitch_RedrawnTiles");
    if (master > 0) {
        std::printf("master switch to %d redrawn tiles %.3f ms (goal <= 30), ratio to goal %.2f\n", kTemplates, master,
                    master / 30.0);
        if (master > 30.0) std::printf("GOAL MISSED: the master switch takes %.3f ms\n", master);
    }
}

}  // namespace
}  // namespace korvala

// The BENCHMARK lines register themselves before main, so only QApplication is needed first. The
// clean-up callback is empty because the shared shop is kept until the process ends.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    korvala::bench::runWithMedians(argc, argv, korvala::printRatios, [] {});
    return 0;
}
