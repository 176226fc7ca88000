#include "desktop/guiapp/update/local_update.h"
#include "desktop/guiapp/update/remote_update.h"
#include "desktop/host/operation_table.h"

namespace orvik::host {

void AddRemoteUpdateOperations(OperationTable& t) {
  t.Add("GetRemoteUpdateInterfaces", Bind(&App::GetRemoteUpdateInterfaces));
  t.Add("GetRemoteUpdateInterfaceLists", Bind(&App::GetRemoteUpdateInterfaceLists));
  t.Add("GetRemoteUpdateFirmwareList", Bind(&App::GetRemoteUpdateFirmwareList));
  t.Add("GetRemoteUpdateBundleIDs", Bind(&App::GetRemoteUpdateBundleIDs));
  t.Add("BuildRemoteUpdatePreview", Bind(&App::BuildRemoteUpdatePreview));
  t.Add("RunRemoteUpdate", Bind(&App::RunRemoteUpdate));
  t.Add("ShouldShowComponentSelect", Bind(&App::ShouldShowComponentSelect));
  t.Add("PickNoSpecificInterface", Bind(&App::PickNoSpecificInterface));
  t.Add("RouteUpdateRequestKind", Bind(&App::RouteUpdateRequestKind));
}

}  // namespace orvik::host
