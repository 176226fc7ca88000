#include "desktop/host/operation_table.h"

namespace orvik::host {

void OperationTable::Add(const std::string& name, Handler handler) {
  handlers_[name] = std::move(handler);
}

CallOutcome OperationTable::Call(App& app, const std::string& name, const json& args) const {
  auto it = handlers_.find(name);
  if (it == handlers_.end()) {
    return {CallOutcome::Status::NotFound, json{{"error", "unknown operation: " + name}}};
  }
  try {
    auto body = it->second(app, args);
    if (!body.ok()) {
      return {CallOutcome::Status::BadRequest,
              json{{"error", "invalid arguments for " + name + ": " + body.error().message}}};
    }
    return {CallOutcome::Status::Ok, std::move(body.value())};
  } catch (const std::exception& e) {
    return {CallOutcome::Status::Ok, json{{"error", name + " failed: " + e.what()}}};
  } catch (...) {
    return {CallOutcome::Status::Ok, json{{"error", name + " failed"}}};
  }
}

std::vector<std::string> OperationTable::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, h] : handlers_) names.push_back(name);
  return names;
}

const OperationTable& Operations() {
  static const OperationTable table = [] {
    OperationTable t;
    AddCoreOperations(t);
    AddUpdateOperations(t);
    AddSanitizationOperations(t);
    AddBackendOperations(t);
    AddBundleSyncOperations(t);
    AddConfigFileOperations(t);
    AddHistoryOperations(t);
    return t;
  }();
  return table;
}

}  // namespace orvik::host
