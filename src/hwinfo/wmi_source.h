#pragma once
// What the hardware readers need from a WMI query, so that they run in
// native tests against recorded objects and on Windows against the service.
#include <cstdint>
#include <functional>
#include <string>

// The result of reading one property.
enum class WmiRead {
    Failed,   // the property could not be read; the caller keeps what it had
    Absent,   // read, but no value of the asked kind (null, or not a number/text)
    Present,  // read; the output holds the value
};

// One object of a query's result, alive only during the callback.
class IWmiObject {
public:
    virtual ~IWmiObject() = default;
    virtual WmiRead Text(const char16_t* name, std::u16string& out) = 0;
    // A number as its 32-bit integer.
    virtual WmiRead Int32(const char16_t* name, int32_t& out) = 0;
};

class IWmiSource {
public:
    virtual ~IWmiSource() = default;
    // Runs "SELECT * FROM " + className and hands every object to each, in
    // the order the service returns them. False when the query could not run
    // (no connection, or the service refused it): then nothing was handed on.
    virtual bool ForEach(const char16_t* className, const std::function<void(IWmiObject&)>& each) = 0;
};
