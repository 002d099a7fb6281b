/*
 * Each answer method moves the responder out before calling it, so a Reply answers at most once
 * and the destructor rejects only a call left unanswered.
 */
#include "src/commands/reply.h"

namespace tp {

Reply::Reply(std::unique_ptr<Responder> responder, std::string command)
    : responder_(std::move(responder)), command_(std::move(command)) {}

Reply::~Reply() {
  if (!responder_) return;
  try {
    responder_->reject("command " + command_ + " ended without an answer");
  } catch (...) {
    // The page is gone or the platform refused the answer; nothing is left to tell.
  }
}

void Reply::json(const nlohmann::ordered_json& value) {
  if (!responder_) return;
  // Indent -1 gives compact text; the replace handler swaps invalid UTF-8 for U+FFFD instead of
  // throwing.
  std::string text = value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  // Moved out only after the dump, so a dump that throws leaves the call for the destructor to
  // reject.
  std::unique_ptr<Responder> responder = std::move(responder_);
  responder->resolve_json(std::move(text));
}

void Reply::bytes(Bytes bytes) {
  if (!responder_) return;
  std::unique_ptr<Responder> responder = std::move(responder_);
  responder->resolve_bytes(std::move(bytes));
}

void Reply::error(std::string text) {
  if (!responder_) return;
  std::unique_ptr<Responder> responder = std::move(responder_);
  responder->reject(std::move(text));
}

}  // namespace tp
