#include "desktop/guiapp/history/run_history.h"
#include "desktop/host/operation_table.h"

namespace orvik::host {

void AddHistoryOperations(OperationTable& t) {
  t.Add("ListRunHistory", Bind(&App::ListRunHistory));
  t.Add("GetRunRecord", Bind(&App::GetRunRecord));
  t.Add("ExportRunReport", Bind(&App::ExportRunReport));
  t.Add("RenderRunReport", Bind(&App::RenderRunReport));
  t.Add("GetReportFormats", Bind(&App::GetReportFormats));
  t.Add("DeleteRunHistory", Bind(&App::DeleteRunHistory));
}

}  // namespace orvik::host
