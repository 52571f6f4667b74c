/*
 * Builds the fixed catalogue of settings rows and turns it, with the signed-in user and the typed
 * query, into what the hub shows and where it goes. evaluateSettingsHub folds the query once,
 * drops rows by opener, visibility and match, and groups the rest into sections.
 * arrangeSettingsHub then takes that view and a width and deals the cards and sections into
 * columns. The catalogue is made on first use and never changes afterwards, so views point into it
 * instead of copying rows. Matching works only because keywords, names and query all pass through
 * the same fold.
 */
#include "presentation/controllers/settings_hub_model.h"

#include <algorithm>

#include "config/turkish_normalization.h"
#include "domain/models/auth_user.h"
#include "presentation/controllers/route_redirect.h"

namespace korvala {

namespace {

using Kind = SettingsEntryKind;
using Section = SettingsSection;
using Visibility = SettingsVisibility;

// Accents are shared between rows, so changing one recolours each row that names it: kBlue serves
// businessInfo, soundSwitch, dataTransfer and support.
const QColor kBlue{0x25, 0x63, 0xEB};
const QColor kGreen{0x11, 0x87, 0x5D};
const QColor kAmber{0xE8, 0xBD, 0x3F};
const QColor kRed{0xDC, 0x26, 0x26};
const QColor kTeal{0x0D, 0x94, 0x88};
const QColor kPurple{0x7C, 0x3A, 0xED};
const QColor kSlate{0x47, 0x55, 0x69};

// The literals are read as UTF-8 so that the Turkish letters survive. The words come back
// unfolded; whoever calls this folds them before they are matched.
QStringList words(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* word : list) out << QString::fromUtf8(word);
    return out;
}

// `visible` decides whether the row is listed, `guard` what a tap must ask for; they are separate,
// so a row can be listed by permission and still open unguarded, as gibInvoices is. A row of
// another kind has to spell out the empty guard and label to reach the last argument.
SettingsEntry entry(const char* key, Section section, const char* title, const char* subtitle, Visibility visibility,
                    std::optional<Permission> visible, QStringList keywords, QColor accent, const char* symbol,
                    std::optional<Permission> guard = std::nullopt, const char* guardLabel = "",
                    Kind kind = Kind::opener) {
    SettingsEntry made;
    made.key = QString::fromUtf8(key);
    made.section = section;
    made.title = QString::fromUtf8(title);
    made.subtitle = QString::fromUtf8(subtitle);
    made.visibility = visibility;
    made.visiblePermission = visible;
    made.keywords = std::move(keywords);
    made.guardPermission = guard;
    made.guardLabel = QString::fromUtf8(guardLabel);
    made.accent = accent;
    made.symbol = QString::fromUtf8(symbol);
    made.kind = kind;
    return made;
}

// Rows of one section must stay next to each other. evaluateSettingsHub starts a new section
// whenever the section differs from the last one shown, so a stray row would make its section
// appear twice, and SettingsHubView::section would find only the first.
std::vector<SettingsEntry> buildEntries() {
    using P = Permission;
    const Visibility byCode = Visibility::permission;
    const Visibility anyone = Visibility::everyone;
    std::vector<SettingsEntry> list{
        entry("businessInfo", Section::businessStaff, "İşletme Bilgileri", "", byCode, P::settingsReceipt,
              words({"işletme", "bilgiler", "firma", "adres", "telefon", "logo", "vergi", "fiş"}), kBlue, "⌂",
              P::settingsReceipt, "İşletme Bilgileri"),
        entry("catalogSettings", Section::businessStaff, "Ürün Kataloğu", "Kategori ve KDV oranları", byCode,
              P::inventoryAdjust, words({"ürün", "katalog", "kategori", "kdv", "oran"}), kGreen, "▦",
              P::inventoryAdjust, "Ürün Kataloğu"),
        entry("userManagement", Section::businessStaff, "Kullanıcı Yönetimi", "Çalışan ve yetkiler", byCode,
              P::settingsUsers,
              words({"kullanıcı", "yetki", "çalışan", "personel", "rol", "kasiyer", "müdür", "user"}), kPurple, "☺",
              P::settingsUsers, "Kullanıcı Yönetimi"),
        entry("gibPortal", Section::invoicesDocuments, "GİB e-Arşiv Fatura Portalı", "Portal ve entegrasyon bilgileri",
              byCode, P::settingsFinance,
              words({"fatura", "e-arşiv", "e-fatura", "gib", "vergi", "portal", "şifre", "kdv"}), kRed, "✎",
              P::settingsFinance, "GİB e-Arşiv Fatura Portalı"),
        entry("gibInvoices", Section::invoicesDocuments, "GİB Faturaları & Toplu SMS İmza", "Bekleyen taslakları imzala",
              byCode, P::paymentsRecord,
              words({"fatura", "toplu", "sms", "gib", "e-arşiv", "taslak", "imza", "müstahsil"}), kAmber, "✍"),
        entry("hardware", Section::devicesNotices, "Aygıt Yöneticisi", "Yazıcı, terazi ve barkod", byCode,
              P::settingsPrinter,
              words({"donanım", "aygıt", "terazi", "pos", "yazıcı", "hardware", "test", "barkod"}), kSlate, "⚙"),
        entry("labelTemplates", Section::devicesNotices, "Etiket Tasarımı & Boyutları", "Raf, ürün ve sipariş etiketleri",
              byCode, P::settingsPrinter,
              words({"etiket", "tasarım", "şablon", "barkod", "yazıcı", "label", "boyut"}), kTeal, "◈"),
        entry("whatsappNotices", Section::devicesNotices, "WhatsApp Bildirimleri", "QR bağlantı ve mesaj şablonları",
              byCode, P::settingsFinance,
              words({"whatsapp", "bildirim", "qr", "mesaj", "şablon", "otomatik", "ekstre", "bakiye", "hatırlatma"}),
              kGreen, "✉"),
        entry("soundSwitch", Section::devicesNotices, "Satışta Sesli Bildirim", "Satış ve barkod sesli uyarısı", anyone,
              std::nullopt, words({"ses", "bildirim", "sound", "sesli", "satış"}), kBlue, "♪", std::nullopt, "",
              Kind::soundSwitch),
        entry("dataTransfer", Section::dataBackup, "Veri Aktarımı", "Excel ile içe ve dışa aktarım", byCode,
              P::settingsDatabase,
              words({"veri", "aktarım", "içeri", "dışarı", "excel", "csv", "zip", "katalog", "müşteri", "rehber"}),
              kBlue, "⇅", P::settingsDatabase, "Veri Aktarımı"),
        entry("backups", Section::dataBackup, "Yedekleme ve Geri Yükleme", "İşletme veri yedekleri", byCode,
              P::settingsDatabase, words({"yedek", "yedekleme", "geri", "yükle", "veritabanı", "backup", "restore"}),
              kTeal, "⟲", P::settingsDatabase, "Yedekleme ve Geri Yükleme"),
        entry("dangerZone", Section::dataBackup, "Tehlikeli İşlemler ve Sıfırlama", "Veri tabanı sıfırlama", byCode,
              P::settingsDatabase,
              words({"tehlikeli", "sıfırla", "sifirla", "sil", "temizle", "fabrika", "veritabanı", "reset"}), kRed, "⚠",
              P::settingsDatabase, "Tehlikeli İşlemler"),
        entry("themeMode", Section::appSupport, "Görünüm ve Tema", "", anyone, std::nullopt,
              words({"tema", "koyu", "aydınlık", "görünüm", "renk", "dark", "mode"}), kAmber, "◐", std::nullopt, "",
              Kind::themeRow),
        entry("fontScale", Section::appSupport, "Yazı Boyutu", "", anyone, std::nullopt,
              words({"yazı", "boyut", "büyük", "punto", "okuma", "font", "ölçek"}), kTeal, "A", std::nullopt, "",
              Kind::fontScaleRow),
        entry("support", Section::appSupport, "Destek Talebi Gönder", "Destek ekibine ulaşın", anyone, std::nullopt,
              words({"destek", "yardım", "iletişim", "talep", "hata", "ticket"}), kBlue, "✆"),
        entry("about", Section::appSupport, "Uygulama Hakkında", "Sürüm ve güncelleme", anyone, std::nullopt,
              words({"uygulama", "hakkında", "güncelleme", "sürüm", "versiyon"}), kSlate, "i"),
        entry("adminPanel", Section::appSupport, "Geliştirici / Sistem Paneli", "Sistem logları, tanı ve bakım araçları",
              Visibility::sysadminRole, std::nullopt,
              words({"yönetici", "admin", "panel", "kontrol", "gözlem", "sistem"}), kPurple, "⌘"),
    };
    // Relies on businessInfo being the first row. Another row placed before it would take over
    // both the search by shop name and the live shop-name subtitle.
    list.front().isFoundByBusinessName = true;
    // Folded once here, so that a keystroke folds only the query.
    for (SettingsEntry& item : list) {
        for (QString& word : item.keywords) word = foldSettingsQuery(word);
    }
    return list;
}

// Folded on the first call and shared from then on. The caller has to copy the list before adding
// the user's name, which differs from user to user.
const QStringList& accountKeywords() {
    static const QStringList list = [] {
        QStringList folded;
        for (const QString& word :
             words({"profil", "hesap", "hesabım", "yetki", "şifre", "parola", "pin", "e-posta", "oturum"})) {
            folded << foldSettingsQuery(word);
        }
        return folded;
    }();
    return list;
}

// "oturum" stands here and among the account keywords, so that query can bring up both cards.
const QStringList& logoutKeywords() {
    static const QStringList list = [] {
        QStringList folded;
        for (const QString& word : words({"çıkış", "oturum", "kapat", "ayrıl", "logout"})) folded << foldSettingsQuery(word);
        return folded;
    }();
    return list;
}

// Decides by role and permission alone; the query and the openers are checked by the caller.
bool isVisibleTo(const SettingsEntry& item, const AuthUser& user) {
    switch (item.visibility) {
        case Visibility::permission:
            // A row of this kind without a permission is hidden from everybody, the owner
            // included, because the empty optional fails before hasPermission is asked.
            return item.visiblePermission && hasPermission(user, *item.visiblePermission);
        case Visibility::sysadminRole:
            // Stricter than hasPermission: the owner does not pass here.
            return user.role == UserRole::sysadmin;
        case Visibility::everyone:
            return true;
    }
    // Reached only by a value outside the enum, which hides the row.
    return false;
}

// The kind is looked at first, then the shop-name flag, and the catalogue's fixed text is the last
// resort. The result is stored in the view, so a changed theme label shows only after the view is
// evaluated again.
QString liveSubtitle(const SettingsEntry& item, const SettingsHubInput& input) {
    switch (item.kind) {
        case Kind::themeRow:
            return input.themeLabel;
        case Kind::fontScaleRow:
            return input.fontScaleLabel;
        case Kind::opener:
        case Kind::soundSwitch:
            break;
    }
    if (item.isFoundByBusinessName) {
        // Trimming serves the test only. A name of three blanks gives "Ayarlanmadı", while a name
        // with a blank at its end is shown with that blank.
        return input.businessName.trimmed().isEmpty() ? QStringLiteral("Ayarlanmadı") : input.businessName;
    }
    return item.subtitle;
}

}  // namespace

