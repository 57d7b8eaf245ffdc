/*
 * Picks the source of a statement's values, reads them into the targets and turns the read's
 * outcome into a result. A failed guarded read writes a block to the frame and returns false,
 * while a failed follow-on read ends the run through ioFailure.
 */
#include "frame/data_values.h"

#include "frame/devices.h"
#include "frame/run_frame.h"
#include "frame/runtime.h"

namespace frame {

bool readDataValues(Frame& frame, const StatementLine& line, int firstNameColumn, Targets targets,
                    bool usesFormat) {
  // Owns an opened data file until the function returns; `source` only points at it, so this must
  // outlive the read below.
  std::unique_ptr<RecordSource> dataFile;
  RecordSource* source = &frame.commands();
  if (!blankNameFlag(line, firstNameColumn)) {
    dataFile = frame.openDataSource(trimBlanks(line.columns(firstNameColumn)));
    if (!dataFile) {
      frame.readErrorBlock();
      return false;
    }
    source = dataFile.get();
  }
  ReadOutcome outcome;
  // The free-format setting overrides `usesFormat`. A DataFormat that does not compile counts as a
  // Failure before any record is read.
  if (usesFormat && !frame.settings().freeFormat()) {
    std::optional<Layout> layout = Layout::tryCompile(frame.settings().DataFormat);
    outcome = layout ? formattedRead(*source, *layout, targets) : ReadOutcome::Failure;
  } else {
    outcome = freeFieldRead(*source, targets);
  }
  switch (outcome) {
    case ReadOutcome::Done:
      return true;
    case ReadOutcome::EndOfFile:
      frame.endOfFileBlock();
      return false;
    case ReadOutcome::Failure:
      break;
  }
  frame.readErrorBlock();
  return false;
}

void readFollowOnValues(Frame& frame, Targets targets) {
  switch (freeFieldRead(frame.commands(), targets)) {
    case ReadOutcome::Done:
      return;
    case ReadOutcome::EndOfFile:
      ioFailure(IoError::EndOfFile, IoStatement::Read, frame.commands().name());
    case ReadOutcome::Failure:
      break;
  }
  // The element type held by `targets` picks the error reported.
  bool integers = std::holds_alternative<std::span<std::int32_t>>(targets);
  ioFailure(integers ? IoError::InvalidInteger : IoError::InvalidReal, IoStatement::Read,
            frame.commands().name());
}

}  // namespace frame
