// The update area: local and remote firmware updates, and the reading of their
// outcomes (target cards, update logs).
#include "desktop/guiapp/update/local_update.h"
#include "desktop/guiapp/update/log_details.h"
#include "desktop/guiapp/update/remote_update.h"
#include "desktop/guiapp/update/run_lists.h"
#include "desktop/guiapp/update/target_outcomes.h"
#include "desktop/host/operation_table.h"

namespace orvik::host {

void AddUpdateOperations(OperationTable& t) {
  t.Add("GetLocalUpdateInterfaces", Bind(&App::GetLocalUpdateInterfaces));
  t.Add("GetLocalUpdateActions", Bind(&App::GetLocalUpdateActions));
  t.Add("GetLocalUpdateFirmwareList", Bind(&App::GetLocalUpdateFirmwareList));
  t.Add("BuildLocalUpdatePreview", Bind(&App::BuildLocalUpdatePreview));
  t.Add("RunLocalUpdate", Bind(&App::RunLocalUpdate));

  t.Add("GetRemoteUpdateInterfaces", Bind(&App::GetRemoteUpdateInterfaces));
  t.Add("GetRemoteUpdateInterfaceLists", Bind(&App::GetRemoteUpdateInterfaceLists));
  t.Add("GetRemoteUpdateFirmwareList", Bind(&App::GetRemoteUpdateFirmwareList));
  t.Add("GetRemoteUpdateBundleIDs", Bind(&App::GetRemoteUpdateBundleIDs));
  t.Add("BuildRemoteUpdatePreview", Bind(&App::BuildRemoteUpdatePreview));
  t.Add("RunRemoteUpdate", Bind(&App::RunRemoteUpdate));
  t.Add("ShouldShowComponentSelect", Bind(&App::ShouldShowComponentSelect));
  t.Add("PickNoSpecificInterface", Bind(&App::PickNoSpecificInterface));
  t.Add("RouteUpdateRequestKind", Bind(&App::RouteUpdateRequestKind));

  t.Add("ParseTargetOutcomes", Bind(&App::ParseTargetOutcomes));
  t.Add("ReadLogFile", Bind(&App::ReadLogFile));
  t.Add("CheckUpdateList", Bind(&App::CheckUpdateList));
  t.Add("WriteRetryList", Bind(&App::WriteRetryList));
}

}  // namespace orvik::host
