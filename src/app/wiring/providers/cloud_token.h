#pragma once

namespace korvala {

class ProviderContainer;

// Whether the one cloud client holds a non-empty bearer token: a save then says whether the
// cloud took it, rather than that it was only changed here.
bool hasCloudBearerToken(ProviderContainer& container);

}  // namespace korvala
