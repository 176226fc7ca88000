#pragma once
// The one table of facade operations that both hosts serve: an operation name,
// JSON arguments in, a JSON answer out. Arguments are decoded by position into the
// method's parameter types (missing ones become zero values); records are read
// leniently by their from_json.

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "desktop/guiapp/app.h"
#include "internal/infra/base/result.h"

namespace orvik::host {

using json = nlohmann::json;
using guiapp::App;

struct CallOutcome {
  enum class Status { Ok, BadRequest, NotFound };
  Status status = Status::Ok;
  json body;  // {"result": value} or {"error": "text"}
};

class OperationTable {
 public:
  // Returns the answer body, or an Error when the arguments cannot be decoded.
  using Handler = std::function<Result<json>(App&, const json& args)>;

  void Add(const std::string& name, Handler handler);
  // Never throws: unknown operations, bad arguments and exceptions inside an
  // operation all become an error answer.
  CallOutcome Call(App& app, const std::string& name, const json& args) const;
  bool Has(const std::string& name) const { return handlers_.count(name) != 0; }
  std::vector<std::string> Names() const;

 private:
  std::map<std::string, Handler> handlers_;
};

// The table with every operation the page may call.
const OperationTable& Operations();

// Each feature area adds its operations in its own file (ops_<area>.cpp).
void AddCoreOperations(OperationTable& table);
void AddUpdateOperations(OperationTable& table);
void AddSanitizationOperations(OperationTable& table);
void AddBackendOperations(OperationTable& table);
void AddBundleSyncOperations(OperationTable& table);
void AddConfigFileOperations(OperationTable& table);
void AddHistoryOperations(OperationTable& table);

namespace detail {

template <class T>
struct IsTuple : std::false_type {};
template <class... T>
struct IsTuple<std::tuple<T...>> : std::true_type {};

template <class T>
struct IsResult : std::false_type {};
template <class T>
struct IsResult<Result<T>> : std::true_type {};

template <class T>
Result<T> DecodeArg(const json& args, size_t i) {
  if (i >= args.size() || args[i].is_null()) return T{};
  const json& a = args[i];
  const std::string where = "argument " + std::to_string(i + 1);
  if constexpr (std::is_same_v<T, std::string>) {
    if (!a.is_string()) return Error{where + " must be a string"};
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!a.is_boolean()) return Error{where + " must be true or false"};
  } else if constexpr (std::is_integral_v<T>) {
    if (!a.is_number_integer()) return Error{where + " must be an integer"};
    if (std::is_unsigned_v<T> && a.is_number_integer() && !a.is_number_unsigned() && a.get<long long>() < 0)
      return Error{where + " must not be negative"};
  } else if constexpr (std::is_class_v<T>) {
    if (!a.is_object()) return Error{where + " must be an object"};
  }
  try {
    return a.get<T>();
  } catch (const json::exception& e) {
    return Error{where + ": " + e.what()};
  }
}

template <class R>
json EncodeResult(R&& r) {
  using D = std::decay_t<R>;
  if constexpr (IsResult<D>::value) {
    if (!r.ok()) return json{{"error", r.error().message}};
    return json{{"result", r.value()}};
  } else if constexpr (IsTuple<D>::value) {
    json arr = json::array();
    std::apply([&](auto&... v) { (arr.push_back(json(v)), ...); }, r);
    return json{{"result", arr}};
  } else {
    return json{{"result", json(std::forward<R>(r))}};
  }
}

template <class R, class... A, size_t... I>
Result<json> Invoke(App& app, R (App::*fn)(A...), const json& args, std::index_sequence<I...>) {
  std::tuple<Result<std::decay_t<A>>...> decoded{DecodeArg<std::decay_t<A>>(args, I)...};
  std::string problem;
  ((problem.empty() && !std::get<I>(decoded).ok() ? (void)(problem = std::get<I>(decoded).error().message)
                                                   : (void)0),
   ...);
  if (!problem.empty()) return Error{problem};
  if constexpr (std::is_void_v<R>) {
    (app.*fn)(std::get<I>(decoded).value()...);
    return json{{"result", nullptr}};
  } else {
    return EncodeResult((app.*fn)(std::get<I>(decoded).value()...));
  }
}

}  // namespace detail

// Makes a handler from an App method: Bind(&App::CheckPrerequisites).
template <class R, class... A>
OperationTable::Handler Bind(R (App::*fn)(A...)) {
  return [fn](App& app, const json& args) -> Result<json> {
    if (!args.is_array()) return Error{"arguments must be a list"};
    if (args.size() > sizeof...(A)) {
      return Error{"too many arguments: expected at most " + std::to_string(sizeof...(A))};
    }
    return detail::Invoke(app, fn, args, std::index_sequence_for<A...>{});
  };
}

}  // namespace orvik::host
