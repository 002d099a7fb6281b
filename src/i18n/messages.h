#pragma once
// The host's own messages in Japanese, English and Korean, and the UI language that picks
// one of them. Catalogue entries live in one fragment per area (catalog_<area>.inc), each
// row {id, ja, en, ko}; templates mark their slots "{0}" and "{1}".

#include <initializer_list>
#include <string>
#include <string_view>

namespace tp::i18n {

enum class Lang { Ja, En, Ko };

// The language the host's messages use now: "en" → En, "ko" → Ko, anything else → Ja.
Lang current_language();

// The text of message `id` in `lang` with its slots filled in order. An unknown id is a
// programming error: it answers the id itself so the fault shows.
std::string text(std::string_view id, Lang lang, std::initializer_list<std::string_view> slots = {});

// The same in the current language.
std::string text(std::string_view id, std::initializer_list<std::string_view> slots = {});

}  // namespace tp::i18n
