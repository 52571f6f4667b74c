#pragma once

#include <QString>

#include "domain/printing/print_enums.h"
#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

// Layout switches of one document kind (`print_design_profiles`); a kind has at most one
// default. `rendererVersion` names the renderer that can print it ("escpos-v1").
struct PrintDesignProfile {
    QString id;
    QString name;
    PrintDocumentKind kind = PrintDocumentKind::receipt;
    int schemaVersion = 1;
    QString rendererVersion;
    Json definition = Json::object();
    bool isDefault = false;
    Timestamp createdAt;
    Timestamp updatedAt;

    Json toMap() const;
    static PrintDesignProfile fromMap(const Json& map);

    bool operator==(const PrintDesignProfile&) const = default;
};

}  // namespace korvala
