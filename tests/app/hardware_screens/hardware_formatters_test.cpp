/*
 * Checks the text, tones, grouping and menu rules behind the hardware settings screens, with no
 * widget built. Two small builders make HardwareDevice values holding only what a case needs, and
 * the larger tests walk a table of inputs beside expected results. Expected Turkish text sits in
 * the tables as UTF-8 char pointers and becomes a QString at the comparison. The first group of
 * tests covers the wording and badges of one device, the second the lists, counts and menus built
 * from devices. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "presentation/pages/settings/widgets/hardware_formatters.h"

namespace korvala {
namespace {

// Leaves the status at the default of HardwareDevice. The badge test relies on that default being
// unverified, since it expects "Doğrulanmadı" from a device made here without a status.
HardwareDevice device(HardwareDeviceType type, HardwareConnectionType connection, Json configuration = Json::object()) {
    HardwareDevice d;
    d.id = QStringLiteral("d1");
    d.name = QStringLiteral("Aygıt");
    d.type = type;
    d.connectionType = connection;
    d.configuration = std::move(configuration);
    return d;
}

using T = HardwareDeviceType;
using C = HardwareConnectionType;

// The subtitle joins its parts with " · ": type, connection, size for the two printer types, then
// the last test if there was one. A part that is missing leaves no separator behind, as "Terazi ·
// COM3" shows.
TEST(HardwareFormatters, SubtitleReadsConnectionSizeAndLastTest) {
    struct Case {
        HardwareDevice device;
        const char* expected;
    };
    HardwareDevice tested = device(T::scale, C::tcp, {{"host", " 10.0.0.7 "}, {"port", 4001}});
    // 21:05 on the 3rd of March in Istanbul.
    tested.lastTestedAt = Timestamp::fromUtc(2026, 3, 3, 18, 5);
    // Several rows pin the fallbacks. A host without a port reads as port 9100, an empty host
    // gives way to the name of the connection, a receipt printer without paperWidth is 58 mm and a
    // label printer without sizes is 50×30 mm. The "40" given as a string must read the same as a
    // number, so 60 and "40" become 60×40 mm.
    const std::vector<Case> cases{
        {device(T::receiptPrinter, C::tcp, {{"host", "192.168.1.50"}}), "Fiş yazıcısı · 192.168.1.50:9100 · 58 mm"},
        {device(T::receiptPrinter, C::tcp, {{"host", ""}, {"paperWidth", 80}}), "Fiş yazıcısı · TCP / Ağ · 80 mm"},
        {device(T::labelPrinter, C::windows), "Etiket yazıcısı · Windows · 50×30 mm"},
        {device(T::labelPrinter, C::bluetooth, {{"printerName", "BT-1"}, {"labelWidthMm", 60}, {"labelHeightMm", "40"}}),
         "Etiket yazıcısı · BT-1 · 60×40 mm"},
        {device(T::scale, C::serial), "Terazi · COM / USB"},
        {device(T::scale, C::serial, {{"serialPort", "COM3"}}), "Terazi · COM3"},
        // A queue name belongs to windows and bluetooth only.
        {device(T::paymentTerminal, C::serial, {{"printerName", "X"}}), "Fiziksel POS · COM / USB"},
        {device(T::barcodeScanner, C::keyboard), "Barkod okuyucu · USB klavye"},
        {device(T::receiptPrinter, C::cloud), "Fiş yazıcısı · Ortak / Uzak · 58 mm"},
        {tested, "Terazi · 10.0.0.7:4001 · Son test 03.03 21:05"},
    };
    for (const auto& c : cases) EXPECT_EQ(deviceSubtitle(c.device), QString::fromUtf8(c.expected));
}

// The summary is worked out from three counts alone. A null countLine or badge in the table means
// that the optional must be empty, not that it holds an empty string.
TEST(HardwareFormatters, HeroToneTitleAndBadge) {
    struct Case {
        int total, ready, problems;
        HardwareTone tone;
        const char* title;
        const char* countLine;
        const char* badge;
    };
    // Row order shows the priority. With 5 devices, 4 ready and 1 problem, the title names the
    // problem and not "4 / 5 hazır", so a problem outranks waiting devices. With 3 and 2 and no
    // problem it is "2 / 3 hazır" in amber.
    const std::vector<Case> cases{
        {0, 0, 0, HardwareTone::amber, "Henüz aygıt eklenmedi", nullptr, nullptr},
        {3, 3, 0, HardwareTone::green, "Tüm aygıtlar hazır", "3 kayıtlı aygıt", "Hazır"},
        {3, 2, 0, HardwareTone::amber, "2 / 3 hazır", "3 kayıtlı aygıt", "Bekliyor"},
        {5, 4, 1, HardwareTone::red, "1 aygıtta sorun var", "5 kayıtlı aygıt", "Kontrol et"},
    };
    for (const auto& c : cases) {
        const auto hero = hardwareHeroSummary(c.total, c.ready, c.problems);
        EXPECT_EQ(hero.tone, c.tone) << c.title;
        EXPECT_EQ(hero.title, QString::fromUtf8(c.title));
        // Presence is compared before content, so a count line that appears for an empty registry
        // fails here even though the table has no text to compare it with.
        EXPECT_EQ(hero.countLine.has_value(), c.countLine != nullptr);
        if (c.countLine) {
            EXPECT_EQ(*hero.countLine, QString::fromUtf8(c.countLine));
        }
        if (c.badge) {
            // value_or turns a missing badge into an empty string, which fails the comparison
            // instead of reading an empty optional.
            EXPECT_EQ(hero.badge.value_or(QString()), QString::fromUtf8(c.badge));
        } else {
            EXPECT_FALSE(hero.badge);
        }
    }
}

TEST(HardwareFormatters, CardBadgesRoutesAndProblemNote) {
    // "x" is a route the formatter has no word for. The routes line below must still show it as it
    // stands, after the translated names and in the order of the array.
    auto printer = device(T::receiptPrinter, C::cloud, {{"activeFor", {"receipt", "orderLabel", "x"}}});
    printer.status = HardwareDeviceStatus::ready;
    // The comparison covers order as well as content: the status badge comes first, then the one
    // for a shared device, which alone has a third member filled in.
    const std::vector<HardwareBadge> printerBadges{{QStringLiteral("Hazır"), HardwareTone::green, {}},
                                                   {QStringLiteral("Ortak"), HardwareTone::teal, QStringLiteral("cloud")}};
    // A routed printer is active, yet never shows "Aktif": its routes say it.
    EXPECT_TRUE(isDeviceActive(printer));
    EXPECT_EQ(deviceCardBadges(printer), printerBadges);
    EXPECT_EQ(deviceRoutesLine(printer).value_or(QString()), QStringLiteral("Varsayılan: Fiş, Sipariş etiketi, x"));

    // A missing isActive key counts as active. An empty configuration therefore gives the same two
    // badges as an explicit true, and only an explicit false drops the second one.
    struct ActiveCase {
        Json configuration;
        bool active;
    };
    for (const auto& c : std::vector<ActiveCase>{{Json::object(), true}, {{{"isActive", true}}, true}, {{{"isActive", false}}, false}}) {
        auto scale = device(T::scale, C::serial, c.configuration);
        // The status badge must stay in front whether or not the device is active. A scale without
        // activeFor has no routes line at all, rather than an empty one.
        const auto badges = deviceCardBadges(scale);
        EXPECT_EQ(badges.front(), (HardwareBadge{QStringLiteral("Doğrulanmadı"), HardwareTone::muted, {}}));
        EXPECT_EQ(badges.size(), c.active ? 2u : 1u) << c.configuration.dump();
        EXPECT_FALSE(deviceRoutesLine(scale));
    }

    // The note falls back in steps: lastMessage is shown while there is no lastError, and
    // lastError takes over once it is set, although the message is still there.
    auto offline = device(T::scale, C::tcp);
    offline.status = HardwareDeviceStatus::offline;
    offline.lastMessage = QStringLiteral("Yanıt yok");
    EXPECT_EQ(deviceProblemNote(offline).value_or(QString()), QStringLiteral("Yanıt yok"));
    offline.lastError = QStringLiteral("Bağlantı reddedildi");
    EXPECT_EQ(deviceProblemNote(offline).value_or(QString()), QStringLiteral("Bağlantı reddedildi"));
    // The copy keeps both texts, so the changed status is the only thing that can make the note
    // disappear.
    auto ready = offline;
    ready.status = HardwareDeviceStatus::ready;
    EXPECT_FALSE(deviceProblemNote(ready));
}

// Text and tone come from two separate functions, so each row checks that they agree about one
// status. Unverified and disabled share the muted tone, which leaves the text as the only way to
// tell them apart.
TEST(HardwareFormatters, StatusTable) {
    struct Case {
        HardwareDeviceStatus status;
        const char* text;
        HardwareTone tone;
    };
    for (const auto& c : std::vector<Case>{{HardwareDeviceStatus::unverified, "Doğrulanmadı", HardwareTone::muted},
                                           {HardwareDeviceStatus::testing, "Test ediliyor", HardwareTone::blue},
                                           {HardwareDeviceStatus::ready, "Hazır", HardwareTone::green},
                                           {HardwareDeviceStatus::offline, "Çevrimdışı", HardwareTone::amber},
                                           {HardwareDeviceStatus::error, "Hata", HardwareTone::red},
                                           {HardwareDeviceStatus::disabled, "Pasif", HardwareTone::muted}}) {
        EXPECT_EQ(hardwareStatusText(c.status), QString::fromUtf8(c.text));
        EXPECT_EQ(hardwareStatusTone(c.status), c.tone) << c.text;
    }
}

// Turkish has two pairs of the letter i: the dotted one becomes İ and the dotless one becomes I.
// QString::toUpper ignores the locale and would turn "Fiş" into "FIŞ", so section headers need
// their own capitals.
TEST(HardwareFormatters, SectionCapitalsUseTurkishCase) {
    struct Case {
        HardwareDeviceType type;
        const char* expected;
    };
    for (const auto& c : std::vector<Case>{{T::receiptPrinter, "FİŞ YAZICILARI"},
                                           {T::labelPrinter, "ETİKET YAZICILARI"},
                                           {T::scale, "TERAZİLER"},
                                           {T::paymentTerminal, "FİZİKSEL POS"},
                                           {T::barcodeScanner, "BARKOD OKUYUCULAR"}})
        EXPECT_EQ(sectionCapitals(hardwareTypeGroupTitle(c.type)), QString::fromUtf8(c.expected));
    // This sentence holds both letters: "istediğiniz" must become "İSTEDİĞİNİZ" while "aygıtı"
    // becomes "AYGITI". A rule that maps both to one capital fails on one of the two words.
    EXPECT_EQ(sectionCapitals(QStringLiteral("Eklemek istediğiniz aygıtı seçin")),
              QStringLiteral("EKLEMEK İSTEDİĞİNİZ AYGITI SEÇİN"));
}

// The argument counts from zero and the caption from one, so step 0 reads "1/3" and step 2, the
// last, reads "3/3".
TEST(HardwareFormatters, ProgressCaption) {
    EXPECT_EQ(editorProgressCaption(0), QStringLiteral("1/3 · Cihaz türü"));
    EXPECT_EQ(editorProgressCaption(1), QStringLiteral("2/3 · Bağlantı yöntemi"));
    EXPECT_EQ(editorProgressCaption(2), QStringLiteral("3/3 · Bağlantı bilgileri ve doğrulama"));
}

}  // namespace
}  // namespace korvala

namespace korvala {
namespace {

// Unlike device() above, this builder starts from ready, so a case names a status only when it
// wants a problem. The name repeats the id, and no connection type is set because the tests below
// look at type, status and configuration.
HardwareDevice listed(const char* id, HardwareDeviceType type, Json configuration = Json::object(),
                      HardwareDeviceStatus status = HardwareDeviceStatus::ready) {
    HardwareDevice d;
    d.id = QString::fromUtf8(id);
    d.name = d.id;
    d.type = type;
    d.configuration = std::move(configuration);
    d.status = status;
    return d;
}

TEST(HardwareDeviceList, GroupsInFixedOrderFiltersAndCounts) {
    using T = HardwareDeviceType;
    // The devices are deliberately out of group order, and the two scales are apart, so a result
    // that merely keeps the input order would fail.
    const std::vector<HardwareDevice> devices{
        listed("s1", T::scale, {}, HardwareDeviceStatus::offline), listed("b1", T::barcodeScanner), listed("r1", T::receiptPrinter),
        listed("s2", T::scale), listed("l1", T::labelPrinter, {}, HardwareDeviceStatus::error)};
    // Flattens the groups into one string, with commas inside a group and bars between groups. One
    // comparison then covers the order of groups, the order of devices within them and the absence
    // of empty groups.
    const auto ids = [](const std::vector<DeviceGroup>& groups) {
        QStringList out;
        for (const auto& g : groups) {
            QStringList inGroup;
            for (const auto& d : g.devices) inGroup << d.id;
            out << inGroup.join(QLatin1Char(','));
        }
        return out.join(QLatin1Char('|'));
    };
    EXPECT_EQ(ids(deviceGroups(devices, DeviceFilter::all)), QStringLiteral("r1|l1|s1,s2|b1"));
    EXPECT_EQ(ids(deviceGroups(devices, DeviceFilter::printers)), QStringLiteral("r1|l1"));
    EXPECT_EQ(ids(deviceGroups(devices, DeviceFilter::salesHardware)), QStringLiteral("s1,s2|b1"));
    // A filter that matches nothing gives an empty list of groups, so callers can test empty()
    // without looking inside each group.
    EXPECT_TRUE(deviceGroups({listed("r", T::receiptPrinter)}, DeviceFilter::salesHardware).empty());
    // Offline and error both count as problems: s1 and l1 make 2, and b1, r1 and s2 are the 3
    // ready ones. Printers (r1, l1) and sales devices (s1, s2, b1) split the same 5 devices a
    // second way, as 2 and 3.
    const DeviceCounts counts = deviceCounts(devices);
    EXPECT_EQ(counts.total, 5);
    EXPECT_EQ(counts.ready, 3);
    EXPECT_EQ(counts.problems, 2);
    EXPECT_EQ(counts.printers, 2);
    EXPECT_EQ(counts.sales, 3);
}

// The menu starts with edit and ends with remove. What comes between depends on the device: routes
// it does not hold yet for printers, and activation for other types when they are switched off.
TEST(HardwareDeviceList, MenuItemsFollowRoutesAndActivity) {
    using T = HardwareDeviceType;
    using A = DeviceMenuAction;
    struct Case {
        HardwareDevice device;
        std::vector<A> expected;
    };
    // A label printer that holds orderLabel loses that entry but keeps routeAllLabels, because
    // productLabel is still open. Once it holds both, in whatever order they are stored, the three
    // route entries are gone together. For a scale, a missing isActive means active, so activate
    // appears only after an explicit false.
    const std::vector<Case> cases{
        {listed("r", T::receiptPrinter), {A::edit, A::routeReceipt, A::remove}},
        {listed("r", T::receiptPrinter, {{"activeFor", {"receipt"}}}), {A::edit, A::remove}},
        {listed("l", T::labelPrinter), {A::edit, A::routeProductLabel, A::routeOrderLabel, A::routeAllLabels, A::remove}},
        {listed("l", T::labelPrinter, {{"activeFor", {"orderLabel"}}}), {A::edit, A::routeProductLabel, A::routeAllLabels, A::remove}},
        {listed("l", T::labelPrinter, {{"activeFor", {"orderLabel", "productLabel"}}}), {A::edit, A::remove}},
        {listed("s", T::scale, {{"isActive", false}}), {A::edit, A::activate, A::remove}},
        {listed("s", T::scale), {A::edit, A::remove}},
        {listed("p", T::paymentTerminal, {{"isActive", true}}), {A::edit, A::remove}},
    };
    for (const auto& c : cases) EXPECT_EQ(deviceMenuActions(c.device), c.expected) << c.device.configuration.dump();
    EXPECT_EQ(deviceMenuText(A::remove), QStringLiteral("Kaldır"));
}

}  // namespace
}  // namespace korvala
