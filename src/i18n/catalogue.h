#pragma once
// The host's message catalogue: every message as one constant row of three templates. Kept
// apart from messages.h so that the catalogue check can read the rows themselves.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tp::i18n {

// One message: its id and its template in each language; slots are written "{0}" and "{1}".
struct Message {
  std::string_view id;
  std::string_view ja;
  std::string_view en;
  std::string_view ko;
};

// Every row of every catalogue fragment, in fragment order.
std::span<const Message> catalogue();

// What is wrong with `rows`, one line per fault, empty when nothing is: duplicate or empty
// ids, empty templates, braces that are no slot, slots that skip a number, and templates of
// one message that use different slots (each slot must appear equally often in all three).
std::vector<std::string> check_catalogue(std::span<const Message> rows);

}  // namespace tp::i18n
