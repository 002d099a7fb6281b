/*
 * Gathers every catalogue fragment into one constant array and checks rows for faults.
 * check_catalogue walks the rows in order, reporting empty and repeated ids, and check_row then
 * compares the slot counts of the ja, en and ko templates, each fault as one line, row by row and
 * language by language.
 */
#include "src/i18n/catalogue.h"

#include <array>
#include <optional>
#include <set>

namespace tp::i18n {

namespace {

// The fragments are included in this order, which is the order catalogue() returns.
constexpr Message kRows[] = {
#include "src/i18n/catalog_files.inc"
#include "src/i18n/catalog_logs.inc"
#include "src/i18n/catalog_storage.inc"
#include "src/i18n/catalog_paths.inc"
#include "src/i18n/catalog_autosave.inc"
#include "src/i18n/catalog_export.inc"
#include "src/i18n/catalog_aftereffects.inc"
#include "src/i18n/catalog_package.inc"
#include "src/i18n/catalog_dialogs.inc"
#include "src/i18n/catalog_update.inc"
};

constexpr int kMaxSlots = 2;

// How often each slot appears in `text`, or nothing when a brace stands outside a slot.
std::optional<std::array<int, kMaxSlots>> slot_counts(std::string_view text) {
  std::array<int, kMaxSlots> counts{};
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '{' && text[i] != '}') continue;
    // A "}" is only accepted as the third char of a slot, which the loop skips; any other brace,
    // or a "{" with fewer than two chars after it, fails the whole text.
    if (text[i] == '}' || i + 2 >= text.size() || text[i + 2] != '}') return std::nullopt;
    const int slot = text[i + 1] - '0';
    // Chars below '0' give a negative slot; with two slots, "{2}" fails like any stray brace.
    if (slot < 0 || slot >= kMaxSlots) return std::nullopt;
    ++counts[static_cast<std::size_t>(slot)];
    i += 2;
  }
  return counts;
}

std::string quoted(std::string_view id) { return "\"" + std::string(id) + "\""; }

void check_row(const Message& row, std::vector<std::string>& faults) {
  const std::pair<std::string_view, std::string_view> versions[] = {
      {"ja", row.ja}, {"en", row.en}, {"ko", row.ko}};
  // The reference counts come from the first version, in the order ja, en, ko, that is non-empty
  // and brace-valid; a version skipped above is compared against nothing.
  std::optional<std::array<int, kMaxSlots>> first;
  for (const auto& [lang, text] : versions) {
    if (text.empty()) {
      faults.push_back(quoted(row.id) + ": the " + std::string(lang) + " text is empty");
      continue;
    }
    const auto counts = slot_counts(text);
    if (!counts) {
      faults.push_back(quoted(row.id) + ": the " + std::string(lang) + " text has a brace that is no slot");
      continue;
    }
    if ((*counts)[1] > 0 && (*counts)[0] == 0)
      faults.push_back(quoted(row.id) + ": the " + std::string(lang) + " text uses {1} without {0}");
    if (!first) {
      first = counts;
    } else if (*first != *counts) {
      faults.push_back(quoted(row.id) + ": the " + std::string(lang) +
                       " text uses other slots than the ja text");
    }
  }
}

}  // namespace

std::span<const Message> catalogue() { return kRows; }

std::vector<std::string> check_catalogue(std::span<const Message> rows) {
  std::vector<std::string> faults;
  // Views into the rows, compared by content; the second use of an id is the one reported.
  std::set<std::string_view> seen;
  for (const Message& row : rows) {
    if (row.id.empty())
      faults.push_back("a message has an empty id");
    else if (!seen.insert(row.id).second)
      faults.push_back(quoted(row.id) + ": the id is used twice");
    check_row(row, faults);
  }
  return faults;
}

}  // namespace tp::i18n
