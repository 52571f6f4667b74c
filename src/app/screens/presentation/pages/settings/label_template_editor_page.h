#pragma once

#include <QWidget>
#include <memory>
#include <optional>

#include "domain/models/settings.h"
#include "platform/state/state_notifier.h"
#include "presentation/controllers/label_template_editor_notifier.h"

class QLabel;
class QPushButton;
class QTabWidget;

namespace korvala {

class LabelFontSizeSelector;
class LabelLogoImage;
class LabelOrderPreview;
class LabelProductPreview;
class LabelToggleTile;
class PosFormGuard;
class ProviderContainer;
class ResponsiveEditorTab;
class Router;

// The settings screen that shapes the product and order labels, with live previews. Binds
// widgets to LabelTemplateEditorNotifier, which holds every rule; leaving with unsaved
// changes asks first. Main thread; the container outlives the page.
class LabelTemplateEditorPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int wideLayoutWidth = 880;

    explicit LabelTemplateEditorPage(ProviderContainer& container, QWidget* parent = nullptr);
    ~LabelTemplateEditorPage() override;

    LabelTemplateEditorNotifier& notifier() const { return *notifier_; }
    PosFormGuard* guard() const { return guard_; }
    QTabWidget* tabs() const { return tabs_; }
    QPushButton* saveButton() const { return saveButton_; }
    ResponsiveEditorTab* productTab() const { return productTab_; }
    ResponsiveEditorTab* orderTab() const { return orderTab_; }
    LabelProductPreview* productPreview() const { return productPreview_; }
    LabelOrderPreview* orderPreview() const { return orderPreview_; }
    LabelToggleTile* tile(const QString& title, bool isOrderTab) const;
    LabelFontSizeSelector* fontSizeSelector(bool isOrderTab) const;
    QPushButton* presetChip(int widthMm, int heightMm, bool isOrderTab) const;
    QString previewHeading() const;
    QString bannerLine() const;

    // Runs the save bound to the button; the notice follows its outcome.
    void startSave();

private:
    struct Bindings;

    void buildScreen();
    QWidget* buildProductSettings();
    QWidget* buildOrderSettings();
    QWidget* buildPresetsCard(bool isOrderTab);
    QWidget* buildBusinessInfoBanner();
    QWidget* buildPreviewColumn(QWidget* preview, QLabel*& heading);
    void addToggle(QWidget* column, bool isOrderTab, const QString& title, const QString& subtitle,
                   bool LabelTemplateValues::*field);
    void tryLoad();
    void render(const LabelTemplateEditorState& state);
    QString businessName() const;

    ProviderContainer& container_;
    std::shared_ptr<LabelTemplateEditorNotifier> notifier_;
    std::optional<Settings> settings_;
    ListenerSubscription stateSubscription_;
    ListenerSubscription settingsSubscription_;
    std::unique_ptr<Bindings> bindings_;
    PosFormGuard* guard_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    ResponsiveEditorTab* productTab_ = nullptr;
    ResponsiveEditorTab* orderTab_ = nullptr;
    LabelProductPreview* productPreview_ = nullptr;
    LabelOrderPreview* orderPreview_ = nullptr;
    LabelLogoImage* bannerLogo_ = nullptr;
    QLabel* bannerLine_ = nullptr;
    QLabel* productHeading_ = nullptr;
    QLabel* orderHeading_ = nullptr;
};

// A tab's settings column and preview column: side by side (6 : 5, a line between, each
// scrolling) from 880 px of width, else one scrolling column with the preview on top.
class ResponsiveEditorTab final : public QWidget {
public:
    ResponsiveEditorTab(QWidget* settingsColumn, QWidget* previewColumn, QWidget* parent = nullptr);
    bool isWide() const { return isWide_; }
    QWidget* settingsColumn() const { return settings_; }
    QWidget* previewColumn() const { return preview_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(bool isWide);

    QWidget* const settings_;
    QWidget* const preview_;
    QWidget* wide_;
    QWidget* narrow_;
    bool isWide_ = false;
    bool isArranged_ = false;
};

// The page of "/settings/label-templates".
void registerLabelTemplateEditorPage(Router& router, ProviderContainer& container);

}  // namespace korvala
