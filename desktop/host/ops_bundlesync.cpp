#include "desktop/guiapp/bundlesync/bundle_sync.h"
#include "desktop/host/operation_table.h"

namespace orvik::host {

void AddBundleSyncOperations(OperationTable& t) {
  t.Add("GetBundleSyncActions", Bind(&App::GetBundleSyncActions));
  t.Add("ValidateActionSelection", Bind(&App::ValidateActionSelection));
  t.Add("BuildBundleSyncPreview", Bind(&App::BuildBundleSyncPreview));
  t.Add("RunBundleSync", Bind(&App::RunBundleSync));
  t.Add("ShouldShowBundleSync", Bind(&App::ShouldShowBundleSync));
}

}  // namespace orvik::host