QString settingsSectionCaption(SettingsSection section) {
    switch (section) {
        case Section::businessStaff:
            return QStringLiteral("İŞLETME & PERSONEL");
        case Section::invoicesDocuments:
            return QStringLiteral("E-FATURA & RESMİ BELGELER");
        case Section::devicesNotices:
            return QStringLiteral("CİHAZLAR & BİLDİRİMLER");
        case Section::dataBackup:
            return QStringLiteral("VERİ & YEDEKLEME");
        case Section::appSupport:
            return QStringLiteral("UYGULAMA VE DESTEK");
    }
    // Only a value outside the enum gets here. A new section needs its own case above, or its
    // caption stays empty.
    return {};
}

// Views keep pointers to these elements, which hold because the vector is const and lives until
// the program ends.
const std::vector<SettingsEntry>& settingsHubEntries() {
    static const std::vector<SettingsEntry> entries = buildEntries();
    return entries;
}

// Keys are compared exactly, case included, and an unknown key gives null. accountEntryKey is
// unknown here too, since the account card is not a row of the catalogue.
const SettingsEntry* settingsHubEntry(const QString& key) {
    for (const SettingsEntry& item : settingsHubEntries()) {
        if (item.key == key) return &item;
    }
    return nullptr;
}

// The one fold for both sides of a match. Folding a keyword or a query in another way would make
// words that look alike miss each other.
QString foldSettingsQuery(const QString& text) { return TurkishNormalization::normalizeTurkish(text); }

