#include "desktop/guiapp/backend/backend.h"
#include "desktop/host/operation_table.h"

namespace orvik::host {

void AddBackendOperations(OperationTable& t) {
  t.Add("GetAuthState", Bind(&App::GetAuthState));
  t.Add("Login", Bind(&App::Login));
  t.Add("Logout", Bind(&App::Logout));
  t.Add("ChangePassword", Bind(&App::ChangePassword));
  t.Add("ListUsers", Bind(&App::ListUsers));
  t.Add("RegisterUser", Bind(&App::RegisterUser));
  t.Add("DeleteUser", Bind(&App::DeleteUser));
  t.Add("EnsureBackendSession", Bind(&App::EnsureBackendSession));
  t.Add("IsRepoSourceProxy", Bind(&App::IsRepoSourceProxy));
  t.Add("GetRepoMode", Bind(&App::GetRepoMode));
}

}  // namespace orvik::host
