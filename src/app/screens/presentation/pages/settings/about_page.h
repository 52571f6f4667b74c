#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "platform/state/state_notifier.h"
#include "presentation/controllers/about_page_notifier.h"

class QBoxLayout;
class QLabel;

namespace korvala {

class AboutActionTile;
class FullScreenSettingsPage;
class ProviderContainer;
class Router;
struct AppNotice;

struct AboutPageOptions {
    // Default: the router's pop.
    std::function<void()> back;
    // Default: the application's notice banner.
    std::function<void(AppNotice)> notify;
};

// "Uygulama Hakkında": the product card with the running version and the last check's
// message, and two tiles, the update check and the diagnostic report. Side by side from
// `sideBySideWidth` of body. Keyboard: Tab through the tiles, Enter or Space presses one.
class AboutPage final : public QWidget {
public:
    static constexpr int sideBySideWidth = 860;
    using Options = AboutPageOptions;

    explicit AboutPage(ProviderContainer& container, Options options = {}, QWidget* parent = nullptr);
    ~AboutPage() override;

    AboutPageNotifier& notifier() { return *notifier_; }
    FullScreenSettingsPage* frame() const { return frame_; }
    bool isSideBySide() const { return isSideBySide_; }
    QLabel* versionLabel() const { return version_; }
    // Hidden while no message is set.
    QLabel* messageLabel() const { return message_; }
    AboutActionTile* checkTile() const { return checkTile_; }
    AboutActionTile* reportTile() const { return reportTile_; }

    void checkForUpdate();
    void sendDiagnosticReport();
    // The width the two blocks share.
    int bodyWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void arrange();
    void render(const AboutPageState& state);

    ProviderContainer& container_;
    const Options options_;
    std::shared_ptr<AboutPageNotifier> notifier_;
    ListenerSubscription subscription_;
    FullScreenSettingsPage* frame_ = nullptr;
    QWidget* productCard_ = nullptr;
    QWidget* actions_ = nullptr;
    QBoxLayout* blocks_ = nullptr;
    QLabel* version_ = nullptr;
    QLabel* message_ = nullptr;
    AboutActionTile* checkTile_ = nullptr;
    AboutActionTile* reportTile_ = nullptr;
    bool isSideBySide_ = false;
};

// A tappable row of the about page: bold title over a muted subtitle, and at the right a
// spinner while busy, else its icon. Disabled while busy.
class AboutActionTile final : public QWidget {
public:
    AboutActionTile(const QString& title, const QString& subtitle, const QString& icon, std::function<void()> onTap,
                    QWidget* parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return isBusy_; }
    QLabel* titleLabel() const { return title_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    const std::function<void()> onTap_;
    QLabel* title_;
    QLabel* icon_;
    QWidget* spinner_;
    bool isBusy_ = false;
};

void registerAboutPage(Router& router, ProviderContainer& container);

}  // namespace korvala
