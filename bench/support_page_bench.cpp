// The support page offscreen at 1280x720 with 200 tickets (the fake cloud answering at once),
// from opening to the painted list, beside the bare ticket read in the same process; the list
// rebuilt after one new ticket beside its bare reload; the thread dialog with 200 messages to
// its painted thread. Goals: opening at most 100 ms and at most 1.5x the bare read; the
// rebuild at most 1.5x its bare reload; the thread at most 100 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollArea>
#include <QTabBar>
#include <QVBoxLayout>
#include <cstdio>

#include "bench_bare_frame.h"
#include "bench_median_reporter.h"
#include "config/theme/app_style_sheet.h"
#include "config/theme/pos_color_palette.h"
#include "infrastructure/network/api_client.h"
#include "infrastructure/repositories/portal_repository.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/support_controller.h"
#include "presentation/controllers/ticket_thread_notifier.h"
#include "presentation/pages/settings/support_page.h"
#include "presentation/pages/settings/widgets/support_ticket_widgets.h"
#include "presentation/pages/settings/widgets/ticket_thread_dialog.h"
#include "providers/about_support_providers.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/fake_cloud/fake_upkeep_service.h"
#include "support/run_task.h"

namespace korvala {
namespace {

using testing::FakeCloud;
using testing::FakeUpkeepService;
using testing::runTask;

// The seeding in open() and the checks after the timed work share this count, so a list that comes
// back short ends in an error, not in a good time.
constexpr int kTickets = 200;
constexpr int kMessages = 200;
// The id that ticketJson(0) builds, so the long thread belongs to a ticket that is in the list. A
// change of prefix or padding there has to be made here too.
const QString kThread = QStringLiteral("t-000");

// The index alone decides the ticket, so the data is the same on each run. Index 7 gives "t-007",
// status 7 % 5 = 2 (pending_customer) and priority 7 % 4 = 3 (P1). As 5 and 4 share no factor, 20
// tickets in a row cover all 20 pairs of status and priority.
Json ticketJson(int index) {
    static const char* const statuses[] = {"open", "in_progress", "pending_customer", "resolved", "closed"};
    static const char* const priorities[] = {"P4", "P3", "P2", "P1"};
    return Json{{"id", toStd(QStringLiteral("t-%1").arg(index, 3, 10, QLatin1Char('0')))},
                {"subject", toStd(QStringLiteral("Etiket yazıcı çıktısı kayık, şube %1").arg(index))},
                {"body", "Çıktı 2 mm sağa kayıyor."},
                {"status", statuses[index % 5]},
                {"priority", priorities[index % 4]}};
}

// One shop signed in to the fake cloud with 200 tickets and a thread of 200 messages.
struct Shop {
    FakeCloud cloud;
    // Built from cloud, which must therefore stay declared above it: members are constructed in
    // the order of their declaration.
    FakeUpkeepService upkeep{cloud};
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<PortalRepository> portal;
    // Serves both sides of the comparison: the container offers it to the page, and the bare reads
    // call it directly.
    std::shared_ptr<SupportController> support;
    std::unique_ptr<ProviderContainer> container;

