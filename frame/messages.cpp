#include "frame/messages.h"

#include "frame/editing.h"

namespace frame {
namespace {

constexpr std::size_t kRecordLength = 80;  // the leading blank and 79 columns

// The record of a free-form write.  A record begun by a wrap gets its
// leading blank only when something is placed on it.
class MessageRecord {
 public:
  explicit MessageRecord(RecordSink& sink) : sink_(sink) { record_ = " "; }

  std::size_t left() {
    begin();
    return kRecordLength - record_.size();
  }
  void put(std::string_view text) {
    begin();
    record_ += text;
  }
  void wrap() {
    sink_.putRecord(record_);
    record_.clear();
    open_ = false;
  }
  void finish() { sink_.putRecord(record_); }

 private:
  void begin() {
    if (!open_) {
      record_ = " ";
      open_ = true;
    }
  }
  RecordSink& sink_;
  std::string record_;
  bool open_ = true;
};

}  // namespace

void writeMessageLine(RecordSink& sink, std::span<const MessageItem> items) {
  MessageRecord record(sink);
  bool afterNumber = false;
  std::string field;
  for (const MessageItem& item : items) {
    if (const auto* text = std::get_if<std::string_view>(&item)) {
      std::string_view rest = *text;
      // A text that does not fit fills the record and goes on on the next.
      while (record.left() <= rest.size()) {
        std::size_t n = record.left();
        record.put(rest.substr(0, n));
        rest.remove_prefix(n);
        record.wrap();
        if (rest.empty()) break;
      }
      if (!rest.empty()) record.put(rest);
      afterNumber = false;
      continue;
    }
    field.clear();
    if (afterNumber) field += ' ';
    if (const auto* integer = std::get_if<std::int32_t>(&item)) {
      editInteger(field, *integer, 11);
    } else {
      editMessageReal(field, std::get<double>(item));
    }
    if (record.left() <= field.size()) record.wrap();
    record.put(field);
    afterNumber = true;
  }
  record.finish();
}

void Report::block(BlockKind kind, std::initializer_list<Message> messages) {
  beginBlock(kind);
  for (const Message& m : messages) messageLine(m);
  endBlock(kind);
}

void Report::beginBlock(BlockKind kind) {
  static const Layout kError{"(1X,'++ERROR')"};
  static const Layout kWarning{"(1X,'++WARNING')"};
  write(kind == BlockKind::Error ? kError : kWarning);
}

void Report::endBlock(BlockKind kind) {
  beginBlock(kind);
  if (kind == BlockKind::Error) {
    ++errorCount;
  } else {
    ++warningCount;
  }
}

}  // namespace frame
