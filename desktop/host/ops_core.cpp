#include "desktop/host/operation_table.h"

namespace orvik::host {

void AddCoreOperations(OperationTable& t) {
  t.Add("CheckPrerequisites", Bind(&App::CheckPrerequisites));
  t.Add("StartupFatal", Bind(&App::StartupFatal));
  t.Add("CancelOperation", Bind(&App::CancelOperation));
  t.Add("ListActiveOperations", Bind(&App::ListActiveOperations));
  t.Add("GetRunningOutput", Bind(&App::GetRunningOutput));
  t.Add("CheckRunTargets", Bind(&App::CheckRunTargets));
  t.Add("RedactCommand", Bind(&App::RedactCommand));
}

}  // namespace orvik::host