    // Returns false if the cloud cannot listen, before anything else is made. The client takes its
    // address from the cloud, so listening comes first.
    bool open() {
        if (!cloud.listen()) return false;
        api = std::make_shared<ApiClient>(cloud.baseUrl());
        // The token comes straight from the cloud, so the setup needs no sign-in request.
        api->setJwtToken(cloud.issueToken());
        portal = std::make_shared<PortalRepository>(api);
        support = std::make_shared<SupportController>(portal);
        for (int i = 0; i < kTickets; ++i) upkeep.tickets().push_back(ticketJson(i));
        // Has to be a reference: the messages are appended to the cloud's own thread, and a copy
        // would leave that one empty.
        Json& thread = upkeep.messages(kThread);
        for (int i = 0; i < kMessages; ++i) {
            thread.push_back(Json{{"id", toStd(QStringLiteral("m-%1").arg(i))},
                                  {"sender_name", i % 2 ? "Kasa" : "Şule (Destek)"},
                                  {"message", toStd(QStringLiteral("Mesaj %1: yazıcı sürücüsünü güncelleyip tekrar "
                                                                   "deneyiniz, olmazsa ekran görüntüsü iletiniz.").arg(i))}});
        }
        container = std::make_unique<ProviderContainer>(
            std::vector<ProviderOverride>{supportControllerProvider.overrideWithValue(support)});
        return true;
    }
};

// Built on the first call, which comes from a benchmark and so after main() has made the
// QApplication. All benchmarks share this one shop, so whoever changes its tickets must put them
// back. It is never deleted, so no destructor of it runs after the application is gone.
Shop& shop() {
    static Shop* const opened = [] {
        auto* made = new Shop;
        if (!made->open()) std::fprintf(stderr, "the shop did not open\n");
        return made;
    }();
    return *opened;
}

// Runs the event loop until the count of finished loads differs from `before`. The caller must
// read that count before it starts the load; read afterwards, it could already include the load,
// and the wait would be for another one. WaitForMoreEvents sleeps between events instead of
// spinning.
void waitForLoad(SupportPageNotifier& notifier, std::uint64_t before) {
    while (notifier.finishedLoads() == before) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Each round builds a new page, so no widget or layout of an earlier round is reused.
void BM_OpenSupportPage(benchmark::State& state) {
    Shop& s = shop();
    for (auto _ : state) {
        SupportPage page(*s.container, SupportPage::Options{[] {}, [](AppNotice) {}});
        page.resize(1280, 720);
        // Chosen before show(), so the list's tab is the one first shown and no change of tab
        // falls into the time.
        page.tabBar()->setCurrentIndex(1);
        page.show();
        // Relies on a new page's count starting at 0. If the load has already finished, the wait
        // returns at once.
        waitForLoad(page.notifier(), 0);
        // repaint() draws before it returns; update() would only queue the drawing and leave it
        // out of the time.
        page.repaint();
        if (page.ticketList()->rows().size() != std::size_t(kTickets)) state.SkipWithError("list not shown");
    }
}

// The page's two tabs over an empty scrolled list: the least a page of tickets shows.
void tabsOverEmptyList(FullScreenSettingsPage& frame) {
    auto* body = new QWidget;
    frame.setBody(body);
    frame.setBodyFillsHeight();
    // Nothing here needs a delete: body is the parent of the layout, the tab bar and the scroll
    // area, and setWidget() makes the scroll area the owner of the list.
    auto* column = new QVBoxLayout(body);
    auto* tabs = new QTabBar(body);
    tabs->addTab(QStringLiteral("Yeni Talep"));
    tabs->addTab(QStringLiteral("Taleplerim"));
    column->addWidget(tabs);
    auto* scroll = new QScrollArea(body);
    scroll->setWidgetResizable(true);
    scroll->setWidget(new SupportTicketList([](const SupportTicket&) {}));
    // The stretch of 1 gives the list all the height left under the tabs.
    column->addWidget(scroll, 1);
}

// Needs neither shop nor cloud: it times the frame alone, and report() adds the bare read to it to
// get the lowest ratio a page with a list could reach.
void BM_TabsOverEmptyList(benchmark::State& state) {
    for (auto _ : state) {
        bench::openBareFrame(
            QStringLiteral("Destek Merkezi"), QSize(1280, 720),
            [](QWidget& frame) {
                // Delivers the waiting show and layout events first, so that the repaint draws the
                // frame as laid out.
                QApplication::processEvents();
                frame.repaint();
            },
            tabsOverEmptyList);
    }
}

void BM_BareGetTickets(benchmark::State& state) {
    Shop& s = shop();
    for (auto _ : state) {
        const std::vector<SupportTicket> tickets = runTask(s.support->getTickets());
        // An empty or short answer would be quick and would spoil the ratio, so it counts as an
        // error.
        if (tickets.size() != std::size_t(kTickets)) state.SkipWithError("tickets missing");
    }
}

// One ticket more, then one less, so every round rebuilds a list of about the same size.
void toggleNewTicket(Shop& s, bool& isAdded) {
    // Removes the last entry, which is the added one as long as nothing else appends in between.
    // The new ticket gets index 200, so "t-200" does not clash with "t-000" to "t-199". The list
    // goes 200, 201, 200 and so on.
    if (isAdded) {
        s.upkeep.tickets().erase(s.upkeep.tickets().end() - 1);
    } else {
        s.upkeep.tickets().push_back(ticketJson(kTickets));
    }
    isAdded = !isAdded;
}

// The page is opened once, outside the loop, so a round times only the reload, the rebuild of the
// list and its painting.
void BM_RebuildAfterNewTicket(benchmark::State& state) {
    Shop& s = shop();
    SupportPage page(*s.container, SupportPage::Options{[] {}, [](AppNotice) {}});
    page.resize(1280, 720);
    page.tabBar()->setCurrentIndex(1);
    page.show();
    waitForLoad(page.notifier(), 0);
    bool isAdded = false;
    for (auto _ : state) {
        // The change to the cloud's data is preparation and stays out of the time.
        state.PauseTiming();
        toggleNewTicket(s, isAdded);
        state.ResumeTiming();
        // Read before reloadTickets(), so that a load finishing at once is still seen as new.
        const std::uint64_t before = page.notifier().finishedLoads();
        page.notifier().reloadTickets();
        waitForLoad(page.notifier(), before);
        page.repaint();
        // isAdded has already been flipped for this round: the first round expects 201 rows, the
        // second 200.
        if (page.ticketList()->rows().size() != std::size_t(kTickets + (isAdded ? 1 : 0))) state.SkipWithError("list not rebuilt");
    }
    // After an odd number of rounds the extra ticket is still there. It has to go, as the other
    // benchmarks on this shop expect exactly 200.
    if (isAdded) toggleNewTicket(s, isAdded);
}

// Toggles the ticket just as the rebuild does, so both sides of that ratio read lists of 200 and
// 201 in turn.
void BM_BareReload(benchmark::State& state) {
    Shop& s = shop();
    bool isAdded = false;
    for (auto _ : state) {
        state.PauseTiming();
        toggleNewTicket(s, isAdded);
        state.ResumeTiming();
        const std::vector<SupportTicket> tickets = runTask(s.support->getTickets());
        if (tickets.size() != std::size_t(kTickets + (isAdded ? 1 : 0))) state.SkipWithError("tickets missing");
    }
    if (isAdded) toggleNewTicket(s, isAdded);
}

// The ticket is made by hand, and its id is what leads to the thread of 200 messages. Notifier and
// dialog are new in each round, so the count of finished loads can be compared with 0.
void BM_ThreadDialog(benchmark::State& state) {
    Shop& s = shop();
    SupportTicket ticket;
    ticket.id = kThread;
    ticket.subject = QStringLiteral("Etiket yazıcı çıktısı kayık");
    for (auto _ : state) {
        auto notifier = std::make_shared<TicketThreadNotifier>(s.support, ticket, [](AppNotice) {});
        TicketThreadDialog dialog(notifier);
        notifier->load();
        dialog.show();
        while (notifier->finishedLoads() == 0) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        dialog.repaint();
        if (dialog.messagesView() != QStringLiteral("list")) state.SkipWithError("thread not shown");
    }
}

// report() looks the medians up by these function names, so a rename has to be made in both
// places.
BENCHMARK(BM_OpenSupportPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TabsOverEmptyList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareGetTickets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildAfterNewTicket)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareReload)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThreadDialog)->Unit(benchmark::kMillisecond);

const char* verdict(bool isMet) { return isMet ? "met" : "missed"; }

void report() {
    const double opening = bench::medians()["BM_OpenSupportPage"];
    const double bare = bench::medians()["BM_BareGetTickets"];
    const double rebuild = bench::medians()["BM_RebuildAfterNewTicket"];
    const double reload = bench::medians()["BM_BareReload"];
    const double thread = bench::medians()["BM_ThreadDialog"];
    const double floor = bench::medians()["BM_TabsOverEmptyList"];
    // Both goals must hold: 60 ms over a read of 45 ms is 1.33x and met, while 90 ms over the same
    // read is 2.00x and missed, though under 100 ms. A bare time of 0 gives a ratio of 0 instead
    // of a division by zero.
    const double openRatio = bare > 0 ? opening / bare : 0.0;
    const double rebuildRatio = reload > 0 ? rebuild / reload : 0.0;
    std::printf("\nsupport page offscreen at 1280x720, %d tickets, thread of %d messages\n", kTickets, kMessages);
    std::printf("%-30s %8.3f ms beside the bare read %8.3f ms, %5.2fx (goal at most 100 ms and 1.5x: %s)\n",
                "opening to painted list", opening, bare, openRatio, verdict(opening <= 100 && openRatio <= 1.5));
    // With 10 ms for the frame and 40 ms for the read, this prints 0.25x and (10 + 40) / 40 =
    // 1.25x, which shows how much of the 1.5x is left for the tickets themselves.
    std::printf("%-30s %8.3f ms, %5.2fx the bare read; with the read %5.2fx (no page showing the list opens below it)\n",
                "tabs over an empty list", floor, bare > 0 ? floor / bare : 0.0, bare > 0 ? (floor + bare) / bare : 0.0);
    std::printf("%-30s %8.3f ms beside its bare reload %8.3f ms, %5.2fx (goal at most 1.5x: %s)\n",
                "rebuild after a new ticket", rebuild, reload, rebuildRatio, verdict(rebuildRatio <= 1.5));
    std::printf("%-30s %8.3f ms, %5.2fx of the goal (goal at most 100 ms: %s)\n", "thread of 200 to painted", thread,
                thread / 100.0, verdict(thread <= 100));
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    // Must come before the QApplication, which picks its platform plugin while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Palette and style sheet are set before any page exists, so each one is styled from the start
    // and the cost of styling is part of its time.
    QApplication::setPalette(korvala::AppStyleSheet::palette(korvala::PosColorPalette::light()));
    app.setStyleSheet(korvala::AppStyleSheet::build(korvala::PosColorPalette::light(), 1.0));
    korvala::bench::runWithMedians(argc, argv, korvala::report, [] {});
    return 0;
}
