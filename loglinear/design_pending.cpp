#include "loglinear/design_pending.h"

#include "frame/runtime.h"

namespace loglinear {

// Column 1 blank or E ends the cards; S, D, P and N start a request; any
// other card continues the request before it (ends the cards when first).
void skipDesignCards(frame::Frame& frame) {
  bool inRequest = false;
  for (;;) {
    std::string record;
    switch (frame.commands().nextRecord(record)) {
      case frame::ReadStatus::Ok:
        break;
      case frame::ReadStatus::EndOfFile:
        frame::ioFailure(frame::IoError::EndOfFile, frame::IoStatement::Read, "5");
      case frame::ReadStatus::ReadError:
        frame::ioFailure(frame::IoError::ReadFailure, frame::IoStatement::Read, "5");
    }
    const frame::StatementLine card(record);
    const char kind = card.column(1);
    if (kind == ' ' || kind == 'E') return;
    if (kind == 'S' || kind == 'D' || kind == 'P' || kind == 'N') {
      inRequest = true;
    } else if (!inRequest) {
      return;
    }
  }
}

}  // namespace loglinear
