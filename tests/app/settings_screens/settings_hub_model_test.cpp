/*
 * Checks the hub's logic without widgets, in its two steps: evaluateSettingsHub() turns a user, a
 * query, a business name and a few labels into a view of cards, sections and entries, and
 * arrangeSettingsHub() places that view in columns for a given width. Small helpers build the
 * input and boil the view down to plain lists, which the tests compare with tables. The tests
 * share constants but no changing state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <optional>
#include <vector>

#include "domain/models/auth_user.h"
#include "presentation/controllers/settings_hub_model.h"

namespace korvala::testing {
namespace {

// The name matters to the search and account subtitle checks. An empty permission list does not
// mean no rights: the admin and manager cases rely on it to get what their role grants by default.
AuthUser hubUser(UserRole role, QStringList permissions = {}) {
    AuthUser user;
    user.id = QStringLiteral("u-hub");
    user.name = QStringLiteral("Gülay Işık");
    user.role = role;
    user.permissions = std::move(permissions);
    return user;
}

// Its Turkish letters serve the folding cases, such as "CINAR" finding "Çınar".
const QString kBusiness = QStringLiteral("Çınar Şarküteri");

// Hesabım and Oturumu Kapat stand at the ends of titles().
const QStringList kOwnerAll{"Hesabım",
                            "İşletme Bilgileri",
                            "Ürün Kataloğu",
                            "Kullanıcı Yönetimi",
                            "GİB e-Arşiv Fatura Portalı",
                            "GİB Faturaları & Toplu SMS İmza",
                            "Aygıt Yöneticisi",
                            "Etiket Tasarımı & Boyutları",
                            "WhatsApp Bildirimleri",
                            "Satışta Sesli Bildirim",
                            "Veri Aktarımı",
                            "Yedekleme ve Geri Yükleme",
                            "Tehlikeli İşlemler ve Sıfırlama",
                            "Görünüm ve Tema",
                            "Yazı Boyutu",
                            "Destek Talebi Gönder",
                            "Uygulama Hakkında",
                            "Oturumu Kapat"};

QStringList withoutLast(QStringList list, const QString& inserted) {
    // Keeps every title and puts the new one just before the last. With the 18 owner titles it
    // lands at index 17, and "Oturumu Kapat" moves to 18. The list must not be empty.
    list.insert(list.size() - 1, inserted);
    return list;
}

SettingsHubView evaluate(const AuthUser& user, const QString& query, const QString& business = kBusiness) {
    // hasOpener stays unset here, and then no entry is left out for lack of an opener.
    SettingsHubInput input;
    // The view has to stand without this pointer, as some callers pass a temporary user and read
    // the view after it is gone.
    input.user = &user;
    input.businessName = business;
    input.query = query;
    input.themeLabel = QStringLiteral("Aydınlık Tema");
    input.fontScaleLabel = QStringLiteral("Normal (%100)");
    return evaluateSettingsHub(input);
}

std::vector<int> dividersPerSection(const SettingsHubView& view) {
    std::vector<int> out;
    // A divider stands between two rows, so three rows give 2 and one row gives 0. A section
    // without entries would give -1 and match no expected list.
    for (const ShownSettingsSection& section : view.sections) out.push_back(int(section.entries.size()) - 1);
    return out;
}

std::vector<SettingsSection> sectionsOf(const SettingsHubView& view) {
    std::vector<SettingsSection> out;
    for (const ShownSettingsSection& section : view.sections) out.push_back(section.section);
    return out;
}

using S = SettingsSection;

TEST(SettingsHubModelTest, UsersAndQueriesDecideEntriesSectionsAndCards) {
    const AuthUser owner = hubUser(UserRole::owner);
    const AuthUser sysadmin = hubUser(UserRole::sysadmin);
    const AuthUser admin = hubUser(UserRole::admin);
    const AuthUser manager = hubUser(UserRole::manager);
    const AuthUser cashier = hubUser(UserRole::cashier, {QStringLiteral("settings:view")});
    const AuthUser database = hubUser(UserRole::staff, {QStringLiteral("settings:database")});
    struct Case {
        const char* name;
        const AuthUser* user;
        QString query;
        // The whole view in order, cards included. The sections and dividers below leave the cards
        // out, so "oturum" has two titles but no sections.
        QStringList titles;
        std::vector<SettingsSection> sections;
        std::vector<int> dividers;
    };
    // The owner's dividers {2, 1, 3, 2, 3} stand for 3 + 2 + 4 + 3 + 4 = 16 rows, which with the
    // two cards makes the 18 titles. The manager has no entry under dataBackup, so that section
    // vanishes instead of staying empty. Queries also match words that are not in the title:
    // "logout" finds "Oturumu Kapat" and "dark" the theme row. Outer blanks are dropped, while the
    // blank inside "yedek leme" counts and finds nothing.
    const std::vector<Case> cases{
        {"owner, empty: all but the system panel", &owner, "", kOwnerAll,
         {S::businessStaff, S::invoicesDocuments, S::devicesNotices, S::dataBackup, S::appSupport}, {2, 1, 3, 2, 3}},
        {"sysadmin, empty: the system panel too", &sysadmin, "", withoutLast(kOwnerAll, "Geliştirici / Sistem Paneli"),
         {S::businessStaff, S::invoicesDocuments, S::devicesNotices, S::dataBackup, S::appSupport}, {2, 1, 3, 2, 4}},
        {"admin on the role's defaults", &admin, "", kOwnerAll,
         {S::businessStaff, S::invoicesDocuments, S::devicesNotices, S::dataBackup, S::appSupport}, {2, 1, 3, 2, 3}},
        {"manager on the role's defaults", &manager, "",
         {"Hesabım", "Ürün Kataloğu", "GİB Faturaları & Toplu SMS İmza", "Aygıt Yöneticisi",
          "Etiket Tasarımı & Boyutları", "Satışta Sesli Bildirim", "Görünüm ve Tema", "Yazı Boyutu",
          "Destek Talebi Gönder", "Uygulama Hakkında", "Oturumu Kapat"},
         {S::businessStaff, S::invoicesDocuments, S::devicesNotices, S::appSupport}, {0, 0, 2, 3}},
        {"cashier holding settings:view only", &cashier, "",
         {"Hesabım", "Satışta Sesli Bildirim", "Görünüm ve Tema", "Yazı Boyutu", "Destek Talebi Gönder",
          "Uygulama Hakkında", "Oturumu Kapat"},
         {S::devicesNotices, S::appSupport}, {0, 3}},
        {"settings:database alone: the whole data section", &database, "",
         {"Hesabım", "Satışta Sesli Bildirim", "Veri Aktarımı", "Yedekleme ve Geri Yükleme",
          "Tehlikeli İşlemler ve Sıfırlama", "Görünüm ve Tema", "Yazı Boyutu", "Destek Talebi Gönder",
          "Uygulama Hakkında", "Oturumu Kapat"},
         {S::devicesNotices, S::dataBackup, S::appSupport}, {0, 2, 3}},
        {"oturum finds both cards", &owner, "oturum", {"Hesabım", "Oturumu Kapat"}, {}, {}},
        {"logout finds the logout card only", &owner, "logout", {"Oturumu Kapat"}, {}, {}},
        {"bildirim: WhatsApp and the switch, one divider", &owner, "bildirim",
         {"WhatsApp Bildirimleri", "Satışta Sesli Bildirim"}, {S::devicesNotices}, {1}},
        {"bildirim without settings:finance", &cashier, "bildirim", {"Satışta Sesli Bildirim"}, {S::devicesNotices}, {0}},
        {"barkod for a holder of settings:printer", &manager, "barkod",
         {"Aygıt Yöneticisi", "Etiket Tasarımı & Boyutları"}, {S::devicesNotices}, {1}},
        {"capitals: YEDEK", &owner, "YEDEK", {"Yedekleme ve Geri Yükleme"}, {S::dataBackup}, {0}},
        {"blanks around are dropped", &owner, "  yedek\t ", {"Yedekleme ve Geri Yükleme"}, {S::dataBackup}, {0}},
        {"blanks inside are kept", &owner, "yedek leme", {}, {}, {}},
        {"part of the business name", &owner, "şarküt", {"İşletme Bilgileri"}, {S::businessStaff}, {0}},
        {"the business name folded", &owner, "CINAR", {"İşletme Bilgileri"}, {S::businessStaff}, {0}},
        {"dotted capital İ", &owner, "İşletme", {"İşletme Bilgileri"}, {S::businessStaff}, {0}},
        {"plain capitals", &owner, "ISLETME", {"İşletme Bilgileri"}, {S::businessStaff}, {0}},
        {"small letters", &owner, "işletme", {"İşletme Bilgileri"}, {S::businessStaff}, {0}},
        {"the user's name finds the account card", &cashier, "ışık", {"Hesabım"}, {}, {}},
        {"dark: the theme row only", &owner, "dark", {"Görünüm ve Tema"}, {S::appSupport}, {0}},
        {"büyük: the text size row only", &owner, "büyük", {"Yazı Boyutu"}, {S::appSupport}, {0}},
        {"nothing to find for a cashier", &cashier, "YEDEK", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SettingsHubView view = evaluate(*c.user, c.query);
        EXPECT_EQ(view.titles(), c.titles);
        EXPECT_EQ(sectionsOf(view), c.sections);
        EXPECT_EQ(dividersPerSection(view), c.dividers);
        // With a query, no titles means an empty search; the cases with an empty query list at
        // least the logout card and so expect false.
        EXPECT_EQ(view.isEmptySearch, c.titles.isEmpty());
    }
}

TEST(SettingsHubModelTest, SubtitlesFollowTheRecordTheUserAndTheChoices) {
    const AuthUser owner = hubUser(UserRole::owner);
    const auto subtitleOf = [](const SettingsHubView& view, const QString& key) {
        // Looks through the entries in the sections, not the cards. The marker text makes a
        // missing row fail differently from a row with an empty subtitle.
        for (const ShownSettingsSection& section : view.sections) {
            for (const ShownSettingsEntry& item : section.entries) {
                if (item.entry->key == key) return item.subtitle;
            }
        }
        return QStringLiteral("<none>");
    };
    const SettingsHubView named = evaluate(owner, "");
    EXPECT_EQ(subtitleOf(named, "businessInfo"), kBusiness);
    EXPECT_EQ(subtitleOf(named, "themeMode"), "Aydınlık Tema");
    EXPECT_EQ(subtitleOf(named, "fontScale"), "Normal (%100)");
    EXPECT_EQ(named.accountSubtitle, "Gülay Işık · Oturum ve yetkiler");
    // A name of blanks counts as not set.
    EXPECT_EQ(subtitleOf(evaluate(owner, "", "  "), "businessInfo"), "Ayarlanmadı");
    // A blank name is no keyword that every query would find.
    EXPECT_TRUE(evaluate(owner, "zzz", "").isEmptySearch);
}

TEST(SettingsHubModelTest, AnEmptySearchQuotesTheQueryAsTyped) {
    const SettingsHubView view = evaluate(hubUser(UserRole::owner), "  Kasa Çekmecesi ");
    EXPECT_TRUE(view.isEmptySearch);
    // Outer blanks go, but capitals and Turkish letters stay: the folding used for matching does
    // not reach the hint.
    EXPECT_EQ(view.emptySearchHint, "\"Kasa Çekmecesi\" için farklı bir anahtar kelime deneyin.");
    // A query of blanks is trimmed to nothing and so is no search at all.
    EXPECT_FALSE(evaluate(hubUser(UserRole::owner), "   ").isEmptySearch);
}

TEST(SettingsHubModelTest, EntriesWithoutOpenerAreLeftOutButTheHubsOwnRowsStay) {
    const AuthUser owner = hubUser(UserRole::owner);
    SettingsHubInput input;
    input.user = &owner;
    input.businessName = kBusiness;
    // Just two keys have an opener. The sound, theme and text size rows and the logout card stay
    // because the hub handles them itself, while the account card goes, since it needs an opener.
    input.hasOpener = [](const QString& key) { return key == "hardware" || key == "labelTemplates"; };
    EXPECT_EQ(evaluateSettingsHub(input).titles(),
              (QStringList{"Aygıt Yöneticisi", "Etiket Tasarımı & Boyutları", "Satışta Sesli Bildirim",
                           "Görünüm ve Tema", "Yazı Boyutu", "Oturumu Kapat"}));
    // Without a user even the hub's own rows are gone.
    input.user = nullptr;
    EXPECT_EQ(evaluateSettingsHub(input).titles(), QStringList());
}

TEST(SettingsHubModelTest, TheWidthChoosesOneOrTwoColumns) {
    using B = SettingsHubBlock;
    const auto section = [](SettingsSection which) { return PlacedSettingsBlock{B::section, which}; };
    const PlacedSettingsBlock account{B::accountCard};
    const PlacedSettingsBlock logout{B::logoutCard};
    // The cases below point at these views, so they must stay alive until the loop ends.
    const SettingsHubView owner = evaluate(hubUser(UserRole::owner), "");
    const SettingsHubView cashier = evaluate(hubUser(UserRole::cashier, {QStringLiteral("settings:view")}), "");
    const SettingsHubView database = evaluate(hubUser(UserRole::staff, {QStringLiteral("settings:database")}), "yedek");
    const SettingsHubView empty = evaluate(hubUser(UserRole::owner), "qqq");
    struct Case {
        const char* name;
        const SettingsHubView* view;
        int width;
        bool isTwoColumns;
        int maxWidth;
        bool isAccountBesideSearch;
        std::vector<std::vector<PlacedSettingsBlock>> columns;
    };
    // The limit lies between 919 and 920. At 920 the owner's account card leaves the columns for
    // the place beside the search, and dataBackup moves ahead of devicesNotices because it belongs
    // to the left column. The cashier has nothing on the left, so that column is dropped, not kept
    // empty. "yedek" does not match the account card, so in the database case the place beside the
    // search stays free though the layout has two columns. An empty search gives no columns.
    const std::vector<Case> cases{
        {"owner at 919", &owner, 919, false, 720, false,
         {{account, section(S::businessStaff), section(S::invoicesDocuments), section(S::devicesNotices),
           section(S::dataBackup), section(S::appSupport), logout}}},
        {"owner at 920", &owner, 920, true, 1120, true,
         {{section(S::businessStaff), section(S::invoicesDocuments), section(S::dataBackup)},
          {section(S::devicesNotices), section(S::appSupport), logout}}},
        {"cashier at 920: the right column alone", &cashier, 920, true, 1120, true,
         {{section(S::devicesNotices), section(S::appSupport), logout}}},
        {"only the left column holds something", &database, 1280, true, 1120, false, {{section(S::dataBackup)}}},
        {"empty search at 920", &empty, 920, true, 1120, false, {}},
        {"empty search at 919", &empty, 919, false, 720, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SettingsHubLayout layout = arrangeSettingsHub(*c.view, c.width);
        EXPECT_EQ(layout.isTwoColumns, c.isTwoColumns);
        EXPECT_EQ(layout.maxContentWidth, c.maxWidth);
        EXPECT_EQ(layout.isAccountBesideSearch, c.isAccountBesideSearch);
        EXPECT_EQ(layout.columns, c.columns);
    }
}

}  // namespace
}  // namespace korvala::testing
