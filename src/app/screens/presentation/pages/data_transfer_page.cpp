/*
 * Builds the data management screen in one of three modes and runs the catalogue clearing and the
 * resets started from it. The signed-in user is checked once during construction: a refused user
 * gets one line of text, others get a banner and tappable rows. A row either pushes a route, opens
 * a dialog, or starts a DataResetPlan whose questions, progress and notices come back through the
 * callbacks made in prompts(). Those callbacks hold the page through a QPointer, because a plan
 * can outlive it. dialog_ and progress_ record what is on screen and keep a second clearing or
 * reset from starting on top of it.
 */
#include "presentation/pages/data_transfer_page.h"

#include <QCloseEvent>
#include <QCoro/QCoroSignal>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "domain/models/auth_user.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/pages/data_transfer/contact_import_page.h"
#include "presentation/pages/data_transfer/export_progress_dialog.h"
#include "presentation/pages/settings/backup_manage_page.h"
#include "presentation/pages/settings/settings_page_back.h"
#include "presentation/pages/settings/widgets/full_screen_settings_page.h"
#include "presentation/pages/settings/widgets/settings_dialogs.h"
#include "presentation/pages/settings/widgets/settings_list_elements.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/pos_dialog_footer.h"
#include "presentation/widgets/pos_spinner.h"
#include "presentation/widgets/rbac_guard.h"
#include "providers/auth_providers.h"
#include "providers/data_transfer_services.h"

