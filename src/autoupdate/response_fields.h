#pragma once
// The fields of an update response: lines end with LF (a CR before it is
// dropped), a last line without LF is ignored, a line's name is the text
// before its first "=", names match exactly and the first line of a name wins.
#include <map>
#include <optional>
#include <string>
#include <string_view>

class CResponseFields {
public:
    void Parse(std::u16string_view text);
    std::optional<std::u16string_view> Get(std::u16string_view name) const;
    size_t Count() const { return fields_.size(); }

private:
    std::map<std::u16string, std::u16string, std::less<>> fields_;
};