// The keyword has to contain the query, not the other way round: "kat" finds "katalog", but
// "katalog kdv" finds neither "katalog" nor "kdv", as the query is not split into words.
bool matchesAny(const QString& foldedQuery, const QStringList& keywords) {
    if (foldedQuery.isEmpty()) return true;
    return std::ranges::any_of(keywords, [&](const QString& word) { return word.contains(foldedQuery); });
}

bool hasPermission(const AuthUser& user, Permission permission) {
    // These two roles pass before any code is looked up, so a permission list of their own that
    // lacks the code cannot hide a row from them.
    if (user.role == UserRole::sysadmin || user.role == UserRole::owner) return true;
    return holdsPermissionCode(user, Permissions::code(permission));
}

// The pointer leads into this view's own vector and is good only while the view lives unchanged.
// Null means that no row of the section survived the filters, which is how arrangeSettingsHub
// knows to leave it out.
const ShownSettingsSection* SettingsHubView::section(SettingsSection which) const {
    for (const ShownSettingsSection& shown : sections) {
        if (shown.section == which) return &shown;
    }
    return nullptr;
}

// Follows the order of the one-column layout: account card, sections, sign-out card. The wide
// layout places the same items differently.
QStringList SettingsHubView::titles() const {
    QStringList out;
    if (showsAccountCard) out << QStringLiteral("Hesabım");
    for (const ShownSettingsSection& shown : sections) {
        for (const ShownSettingsEntry& item : shown.entries) out << item.entry->title;
    }
    if (showsLogoutCard) out << QStringLiteral("Oturumu Kapat");
    return out;
}

