// The business information page offscreen at 1280x720: its opening (the 81 provinces and 973
// districts read and resolved, the first paint) beside the bare JSON parse of the province file
// in the same run; one keystroke in a field to the guard's new dirty state and the repaint.
// Goals: opening at most 80 ms and at most 3x the bare parse; a keystroke at most 16 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <cstdio>

#include "bench_bare_frame.h"
#include "bench_median_reporter.h"
#include "config/theme/app_style_sheet.h"
#include "config/theme/pos_color_palette.h"
#include "platform/json.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/settings_notifier.h"
#include "presentation/pages/settings/business_info_page.h"
#include "presentation/widgets/pos_form_guard.h"
#include "providers/settings_providers.h"

namespace korvala {
namespace {

const QSize kSize(1280, 720);
const QString kCities = QStringLiteral(KORVALA_CITIES_FILE);

ProviderContainer& container() {
    static const auto notifier = std::make_shared<SettingsNotifier>(SettingsNotifier::Options{});
    static ProviderContainer shared({settingsNotifierProvider.notifier.overrideWithValue(notifier)});
    return shared;
}

BusinessInfoPage::Options pageOptions() {
    BusinessInfoPage::Options options;
    // Stored as "ISPARTA"/"EĞİRDİR", so opening resolves both against the list.
    Settings stored;
    stored.businessCity = QStringLiteral("ISPARTA");
    stored.businessDistrict = QStringLiteral("EĞİRDİR");
    options.record = stored;
    options.citiesPath = kCities;
    options.leave = [] {};
    return options;
}

void open(BusinessInfoPage& page) {
    page.resize(kSize);
    page.show();
    // The list is read after the first frame.
    QApplication::processEvents();
    QApplication::processEvents();
    page.repaint();
}

void BM_OpenPage(benchmark::State& state) {
    for (auto _ : state) {
        BusinessInfoPage page(container(), pageOptions());
        open(page);
        if (!page.form().isCitiesLoaded() || page.form().city() != QStringLiteral("Isparta")) state.SkipWithError("not resolved");
    }
}

// The page's six text fields and two choice boxes, captioned and empty, in a plain grid.
void captionedFields(FullScreenSettingsPage& frame) {
    auto* body = new QWidget;
    frame.setBody(body);
    auto* grid = new QGridLayout(body);
    for (int index = 0; index < 8; ++index) {
        grid->addWidget(new QLabel(QStringLiteral("Vergi Dairesi (İsteğe bağlı)"), body), (index / 2) * 2, index % 2);
        QWidget* input = index < 6 ? static_cast<QWidget*>(new QLineEdit(body)) : new QComboBox(body);
        grid->addWidget(input, (index / 2) * 2 + 1, index % 2);
    }
}

void BM_FieldsInBareFrame(benchmark::State& state) {
    for (auto _ : state) {
        bench::openBareFrame(
            QStringLiteral("İşletme Bilgileri"), kSize,
            [](QWidget& frame) {
                QApplication::processEvents();
                QApplication::processEvents();
                frame.repaint();
            },
            captionedFields);
    }
}

void BM_BareParse(benchmark::State& state) {
    for (auto _ : state) {
        QFile file(kCities);
        if (!file.open(QIODevice::ReadOnly)) state.SkipWithError("no province file");
        benchmark::DoNotOptimize(parseJson(file.readAll()));
    }
}

void BM_Keystroke(benchmark::State& state) {
    BusinessInfoPage page(container(), pageOptions());
    open(page);
    QLineEdit* field = page.field("ownerName");
    field->setFocus();
    bool isAdding = true;
    for (auto _ : state) {
        // Typing a letter and taking it away again flips the dirty state each time.
        const Qt::Key key = isAdding ? Qt::Key_A : Qt::Key_Backspace;
        const QString text = isAdding ? QStringLiteral("a") : QString();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(field, &release);
        if (page.guard()->isDirty() != isAdding) state.SkipWithError("dirty state not followed");
        page.repaint();
        isAdding = !isAdding;
    }
}

BENCHMARK(BM_OpenPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FieldsInBareFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMillisecond);

void report() {
    const double opening = bench::medians()["BM_OpenPage"];
    const double parse = bench::medians()["BM_BareParse"];
    const double keystroke = bench::medians()["BM_Keystroke"];
    const double floor = bench::medians()["BM_FieldsInBareFrame"];
    const double ratio = parse > 0 ? opening / parse : 0.0;
    std::printf("\nbusiness information page offscreen at 1280x720\n");
    std::printf("%-34s %8.3f ms beside the bare parse %8.3f ms, %6.1fx (goal at most 80 ms and 3x: %s)\n",
                "opening to first paint", opening, parse, ratio, opening <= 80 && ratio <= 3 ? "met" : "missed");
    std::printf("%-34s %8.3f ms, %6.1fx the bare parse (no page showing these fields opens below it)\n",
                "its fields in the bare frame", floor, parse > 0 ? floor / parse : 0.0);
    std::printf("%-34s %8.3f ms (goal at most 16 ms: %s)\n", "keystroke to dirty state", keystroke,
                keystroke <= 16 ? "met" : "missed");
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setPalette(korvala::AppStyleSheet::palette(korvala::PosColorPalette::light()));
    app.setStyleSheet(korvala::AppStyleSheet::build(korvala::PosColorPalette::light(), 1.0));
    korvala::bench::runWithMedians(argc, argv, korvala::report, [] {});
    return 0;
}
