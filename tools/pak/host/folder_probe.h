// The launcher's test for a loose file, made from another working
// directory (Windows build only).
#pragma once

#include <cstdint>
#include <string>

namespace pak_tool {

// What platform::fileAttributes (GetFileAttributesA) gives for `name` when
// asked, as the launcher asks, relative to the working directory `folder`
// (a host path; `name` is the launcher's text, code page 932).
// The name is not joined to the folder: the system converts the name by
// itself (a lead byte at its end, say, is dropped), and "folder\" plus such
// a name would name the folder. The working directory is put back before
// the call returns; kInvalidFileAttributes when the folder cannot be
// entered.
uint32_t attributesIn(const std::string& folder, const std::string& name);

}  // namespace pak_tool
