#include "desktop/guiapp/configfiles/list_files.h"
#include "desktop/host/operation_table.h"

namespace orvik::host {

void AddListFileOperations(OperationTable& t) {
  t.Add("LoadSystemList", Bind(&App::LoadSystemList));
  t.Add("SaveSystemList", Bind(&App::SaveSystemList));
  t.Add("LoadFirmwareConfig", Bind(&App::LoadFirmwareConfig));
  t.Add("SaveFirmwareConfig", Bind(&App::SaveFirmwareConfig));
  t.Add("LoadRackConfig", Bind(&App::LoadRackConfig));
  t.Add("SaveRackConfig", Bind(&App::SaveRackConfig));
}

}  // namespace orvik::host
