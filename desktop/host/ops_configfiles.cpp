// The configuration-files area: the RC editor, the list files (system lists,
// firmware and rack configs) and the file browsing that picks them.
#include "desktop/guiapp/configfiles/file_browsing.h"
#include "desktop/guiapp/configfiles/list_files.h"
#include "desktop/guiapp/configfiles/rc_editor.h"
#include "desktop/host/operation_table.h"

namespace orvik::host {

void AddConfigFileOperations(OperationTable& t) {
  t.Add("PickRcOpenFile", Bind(&App::PickRcOpenFile));
  t.Add("PickRcSaveFile", Bind(&App::PickRcSaveFile));
  t.Add("ValidateRcFileSelection", Bind(&App::ValidateRcFileSelection));
  t.Add("LoadRc", Bind(&App::LoadRc));
  t.Add("GetRcConfiguration", Bind(&App::GetRcConfiguration));
  t.Add("SetRcField", Bind(&App::SetRcField));
  t.Add("ValidateRcField", Bind(&App::ValidateRcField));
  t.Add("SaveRc", Bind(&App::SaveRc));
  t.Add("IsRcEditorDirty", Bind(&App::IsRcEditorDirty));

  t.Add("LoadSystemList", Bind(&App::LoadSystemList));
  t.Add("SaveSystemList", Bind(&App::SaveSystemList));
  t.Add("LoadFirmwareConfig", Bind(&App::LoadFirmwareConfig));
  t.Add("SaveFirmwareConfig", Bind(&App::SaveFirmwareConfig));
  t.Add("LoadRackConfig", Bind(&App::LoadRackConfig));
  t.Add("SaveRackConfig", Bind(&App::SaveRackConfig));

  t.Add("PickOpenFile", Bind(&App::PickOpenFile));
  t.Add("GetFilePickerRoots", Bind(&App::GetFilePickerRoots));
  t.Add("ListDirectory", Bind(&App::ListDirectory));
}

}  // namespace orvik::host
