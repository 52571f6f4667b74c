// The notification settings page offscreen at 1280x720 with a stored list of 200 templates:
// its opening (the list read and normalised, the tiles built, the first paint) beside the bare
// read of the same text in the same run; one switch flipped to the redrawn tile.
// Goals: opening at most 150 ms; a switch at most 16 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <cstdio>

#include "bench_median_reporter.h"
#include "config/theme/app_style_sheet.h"
#include "config/theme/pos_color_palette.h"
#include "platform/json.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/sms_templates_model.h"
#include "presentation/pages/settings/widgets/sms_settings_sheet.h"
#include "presentation/pages/settings/widgets/sms_sub_widgets.h"
#include "presentation/pages/settings/widgets/sms_templates_section.h"

namespace korvala {
namespace {

const QSize kSize(1280, 720);

// One container serves the sheets of both page benchmarks. It is created on first use, after main
// has set up the application.
ProviderContainer& container() {
    static ProviderContainer shared;
    return shared;
}

// Built-in events and shop-made ones, in the shapes older versions stored.
const QString& storedList() {
    // The lambda runs once and its text is kept, so the page and the bare load work on an
    // identical list.
    static const QString text = [] {
        Json list = Json::array();
        const QStringList& events = smsTemplateEventIds();
        const int count = bench::sizedForRun(200);
        for (int index = 0; index < count; ++index) {
            // Indices 0, 3, 6 and so on take built-in event ids, wrapping round when the events
            // run out, so an id can occur more than once. The others get ids of their own, such as
            // "kampanya_1" and "kampanya_2".
            const bool isEvent = index % 3 == 0;
            const QString id = isEvent ? events[index % events.size()] : QStringLiteral("kampanya_%1").arg(index);
            Json entry{{"id", toStd(id)}, {"name", toStd(QStringLiteral("Şablon %1").arg(index))},
                       {"template", "Merhaba {customer}, {amount} tutarında işleminiz kaydedildi. {business}"},
                       {"enabled", index % 2 == 0}};
            // Indices 1, 5, 9 and so on also carry a WhatsApp text. They are all odd, so each of
            // these entries is stored disabled; index 9 is a built-in event as well.
            if (index % 4 == 1) {
                entry["whatsapp_template"] = toStd(QStringLiteral("Sayın *{customer}*, kampanya %1 başladı.").arg(index));
                entry["whatsapp_custom"] = true;
            }
            list.push_back(std::move(entry));
        }
        return dumpJson(list);
    }();
    return text;
}

// A canned reply that needs no network. BM_SwitchToRedrawnTile relies on it being read as
// connected.
QCoro::Task<QByteArray> linked() { co_return QByteArray(R"({"status":"open","phone":"+905551112233"})"); }
// Reports success without storing anything, so a flipped switch is timed without the cost of a
// database write.
QCoro::Task<bool> stored(Settings) { co_return true; }

SmsSettingsSheet::Options options() {
    SmsSettingsSheet::Options options;
    Settings record;
    record.smsTemplate = storedList();
    record.smsAutoDebtReminderEnabled = true;
    options.record = record;
    SmsSettingsController::Services services;
    // The service callbacks start a new task on each call, since a coroutine task stands for one
    // run only.
    services.fetchStatus = [] { return linked(); };
    services.updateSettings = [](Settings settings) { return stored(std::move(settings)); };
    options.services = services;
    options.leave = [] {};
    return options;
}

void open(SmsSettingsSheet& sheet) {
    sheet.resize(kSize);
    sheet.show();
    // The link status is read after the first frame.
    QApplication::processEvents();
    // A second pass handles what the first one queued.
    QApplication::processEvents();
    // repaint() draws before it returns, whereas update() would only schedule the drawing and
    // leave it out of the time.
    sheet.repaint();
}

// Options, sheet and first paint are made anew in each iteration, and the sheet's destruction is
// timed too.
void BM_OpenPage(benchmark::State& state) {
    for (auto _ : state) {
        SmsSettingsSheet sheet(container(), options());
        open(sheet);
        // A page with too few tiles is reported as an error, so an almost empty list cannot pass
        // for a fast opening.
        if (sheet.templatesSection()->tiles().size() < 12) state.SkipWithError("tiles missing");
    }
}

void BM_BareLoad(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(parseFlexibleSmsTemplates(storedList()));
}

// The sheet is opened once, outside the timing, and the same first tile is flipped back and forth.
void BM_SwitchToRedrawnTile(benchmark::State& state) {
    SmsSettingsSheet sheet(container(), options());
    open(sheet);
    // An error raised before the loop keeps it from running, so no time is given for a page that
    // has not yet seen the link.
    if (!sheet.controller().isWhatsAppConnected()) state.SkipWithError("not linked");
    SmsTemplateTileWidget* tile = sheet.templatesSection()->tiles().front();
    bool isOn = tile->switchBox()->isChecked();
    for (auto _ : state) {
        // The expected state is flipped before the click and compared after it. If the box starts
        // checked, the first click must leave it unchecked; a click that is ignored or reverted
        // ends the run with an error.
        isOn = !isOn;
        tile->switchBox()->click();
        if (tile->switchBox()->isChecked() != isOn) state.SkipWithError("switch not redrawn");
        tile->repaint();
    }
}

BENCHMARK(BM_OpenPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchToRedrawnTile)->Unit(benchmark::kMillisecond);

// Looks the medians up by function name, so a renamed benchmark needs its string changed here.
// Both ratios divide by the bare load and print 0 without one: a 2 ms switch beside a 4 ms load
// shows 0.5x.
void report() {
    const double opening = bench::medians()["BM_OpenPage"];
    const double load = bench::medians()["BM_BareLoad"];
    const double toggle = bench::medians()["BM_SwitchToRedrawnTile"];
    // Asks sizedForRun() just as storedList() does, so the heading gives the number of templates
    // that went into the list.
    std::printf("\nnotification settings page offscreen at 1280x720, %d stored templates\n", bench::sizedForRun(200));
    std::printf("%-34s %8.3f ms beside the bare load %8.3f ms, %6.1fx (goal at most 150 ms: %s)\n",
                "opening to first paint", opening, load, load > 0 ? opening / load : 0.0,
                opening <= 150 ? "met" : "missed");
    std::printf("%-34s %8.3f ms, %6.1fx the bare load (goal at most 16 ms: %s)\n", "switch to redrawn tile", toggle,
                load > 0 ? toggle / load : 0.0, toggle <= 16 ? "met" : "missed");
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Palette and style sheet are set before a sheet exists, so the opening figure includes the
    // cost of styling its widgets.
    QApplication::setPalette(korvala::AppStyleSheet::palette(korvala::PosColorPalette::light()));
    app.setStyleSheet(korvala::AppStyleSheet::build(korvala::PosColorPalette::light(), 1.0));
    korvala::bench::runWithMedians(argc, argv, korvala::report, [] {});
    return 0;
}
