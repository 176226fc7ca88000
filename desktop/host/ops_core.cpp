#include "desktop/host/operation_table.h"

namespace orvik::host {

void AddCoreOperations(OperationTable& t) {
  t.Add("CheckPrerequisites", Bind(&App::CheckPrerequisites));
  t.Add("StartupFatal", Bind(&App::StartupFatal));
  t.Add("CancelOperation", Bind(&App::CancelOperation));
}

}  // namespace orvik::host
