#include "tools/embed_assets/inline_scripts.h"

#include <cstddef>

namespace tp::embed {

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// True when `html` at `at` holds the tag name `name` (already lower case) after "<" or "</",
// followed by a character that ends a tag name.
bool tag_name_at(std::string_view html, std::size_t at, std::string_view name) {
  if (at + name.size() > html.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (lower(html[at + i]) != name[i]) return false;
  if (at + name.size() == html.size()) return true;
  char next = html[at + name.size()];
  return is_space(next) || next == '/' || next == '>';
}

// Position just after the ">" that ends the tag opened at `at`; quoted attribute values
// may hold ">". npos when the tag never ends.
std::size_t end_of_tag(std::string_view html, std::size_t at) {
  char quote = 0;
  for (std::size_t i = at; i < html.size(); ++i) {
    char c = html[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

// Position of the "<" of the first closing tag `name` at or after `from`, or npos.
std::size_t find_closing_tag(std::string_view html, std::size_t from, std::string_view name) {
  for (std::size_t i = html.find("</", from); i != std::string_view::npos; i = html.find("</", i + 2))
    if (tag_name_at(html, i + 2, name)) return i;
  return std::string_view::npos;
}

std::string normalise_newlines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> inline_script_texts(std::string_view html) {
  std::vector<std::string> scripts;
  std::size_t i = 0;
  while ((i = html.find('<', i)) != std::string_view::npos) {
    if (html.substr(i, 4) == "<!--") {
      std::size_t end = html.find("-->", i + 4);
      if (end == std::string_view::npos) break;
      i = end + 3;
      continue;
    }
    const bool script = tag_name_at(html, i + 1, "script");
    if (!script && !tag_name_at(html, i + 1, "style")) {
      ++i;
      continue;
    }
    std::size_t body = end_of_tag(html, i + 1);
    if (body == std::string_view::npos) break;
    std::size_t close = find_closing_tag(html, body, script ? "script" : "style");
    if (close == std::string_view::npos) break;
    if (script && close > body) scripts.push_back(normalise_newlines(html.substr(body, close - body)));
    i = close + 2;
  }
  return scripts;
}

}  // namespace tp::embed
