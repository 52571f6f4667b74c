#pragma once

namespace korvala {

// How a catalogue row treats the product its barcode matches.
enum class DuplicateResolution {
    skip,    // left untouched, whatever the other options say
    update,  // changed as the options say; the stock becomes the row's quantity
    merge,   // changed as the options say; the row's quantity is added to the stock
};

// The options of one catalogue import, built by whoever starts it. The four `update…` options
// and the resolution only matter for a matched product with `updateExisting` and no `skip`.
struct ImportStrategy {
    bool addNewProducts = true;
    bool updateExisting = true;
    bool updateStock = false;
    bool updatePrices = true;
    bool updateDescriptions = true;  // the legacy description and brand; the unit and sale type on both
    bool updateImages = true;
    bool deactivateUnmatched = false;
    DuplicateResolution duplicateResolution = DuplicateResolution::update;

    // Whether a matched product is written at all.
    bool isMatchWritten() const { return updateExisting && duplicateResolution != DuplicateResolution::skip; }

    bool operator==(const ImportStrategy&) const = default;
};

}  // namespace korvala
