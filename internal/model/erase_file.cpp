#include "internal/model/erase_file.h"

#include "internal/infra/base/json_util.h"

namespace orvik::model {

namespace {

using json = nlohmann::json;

// Walks the document with the path of the current member, so that a type error
// names the exact place in a file the user did not write by hand.
class Decoder {
 public:
  MaybeError err;

  // The member `key` of `obj` (case folded), or null when absent or JSON null.
  const json* member(const json& obj, const char* key) {
    const json* m = jsonutil::FindMemberFold(obj, key);
    if (!m || m->is_null()) return nullptr;
    return m;
  }

  bool object(const json* v, const std::string& path) {
    if (!v) return false;
    if (!v->is_object()) return fail(path, "expected an object");
    return true;
  }
  bool array(const json* v, const std::string& path) {
    if (!v) return false;
    if (!v->is_array()) return fail(path, "expected an array");
    return true;
  }
  void text(const json& obj, const char* key, const std::string& path, std::string& out) {
    const json* v = member(obj, key);
    if (!v || err) return;
    if (!v->is_string()) {
      fail(path + "." + key, "expected a string");
      return;
    }
    out = v->get<std::string>();
  }
  void integer(const json& obj, const char* key, const std::string& path, int64_t& out) {
    const json* v = member(obj, key);
    if (!v || err) return;
    if (!v->is_number_integer() ||
        (v->is_number_unsigned() && v->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))) {
      fail(path + "." + key, "expected an integer");
      return;
    }
    out = v->get<int64_t>();
  }
  void boolean(const json& obj, const char* key, const std::string& path, bool& out) {
    const json* v = member(obj, key);
    if (!v || err) return;
    if (!v->is_boolean()) {
      fail(path + "." + key, "expected true or false");
      return;
    }
    out = v->get<bool>();
  }

  bool fail(const std::string& path, const std::string& what) {
    if (!err) err = Error{path + ": " + what};
    return false;
  }
};

std::string at(const std::string& path, const char* key, size_t i) {
  return path + "." + key + "[" + std::to_string(i) + "]";
}

}  // namespace

Result<EraseFileStruct> DecodeEraseFile(const json& doc) {
  EraseFileStruct out;
  if (doc.is_null()) return out;
  Decoder d;
  if (!doc.is_object()) return Error{"the document must be a JSON object"};

  if (const json* disk = d.member(doc, "Disk"); d.object(disk, "Disk")) {
    if (const json* systems = d.member(*disk, "system_list"); d.array(systems, "Disk.system_list")) {
      for (size_t i = 0; i < systems->size() && !d.err; ++i) {
        const std::string p = at("Disk", "system_list", i);
        const json& s = (*systems)[i];
        if (!d.object(&s, p)) break;
        SystemListStruct sys;
        d.text(s, "bmc_ip", p, sys.BmcIP);
        if (const json* disks = d.member(s, "disk_list"); d.array(disks, p + ".disk_list")) {
          for (size_t k = 0; k < disks->size() && !d.err; ++k) {
            const std::string dp = at(p, "disk_list", k);
            const json& e = (*disks)[k];
            if (!d.object(&e, dp)) break;
            DiskListStruct row;
            d.boolean(e, "NeedPassword", dp, row.NeedPassword);
            d.text(e, "DiskName", dp, row.DiskName);
            d.text(e, "SN", dp, row.SN);
            sys.DiskList.push_back(std::move(row));
          }
        }
        out.Disk.SystemList.push_back(std::move(sys));
      }
    }
  }
  if (d.err) return *d.err;

  if (const json* raid = d.member(doc, "RAID"); d.object(raid, "RAID")) {
    if (const json* systems = d.member(*raid, "system_list"); d.array(systems, "RAID.system_list")) {
      for (size_t i = 0; i < systems->size() && !d.err; ++i) {
        const std::string p = at("RAID", "system_list", i);
        const json& s = (*systems)[i];
        if (!d.object(&s, p)) break;
        RaidSystemListStruct sys;
        d.text(s, "bmc_ip", p, sys.BmcIP);
        if (const json* ctrls = d.member(s, "Controller"); d.array(ctrls, p + ".Controller")) {
          for (size_t c = 0; c < ctrls->size() && !d.err; ++c) {
            const std::string cp = at(p, "Controller", c);
            const json& cj = (*ctrls)[c];
            if (!d.object(&cj, cp)) break;
            RaidControllerStruct ctrl;
            d.integer(cj, "DeviceId", cp, ctrl.DeviceId);
            d.text(cj, "DeviceName", cp, ctrl.DeviceName);
            d.text(cj, "VendorName", cp, ctrl.VendorName);
            if (const json* disks = d.member(cj, "disk_list"); d.array(disks, cp + ".disk_list")) {
              for (size_t k = 0; k < disks->size() && !d.err; ++k) {
                const std::string dp = at(cp, "disk_list", k);
                const json& e = (*disks)[k];
                if (!d.object(&e, dp)) break;
                RaidDiskListStruct row;
                d.integer(e, "DiskId", dp, row.DiskId);
                d.integer(e, "EnclosureId", dp, row.EnclosureId);
                d.text(e, "SN", dp, row.SN);
                d.text(e, "VendorName", dp, row.VendorName);
                ctrl.DiskList.push_back(std::move(row));
              }
            }
            sys.Controller.push_back(std::move(ctrl));
          }
        }
        out.RAID.SystemList.push_back(std::move(sys));
      }
    }
  }
  if (d.err) return *d.err;
  return out;
}

}  // namespace orvik::model