namespace korvala {

namespace {

// Body width, in pixels after the frame's margins, from which placeCards() puts the import and
// export cards next to each other; 860 itself already counts as wide.
constexpr int kSideBySideWidth = 860;

// The pointers refer to string literals, which live as long as the program, so a Banner can be
// copied and returned freely. The text is UTF-8 and has to go through QString::fromUtf8 to keep
// the Turkish letters.
struct Banner {
    const char* title;
    const char* text;
    QColor accent;
    const char* symbol;
};

// Transfer leaves the switch and shares the return below it, so a value outside the enum also gets
// a complete banner. There is no default label, which lets a compiler warn when a new mode is not
// handled here.
Banner bannerOf(DataManagementMode mode) {
    switch (mode) {
    case DataManagementMode::backup:
        return {"Yedekleme ve Geri Yükleme",
                "İşletme verilerinizin yedeğini oluşturun ve gerektiğinde geri yükleyin.", PosFixedColors::warningAmber, "⟲"};
    case DataManagementMode::dangerous:
        return {"Tehlikeli İşlemler", "Geri alınamayan veri temizleme işlemlerini yalnızca zorunlu olduğunda kullanın.",
                PosFixedColors::dangerRed, "⚠"};
    case DataManagementMode::transfer: break;
    }
    return {"Veri Aktarımı", "Ürün ve müşteri verilerini kontrollü biçimde içeri veya dışarı aktarın.",
            PosFixedColors::brandGreen, "⇅"};
}

// A null user, meaning nobody is signed in or the read failed, is refused before the permission is
// looked up.
bool mayEnter(const AuthUser* user) { return user && isPermissionGranted(user, Permission::settingsDatabase); }

// A tinted panel with the symbol, the title again and the mode's sentence.
class IntroBanner final : public QWidget {
public:
    IntroBanner(const Banner& banner, QWidget* parent) : QWidget(parent), accent_(banner.accent) {
        setObjectName(QStringLiteral("dataTransferBanner"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(18, 16, 18, 16);
        row->setSpacing(14);
        auto* symbol = new QLabel(QString::fromUtf8(banner.symbol), this);
        symbol->setFixedSize(44, 44);
        symbol->setAlignment(Qt::AlignCenter);
        QFont big = symbol->font();
        big.setPointSizeF(big.pointSizeF() * 1.6);
        symbol->setFont(big);
        symbol->setStyleSheet(QStringLiteral("color: %1;").arg(accent_.name()));
        row->addWidget(symbol);
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        auto* title = new QLabel(QString::fromUtf8(banner.title), this);
        title->setObjectName(QStringLiteral("bannerTitle"));
        QFont bold = title->font();
        bold.setBold(true);
        bold.setPointSizeF(bold.pointSizeF() * 1.15);
        title->setFont(bold);
        title->setStyleSheet(QStringLiteral("color: %1;").arg(accent_.name()));
        auto* text = new QLabel(QString::fromUtf8(banner.text), this);
        text->setObjectName(QStringLiteral("bannerText"));
        text->setWordWrap(true);
        column->addWidget(title);
        column->addWidget(text);
        row->addLayout(column, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The fill is the accent at low opacity: alpha 46 of 255 is about 18 percent in dark mode,
        // 26 is about 10 percent in light mode. The mode is asked on each paint, so a theme change
        // shows with the next repaint.
        QColor fill = accent_;
        fill.setAlpha(isDarkMode(this) ? 46 : 26);
        QColor edge = accent_;
        edge.setAlpha(90);
        painter.setPen(QPen(edge, 1));
        painter.setBrush(fill);
        // A one pixel pen is centred on its path. Moving the rectangle in by half a pixel keeps
        // the whole edge inside the widget, where it would otherwise be clipped and blurred.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }

private:
    const QColor accent_;
};

// A dialog deleted on close would be gone before the await resumes, so it goes afterwards.
// A top-level window does not ask its wrapped labels for their height: it is given it here.
void fitHeight(QDialog* dialog, int width) {
    // The width has to be settled first, since the height of wrapped text depends on it. Call this
    // after the last widget is added: the height is fixed here and does not follow later changes.
    // A layout without height-for-width keeps its normal sizing.
    dialog->setFixedWidth(width);
    if (QLayout* layout = dialog->layout(); layout && layout->hasHeightForWidth()) {
        dialog->setFixedHeight(layout->totalHeightForWidth(width));
    }
}

// Shows nothing itself: the dialog must already be open and not yet finished, or the await would
// wait for a signal that has passed. Callers therefore come here in the same turn in which they
// open the dialog. The result is the dialog's finished code, but the callers read their answer
// from a shared value instead.
QCoro::Task<int> runDialog(QDialog* dialog) {
    // Overrides the delete-on-close the dialog was created with; from here on this coroutine is
    // the one that deletes it.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    const QPointer<QDialog> guard(dialog);
    const int code = co_await qCoro(dialog, &QDialog::finished);
    // The parent window may have destroyed the dialog during the wait, hence the check.
    // deleteLater() puts the deletion off until control is back in the event loop, so dialog code
    // still on the stack can finish.
    if (guard) guard->deleteLater();
    co_return code;
}

// Both arguments are taken by value, so they live in the coroutine's frame and not in the
// caller's, which may have returned while the push is still pending. The QPointer does not keep
// the router alive; if it is gone, nothing happens.
QCoro::Task<> transferPushRoute(QPointer<Router> router, QString route) {
    if (router) co_await router->push(std::move(route));
}

// The shared pointer in this frame keeps the plan, and with it the prompt callbacks, alive until
// the operation ends. The page methods that start it drop their own reference on return.
QCoro::Task<> runPlan(std::shared_ptr<DataResetPlan> plan, bool isReset) {
    if (isReset) {
        co_await plan->reset();
    } else {
        co_await plan->clearCatalogue();
    }
}

}  // namespace

// The match is exact and case-sensitive: "dangerous" opens the clearing mode, while "Dangerous" or
// a missing parameter falls back to transfer. A mistyped link therefore does not land on the
// destructive rows.
DataManagementMode dataManagementModeOf(const QString& text) {
    if (text == QStringLiteral("backup")) return DataManagementMode::backup;
    if (text == QStringLiteral("dangerous")) return DataManagementMode::dangerous;
    return DataManagementMode::transfer;
}

ResetProgressDialog::ResetProgressDialog(const QString& text, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("resetProgressDialog"));
    setModal(true);
    setWindowTitle(text);
    setProperty("posRole", QStringLiteral("sheet"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(26, 22, 26, 22);
    row->setSpacing(14);
    row->addWidget(new PosSpinner(PosFixedColors::brandGreen, 26, this));
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("resetProgressText"));
    row->addWidget(label, 1);
    setMinimumWidth(320);
}

// The flag is set before accept(), so a reject or close event arriving while the dialog goes away
// is let through.
void ResetProgressDialog::finish() {
    isFinished_ = true;
    accept();
}

// QDialog routes Esc here, so doing nothing keeps the dialog open until finish() has run.
void ResetProgressDialog::reject() {
    if (isFinished_) QDialog::reject();
}

void ResetProgressDialog::closeEvent(QCloseEvent* event) {
    if (isFinished_) {
        QDialog::closeEvent(event);
    } else {
        // Ignoring the event tells Qt to leave the window open.
        event->ignore();
    }
}

DataTransferPage::DataTransferPage(ProviderContainer& container, DataManagementMode mode, Options options,
                                   QWidget* parent)
    : QWidget(parent), container_(container), mode_(mode), options_(std::move(options)) {
    setObjectName(QStringLiteral("dataTransferPage"));
    build();
}

DataTransferPage::~DataTransferPage() { *alive_ = false; }

QString DataTransferPage::titleOf(DataManagementMode mode) { return QString::fromUtf8(bannerOf(mode).title); }

// Runs once, from the constructor. The access decision, the frame and the body depend on each
// other in that order.
void DataTransferPage::build() {
    std::shared_ptr<const AuthUser> user;
    // A failed read leaves user null, which counts as no permission: the page then shows the
    // refusal instead of letting the exception escape from the constructor.
    try {
        user = container_.read(currentUserProvider);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[DataTransfer] user not read:" << error.what();
    }
    // Decided once for the page's lifetime. clearAllProducts() and resetAllUserData() test this
    // flag again, since they are public and can be called without a row.
    isRefused_ = !mayEnter(user.get());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The frame must exist before buildBody(), because placeCards() reads its margins while the
    // transfer cards are being built.
    frame_ = new FullScreenSettingsPage(titleOf(mode_), false, this);
    frame_->onBack = [this] { goBackFromSettingsPage(container_, options_.back, QStringLiteral("DataTransfer")); };
    column->addWidget(frame_);
    if (isRefused_) {
        auto* text = new QLabel(QStringLiteral("Bu sayfaya erişim yetkiniz bulunmuyor."));
        text->setObjectName(QStringLiteral("dataTransferRefusal"));
        text->setAlignment(Qt::AlignCenter);
        frame_->setBody(text);
        // No rows or cards exist on this path, so rows() stays empty and placeCards() returns at
        // once on every resize.
        return;
    }
    frame_->setBody(buildBody());
    frame_->setBodyFillsHeight();
}

QWidget* DataTransferPage::buildBody() {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("dataTransferScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(0, 0, 0, 16);
    list->setSpacing(18);
    list->addWidget(new IntroBanner(bannerOf(mode_), content));

    const QColor blue = PosFixedColors::infoBlue;
    const QColor green = PosFixedColors::brandGreen;
    const QColor red = PosFixedColors::dangerRed;
    // Each row made here is also appended to rows_, so the order of creation is the Tab order and
    // the first one made receives the initial focus. Create rows in the order in which they are
    // displayed.
    const auto row = [this, content](QColor accent, const char* symbol, const char* title, const char* subtitle,
                                     std::function<void()> tap) {
        auto* made = new SettingsCategoryRow(accent, QString::fromUtf8(symbol), QString::fromUtf8(title),
                                             QString::fromUtf8(subtitle), std::move(tap), content);
        rows_.push_back(made);
        return made;
    };
    // Puts a divider between neighbours but not at the ends: three rows become five widgets, a
    // single row stays alone.
    const auto divided = [content](std::vector<QWidget*> items) {
        std::vector<QWidget*> out;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i > 0) out.push_back(new DataTransferDivider(content));
            out.push_back(items[i]);
        }
        return out;
    };
    switch (mode_) {
    case DataManagementMode::transfer: {
        QWidget* cloud = row(blue, "☁", "Buluttan Hazır Katalog İçe Aktar",
                             "15.173 ürün ve görsellerden oluşan hazır kataloğu VPS üzerinden indirir.",
                             [this] { push(QStringLiteral("/settings/catalog-import?source=cloud")); });
        QWidget* file = row(green, "⇣", "Ürün Kataloğu İçe Aktar (.zip / .xlsx)",
                            "Excel tablosu veya ZIP arşivi üzerinden ürünleri yükler.",
                            [this] { push(QStringLiteral("/settings/catalog-import")); });
        QWidget* contacts = row(PosFixedColors::warningAmber, "☺", "Rehberden Müşteri Aktar",
                                "Cihazdaki kişileri müşteri olarak içeri yükler.", [this] { openContactImport(); });
        QWidget* exporting = row(QColor(0x0D, 0x94, 0x88), "⇡", "Ürün Kataloğu Dışarı Aktar (.zip)",
                                 "Mevcut kataloğu Excel tablosu ve görsellerle yedekler.", [this] { openCatalogueExport(); });
        importCard_ = settingsSectionBlock(QStringLiteral("İÇE AKTARMA SEÇENEKLERİ"), divided({cloud, file, contacts}), content);
        exportCard_ = settingsSectionBlock(QStringLiteral("DIŞARI AKTARMA & YEDEKLEME"), divided({exporting}), content);
        cards_ = new QWidget(content);
        // Both cards and their container must be set before this call. The page usually has no
        // final width yet, so this is a first arrangement that resizeEvent() corrects.
        placeCards();
        list->addWidget(cards_);
        break;
    }
    case DataManagementMode::backup: {
        QWidget* backups = row(QColor(0x0D, 0x94, 0x88), "⟲", "Yedekleme ve Geri Yükleme",
                               "Uygulama veritabanını yedekler veya geri yükler.", [this] { openBackups(); });
        list->addWidget(settingsSectionBlock(QStringLiteral("YEDEKLEME VE GERİ YÜKLEME"), {backups}, content));
        break;
    }
    case DataManagementMode::dangerous: {
        QWidget* catalogue = row(red, "✕", "Tüm Ürün Kataloğunu Temizle",
                                 "Firma kataloğunu sunucudan ve bağlı tüm cihazlardan siler.", [this] { clearAllProducts(); });
        QWidget* reset = row(red, "⚠", "Uygulama ve Firma Verilerini Sıfırla",
                             "Firma verilerini veya yalnızca bu cihazı sıfırlayın.", [this] { resetAllUserData(); });
        list->addWidget(settingsSectionBlock(QStringLiteral("GERİ ALINAMAYAN İŞLEMLER"), divided({catalogue, reset}), content));
        break;
    }
    }
    list->addStretch(1);
    scroll->setWidget(content);
    // Links each row to the one after it; with a single row the loop does not run.
    for (std::size_t i = 1; i < rows_.size(); ++i) QWidget::setTabOrder(rows_[i - 1], rows_[i]);
    // Focus is requested from the event loop, after construction has returned and the page can be
    // put on screen. The row is the timer's context, so destroying it cancels the call.
    if (!rows_.empty()) QTimer::singleShot(0, rows_.front(), [first = QPointer<QWidget>(rows_.front())] {
        if (first) first->setFocus(Qt::OtherFocusReason);
    });
    return scroll;
}

// Arranges the two cards for the current width and does nothing in the other modes, where the
// cards stay null. With margins of 24 on each side, for example, a page 900 wide leaves 852 and
// stacks them, while 940 leaves 892 and puts them side by side, as long as maxBodyWidth is not the
// smaller number.
void DataTransferPage::placeCards() {
    if (!cards_ || !importCard_ || !exportCard_) return;
    // From the page's own width: the body is laid out only after this resize.
    const QMargins margins = frame_->bodyMargins();
    const int bodyWidth = std::min(width() - margins.left() - margins.right(), FullScreenSettingsPage::maxBodyWidth);
    const bool wide = bodyWidth >= kSideBySideWidth;
    // Rebuilds only when the threshold is crossed. The layout test lets the first call through,
    // when isSideBySide_ is still at its initial false and would look unchanged on a narrow page.
    if (cards_->layout() && wide == isSideBySide_) return;
    isSideBySide_ = wide;
    // A widget accepts a new layout only after the old one is gone. Deleting a layout does not
    // delete the widgets it arranged, so both cards survive and are added again below.
    delete cards_->layout();
    QBoxLayout* layout = wide ? static_cast<QBoxLayout*>(new QHBoxLayout(cards_)) : new QVBoxLayout(cards_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    layout->addWidget(importCard_, 1, Qt::AlignTop);
    layout->addWidget(exportCard_, 1, Qt::AlignTop);
}

void DataTransferPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeCards();
}

void DataTransferPage::notify(AppNotice notice) {
    if (options_.notify) {
        options_.notify(std::move(notice));
    } else {
        AppNotificationHost::show(std::move(notice));
    }
}

// A push function given in the options replaces the router entirely. Otherwise the router is read
// at each call, and a failed read is logged and the navigation dropped.
void DataTransferPage::push(const QString& route) {
    if (options_.push) {
        options_.push(route);
        return;
    }
    try {
        const std::shared_ptr<Router> router = container_.read(routerProvider);
        // The local shared pointer ends with this function while the push may still be waiting, so
        // the coroutine receives a QPointer that turns null if the router goes.
        GuardedTaskRunner::start(router.get(), transferPushRoute(QPointer<Router>(router.get()), route),
                                 QStringLiteral("[DataTransfer] push"));
    } catch (const std::exception& error) {
        qWarning().noquote() << "[DataTransfer] no router:" << error.what();
    }
}

void DataTransferPage::openContactImport() { push(QStringLiteral("/settings/data/contacts")); }

void DataTransferPage::openCatalogueExport() {
    // The parent is the top-level window, so the dialog is modal over the whole window and not
    // tied to the page's lifetime.
    auto* dialog = new ExportProgressDialog(container_, {}, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // dialog_ is a QPointer: it becomes null by itself once the dialog is deleted, and until then
    // it blocks clearAllProducts() and resetAllUserData().
    dialog_ = dialog;
    dialog->open();
}

void DataTransferPage::openBackups() {
    // The access check may answer after the page is gone, so the callback goes through a guarded
    // pointer and not through this. The identity it is given is not needed here.
    const QPointer<DataTransferPage> self(this);
    requireAdminAccess(
        this, container_,
        [self](const QString&, const QString&) {
            if (self) self->push(QStringLiteral("/settings/backups"));
        },
        QStringLiteral("Yedekleme Yönetimi"));
}

DataResetServices DataTransferPage::services() {
    return options_.services ? *options_.services : makeDataResetServices(container_);
}

// Builds the callbacks through which a DataResetPlan talks to the user. Once the page is gone,
// questions answer as if cancelled (nullopt or false), no progress is shown, and notices and
// navigation still work because they have a way around the page.
DataResetPrompts DataTransferPage::prompts() {
    const QPointer<DataTransferPage> self(this);
    DataResetPrompts p;
    // Shown means here that the page object still exists; a page that is merely hidden counts too.
    p.isShown = [self] { return !self.isNull(); };
    p.chooseKind = [self]() -> QCoro::Task<std::optional<QString>> {
        if (!self) co_return std::nullopt;
        // Shared by the tap handlers and this coroutine. It stays nullopt when the dialog ends
        // through the cancel button, Esc or the window's close, and the plan receives that as no
        // choice.
        auto chosen = std::make_shared<std::optional<QString>>();
        auto* dialog = new QDialog(self->window());
        dialog->setObjectName(QStringLiteral("resetChoiceDialog"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setModal(true);
        dialog->setWindowTitle(QStringLiteral("Veri Sıfırlama"));
        dialog->setProperty("posRole", QStringLiteral("sheet"));
        auto* body = new QVBoxLayout(dialog);
        body->setContentsMargins(22, 20, 22, 20);
        body->setSpacing(10);
        auto* heading = new QLabel(QStringLiteral("Veri Sıfırlama"), dialog);
        heading->setProperty("posRole", QStringLiteral("sectionTitle"));
        body->addWidget(heading);
        auto* lead = new QLabel(QStringLiteral("Hangi tür sıfırlama yapmak istiyorsunuz?"), dialog);
        lead->setWordWrap(true);
        body->addWidget(lead);
        // Makes the handler for one option. The kind is stored before accept(), because accept()
        // emits the finished signal that runDialog() waits for, and the value is read after that.
        const auto choose = [dialog, chosen](const char* kind) {
            return [dialog, chosen, kind] {
                *chosen = QString::fromLatin1(kind);
                dialog->accept();
            };
        };
        auto* company = new AppearanceOption(
            QStringLiteral("⟲"), QColor(0xFE, 0xF3, 0xC7), PosFixedColors::warningAmber,
            QStringLiteral("Firma Verilerini Sıfırla"),
            QStringLiteral("Tüm cihazlardaki satışlar, siparişler, müşteriler ve ürünler silinir. Ayarlar ve yedekler "
                           "korunur. İnternet bağlantısı gerekir."),
            false, choose("standard"), dialog);
        company->setObjectName(QStringLiteral("resetStandard"));
        auto* device = new AppearanceOption(
            QStringLiteral("✕"), QColor(0xFE, 0xE2, 0xE2), PosFixedColors::dangerRed,
            QStringLiteral("Yalnızca Bu Cihazı Sıfırla"),
            QStringLiteral("Bu cihazdaki veriler, ayarlar, PIN kodu ve yerel yedekler silinir. Sunucu ve diğer cihazlar "
                           "korunur."),
            false, choose("full"), dialog);
        device->setObjectName(QStringLiteral("resetFull"));
        body->addWidget(company);
        body->addWidget(device);
        auto* cancel = new QPushButton(QStringLiteral("İptal"), dialog);
        cancel->setObjectName(QStringLiteral("resetChoiceCancel"));
        QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
        body->addWidget(cancel, 0, Qt::AlignRight);
        self->dialog_ = dialog;
        fitHeight(dialog, 480);
        dialog->open();
        company->setFocus();
        // The page is not touched after this await, only the shared value, so it may be destroyed
        // while the question is open.
        co_await runDialog(dialog);
        co_return *chosen;
    };
    p.confirm = [self](ResetConfirmation question) -> QCoro::Task<bool> {
        if (!self) co_return false;
        // Starts as false, so closing the dialog without an answer counts as a refusal.
        auto answer = std::make_shared<bool>(false);
        // The cancel label depends on the question, which is recognised by its title: the
        // catalogue clearing gets "İptal", the others "Vazgeç".
        QDialog* dialog = openConfirmQuestion(
            self->window(), QStringLiteral("resetConfirmDialog"), question.title, question.text, question.confirmLabel,
            true, [answer](bool confirmed) { *answer = confirmed; },
            question.title == DataResetPlan::catalogueConfirmation().title ? QStringLiteral("İptal")
                                                                           : QStringLiteral("Vazgeç"));
        // A question in another colour than kRed has its confirm button restyled. The button is
        // found by its label, so the label must differ from that of the cancel button.
        if (question.confirmColor != DataResetPlan::kRed) {
            for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                if (button->text() == question.confirmLabel)
                    button->setStyleSheet(QStringLiteral("background: %1; color: white;").arg(question.confirmColor.name()));
            }
        }
        self->dialog_ = dialog;
        fitHeight(dialog, 480);
        co_await runDialog(dialog);
        co_return *answer;
    };
    p.askPassword = [self]() -> QCoro::Task<std::optional<QString>> {
        if (!self) co_return std::nullopt;
        // Cancelling leaves this at nullopt, while confirming an empty field gives an empty
        // string; the plan can tell the two apart.
        auto typed = std::make_shared<std::optional<QString>>();
        auto* dialog = new QDialog(self->window());
        dialog->setObjectName(QStringLiteral("resetPasswordDialog"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setModal(true);
        dialog->setWindowTitle(QStringLiteral("Şifrenizi Doğrulayın"));
        dialog->setProperty("posRole", QStringLiteral("sheet"));
        auto* body = new QVBoxLayout(dialog);
        body->setContentsMargins(22, 20, 22, 20);
        body->setSpacing(10);
        auto* heading = new QLabel(QStringLiteral("Şifrenizi Doğrulayın"), dialog);
        heading->setProperty("posRole", QStringLiteral("sectionTitle"));
        body->addWidget(heading);
        auto* lead = new QLabel(QStringLiteral("Sıfırlamaya devam etmek için oturum açmış kullanıcının şifresini girin."), dialog);
        lead->setWordWrap(true);
        body->addWidget(lead);
        auto* field = new QLineEdit(dialog);
        field->setObjectName(QStringLiteral("resetPassword"));
        field->setEchoMode(QLineEdit::Password);
        field->setPlaceholderText(QStringLiteral("Şifre"));
        body->addWidget(field);
        PosDialogFooterConfig buttons;
        buttons.cancelLabel = QStringLiteral("Vazgeç");
        buttons.confirmLabel = QStringLiteral("Doğrula");
        buttons.isDestructive = true;
        buttons.onCancel = [dialog] { dialog->reject(); };
        // The text is copied out before accept(), while the field certainly still exists, and
        // reaches the coroutine through the shared value.
        buttons.onConfirm = [dialog, field, typed] {
            *typed = field->text();
            dialog->accept();
        };
        body->addWidget(new PosDialogFooter(buttons, dialog));
        self->dialog_ = dialog;
        fitHeight(dialog, 440);
        dialog->open();
        field->setFocus();
        co_await runDialog(dialog);
        co_return *typed;
    };
    p.guard = [self](const QString& label) -> std::optional<ResetActor> {
        if (!self) return std::nullopt;
        std::optional<ResetActor> actor;
        requirePermissionAccess(
            self, self->container_,
            [&actor](const QString& id, const QString& name) { actor = ResetActor{id, name}; },
            Permission::settingsRecovery, label, std::vector<UserRole>{UserRole::owner, UserRole::sysadmin});
        return actor;
    };
    p.showProgress = [self] {
        if (!self) return;
        auto* dialog = new ResetProgressDialog(QStringLiteral("İşlem sürüyor, lütfen bekleyin..."), self->window());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // Stored twice on purpose: progress_ is the typed pointer hideProgress needs for finish(),
        // and dialog_ makes openDialog() report the progress like any question. Both clear
        // themselves when the dialog is deleted.
        self->progress_ = dialog;
        self->dialog_ = dialog;
        dialog->open();
    };
    p.hideProgress = [self] {
        // Does nothing if no progress was shown. finish() is the way to close it, since the dialog
        // refuses reject() and close events until then.
        if (self && self->progress_) self->progress_->finish();
    };
    p.notify = [self](AppNotice notice) {
        // The result of a reset is still announced when the page has gone: the notice then goes
        // straight to the application's host, past the notify option.
        if (self) {
            self->notify(std::move(notice));
        } else {
            AppNotificationHost::show(std::move(notice));
        }
    };
    // Taken now: the page may be gone when the reset ends.
    std::function<void(const QString&)> go = options_.go;
    if (!go) {
        // Held weakly so that a long reset does not keep the router alive; if it is gone, or could
        // not be read, navigation does nothing.
        std::weak_ptr<Router> router;
        try {
            router = container_.read(routerProvider);
        } catch (const std::exception& error) {
            qWarning().noquote() << "[DataTransfer] no router:" << error.what();
        }
        go = [router](const QString& route) {
            if (const std::shared_ptr<Router> held = router.lock()) held->go(route);
        };
    }
    p.go = std::move(go);
    return p;
}

void DataTransferPage::clearAllProducts() {
    // Refuses to start for a user without access or while a question, the export or a progress
    // dialog of this page is still there.
    if (isRefused_ || progress_ || dialog_) return;
    auto plan = std::make_shared<DataResetPlan>(services(), prompts());
    // The page is the context here, unlike in resetAllUserData(), because clearing the catalogue
    // belongs to this page.
    GuardedTaskRunner::start(this, runPlan(plan, false), QStringLiteral("[DataTransfer] clear catalogue"));
}

void DataTransferPage::resetAllUserData() {
    // The same conditions as in clearAllProducts(), so the two operations also exclude each other
    // while a dialog is up.
    if (isRefused_ || progress_ || dialog_) return;
    auto plan = std::make_shared<DataResetPlan>(services(), prompts());
    // Not bound to the page: a device reset ends on another route, after this page went.
    GuardedTaskRunner::start(QCoreApplication::instance(), runPlan(plan, true), QStringLiteral("[DataTransfer] reset"));
}

// The factories keep a reference to the container, which must therefore outlive the router's use
// of them. Each call builds a new page with default options.
void registerDataTransferPages(Router& router, ProviderContainer& container) {
    router.registerPage(QStringLiteral("/settings/data"), [&container](const RouteState& state) -> QWidget* {
        // "/settings/data?mode=backup" opens the backup mode; without the parameter the page opens
        // in transfer mode.
        return new DataTransferPage(container, dataManagementModeOf(state.queryParameters.value(QStringLiteral("mode"))));
    });
    // This is the route openContactImport() pushes.
    router.registerPage(QStringLiteral("/settings/data/contacts"),
                        [&container](const RouteState&) -> QWidget* { return new ContactImportPage(container); });
}

}  // namespace korvala
