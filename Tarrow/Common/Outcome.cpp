#include "Tarrow/Common/Outcome.h"

namespace TW {

namespace {

constexpr size_t kLongestQuote = 80;

}  // namespace

Outcome Outcome::Failure(std::string message, Tarrow::ErrorCode code) {
  if (code == Tarrow::EC_Success) code = Tarrow::EC_Fail;
  if (message.empty()) message = "failed";
  return Outcome(code, std::move(message));
}

Outcome Outcome::FromReply(const grpc::Status& transport, const Tarrow::Status& reply) {
  if (!transport.ok()) {
    return Failure("the call to the render server failed: " + transport.error_message() + " (gRPC code " +
                   std::to_string(static_cast<int>(transport.error_code())) + ")");
  }
  if (reply.code() == Tarrow::EC_Success) return Success();
  const auto code = Tarrow::ErrorCode_IsValid(static_cast<int>(reply.code()))
                        ? static_cast<Tarrow::ErrorCode>(reply.code())
                        : Tarrow::EC_Fail;
  if (!reply.message().empty()) return Failure("the render server refused: " + reply.message(), code);
  return Failure("the render server refused with code " + std::to_string(reply.code()), code);
}

void Outcome::WriteTo(Tarrow::Status* reply) const {
  if (reply == nullptr) return;
  reply->set_code(static_cast<uint32_t>(m_code));
  reply->set_message(m_message);
}

std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (size_t i = 0; i < text.size() && i < kLongestQuote; ++i) {
    // A reason is one line of text, whatever the name holds.
    quoted += static_cast<unsigned char>(text[i]) < 0x20 ? '?' : text[i];
  }
  return quoted + (text.size() > kLongestQuote ? "...\"" : "\"");
}

}  // namespace TW
