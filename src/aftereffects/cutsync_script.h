#pragma once
// The cut-sync script that the program carries, and the bytes every copy on disk gets.

#include <string>
#include <string_view>

namespace tp::ae {

// The installed file's name in each Scripts folder.
inline constexpr std::string_view kCutSyncFileName = "Tessaplan_CutSync.jsx";

// The script as stored in the program: UTF-8 with a byte-order mark and LF line ends.
std::string_view stored_cutsync_script();

// The disk form of a stored script text: every leading U+FEFF dropped, every line ended by
// exactly one CR LF (a lone CR stays), one UTF-8 byte-order mark in front.
std::string disk_script_bytes(std::string_view stored);

// The bytes to install: the disk form of the stored script, the same on every call.
std::string cutsync_script_text();

}  // namespace tp::ae
