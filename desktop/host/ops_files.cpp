#include "desktop/guiapp/configfiles/file_browsing.h"
#include "desktop/host/operation_table.h"

namespace orvik::host {

void AddFileOperations(OperationTable& t) {
  t.Add("PickOpenFile", Bind(&App::PickOpenFile));
  t.Add("GetFilePickerRoots", Bind(&App::GetFilePickerRoots));
  t.Add("ListDirectory", Bind(&App::ListDirectory));
}

}  // namespace orvik::host
