#pragma once

#include <QCoro/QCoroTask>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "domain/models/settings.h"
#include "platform/state/state_notifier.h"
#include "presentation/controllers/settings_hub_actions.h"
#include "presentation/controllers/settings_hub_model.h"


class QAction;

namespace korvala {

class FullScreenSettingsPage;
class ProviderContainer;
class Router;
class SettingsSwitchRow;
struct AuthUser;

// The settings hub at "/settings": the account card, the five sections and the logout card,
// filtered by the user's rights and the search; its signed-out, loading and error states.
// Everything shown follows the providers; entries open through openSettingsEntry.
class SettingsPage final : public QWidget {
    Q_OBJECT

public:
    enum class BodyState { signedOut, loading, failed, ready };

    SettingsPage(ProviderContainer& container, Router& router, QWidget* parent = nullptr,
                 std::function<void()> playSaleSuccess = {});
    ~SettingsPage() override;

    BodyState bodyState() const { return state_; }
    const SettingsHubView& view() const { return view_; }
    const SettingsHubLayout& layoutShown() const { return layout_; }
    // The width the hub's two arrangements are chosen by.
    int hubWidth() const;
    FullScreenSettingsPage* frame() const { return frame_; }
    QLineEdit* searchField() const { return search_; }

    void clearSearch();
    // Saves a changed record of the shop; the red notice on failure. Bound to the page.
    QCoro::Task<bool> updateSettingField(Settings settings);
    // The question, then the sign-out and "/login".
    void handleLogout();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void queueRender();
    void render();
    QWidget* buildStateBody();
    QWidget* buildHub();
    QWidget* buildBlock(const PlacedSettingsBlock& block, QWidget* parent);
    QWidget* buildEntryRow(const ShownSettingsEntry& shown, QWidget* parent);
    QWidget* buildEmptySearch(QWidget* parent);
    void orderFocus(QWidget* hub);
    void onQueryEdited();
    void goBack();
    void start(QCoro::Task<> task, const char* tag);

    ProviderContainer& container_;
    Router& router_;
    const std::unique_ptr<SettingsHubActions> actions_;
    FullScreenSettingsPage* frame_;
    // Kept across rebuilds so that typing never loses the field.
    QPointer<QLineEdit> search_;
    QAction* clearAction_ = nullptr;
    BodyState state_ = BodyState::loading;
    SettingsHubView view_;
    SettingsHubLayout layout_;
    std::shared_ptr<const AuthUser> user_;
    std::optional<Settings> settings_;
    QString errorText_;
    QTimer renderDelay_;
    std::vector<ListenerSubscription> subscriptions_;
};

// Opens the hub at "/settings".
void registerSettingsPage(Router& router, ProviderContainer& container);

}  // namespace korvala
