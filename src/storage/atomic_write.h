#pragma once
// Replacing a file so that a crash or a full disk never leaves a half-written file under the
// target's name: write "<target>.tmp~" beside it, flush it, move it over the target.

#include <cstdint>
#include <filesystem>
#include <span>
#include <system_error>

#include "src/storage/file_system.h"

namespace tp::storage {

// The temporary file of `atomic_write`: the target's path text followed by ".tmp~".
std::filesystem::path atomic_temp_path(const std::filesystem::path& target);

// Writes `bytes` as the whole new content of `target`. A failed move is tried again, 8
// attempts in all, sleeping 40 ms times the failures so far after each; the answer is empty
// on success or the system error of the failing step (after the eighth failed move the
// temporary file is removed and the target is untouched).
std::error_code atomic_write(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                             FileSystem& fs = real_file_system());

// The two halves of `atomic_write`, for a caller with work between them or another temporary
// name. The first writes the bytes to the new file `temp` and flushes it; the second moves
// `temp` over `target` and, with `flush_folder`, flushes the target's folder (else that flush
// is the caller's to make).
std::error_code write_temp_file(const std::filesystem::path& temp, std::span<const std::uint8_t> bytes,
                                FileSystem& fs = real_file_system());
std::error_code move_temp_file(const std::filesystem::path& temp, const std::filesystem::path& target,
                               FileSystem& fs = real_file_system(), bool flush_folder = true);

}  // namespace tp::storage