SettingsHubView evaluateSettingsHub(const SettingsHubInput& input) {
    SettingsHubView view;
    // The untouched view hides everything and leaves isEmptySearch false, so without a user no
    // search hint appears, even under a query.
    if (!input.user) return view;
    const AuthUser& user = *input.user;
    const QString query = foldSettingsQuery(input.query);
    // Without a hasOpener function each key counts as openable. The test comes first because
    // calling an empty std::function throws.
    const auto opens = [&](const QString& key) { return !input.hasOpener || input.hasOpener(key); };

    // A copy on purpose: the shared keyword list must not collect the names of users.
    QStringList withName = accountKeywords();
    withName << foldSettingsQuery(user.name);
    // The account card is outside the catalogue, so its opener is checked here instead of in the
    // loop below. The sign-out card needs no opener and answers to the query alone.
    view.showsAccountCard = opens(accountEntryKey) && matchesAny(query, withName);
    view.accountSubtitle = user.name + QStringLiteral(" · Oturum ve yetkiler");
    view.showsLogoutCard = matchesAny(query, logoutKeywords());

    const QString foldedBusinessName = foldSettingsQuery(input.businessName);
    for (const SettingsEntry& item : settingsHubEntries()) {
        // Only opener rows are asked for an opener; the sound, theme and text size rows would
        // vanish if they were asked too.
        if (item.kind == Kind::opener && !opens(item.key)) continue;
        // Comes before the match, so a query cannot bring up a row the user may not see.
        if (!isVisibleTo(item, user)) continue;
        // The shop's name is matched as one string, so a query of two words can find the row by
        // name, although it is not split for the keywords.
        const bool found = matchesAny(query, item.keywords) ||
                           (item.isFoundByBusinessName && !foldedBusinessName.isEmpty() &&
                            foldedBusinessName.contains(query));
        if (!found) continue;
        // Comparing with the last section is enough because the catalogue is grouped. If
        // businessInfo and userManagement pass but catalogSettings does not, the first opens
        // businessStaff and the second joins it, giving one section with two rows. A section is
        // created only when a row is ready for it, so none is ever empty.
        if (view.sections.empty() || view.sections.back().section != item.section) {
            view.sections.push_back({item.section, {}});
        }
        view.sections.back().entries.push_back({&item, liveSubtitle(item, input)});
    }
    // An empty query always leaves at least the sign-out card, so a true isEmptySearch means that
    // the words typed found nothing.
    const bool isAnythingShown = view.showsAccountCard || view.showsLogoutCard || !view.sections.empty();
    view.isEmptySearch = !isAnythingShown && !query.isEmpty();
    if (view.isEmptySearch) {
        // Quotes the query as typed, apart from outer blanks, and not its folded form, so the
        // user's Turkish letters and capitals stay.
        view.emptySearchHint = QLatin1Char('"') + input.query.trimmed() +
                               QStringLiteral("\" için farklı bir anahtar kelime deneyin.");
    }
    return view;
}

