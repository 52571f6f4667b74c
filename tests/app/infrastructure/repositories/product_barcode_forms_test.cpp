/*
 * Fixes, by a table of typed texts, the normal form of a barcode and the list of forms that a
 * lookup tries for it.
 */
#include <gtest/gtest.h>

#include "domain/services/barcode_standard.h"

namespace korvala {
namespace {

TEST(ProductBarcodesTest, NormalFormAndLookupCandidates) {
    struct Case {
        const char* typed;
        const char* normal;
        QStringList candidates;
    };
    // " 0869000000001 " loses its blanks and its leading zero, but the form with the zero stays a
    // candidate. Text with letters and full-width digits come back unchanged.
    const Case cases[] = {
        {"8690000000011", "8690000000011", {"8690000000011"}},
        {" 0869000000001 ", "869000000001", {"869000000001", "0869000000001"}},
        {"869000000001", "869000000001", {"869000000001", "0869000000001"}},
        {"123.0", "123", {"123", "123.0"}},
        {"0123456789012.0", "123456789012", {"123456789012", "0123456789012.0", "0123456789012"}},
        {".0", ".0", {".0"}},
        {"12a.0", "12a.0", {"12a.0"}},
        {"0abcdefghijkl", "0abcdefghijkl", {"0abcdefghijkl"}},
        {"０１２３４５６７８９０１２", "０１２３４５６７８９０１２", {"０１２３４５６７８９０１２"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(BarcodeStandard::normalize(QString::fromUtf8(c.typed)), QString::fromUtf8(c.normal));
        // Lists are compared in order, so the normal form has to come first.
        EXPECT_EQ(BarcodeStandard::lookupCandidates(QString::fromUtf8(c.typed)), c.candidates);
    }
}

}  // namespace
}  // namespace korvala
