#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "platform/json.h"
#include "platform/state/provider_container.h"

class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTabBar;

namespace korvala {

class RecoveryController;
class Router;

// "Kalıcı Sil" asked before anything is removed: "Vazgeç" or a red "Sil".
class PurgeQuestionDialog final : public QDialog {
public:
    PurgeQuestionDialog(const QString& name, QWidget* parent = nullptr);
    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    QPushButton* confirm_;
    QPushButton* cancel_;
};

// "Veri Kurtarma Merkezi": the deleted products, customers, sales and orders in four tabs,
// each card with "Kalıcı Sil" and "Kurtar"; both ask the "settings:recovery" right every
// time, and the purge asks first. The cloud button downloads everything again. Keyboard:
// arrows through the cards, Enter restores, Delete asks to purge, Ctrl+Tab the next tab.
class RecoveryCenterPage final : public QWidget {
public:
    explicit RecoveryCenterPage(ProviderContainer& container, QWidget* parent = nullptr);
    ~RecoveryCenterPage() override;

    void reload();
    // Index of the tab whose rows are shown.
    void selectTab(int index);
    QString currentKind() const;
    const std::vector<Json>& rows() const { return rows_; }
    bool isBusy() const { return isBusy_; }
    bool isRefused() const { return refused_; }
    QTabBar* tabBar() const { return tabs_; }
    QListWidget* list() const { return list_; }
    QLabel* emptyLabel() const { return empty_; }
    QPushButton* downloadButton() const { return download_; }
    PurgeQuestionDialog* purgeQuestion() const { return purgeQuestion_; }
    // What the card buttons do, for the keyboard and tests.
    void restoreRow(int row);
    void askPurgeRow(int row);
    void downloadEverything();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
    QWidget* buildContent();
    void render();
    void setBusy(bool busy);
    void runGuarded(const QString& operation, std::function<void(RecoveryController&)> change, const QString& failureLead);
    QWidget* card(int row);

    ProviderContainer& container_;
    std::shared_ptr<RecoveryController> controller_;
    std::vector<ListenerSubscription> subscriptions_;
    std::vector<Json> rows_;
    QStackedWidget* root_ = nullptr;
    QTabBar* tabs_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QListWidget* list_ = nullptr;
    QLabel* empty_ = nullptr;
    QPushButton* download_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QPointer<PurgeQuestionDialog> purgeQuestion_;
    bool isBusy_ = false;
    bool refused_ = false;
    int loadedTab_ = -1;
};

void registerRecoveryCenterPage(Router& router, ProviderContainer& container);

}  // namespace korvala