SettingsHubLayout arrangeSettingsHub(const SettingsHubView& view, int width) {
    SettingsHubLayout layout;
    // The limit itself counts as wide: 919 gives one column of at most 720, 920 gives two within
    // 1120.
    layout.isTwoColumns = width >= SettingsHubLayout::twoColumnWidth;
    layout.maxContentWidth = layout.isTwoColumns ? SettingsHubLayout::wideMaxWidth : SettingsHubLayout::narrowMaxWidth;
    // Leaves after the widths are set, so the page around the hint still gets its size though no
    // block is placed.
    if (view.isEmptySearch) return layout;
    const auto sectionBlock = [&](SettingsSection which, std::vector<PlacedSettingsBlock>& column) {
        if (view.section(which)) column.push_back({SettingsHubBlock::section, which});
    };
    if (!layout.isTwoColumns) {
        std::vector<PlacedSettingsBlock> column;
        // For the two cards the block's section keeps its default, businessStaff, and means
        // nothing; check kind before reading it.
        if (view.showsAccountCard) column.push_back({SettingsHubBlock::accountCard});
        for (SettingsSection which : allSettingsSections) sectionBlock(which, column);
        if (view.showsLogoutCard) column.push_back({SettingsHubBlock::logoutCard});
        if (!column.empty()) layout.columns.push_back(std::move(column));
        return layout;
    }
    // In the wide layout the account card is in no column. This flag is the only sign of it, so
    // whoever draws the layout must honour it or the card is lost.
    layout.isAccountBesideSearch = view.showsAccountCard;
    std::vector<PlacedSettingsBlock> left;
    std::vector<PlacedSettingsBlock> right;
    // The wide split is written out by hand: dataBackup goes left, ahead of its place in the enum.
    // A section added to allSettingsSections shows up in the narrow layout by itself but must be
    // added here as well.
    sectionBlock(Section::businessStaff, left);
    sectionBlock(Section::invoicesDocuments, left);
    sectionBlock(Section::dataBackup, left);
    sectionBlock(Section::devicesNotices, right);
    sectionBlock(Section::appSupport, right);
    if (view.showsLogoutCard) right.push_back({SettingsHubBlock::logoutCard});
    // An empty side is dropped, so the first column is not always the left one. When only the
    // sign-out card matches, there is a single column holding it while isTwoColumns stays true.
    if (!left.empty()) layout.columns.push_back(std::move(left));
    if (!right.empty()) layout.columns.push_back(std::move(right));
    return layout;
}

}  // namespace korvala
