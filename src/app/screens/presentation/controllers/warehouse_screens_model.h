#pragma once

#include <QColor>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "domain/models/permission.h"
#include "domain/repositories/hazelnut_entities.h"

namespace korvala::warehouse_screens {

// From this width the warehouse cards stand in a grid of tiles at most 460 wide.
constexpr int kGridMinWidth = 700;
constexpr int kTileMaxWidth = 460;
constexpr int kTileHeight = 204;
// From this width the tab's totals and buttons share one row.
constexpr int kHeaderRowMinWidth = 760;
// From this width the escrow search and its summary chip stand side by side.
constexpr int kEscrowHeaderRowMinWidth = 620;

// The notice colours of the warehouse writes.
inline const QColor kSuccessColour{0x08, 0x6B, 0x48};
inline const QColor kErrorColour{0xDC, 0x26, 0x26};

// "1.234,5 kg"; "52.0 R"; "Sınırsız" for a capacity of 0 or less.
QString kgText(double kg);
QString yieldText(double rendiment);
QString capacityText(double capacityKg);
QString timeText(Timestamp at);

struct WarehouseTotals {
    double totalStockKg = 0.0;
    // Stock-weighted; 50 while nothing is held.
    double generalAverage = 50.0;
    int count = 0;
};
WarehouseTotals totalsOf(const std::vector<WarehouseEntity>& warehouses);

enum class FillLevel { green, amber, red };
// Stock over capacity, clamped to 0…1; none for an unlimited warehouse.
std::optional<double> fillRatio(double stockKg, double capacityKg);
// Red above 0.9, amber above 0.7.
FillLevel fillLevelOf(double ratio);
QColor fillColour(FillLevel level);
// How many tiles share a row at `width`: one below the grid width, else as many as keep each
// tile at most 460 wide.
int gridColumns(int width);
// A grid tile's height at the display's text scale, taken between 1.0 and 1.35.
int tileHeight(double textScale);

// The details page's card figures. `escrows` none while they are not at hand (their read
// failed): the obligation is then 0 and all stock is free.
struct WarehouseFigures {
    double obligationKg = 0.0;
    double freeKg = 0.0;
    // The escrows owe more than the warehouse holds (by more than 0.01 kg).
    bool isShippedFromEscrow = false;
    double shippedFromEscrowKg = 0.0;
    std::optional<double> fill;
    double freeCapacityKg = 0.0;
    // "Doluluk Oranı: %57.1".
    QString fillText;
};
WarehouseFigures figuresOf(const WarehouseEntity& warehouse, const std::vector<CustomerHazelnutEscrowEntity>* escrows);

// The movement kinds' labels; an unknown code is shown as it is.
QString movementTypeLabel(const QString& code);
bool isIncomingMovement(const QString& code);
bool isTransferMovement(const QString& code);
// "ALL", "IN", "OUT", "TRANSFER": a substring test on the code.
bool passesKindFilter(const QString& code, const QString& filter);

// The folded search texts of a warehouse's movements, made at the first search of a read (a
// page opens without them) and kept, so each later keystroke only compares.
class MovementSearchIndex {
public:
    MovementSearchIndex() = default;
    explicit MovementSearchIndex(std::shared_ptr<const std::vector<WarehouseHazelnutMovementEntity>> movements);

    // Rows passing the kind filter and the query (folded here), in the read's order.
    std::vector<int> matching(const QString& filter, const QString& query) const;

private:
    struct Key {
        QString description;
        QString label;
        QString quantity;
    };
    std::shared_ptr<const std::vector<WarehouseHazelnutMovementEntity>> movements_;
    mutable std::vector<Key> keys_;
};

// The escrow's note with its advance tags taken out; empty when nothing else is left.
QString escrowNoteText(const std::optional<QString>& notes);
// The producer's name, else "Müşteri #" and the id's first 8 characters.
QString escrowCustomerLabel(const CustomerHazelnutEscrowEntity& escrow);
// Name, phone, receipt number and notes (tags included), folded; rows in the read's order.
std::vector<int> matchingEscrows(const std::vector<CustomerHazelnutEscrowEntity>& escrows, const QString& query);

// Each flow's right and the label its refusal names; delete asks an administrator after it.
enum class WarehouseFlow { add, dispatch, transfer, edit, remove, mustahsilExcel };
struct WarehouseGate {
    Permission permission = Permission::inventoryAdjust;
    QString label;
    std::optional<QString> adminLabel;
};
WarehouseGate gateOf(WarehouseFlow flow);

// Field refusals; none: valid. Quantities and capacities read a single dot as a decimal point.
std::optional<QString> dispatchQuantityError(const QString& text, double stockKg);
std::optional<QString> transferQuantityError(const QString& text, double stockKg);
std::optional<QString> nameError(const QString& text);
// `stockKg` only when editing: a capacity below the stock is refused.
std::optional<QString> capacityError(const QString& text, std::optional<double> stockKg = std::nullopt);
// A positive finite reading; none otherwise.
std::optional<double> readQuantity(const QString& text);
// A blank or unreadable capacity is 0, unlimited.
double readCapacity(const QString& text);
// The edit form's capacity: whole kilograms, empty for an unlimited warehouse.
QString capacityPrefill(double capacityKg);
std::optional<QString> trimmedOrNone(const QString& text);

// The one-button dialog that stops a flow before its form.
struct WarehouseInfoDialog {
    QString title;
    QString text;
    QString button;
};
std::vector<WarehouseEntity> transferTargets(const std::vector<WarehouseEntity>& warehouses, const QString& sourceId);
std::optional<WarehouseInfoDialog> transferBlock(const WarehouseEntity& source, const std::vector<WarehouseEntity>& targets);
std::optional<WarehouseInfoDialog> deleteBlock(const WarehouseEntity& warehouse,
                                               const std::vector<CustomerHazelnutEscrowEntity>& openEscrows);

// The add form's new warehouse: empty, at yield 50, active.
WarehouseEntity newWarehouse(const QString& id, const QString& name, const QString& location, const QString& capacity,
                             Timestamp now);
// The edit form's change: the snapshot's identity with the three edited fields. The store
// keeps its own stock and average.
WarehouseEntity editedWarehouse(const WarehouseEntity& snapshot, const QString& name, const QString& location,
                                const QString& capacity, Timestamp now);

}  // namespace korvala::warehouse_screens
