#include "desktop/guiapp/update/local_update.h"
#include "desktop/host/operation_table.h"

namespace orvik::host {

void AddLocalUpdateOperations(OperationTable& t) {
  t.Add("GetLocalUpdateInterfaces", Bind(&App::GetLocalUpdateInterfaces));
  t.Add("GetLocalUpdateActions", Bind(&App::GetLocalUpdateActions));
  t.Add("GetLocalUpdateFirmwareList", Bind(&App::GetLocalUpdateFirmwareList));
  t.Add("BuildLocalUpdatePreview", Bind(&App::BuildLocalUpdatePreview));
  t.Add("RunLocalUpdate", Bind(&App::RunLocalUpdate));
}

}  // namespace orvik::host
