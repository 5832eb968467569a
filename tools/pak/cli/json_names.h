// How the --json outputs show a name from an archive: "name", the name as
// UTF-8 text for a person, and "storedName", its code page 932 bytes in
// lower-case hex, for a script that must tell apart names that show alike
// (or that have no UTF-8 form).
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace pak_tool {

// The stored bytes as lower-case hex digits, two per byte.
std::string storedNameHex(const std::string& stored);

// {"name": ..., "storedName": ...} for a stored name.
nlohmann::ordered_json nameJson(const std::string& stored);

}  // namespace pak_tool
