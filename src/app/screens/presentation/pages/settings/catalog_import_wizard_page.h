#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/state/state_notifier.h"
#include "presentation/controllers/catalog_import_wizard_notifier.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace korvala {

class FullScreenSettingsPage;
class ProviderContainer;
class Router;
struct AppNotice;

// The platform's picker for one catalogue file; answers later, once.
class CatalogFilePicker {
public:
    virtual ~CatalogFilePicker() = default;
    // `done` gets the path, none when cancelled; a failure's text goes to `failed`.
    virtual void pick(QWidget* parent, std::function<void(std::optional<QString>)> done,
                      std::function<void(QString)> failed) = 0;
};
// A QFileDialog opened with open(), for .zip and .xlsx files.
std::shared_ptr<CatalogFilePicker> makeCatalogFileDialogPicker();

// The wizard's collaborators in the application: the import controller, a cloud catalogue
// service over the API client, and the refresh of the low-stock list and the pictures.
CatalogImportWizardServices catalogImportWizardServices(ProviderContainer& container);

// The numbered circles of the five steps, or "Adım 3/5 · Önizleme" with a bar below 600 px.
class CatalogWizardStepIndicator final : public QWidget {
public:
    explicit CatalogWizardStepIndicator(QWidget* parent = nullptr);
    void setStep(int step, bool isCompact);
    bool isCompact() const { return isCompact_; }
    QString compactText() const;

private:
    void build();

    int step_ = -1;
    bool isCompact_ = false;
    bool isBuilt_ = false;
    QWidget* wide_ = nullptr;
    QWidget* narrow_ = nullptr;
    QLabel* compactLabel_ = nullptr;
    QProgressBar* compactBar_ = nullptr;
    std::array<QLabel*, 5> circles_{};
    std::array<QLabel*, 5> names_{};
};

struct CatalogImportWizardPageOptions {
    // Default: QFileDialog.
    std::shared_ptr<CatalogFilePicker> picker;
    // Default: the router's pop.
    std::function<void()> leave;
    // Default: the application's notice banner.
    std::function<void(AppNotice)> notify;
    // Tests pin the clock and the beat here.
    std::function<void(CatalogImportWizardServices&)> adjustServices;
};

// "Katalog İçe Aktarma Sihirbazı": a catalogue file, or the cloud's ready one, analysed,
// previewed with the import options and written, step by step. Binds widgets to
// CatalogImportWizardNotifier; while work runs, back and Esc do nothing. Main thread.
class CatalogImportWizardPage final : public QWidget {
    Q_OBJECT
public:
    using Options = CatalogImportWizardPageOptions;

    CatalogImportWizardPage(ProviderContainer& container, bool fromCloud, Options options = {}, QWidget* parent = nullptr);
    ~CatalogImportWizardPage() override;

    CatalogImportWizardNotifier& notifier() const { return *notifier_; }
    FullScreenSettingsPage* frame() const { return frame_; }
    CatalogWizardStepIndicator* stepIndicator() const { return indicator_; }
    catalog_import_wizard::View shownView() const { return shownView_; }
    // The step's main button ("Çözümlemeyi Başlat", "İçe Aktarmayı Başlat", ...), if any.
    QPushButton* primaryButton() const;
    QPushButton* secondaryButton() const;
    QPushButton* selectionArea() const;
    QLabel* errorLabel() const;
    QLabel* percentLabel() const;
    QLabel* statusLabel() const;

    void pickFile();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void render(const CatalogImportWizardState& state);
    void rebuild(const CatalogImportWizardState& state);
    void refresh(const CatalogImportWizardState& state);
    void buildFileSelection(const CatalogImportWizardState& state, QVBoxLayout* column);
    void buildDownload(QVBoxLayout* column);
    void addProgressHead(QVBoxLayout* column, const QString& title);
    void buildAnalysis(QVBoxLayout* column);
    void buildPreview(const CatalogImportWizardState& state, QVBoxLayout* column);
    void buildImport(QVBoxLayout* column);
    void buildResults(const CatalogImportWizardState& state, QVBoxLayout* column);
    void buildError(const QString& text, QVBoxLayout* column);
    QCheckBox* checkbox(const QString& title, const QString& description, const char* name, bool CatalogImportOptions::*field,
                        QVBoxLayout* column, bool isSub);
    void run(QCoro::Task<> task);
    void requestLeave(bool isSystemBack);
    void notify(AppNotice notice);

    ProviderContainer& container_;
    Options options_;
    CatalogImportWizardNotifier* notifier_ = nullptr;
    FullScreenSettingsPage* frame_ = nullptr;
    CatalogWizardStepIndicator* indicator_ = nullptr;
    QWidget* card_ = nullptr;
    QVBoxLayout* cardLayout_ = nullptr;
    QPointer<QWidget> content_;
    QString shownKey_;
    catalog_import_wizard::View shownView_ = catalog_import_wizard::View::fileSelection;
    bool hasStarted_ = false;

    QPointer<QPushButton> primary_;
    QPointer<QPushButton> secondary_;
    QPointer<QPushButton> selection_;
    QPointer<QLabel> error_;
    QPointer<QLabel> status_;
    QPointer<QLabel> percent_;
    QPointer<QProgressBar> bar_;
    std::array<QPointer<QLabel>, 4> stageMarks_{};
    std::array<QPointer<QLabel>, 4> stageLabels_{};
    std::vector<std::pair<QPointer<QCheckBox>, bool CatalogImportOptions::*>> checks_;
    QPointer<QWidget> subOptions_;
    QPointer<QWidget> resolution_;
    QPointer<QRadioButton> merge_;
    QPointer<QRadioButton> replace_;
    ListenerSubscription subscription_;
};

void registerCatalogImportWizardPage(Router& router, ProviderContainer& container);

}  // namespace korvala
