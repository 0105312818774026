#pragma once
// Recorded WMI objects for the hardware readers' native tests.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "hwinfo/wmi_source.h"

namespace hwinfo_test {

struct Unreadable {};  // the property's read fails
struct Null {};        // the property exists without a value

using FakeValue = std::variant<std::u16string, int32_t, Null, Unreadable>;
using FakeObject = std::map<std::u16string, FakeValue>;

class CFakeObject : public IWmiObject {
public:
    explicit CFakeObject(const FakeObject& props) : props_(props) {}

    WmiRead Text(const char16_t* name, std::u16string& out) override {
        auto it = props_.find(name);
        if (it == props_.end() || std::holds_alternative<Unreadable>(it->second)) return WmiRead::Failed;
        if (auto* s = std::get_if<std::u16string>(&it->second)) {
            out = *s;
            return WmiRead::Present;
        }
        return WmiRead::Absent;
    }
    WmiRead Int32(const char16_t* name, int32_t& out) override {
        auto it = props_.find(name);
        if (it == props_.end() || std::holds_alternative<Unreadable>(it->second)) return WmiRead::Failed;
        if (auto* n = std::get_if<int32_t>(&it->second)) {
            out = *n;
            return WmiRead::Present;
        }
        return WmiRead::Absent;
    }

private:
    const FakeObject& props_;
};

// Answers every query with the objects of the current answer; answers can
// be queued to change from one query to the next.
class CFakeWmi : public IWmiSource {
public:
    std::vector<FakeObject> objects;
    bool fails = false;
    std::vector<std::u16string> queried;
    // Called before each query with the query's number (0, 1, ...).
    std::function<void(size_t)> beforeQuery;

    bool ForEach(const char16_t* className, const std::function<void(IWmiObject&)>& each) override {
        if (beforeQuery) beforeQuery(queried.size());
        queried.emplace_back(className);
        if (fails) return false;
        for (const FakeObject& o : objects) {
            CFakeObject object(o);
            each(object);
        }
        return true;
    }
};

}  // namespace hwinfo_test
