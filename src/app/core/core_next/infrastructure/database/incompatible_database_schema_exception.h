#pragma once

#include "platform/errors.h"

namespace korvala::core_next {

// A file that belongs to the legacy database was offered to the core database.
class IncompatibleDatabaseSchemaException : public AppError {
public:
    using AppError::AppError;
};

}  // namespace korvala::core_next
