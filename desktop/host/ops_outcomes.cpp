#include "desktop/guiapp/update/log_details.h"
#include "desktop/guiapp/update/target_outcomes.h"
#include "desktop/host/operation_table.h"

namespace orvik::host {

void AddOutcomeOperations(OperationTable& t) {
  t.Add("ParseTargetOutcomes", Bind(&App::ParseTargetOutcomes));
  t.Add("ReadLogFile", Bind(&App::ReadLogFile));
}

}  // namespace orvik::host
