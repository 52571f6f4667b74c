#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "domain/repositories/sale_entity.h"
#include "platform/json.h"
#include "providers/app_composition_root.h"

class QPushButton;
class QWidget;

namespace korvala {

struct ProductEntity;

class DatabaseManager;
class ProviderContainer;
class SalesPage;
}  // namespace korvala

namespace korvala::testing {

// What the registration form is given.
struct RoadShop {
    QString businessName;
    QString ownerName;
    QString phone;
    QString email;
    QString password;
};

// The application as a shop uses it: the real composition root in a 1280x800 window on the
// files of one home folder, driven with key and mouse events on its widgets. Each step
// records a failure as a gtest failure and returns false when the road cannot go on.
class RoadDriver {
public:
    // Points HOME, the XDG folders and the application's known folders at `home`, and the
    // cloud address at `apiBaseUrl`, for this process and every child it starts.
    static void useHome(const QString& home, const QString& apiBaseUrl);
    // Keeps the legacy engine at every start: the shop's own emergency switch.
    static void keepLegacyEngine();
    // Keeps the legacy engine for good: a shop in the pilot whose copy to the core engine was
    // blocked, with the switch thrown. The switch alone does not hold: a completed copy clears it.
    static void stayOnLegacyEngine();
    // A scale on the network at 127.0.0.1 and `port`, as the hardware centre saves it.
    static void useScaleAt(quint16 port);
    // A payment terminal bridge at 127.0.0.1 and `port`, as the hardware centre saves it.
    static void useTerminalAt(quint16 port);

    RoadDriver();
    ~RoadDriver();

    // The development set-up of scripts/run-app.sh --printer for the next start: a fresh home's
    // receipts go to a raw printer at 127.0.0.1 and `port`, as the entry point of such a build
    // hands it over.
    void useDevelopmentPrinter(quint16 port);
    // The same for a fresh home's labels (the run command's label printer stand-in).
    void useDevelopmentLabelPrinter(quint16 port);
    // Providers the next start puts in place of the application's own.
    void useOverrides(std::vector<ProviderOverride> overrides) { overrides_ = std::move(overrides); }
    // The folder under the build folder that shot() writes to; "screens/road" unless set.
    void setScreensFolder(const QString& folder) { screensFolder_ = folder; }

    bool start();
    // Ends this start as a quit does, leaving the files.
    void stop();

    ProviderContainer& container() const;
    AppCompositionRoot& root() const { return *root_; }
    QString location() const;
    // Runs the event loop until the router shows `location`.
    bool waitForLocation(const QString& location, int timeoutMs = 60000) const;

    // From the entry screen through the registration form; the new owner is signed in.
    bool registerShop(const RoadShop& shop);
    // The onboarding wizard's choice of what a new shop starts with.
    enum class SetUp { demo, standard };
    // The next start finishes a reset of this computer that had nothing left to delete, and so
    // opens the onboarding wizard, where such a reset ends.
    static void finishResetAtNextStart();
    // From the wizard's welcome screen through its business and administrator steps (the shop's
    // e-mail is the administrator's user name), its summary and its first sync; the new
    // administrator is signed in at "/".
    bool registerThroughWizard(const RoadShop& shop, const QString& businessType, SetUp setUp);
    // From the entry screen through the sign-in form.
    bool signIn(const QString& email, const QString& password);
    // The counter page, by a click on its shell tab.
    SalesPage* openCounter();
    // The page of a shell tab, by a click on the tab, once the router shows `location`.
    QWidget* openShellTab(int index, const QString& location);
    // The product names the counter's catalogue lists, in its order.
    QStringList catalogueNames() const;
    // Routes receipts to a raw printer at 127.0.0.1 and `port`.
    void routeReceiptsTo(quint16 port);
    void addProduct(const ProductEntity& product);

    // What a keyboard-wedge scanner types: the characters, then Enter, to the focused window.
    void scan(const QString& code);
    // The scale dialog the scanned weighed product opens: runs `feed` (the scale's readings)
    // until the dialog calls the weight stable, then Enter; false when no dialog came or it
    // did not close.
    bool takeStableWeight(const std::function<void()>& feed);
    // F9, the amount handed over typed in the cash dialog, Enter; waits for the sale.
    std::optional<SaleEntity> payCash(const QString& handedOver);
    // The cart paid with the page's buttons: in cash with a 100-lira note, or by card (confirmed
    // as taken on the shop's own card reader); waits for the sale.
    enum class PayWith { cash, card };
    std::optional<SaleEntity> payExactly(PayWith method);
    // The same buttons without waiting for a sale: a cart a kill brought back may replay one. By
    // card on a terminal it waits until the terminal's part is settled.
    bool pressPay(PayWith method);
    // Waits until the cart is cleared and the pay action has ended.
    bool awaitIdleCounter();
    // How the cashier answers when the terminal's answer was lost: whether the card was charged
    // under the key asked about, as the terminal's own screen shows it.
    void answerTerminalQuestionsWith(std::function<bool(const QString& key)> isCharged) {
        isCharged_ = std::move(isCharged);
    }

    // The cart's product ids with their quantities, "id=quantity" in cart order.
    QStringList cartLines() const;
    std::vector<SaleEntity> sales() const;
    // The signed-in user's company.
    QString companyId() const;
    // Waits until the scheduler has pushed every outbox change (or the time is up).
    bool waitForSyncedOutbox(int timeoutMs = 30000) const;

    // Runs the event loop until the start-up diagnostics have logged `line`.
    bool waitForDiagnostics(const QString& line, int timeoutMs = 30000) const;

    // The window as it is now, as <build>/<screens folder>/<name>.png.
    void shot(const QString& name) const;
    QWidget* window() const { return host_.get(); }

    static constexpr QSize kWindowSize{1280, 800};

private:
    // A key where the cashier's focus is.
    void press(Qt::Key key);
    SalesPage* counterPage() const;
    // The sale recorded after `before` was read, once the flow is idle again.
    std::optional<SaleEntity> awaitNewSale(const std::vector<SaleEntity>& before);
    // Presses the card button with a terminal until the cart is cleared.
    bool settleOnTerminal(QPushButton* card);
    // Answers the terminal's outcome question if it is open.
    void answerOpenTerminalQuestion();
    bool hasTerminal() const;

    std::function<bool(const QString& key)> isCharged_;

    QString developmentPrinter_;
    QString developmentLabelPrinter_;
    QString screensFolder_ = QStringLiteral("screens/road");
    std::vector<ProviderOverride> overrides_;
    std::unique_ptr<DatabaseManager> manager_;
    std::unique_ptr<QWidget> host_;
    std::unique_ptr<AppCompositionRoot> root_;
};

// The changes the stand-in keeps in its file for one company, oldest first.
struct StoredChange {
    QString entityType;
    QString entityId;
    QString operation;
    Json payload;
};
std::vector<StoredChange> standinChanges(const QString& dataFile, const QString& company);

}  // namespace korvala::testing
