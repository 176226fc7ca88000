// Replaced by the backend-access area, which owns the login session and the
// session refresher; until then there is no refresher to stop.
#include "desktop/guiapp/app.h"

namespace orvik::guiapp {
void App::stopRefresher() {}
}  // namespace orvik::guiapp
