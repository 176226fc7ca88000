#include "desktop/guiapp/sanitization/sanitize.h"
#include "desktop/host/operation_table.h"

namespace orvik::host {

void AddSanitizationOperations(OperationTable& t) {
  t.Add("BuildSecureErasePreview", Bind(&App::BuildSecureErasePreview));
  t.Add("RunSecureErase", Bind(&App::RunSecureErase));
  t.Add("BuildDecomServerPreview", Bind(&App::BuildDecomServerPreview));
  t.Add("RunDecomServer", Bind(&App::RunDecomServer));
}

}  // namespace orvik::host
