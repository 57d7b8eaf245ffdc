// The report unit with its counters: message lines, error and warning blocks.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <variant>

#include "frame/records.h"
#include "frame/writer.h"

namespace frame {

// An item of a free-form message line: a text, a 32-bit integer (11 columns)
// or a 64-bit real (24 columns).
using MessageItem = std::variant<std::string_view, std::int32_t, double>;

// One message line, the items of one free-form write.
struct Message {
  Message(std::initializer_list<MessageItem> list) : items(list.begin(), list.size()) {}
  Message(std::string_view text) : single(text), items(&single, 1) {}
  Message(const char* text) : Message(std::string_view(text)) {}
  Message(const Message& other)
      : single(other.single),
        items(other.items.data() == &other.single ? std::span<const MessageItem>(&single, 1)
                                                  : other.items) {}
  // A single-item message refers to its own copy of the item, never to the
  // other message's.
  Message& operator=(const Message& other) {
    single = other.single;
    items = other.items.data() == &other.single ? std::span<const MessageItem>(&single, 1)
                                                : other.items;
    return *this;
  }
  MessageItem single;
  std::span<const MessageItem> items;
};

// The free-form write of a message line (wrapping at 80 columns).
void writeMessageLine(RecordSink& sink, std::span<const MessageItem> items);

// The separator rule of the reports, 79 minus signs on a record of their
// own: alone, after an empty record, and between two empty records.
inline const Layout kSeparatorRule{"(1X,79('-'))"};
inline const Layout kSeparatorRuleAfterEmpty{"(/1X,79('-'))"};
inline const Layout kSeparatorRuleBetweenEmpty{"(/1X,79('-')/)"};

enum class BlockKind { Error, Warning };

class Report {
 public:
  explicit Report(RecordSink& sink) : sink_(&sink) {}

  void write(const Layout& layout, std::initializer_list<Item> items = {}) {
    writeRecords(*sink_, layout, items);
  }
  void write(const Layout& layout, std::span<const Item> items) {
    writeRecords(*sink_, layout, items);
  }
  void messageLine(const Message& message) { writeMessageLine(*sink_, message.items); }

  // "++ERROR" / "++WARNING", each message as a message line, the marker
  // again; the block's counter rises by one.
  void errorBlock(std::initializer_list<Message> messages) { block(BlockKind::Error, messages); }
  void warningBlock(std::initializer_list<Message> messages) {
    block(BlockKind::Warning, messages);
  }
  void block(BlockKind kind, std::initializer_list<Message> messages);
  // For a block whose content has a layout of its own: the opening marker
  // and, after the content, the closing marker with the count.
  void beginBlock(BlockKind kind);
  void endBlock(BlockKind kind);

  std::int32_t errorCount = 0;
  std::int32_t warningCount = 0;

 private:
  RecordSink* sink_;
};

}  // namespace frame
