/*
 * Builds the two ready-made request failures, each with an HTTP status that callers can test
 * without reading the text.
 */
#include "infrastructure/network/api_exception.h"

namespace korvala {

ApiException ApiException::sessionExpired() { return ApiException(QStringLiteral("Session expired"), 401); }

ApiException ApiException::timeout() {
    return ApiException(
        QStringLiteral("Ağ bağlantısı zaman aşımına uğradı (20s). Lütfen bağlantınızı kontrol edin."), 408);
}

}  // namespace korvala
