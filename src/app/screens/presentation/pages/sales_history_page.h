#pragma once

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QTimer>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "domain/repositories/sale_entity.h"
#include "presentation/controllers/sale_list.h"
#include "platform/state/state_notifier.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace korvala {

class ProviderContainer;
class SalesHistoryController;

// The history's rows, plus one spinner cell at the end while a further page loads.
class SalesHistoryListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { saleRole = Qt::UserRole + 1, customerRole, isSpinnerRole };
    using QAbstractListModel::QAbstractListModel;
    // Shares the controller's rows and the names rather than copying them; a list that only grew
    // at its end inserts the new rows, so the view keeps the layout of those it has.
    void setRows(SaleList sales, std::shared_ptr<const std::map<QString, QString>> names, bool isLoadingMore);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    const SaleEntity* saleAt(int row) const;
    std::size_t saleCount() const { return sales_.size(); }

private:
    bool extendsShown(const SaleList& sales) const;
    const std::map<QString, QString>& names() const;

    SaleList sales_;
    std::shared_ptr<const std::map<QString, QString>> names_;
    bool isLoadingMore_ = false;
};

// A list of rows of one height, row n at n × that height: an appended page costs nothing per
// row already listed, and repaints only what of it comes into view.
class SalesHistoryListView final : public QAbstractItemView {
    Q_OBJECT
public:
    explicit SalesHistoryListView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void paintEvent(QPaintEvent* event) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;

private:
    int rowHeight() const;
    int rowCount() const;
    QRect rowRect(int row) const;
    void onRowsRemoved();
};

// The recorded sales, newest first, 25 a page, with search, chips and the next page 400 px
// before the end. What the list holds belongs to the history controller; a second visit
// copies its search and chip back into the controls.
class SalesHistoryPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int searchDelayMs = 300;
    static constexpr int nextPageDistance = 400;

    explicit SalesHistoryPage(ProviderContainer& container, QWidget* parent = nullptr);
    ~SalesHistoryPage() override;

    QLineEdit* searchField() const { return search_; }
    SalesHistoryListView* listView() const { return list_; }
    QPushButton* chip(const QString& label) const;
    SalesHistoryListModel* model() const { return model_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SalesHistoryController& controller();
    void onSearchEdited(const QString& text);
    void clearSearch();
    void applyChip(const std::optional<QString>& paymentMethod, const std::optional<QString>& status);
    void clearAllFilters();
    void copyControllerFilters();
    void render();
    void queueRender();
    void maybeLoadNextPage();

    ProviderContainer& container_;
    QLineEdit* search_ = nullptr;
    QToolButton* clear_ = nullptr;
    std::vector<QPushButton*> chips_;
    QStackedWidget* area_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* clearFilters_ = nullptr;
    SalesHistoryListView* list_ = nullptr;
    SalesHistoryListModel* model_ = nullptr;
    QTimer searchDelay_;
    QString searchText_;
    std::optional<QString> paymentMethod_;
    std::optional<QString> status_;
    std::optional<int> dragStartY_;
    bool isRenderQueued_ = false;
    ListenerSubscription listSubscription_;
    ListenerSubscription loadingSubscription_;
    ListenerSubscription lookupSubscription_;
};

}  // namespace korvala
