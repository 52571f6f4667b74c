#pragma once

#include <QString>
#include <cstdint>

#include "platform/json.h"

namespace korvala {

// The lenient readers of a device's configuration map, shared by every registry reader.
// Integer: an integer is taken; any other non-null value is read through its text as a
// decimal integer; missing, null or unparsable (a real number such as 58.0 included) gives
// the fallback. Bool and text: the value of that kind; missing or null gives the fallback;
// any other kind throws ArgumentError naming the key.
std::int64_t readConfigInt(const Json& configuration, const char* key, std::int64_t fallback);
bool readConfigBool(const Json& configuration, const char* key, bool fallback);
QString readConfigText(const Json& configuration, const char* key, const QString& fallback = {});
// The printer host's rule: a value of another kind is taken in its text form.
QString readConfigTextForm(const Json& configuration, const char* key, const QString& fallback = {});

// A copy without the keys that may hold a credential: any key whose lower-cased name contains
// password, secret, apikey, api_key, pin or token. Whatever leaves this computer about a
// device (the server backup, the shared-printer presence) goes through it; the local registry
// keeps the keys. A configuration that is not an object gives an empty object.
Json withoutSecretKeys(const Json& configuration);

}  // namespace korvala
