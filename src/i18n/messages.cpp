#include "src/i18n/messages.h"

#include <algorithm>
#include <vector>

#include "src/i18n/catalogue.h"
#include "src/i18n/ui_language.h"

namespace tp::i18n {

namespace {

// The catalogue's rows sorted by id, built on first use.
const std::vector<const Message*>& index_by_id() {
  static const std::vector<const Message*> index = [] {
    std::vector<const Message*> rows;
    for (const Message& row : catalogue()) rows.push_back(&row);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Message* a, const Message* b) { return a->id < b->id; });
    return rows;
  }();
  return index;
}

const Message* find(std::string_view id) {
  const auto& index = index_by_id();
  const auto it = std::lower_bound(index.begin(), index.end(), id,
                                   [](const Message* row, std::string_view key) { return row->id < key; });
  return (it != index.end() && (*it)->id == id) ? *it : nullptr;
}

// Copies `tmpl`, putting slot n's value where "{n}" stands; a value is never read for slots
// itself, and a slot without a value keeps its marker so the fault shows.
std::string fill(std::string_view tmpl, std::initializer_list<std::string_view> slots) {
  std::string out;
  out.reserve(tmpl.size());
  for (std::size_t i = 0; i < tmpl.size(); ++i) {
    if (tmpl[i] == '{' && i + 2 < tmpl.size() && tmpl[i + 2] == '}' && tmpl[i + 1] >= '0' &&
        tmpl[i + 1] <= '9') {
      const auto n = static_cast<std::size_t>(tmpl[i + 1] - '0');
      if (n < slots.size()) {
        out.append(*(slots.begin() + n));
        i += 2;
        continue;
      }
    }
    out.push_back(tmpl[i]);
  }
  return out;
}

}  // namespace

Lang current_language() { return language_for(ui_language()); }

std::string text(std::string_view id, Lang lang, std::initializer_list<std::string_view> slots) {
  const Message* row = find(id);
  if (row == nullptr) return std::string(id);
  switch (lang) {
  case Lang::En:
    return fill(row->en, slots);
  case Lang::Ko:
    return fill(row->ko, slots);
  case Lang::Ja:
    break;
  }
  return fill(row->ja, slots);
}

std::string text(std::string_view id, std::initializer_list<std::string_view> slots) {
  return text(id, current_language(), slots);
}

}  // namespace tp::i18n
