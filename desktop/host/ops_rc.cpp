#include "desktop/guiapp/configfiles/rc_editor.h"
#include "desktop/host/operation_table.h"

namespace orvik::host {

void AddRcOperations(OperationTable& t) {
  t.Add("PickRcOpenFile", Bind(&App::PickRcOpenFile));
  t.Add("PickRcSaveFile", Bind(&App::PickRcSaveFile));
  t.Add("ValidateRcFileSelection", Bind(&App::ValidateRcFileSelection));
  t.Add("LoadRc", Bind(&App::LoadRc));
  t.Add("GetRcConfiguration", Bind(&App::GetRcConfiguration));
  t.Add("SetRcField", Bind(&App::SetRcField));
  t.Add("ValidateRcField", Bind(&App::ValidateRcField));
  t.Add("SaveRc", Bind(&App::SaveRc));
  t.Add("IsRcEditorDirty", Bind(&App::IsRcEditorDirty));
}

}  // namespace orvik::host
