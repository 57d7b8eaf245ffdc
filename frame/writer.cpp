#include "frame/writer.h"

#include "frame/editing.h"

namespace frame {
namespace {

// The values of one write, taken one at a time across items and array runs.
class ValueCursor {
 public:
  explicit ValueCursor(std::span<const Item> items) : items_(items) { skipEmpty(); }

  bool remains() const { return item_ < items_.size(); }

  // The next value as a scalar variant.
  std::variant<std::int32_t, float, double, std::string_view> take() {
    std::variant<std::int32_t, float, double, std::string_view> v;
    std::visit(
        [&](const auto& x) {
          using T = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, float> ||
                        std::is_same_v<T, double> || std::is_same_v<T, std::string_view>) {
            v = x;
            ++item_;
            skipEmpty();
          } else {
            v = x[element_];
            if (++element_ >= x.size()) {
              element_ = 0;
              ++item_;
              skipEmpty();
            }
          }
        },
        items_[item_].value());
    return v;
  }

 private:
  void skipEmpty() {
    while (item_ < items_.size()) {
      bool empty = std::visit(
          [](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, float> ||
                          std::is_same_v<T, double> || std::is_same_v<T, std::string_view>) {
              return false;
            } else {
              return x.empty();
            }
          },
          items_[item_].value());
      if (!empty) return;
      ++item_;
    }
  }
  std::span<const Item> items_;
  std::size_t item_ = 0;
  std::size_t element_ = 0;
};

// The record being built: characters go in at the current position; blanks
// skipped over by X and T are written only when something follows them.
class OutputRecord {
 public:
  // The buffers are kept from write to write, so that a write allocates
  // nothing once they have grown.
  explicit OutputRecord(RecordSink& sink) : sink_(sink), record_(recordBuffer()), scratch_(scratchBuffer()) {
    record_.clear();
  }

  void put(std::string_view text) {
    if (pos_ >= record_.size()) {  // the common case: at the end of the record
      padToPosition();
      record_.append(text);
    } else {
      record_.replace(pos_, std::min(text.size(), record_.size() - pos_), text);
    }
    pos_ += text.size();
  }
  // The string the field of the next value is appended to: the record
  // itself when the field goes at its end, else a scratch string that
  // endField() puts over the record.
  std::string& beginField() {
    inPlace_ = pos_ >= record_.size();
    if (inPlace_) {
      padToPosition();
      return record_;
    }
    scratch_.clear();
    return scratch_;
  }
  void endField() {
    if (inPlace_) {
      pos_ = record_.size();
    } else {
      put(scratch_);
    }
  }
  void emit() {
    sink_.putRecord(record_);
    record_.clear();
    pos_ = 0;
  }

  // Handler interface of FormatControl.
  void control(const Descriptor& d) {
    switch (d.kind) {
      case EditKind::Literal: put(d.text); break;
      case EditKind::X:
      case EditKind::TR:
      case EditKind::TL:
      case EditKind::T: pos_ = positionAfter(d, pos_); break;
      default: break;  // BN, BZ, P, S have no effect on these writes
    }
  }
  void slash() { emit(); }
  void nextRecord() { emit(); }

 private:
  // Blanks up to the position, when it lies past the end of the record.
  void padToPosition() {
    if (pos_ > record_.size()) record_.append(pos_ - record_.size(), ' ');
  }
  static std::string& recordBuffer() {
    thread_local std::string buffer;
    return buffer;
  }
  static std::string& scratchBuffer() {
    thread_local std::string buffer;
    return buffer;
  }
  RecordSink& sink_;
  std::string& record_;
  std::string& scratch_;
  std::size_t pos_ = 0;
  bool inPlace_ = false;
};

[[noreturn]] void mismatch(const Descriptor&) {
  throw LayoutError("a value does not match its edit descriptor");
}

void editValue(OutputRecord& record, const Descriptor& d,
               const std::variant<std::int32_t, float, double, std::string_view>& v) {
  std::string& field = record.beginField();
  switch (d.kind) {
    case EditKind::I:
      if (!std::holds_alternative<std::int32_t>(v)) mismatch(d);
      editInteger(field, std::get<std::int32_t>(v), d.w, d.hasM ? d.d : 1);
      break;
    case EditKind::F:
      if (std::holds_alternative<float>(v)) {
        editFixed(field, std::get<float>(v), kFloatDigits, d.w, d.d);
      } else if (std::holds_alternative<double>(v)) {
        editFixed(field, std::get<double>(v), kDoubleDigits, d.w, d.d);
      } else {
        mismatch(d);
      }
      break;
    case EditKind::A: {
      if (!std::holds_alternative<std::string_view>(v)) mismatch(d);
      std::string_view text = std::get<std::string_view>(v);
      if (d.w == 0) {
        field.append(text);
      } else if (text.size() >= static_cast<std::size_t>(d.w)) {
        field.append(text.substr(0, d.w));
      } else {
        field.append(d.w - text.size(), ' ');
        field.append(text);
      }
      break;
    }
    default:
      mismatch(d);
  }
  record.endField();
}

}  // namespace

void writeRecords(RecordSink& sink, const Layout& layout, std::span<const Item> items) {
  ValueCursor values(items);
  OutputRecord record(sink);
  FormatControl control(layout);
  while (const Descriptor* d = control.next(record, values.remains())) {
    editValue(record, *d, values.take());
  }
  record.emit();
}

}  // namespace frame
