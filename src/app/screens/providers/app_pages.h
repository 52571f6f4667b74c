#pragma once

namespace korvala {

class ProviderContainer;
class Router;

// Where each screen's owner registers its page for its route, one call per page:
//   router.registerPage("/reports", [&container](const RouteState& state) {
//       return new ReportsPage(container, state);
//   });
// The shell's tabs take the pages of "/", "/sales", "/orders", "/customers" and "/products".
// Runs once per container, before the first route.
void registerAppPages(ProviderContainer& container, Router& router);

}  // namespace korvala
