#pragma once
// Finds the inline scripts of an HTML page, whose digests the content security policy names.

#include <string>
#include <string_view>
#include <vector>

namespace tp::embed {

// The text of every script element of `html` that has text, in document order: the bytes
// between the end of its opening tag and its closing tag, with CR LF and lone CR turned into
// LF as the HTML parser does before the browser hashes the text. Script elements without
// text (a module script with `src`) give nothing; comments and style elements are skipped.
std::vector<std::string> inline_script_texts(std::string_view html);

}  // namespace tp::embed
