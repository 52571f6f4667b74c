#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>
#include <memory>

#include "presentation/controllers/business_info_form.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace korvala {

class FullScreenSettingsPage;
class PosFormGuard;
class PosSpinner;
class ProviderContainer;
class Router;
class SettingsHubActions;
struct AppNotice;

struct BusinessInfoPageOptions {
    // The record the page edits; none: the stored one as the settings notifier holds it.
    std::optional<Settings> record;
    // The province file; empty: the one installed with the application.
    QString citiesPath;
    // Where picked logos are copied; empty: the application-support folder.
    QString logoFolder;
    // Default: the router's pop.
    std::function<void()> leave;
};

// "İşletme Bilgileri": the shop's identity that receipts and the cloud keep, edited under the
// unsaved-changes guard. Reads the stored record once when it opens. Main thread.
class BusinessInfoPage final : public QWidget {
    Q_OBJECT
public:
    using Options = BusinessInfoPageOptions;
    static constexpr int pairedWidth = 760;

    explicit BusinessInfoPage(ProviderContainer& container, Options options = {}, QWidget* parent = nullptr);
    ~BusinessInfoPage() override;

    BusinessInfoForm& form() { return *form_; }
    FullScreenSettingsPage* frame() const { return frame_; }
    PosFormGuard* guard() const { return guard_; }
    QLineEdit* field(const char* name) const;
    QPlainTextEdit* addressField() const { return address_; }
    QPlainTextEdit* noteField() const { return note_; }
    QComboBox* cityBox() const { return city_; }
    QComboBox* districtBox() const { return district_; }
    QLabel* cityLoading() const { return cityLoading_; }
    QToolButton* logoButton() const { return logo_; }
    QToolButton* logoDeleteBadge() const { return logoDelete_; }
    QLabel* logoCaption() const { return logoCaption_; }
    QPushButton* saveButton() const { return save_; }
    bool isPaired() const { return isPaired_; }
    // The error under a field ("businessName", "ownerName", "phone", "email"); empty when none.
    QString errorOf(const char* name) const;

    BusinessInfoFields fields() const;
    // A file the picker returned (the picker itself is the system's).
    void takePickedLogo(const QString& path);
    void startSave();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildForm();
    QLineEdit* addLine(const QString& name, const QString& label, const QString& text);
    QPlainTextEdit* addLines(const QString& label, const QString& text);
    void placeFields();
    void renderCities();
    void renderLogo();
    void refreshDirty();
    void pickLogo();
    void finishSave(const BusinessInfoSaveOutcome& outcome);
    void showErrors(const BusinessInfoFieldErrors& errors);
    void leave();

    ProviderContainer& container_;
    Options options_;
    std::unique_ptr<SettingsHubActions> actions_;
    std::unique_ptr<BusinessInfoForm> form_;
    FullScreenSettingsPage* frame_ = nullptr;
    PosFormGuard* guard_ = nullptr;
    QWidget* formArea_ = nullptr;
    QGridLayout* grid_ = nullptr;
    // Label, input and error of each cell, in reading order.
    std::vector<QWidget*> cells_;
    std::map<QString, QLineEdit*> lines_;
    std::map<QString, QLabel*> errors_;
    QPlainTextEdit* address_ = nullptr;
    QPlainTextEdit* note_ = nullptr;
    QComboBox* city_ = nullptr;
    QComboBox* district_ = nullptr;
    QLabel* cityLoading_ = nullptr;
    QWidget* districtCell_ = nullptr;
    QToolButton* logo_ = nullptr;
    QToolButton* logoDelete_ = nullptr;
    QLabel* logoCaption_ = nullptr;
    QPushButton* save_ = nullptr;
    PosSpinner* spinner_ = nullptr;
    bool isPaired_ = false;
    bool isLeaving_ = false;
};

void registerBusinessInfoPage(Router& router, ProviderContainer& container);

}  // namespace korvala
