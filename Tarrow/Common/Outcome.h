// TW::Outcome: the result of one step of an out-of-process render, on either
// side of the wire. It holds the code a reply carries (Tarrow::ErrorCode) and,
// for every code but EC_Success, one sentence saying which check failed, with
// its numbers ("output frame 1920x1080 with span 7680 does not fit segment of
// 4096 bytes"). The check that fails writes the sentence; callers pass the
// outcome on unchanged, so each reason is worded in one place.
#pragma once

#include <string>

#include <grpcpp/support/status.h>

#include "Tarrow/proto/tarrow.pb.h"

namespace TW {

class Outcome {
 public:
  static Outcome Success() { return Outcome(Tarrow::EC_Success, std::string()); }
  // A failure with `code` (not EC_Success) and its reason.
  static Outcome Failure(std::string message, Tarrow::ErrorCode code = Tarrow::EC_Fail);
  // What a call answered: the transport's failure when the call itself failed,
  // else the reply's code and message ("the render server refused: ..."; a
  // refusal without a message is named by its code).
  static Outcome FromReply(const grpc::Status& transport, const Tarrow::Status& reply);

  bool ok() const { return m_code == Tarrow::EC_Success; }
  Tarrow::ErrorCode code() const { return m_code; }
  // Empty on success.
  const std::string& message() const { return m_message; }

  // Writes the code and the message into a reply.
  void WriteTo(Tarrow::Status* reply) const;

 private:
  Outcome(Tarrow::ErrorCode code, std::string message) : m_code(code), m_message(std::move(message)) {}

  Tarrow::ErrorCode m_code;
  std::string m_message;
};

// `text` in double quotes, cut to its first 80 characters ("...") and with
// control characters shown as '?', so that a name sent by the other side keeps
// a reason one short line.
std::string Quoted(const std::string& text);

}  // namespace TW
